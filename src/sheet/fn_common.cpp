// The rules the function families share: how arguments become numbers,
// texts and truth values, how text compares, criteria, and day counts.
#include <cwctype>
#include <ctime>
#include <locale.h>

#include "sheet/functions.h"
#include "base/strings.h"
#include "base/utf8.h"

namespace sheet::fn {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// "1,234,567.5": digits in groups of three after the first; the commas go.
std::optional<std::string> WithoutGroupCommas(std::string_view t) {
  // A text without a comma comes back unchanged and unchecked, since the caller's ParseNumber
  // still decides whether it is a number.
  size_t comma = t.find(',');
  if (comma == std::string_view::npos) return std::string(t);
  // Grouping applies to the whole part only, which ends at the decimal point or the exponent
  // letter.
  size_t point = t.find_first_of(".eE");
  std::string_view whole = t.substr(0, point);
  if (whole.empty() || whole.front() == ',' || whole.back() == ',') return std::nullopt;
  std::string out;
  size_t group = 0;
  bool first = true;
  for (char c : whole) {
    if (c == ',') {
      // The first group holds one to three digits and each later one exactly three. In "1,234,567"
      // the counts at the two commas are 1 and 3.
      if ((first && (group == 0 || group > 3)) || (!first && group != 3)) return std::nullopt;
      first = false;
      group = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    out += c;
    ++group;
  }
  // No comma follows the last group, so its length is checked here: "12,34" gets through the loop
  // and fails with a count of 2.
  if (!first && group != 3) return std::nullopt;
  if (point != std::string_view::npos) {
    std::string_view rest = t.substr(point);
    if (rest.find(',') != std::string_view::npos) return std::nullopt;
    out += rest;
  }
  return out;
}

// The locale is made on the first call and kept for the life of the process. It is null if the
// system cannot make it, so callers test it and then leave characters beyond ASCII as they are.
locale_t Utf8Locale() {
  static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  return l;
}

}  // namespace

// ---- arguments ---------------------------------------------------------------

Value ScalarOf(const Env& env, const Operand& o) {
  switch (o.kind) {
    case Operand::Kind::Value: return o.value;
    case Operand::Kind::Array: return o.array->At(0, 0);
    case Operand::Kind::Ref: break;
  }
  // A reference that cannot be read counts as an empty cell, not as an error.
  if (!env.Readable(o)) return Value();
  const Range& r = o.ref.r;
  if (r.top == r.bottom && r.left == r.right) return env.Cell(o.ref.sheet, r.top, r.left);
  // A row or column read as one value: the cell beside the formula.
  if (r.left == r.right && env.row >= r.top && env.row <= r.bottom) return env.Cell(o.ref.sheet, env.row, r.left);
  // For a one-row range the formula's column picks the cell, as its row does for a one-column
  // range. A formula in row 5 reading A1:A10 gets A5; one in row 12 lies beside no cell of it and
  // gets the Value error below.
  if (r.top == r.bottom && env.col >= r.left && env.col <= r.right) return env.Cell(o.ref.sheet, r.top, env.col);
  return Value::Err(ErrorCode::Value);
}

// Tries the plain number first, then one dressed with parentheses, sign, dollar, percent or group
// commas, and a date or time last. "($1,234.50)" sets negative, loses the dollar and the comma,
// and comes out as -1234.5.
std::optional<double> TextToNumber(std::string_view text, bool date1904) {
  if (auto d = ParseNumber(text)) return d;
  std::string_view t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  bool negative = false, percent = false;
  if (t.size() > 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = Trimmed(t.substr(1, t.size() - 2));
  }
  // The sign may stand before or after the dollar, so this runs on both sides of it: "-$5" and
  // "$-5" both give -5.
  auto sign = [&] {
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
      if (t.front() == '-') negative = !negative;
      t = Trimmed(t.substr(1));
    }
  };
  sign();
  if (!t.empty() && t.front() == '$') {
    t = Trimmed(t.substr(1));
    sign();
  }
  if (!t.empty() && t.back() == '%') {
    percent = true;
    t = Trimmed(t.substr(0, t.size() - 1));
  }
  // What is left must begin with a digit or a point. This keeps a second sign, as in "--5", from
  // being read by ParseNumber as part of the number.
  if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t.front())) || t.front() == '.') && t.front() != '-' &&
      t.front() != '+') {
    if (auto plain = WithoutGroupCommas(t)) {
      if (auto d = ParseNumber(*plain)) {
        double x = negative ? -*d : *d;
        return percent ? x / 100 : x;
      }
    }
  }
  // A minus, parentheses or a percent mark has no meaning on a date, so such a text stops here.
  if (negative || percent) return std::nullopt;
  // The date parser gets the whole original text, not the stripped one. Otherwise "$1/15" would
  // lose its dollar and pass as a date.
  return ParseDateTime(text, date1904);
}

// Turns any value into a Number or an Error, so callers need to test for Error only. Errors pass
// through unchanged, and text that reads as neither number nor date becomes the Value error.
Value ToNumber(const Value& v, bool date1904) {
  switch (v.kind) {
    case Value::Kind::Empty: return Value::Num(0);
    case Value::Kind::Number: return v;
    case Value::Kind::Bool: return Value::Num(v.boolean ? 1 : 0);
    case Value::Kind::Error: return v;
    case Value::Kind::Text: {
      auto d = TextToNumber(v.text, date1904);
      return d ? Value::Num(*d) : Value::Err(ErrorCode::Value);
    }
  }
  return Value::Err(ErrorCode::Value);
}

std::string ToText(const Value& v) { return DisplayText(v); }

// Text counts as a truth value only if it is the word true or false, in any case and with blanks
// around it. The text "1" is an error although the number 1 is true.
Value ToTruth(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Empty: return Value::Bool(false);
    case Value::Kind::Number: return Value::Bool(v.number != 0);
    case Value::Kind::Bool: return v;
    case Value::Kind::Error: return v;
    case Value::Kind::Text: {
      std::u32string t = Folded(Trimmed(v.text));
      if (t == U"true") return Value::Bool(true);
      if (t == U"false") return Value::Bool(false);
      return Value::Err(ErrorCode::Value);
    }
  }
  return Value::Err(ErrorCode::Value);
}

Value Call::Arg(size_t i) const { return i < argc ? ScalarOf(env, args[i]) : Value(); }

// The fallback stands in for an argument that was left out; one that is given but empty goes
// through ToNumber and yields 0. On false the error has already been returned as the call's
// result, so the caller has only to stop. Integer, String and Truth follow the same contract.
bool Call::Number(size_t i, double& out, double fallback) {
  if (i >= argc) {
    out = fallback;
    return true;
  }
  Value n = ToNumber(Arg(i), env.Date1904());
  if (n.kind == Value::Kind::Error) {
    Return(n);
    return false;
  }
  out = n.number;
  return true;
}

bool Call::Integer(size_t i, double& out, double fallback) {
  if (!Number(i, out, fallback)) return false;
  // Cuts toward zero, so -2.7 becomes -2. The result stays a double, which spares large values an
  // overflowing cast here.
  out = std::trunc(out);
  return true;
}

bool Call::String(size_t i, std::string& out, std::string fallback) {
  if (i >= argc) {
    out = std::move(fallback);
    return true;
  }
  Value v = Arg(i);
  if (v.kind == Value::Kind::Error) {
    Return(v);
    return false;
  }
  out = ToText(v);
  return true;
}

bool Call::Truth(size_t i, bool& out, bool fallback) {
  if (i >= argc) {
    out = fallback;
    return true;
  }
  Value t = ToTruth(Arg(i));
  if (t.kind == Value::Kind::Error) {
    Return(t);
    return false;
  }
  out = t.boolean;
  return true;
}

void Call::Return(double d) {
  // Infinity and NaN never become cell values; an overflow or an undefined result ends as the Num
  // error.
  if (!std::isfinite(d)) return Fail(ErrorCode::Num);
  Return(Value::Num(d == 0 ? 0.0 : d));   // never "-0"
}

bool Numbers(Call& c, size_t from, std::vector<double>& out, size_t to) {
  return ForEachNumber(c, from, [&](double x) { out.push_back(x); }, to);
}

// Mode 0 rounds to nearest with halves away from zero, a positive mode rounds away from zero and a
// negative one toward it. Working on the magnitude and restoring the sign keeps both sides alike:
// -2.5 at 0 digits gives -3. Negative digits round left of the point: 1234 at -2 becomes 12.34,
// then 12, then 1200.
double RoundDigits(double x, int digits, int mode) {
  double scale = std::pow(10.0, digits);
  double y = std::fabs(x) * scale;
  // The tiny factors absorb binary rounding error. 1.005 * 100 comes out just below 100.5, and
  // without the push upward it would round to 1.00 instead of 1.01. The ceiling is pushed the
  // other way, so a product a hair above a whole number does not jump to the next.
  double r = mode == 0 ? std::floor(y * (1 + 1e-15) + 0.5) : mode > 0 ? std::ceil(y * (1 - 1e-15)) : std::floor(y * (1 + 1e-15));
  return std::copysign(r / scale, x);
}

int RowsOf(const Operand& o) {
  return o.kind == Operand::Kind::Ref ? o.ref.r.Rows() : o.kind == Operand::Kind::Array ? o.array->rows : 1;
}

int ColsOf(const Operand& o) {
  return o.kind == Operand::Kind::Ref ? o.ref.r.Cols() : o.kind == Operand::Kind::Array ? o.array->cols : 1;
}

// Offsets count from 0 at the operand's top left: (1, 0) in B3:B9 is B4. A single value answers
// the same at every position, so it can be paired with an array of any size.
Value ValueAt(const Env& env, const Operand& o, int r, int c) {
  switch (o.kind) {
    case Operand::Kind::Value: return o.value;
    case Operand::Kind::Array: return o.array->At(r, c);
    case Operand::Kind::Ref:
      if (!env.Readable(o)) return Value();
      return env.Cell(o.ref.sheet, o.ref.r.top + r, o.ref.r.left + c);
  }
  return Value();
}

std::shared_ptr<const Array> ArrayOf(const Env& env, const Operand& o) {
  // An operand that is already an array is shared, not copied, which is why the result is const.
  if (o.kind == Operand::Kind::Array) return o.array;
  auto a = std::make_shared<Array>();
  a->rows = RowsOf(o);
  a->cols = ColsOf(o);
  // Null means the area is too large to hold, so callers must test for it. The product is formed
  // in size_t because a large reference could overflow an int.
  if (size_t(a->rows) * size_t(a->cols) > kMaxArrayCells) return nullptr;
  if (o.kind == Operand::Kind::Value) {
    a->v.push_back(o.value);
    return a;
  }
  // Every cell starts out empty, and only the stored ones are filled in below, so the blank parts
  // of a large range cost no lookups.
  a->v.resize(size_t(a->rows) * size_t(a->cols));
  const Range& r = o.ref.r;
  env.ForEachStored(o, [&](int row, int col, const Value& v) {
    // Cells lie row by row, relative to the range's corner: in B2:D4 the cell C3 goes to 1 * 3 + 1
    // = 4.
    a->v[size_t(row - r.top) * size_t(a->cols) + size_t(col - r.left)] = v;
  });
  return a;
}

// ---- text ----------------------------------------------------------------------

std::u32string Utf32(std::string_view s) { return base::Utf8ToUtf32(s); }

std::string Utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) base::AppendUtf8(out, c);
  return out;
}

size_t CharCount(std::string_view utf8) {
  size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character, so only the others are counted: a two-byte
  // letter adds 1.
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  locale_t l = Utf8Locale();
  return l ? char32_t(towlower_l(wint_t(c), l)) : c;
}

char32_t UpperCase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  locale_t l = Utf8Locale();
  return l ? char32_t(towupper_l(wint_t(c), l)) : c;
}

// Folding replaces one character by one, so a position in the folded text is the same position in
// the unfolded Utf32 text.
std::u32string Folded(std::string_view s) {
  std::u32string u = Utf32(s);
  for (char32_t& c : u) c = FoldCase(c);
  return u;
}

// A total order over kinds first: numbers and empty cells, then text, then truth values, then
// errors. Within a kind, text compares by folded code points and not by the rules of a language,
// an empty cell counts as 0, and any two errors are equal.
int CompareValues(const Value& a, const Value& b) {
  auto rank = [](const Value& v) {
    switch (v.kind) {
      case Value::Kind::Text: return 1;
      case Value::Kind::Bool: return 2;
      case Value::Kind::Error: return 3;
      default: return 0;
    }
  };
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (a.kind) {
    case Value::Kind::Text: {
      if (a.text == b.text) return 0;
      std::u32string x = Folded(a.text), y = Folded(b.text);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case Value::Kind::Bool: return int(a.boolean) - int(b.boolean);
    case Value::Kind::Error: return 0;
    default: {
      double x = a.kind == Value::Kind::Number ? a.number : 0, y = b.kind == Value::Kind::Number ? b.number : 0;
      return x < y ? -1 : x > y ? 1 : 0;
    }
  }
}

namespace {

struct PatternChar {
  enum Kind : uint8_t { Literal, One, Run } kind;
  char32_t c;
};

std::vector<PatternChar> Compile(std::u32string_view p) {
  std::vector<PatternChar> out;
  for (size_t i = 0; i < p.size(); ++i) {
    // A tilde makes the next character literal, so "~*" stands for a real asterisk. A tilde at the
    // very end has nothing to escape and stands for itself.
    if (p[i] == U'~' && i + 1 < p.size()) out.push_back({PatternChar::Literal, FoldCase(p[++i])});
    else if (p[i] == U'*') out.push_back({PatternChar::Run, 0});
    else if (p[i] == U'?') out.push_back({PatternChar::One, 0});
    else out.push_back({PatternChar::Literal, FoldCase(p[i])});
  }
  return out;
}

}  // namespace

bool HasWildcards(std::u32string_view p) { return p.find_first_of(U"*?~") != std::u32string_view::npos; }

// The pattern must cover the whole text. With "a*c" on "abcbc" the first c matches too early; the
// mismatch that follows sends the search back to the star, which takes more characters until the
// last c fits.
bool WildcardMatch(std::u32string_view pattern, std::u32string_view text) {
  std::vector<PatternChar> p = Compile(pattern);
  // The last "*" seen and where in the text it was tried: on a mismatch it
  // takes one more character. Linear in the text for each "*".
  size_t pi = 0, ti = 0, star = SIZE_MAX, starText = 0;
  while (ti < text.size()) {
    if (pi < p.size() && p[pi].kind == PatternChar::Run) {
      star = pi++;
      starText = ti;
      continue;
    }
    if (pi < p.size() && (p[pi].kind == PatternChar::One || p[pi].c == FoldCase(text[ti]))) {
      ++pi, ++ti;
      continue;
    }
    if (star == SIZE_MAX) return false;
    pi = star + 1;
    ti = ++starText;
  }
  while (pi < p.size() && p[pi].kind == PatternChar::Run) ++pi;
  // Stars left over may match nothing, but any other remaining pattern character means the text
  // was too short.
  return pi == p.size();
}

// ---- criteria ------------------------------------------------------------------

Criteria::Criteria(const Value& criteria, bool date1904) {
  switch (criteria.kind) {
    case Value::Kind::Empty: operand_ = Value::Num(0); return;   // an empty cell asks for 0
    case Value::Kind::Number:
    case Value::Kind::Bool:
    case Value::Kind::Error: operand_ = criteria; return;
    case Value::Kind::Text: break;
  }
  std::string_view t = criteria.text.str();
  struct Prefix {
    std::string_view text;
    Cmp cmp;
  };
  // The two-character operators come first. If "<" were tried before "<=", the text "<=5" would
  // leave "=5" as its operand.
  static constexpr Prefix kPrefixes[] = {{"<=", Cmp::Le}, {">=", Cmp::Ge}, {"<>", Cmp::Ne},
                                         {"<", Cmp::Lt},  {">", Cmp::Gt},  {"=", Cmp::Eq}};
  bool hadOperator = false;
  for (const auto& p : kPrefixes)
    if (t.substr(0, p.text.size()) == p.text) {
      cmp_ = p.cmp;
      t.remove_prefix(p.text.size());
      hadOperator = true;
      break;
    }
  if (t.empty()) {
    // "=" and "" ask for empty cells, "<>" for any other.
    operand_ = Value();
    matchesEmpty_ = cmp_ == Cmp::Eq;
    if (!hadOperator || cmp_ == Cmp::Eq || cmp_ == Cmp::Ne) return;
    // An ordering operator with nothing behind it compares against empty text, so ">" alone
    // accepts any text that is not empty.
    operand_ = Value::Str("");
    return;
  }
  // The operand is read as a number or date first, then as an error name, a truth word and finally
  // text. So ">1/15/2024" compares with that day's serial, not with its letters.
  if (auto d = TextToNumber(t, date1904)) operand_ = Value::Num(*d);
  else if (auto e = ErrorFromText(t)) operand_ = Value::Err(*e);
  else {
    Value truth = ToTruth(Value::Str(std::string(t)));
    if (truth.kind == Value::Kind::Bool) {
      operand_ = truth;
    } else {
      operand_ = Value::Str(std::string(t));
      folded_ = Folded(t);
      // Wildcards work only with equality and inequality; "<a*" compares with the two characters
      // as they stand.
      wildcards_ = (cmp_ == Cmp::Eq || cmp_ == Cmp::Ne) && HasWildcards(folded_);
    }
  }
  // An empty cell is not taken as 0 here: "<5" passes it over, while "<>5" accepts it.
  matchesEmpty_ = cmp_ == Cmp::Ne;
}

bool Criteria::Matches(const Value& v) const {
  if (operand_.kind == Value::Kind::Empty) {
    // Empty text, such as a formula may return, satisfies "=" like an empty cell. It also
    // satisfies "<>", which asks only that the cell not be empty.
    bool empty = v.IsEmpty() || (v.kind == Value::Kind::Text && v.text.empty() && cmp_ == Cmp::Eq);
    return cmp_ == Cmp::Ne ? !v.IsEmpty() : empty;
  }
  if (v.IsEmpty()) return matchesEmpty_;
  int c;   // v against the operand
  switch (operand_.kind) {
    case Value::Kind::Number: {
      double x;
      if (v.kind == Value::Kind::Number) x = v.number;
      else if (v.kind == Value::Kind::Text && (cmp_ == Cmp::Eq || cmp_ == Cmp::Ne)) {
        // A number kept as text equals the number.
        auto d = ParseNumber(v.text);
        // The cell's text gets the plain ParseNumber, not the wider reading used for the criteria:
        // "5" as text equals 5, but "$5" need not.
        if (!d) return cmp_ == Cmp::Ne;
        x = *d;
      } else {
        return cmp_ == Cmp::Ne;
      }
      c = x < operand_.number ? -1 : x > operand_.number ? 1 : 0;
      break;
    }
    case Value::Kind::Text: {
      // A value of another kind is simply unequal, so only "<>" accepts it; ordering never crosses
      // kinds.
      if (v.kind != Value::Kind::Text) return cmp_ == Cmp::Ne;
      std::u32string f = Folded(v.text);
      if (wildcards_) {
        bool m = WildcardMatch(Utf32(operand_.text.str()), f);
        return cmp_ == Cmp::Eq ? m : !m;
      }
      c = f < folded_ ? -1 : f > folded_ ? 1 : 0;
      break;
    }
    case Value::Kind::Bool:
      if (v.kind != Value::Kind::Bool) return cmp_ == Cmp::Ne;
      c = int(v.boolean) - int(operand_.boolean);
      break;
    case Value::Kind::Error:
      if (v.kind != Value::Kind::Error) return cmp_ == Cmp::Ne;
      // Errors have no order, so c says only same or different, and the ordering operators are
      // refused on the next line.
      c = v.error == operand_.error ? 0 : 1;
      if (cmp_ != Cmp::Eq && cmp_ != Cmp::Ne) return false;
      break;
    default: return false;
  }
  switch (cmp_) {
    case Cmp::Eq: return c == 0;
    case Cmp::Ne: return c != 0;
    case Cmp::Lt: return c < 0;
    case Cmp::Le: return c <= 0;
    case Cmp::Gt: return c > 0;
    case Cmp::Ge: return c >= 0;
  }
  return false;
}

// ---- day counts ------------------------------------------------------------------

namespace {

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, long long m, long long d) {
  // The year is taken to begin in March, so that a leap day falls at its end and month lengths
  // follow one formula. January and February therefore belong to the year before.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 days lie between 1 March of year 0 and 1
  // January 1970. For that last date the sum is 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same year starting in March; the last step gives January
// and February their calendar year back.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

// Day 0 of the 1900 system, so that 1 January 1900 gets serial 1. The 1904 system counts its own
// first day as 0.
const long long kDay1899_12_31 = DaysFromCivil(1899, 12, 31);
const long long kDay1904_01_01 = DaysFromCivil(1904, 1, 1);
constexpr double kLastSerial1900 = 2958465;   // 31 December 9999

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<double> SerialOfDate(long long y, long long m, long long d, bool date1904) {
  // Years below 1900 are offsets from 1900, so 24 means 1924 here. ParseDateTime settles two-digit
  // years by its own rule before it calls this.
  if (y >= 0 && y < 1900) y += 1900;
  if (y < 0 || y > 9999 || std::llabs(m) > 1200000 || std::llabs(d) > 100000000) return std::nullopt;
  // Months outside 1 to 12 carry into the year, rounding downward for negative ones: month 14 of
  // 2024 is February 2025, and month 0 is December of the year before.
  y += (m - 1 >= 0 ? (m - 1) / 12 : -((12 - m) / 12));
  m = ((m - 1) % 12 + 12) % 12 + 1;
  // Days are added to the first of the month, so they may overrun it either way: day 0 is the last
  // day of the previous month, and 31 April is 1 May.
  const long long first = DaysFromCivil(y, m, 1);
  double serial;
  if (date1904) {
    serial = double(first - kDay1904_01_01 + d - 1);
  } else {
    // The 1900 system counts a 29 February 1900 that never was.
    serial = double(first - kDay1899_12_31 + ((y > 1900 || (y == 1900 && m > 2)) ? 1 : 0) + d - 1);
  }
  // The same day has a serial 1462 lower in the 1904 system, so its upper limit drops by as much.
  // Days before the system's start come out negative and are refused.
  if (serial < 0 || serial > kLastSerial1900 - (date1904 ? 1462 : 0)) return std::nullopt;
  return serial;
}

bool DateOfSerial(double serial, bool date1904, int& y, int& m, int& d) {
  // The negated test also turns NaN away. The upper limit lies one past the last day, so a time on
  // 31 December 9999 still passes.
  if (!(serial >= 0) || serial >= kLastSerial1900 + 1 - (date1904 ? 1462 : 0)) return false;
  const long long n = (long long)std::floor(serial);
  if (date1904) {
    CivilFromDays(kDay1904_01_01 + n, y, m, d);
    return true;
  }
  // Serials 0 and 60 name days no calendar has, 0 January and 29 February 1900, so they are
  // written out by hand; callers must expect a day of 0. Above 60 the extra day comes off again:
  // 61 is 1 March 1900.
  if (n == 0) {
    y = 1900, m = 1, d = 0;
  } else if (n == 60) {
    y = 1900, m = 2, d = 29;
  } else {
    CivilFromDays(kDay1899_12_31 + n - (n > 60 ? 1 : 0), y, m, d);
  }
  return true;
}

namespace {

struct Token {
  enum Kind : uint8_t { Number, Word, Sep } kind;
  std::string text;   // lower case
  char sep = 0;
  int digits = 0;
  long long value = 0;
};

bool IsDateSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '-' || c == ':' || c == '.'; }

std::vector<Token> Tokens(std::string_view s, bool& ok) {
  std::vector<Token> out;
  ok = true;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (std::isdigit(c)) {
      Token t{Token::Number, {}, 0, 0, 0};
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Only the first 12 digits enter the value, which keeps it from overflowing, while the
        // digit count goes on and lets the parser reject overlong numbers.
        if (t.digits < 12) t.value = t.value * 10 + (s[i] - '0');
        t.text += s[i++];
        ++t.digits;
      }
      out.push_back(std::move(t));
    } else if (std::isalpha(c)) {
      Token t{Token::Word, {}, 0, 0, 0};
      while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) t.text += char(std::tolower(static_cast<unsigned char>(s[i++])));
      out.push_back(std::move(t));
    } else if (IsDateSeparator(char(c))) {
      // A run of blanks with at most one other separator in it is that one.
      char sep = ' ';
      while (i < s.size() && IsDateSeparator(s[i])) {
        char x = s[i++];
        if (x == ' ' || x == '\t') continue;
        if (sep != ' ' && sep != x) {
          ok = false;
          return out;
        }
        sep = x;
      }
      out.push_back(Token{Token::Sep, {}, sep, 0, 0});
    } else {
      ok = false;
      return out;
    }
  }
  return out;
}

int MonthOfWord(const std::string& w) {
  static constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                                 "july",    "august",   "september", "october", "november", "december"};
  // Any beginning of a month name from three letters on will do, since the first three already
  // tell all twelve apart. 0 means no month.
  if (w.size() < 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (kMonths[i].substr(0, w.size()) == w || (i == 8 && w == "sept")) return i + 1;
  return 0;
}

int CurrentYear() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

std::optional<double> ParseDateTime(std::string_view text, bool date1904, bool* hasDate, bool* hasTime) {
  bool ok;
  std::vector<Token> t = Tokens(Trimmed(text), ok);
  if (!ok || t.empty()) return std::nullopt;
  // The time: h:mm[:ss[.fff]] [am|pm], wherever it stands.
  double time = 0;
  bool timeFound = false;
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i].kind != Token::Number || t[i + 1].kind != Token::Sep || t[i + 1].sep != ':' || t[i + 2].kind != Token::Number)
      continue;
    size_t end = i + 3;
    double h = double(t[i].value), mi = double(t[i + 2].value), sec = 0;
    // Hours may exceed 24, as in a duration: "30:15" gives about 1.26 days. Minutes must stay
    // below 60.
    if (t[i].digits > 5 || t[i + 2].digits > 2 || mi >= 60) return std::nullopt;
    if (end + 1 < t.size() && t[end].kind == Token::Sep && t[end].sep == ':' && t[end + 1].kind == Token::Number) {
      if (t[end + 1].digits > 2 || t[end + 1].value >= 60) return std::nullopt;
      sec = double(t[end + 1].value);
      end += 2;
      if (end + 1 < t.size() && t[end].kind == Token::Sep && t[end].sep == '.' && t[end + 1].kind == Token::Number) {
        // The digits after the point are scaled by their count, so "250" is 0.25 and "025" is
        // 0.025. The cap of 12 matches the digits kept in the token's value.
        sec += double(t[end + 1].value) / std::pow(10.0, t[end + 1].digits > 12 ? 12 : t[end + 1].digits);
        end += 2;
      }
    }
    // The am or pm may follow directly or after a separator. Any other word straight after the
    // time refuses the whole text.
    size_t word = end < t.size() && t[end].kind == Token::Sep ? end + 1 : end;
    if (word < t.size() && t[word].kind == Token::Word) {
      const std::string& w = t[word].text;
      if (w != "am" && w != "pm" && w != "a" && w != "p") return std::nullopt;
      if (h == 0 || h > 12) return std::nullopt;
      // 12 am is hour 0 and 12 pm is hour 12, so 12 is cleared before the afternoon adds its 12.
      if (h == 12) h = 0;
      if (w[0] == 'p') h += 12;
      end = word + 1;
    }
    time = (h * 3600 + mi * 60 + sec) / 86400;
    timeFound = true;
    // The time's tokens are taken out so that the rest can be read as a date alone. The pointers
    // in parts refer into this vector, so it must not change once they are collected.
    t.erase(t.begin() + std::ptrdiff_t(i), t.begin() + std::ptrdiff_t(end));
    break;
  }
  // The date from what is left: numbers and month names, separators dropped.
  std::vector<const Token*> parts;
  char sep = 0;
  for (const Token& k : t) {
    if (k.kind != Token::Sep) {
      parts.push_back(&k);
    } else if (k.sep != ' ' && k.sep != ',') {
      // One kind of separator must serve the whole date: "1/15-2024" is refused. Blanks and commas
      // do not count.
      if (sep && sep != k.sep) return std::nullopt;
      sep = k.sep;
    }
  }
  if (sep == ':' || sep == '.') return std::nullopt;
  // The flags are set before the date is checked, so they mean something only when a value is
  // returned.
  if (hasDate) *hasDate = !parts.empty();
  if (hasTime) *hasTime = timeFound;
  if (parts.empty()) return timeFound ? std::optional<double>(time) : std::nullopt;
  auto isNum = [&](size_t i) { return parts[i]->kind == Token::Number; };
  auto month = [&](size_t i) { return parts[i]->kind == Token::Word ? MonthOfWord(parts[i]->text) : 0; };
  auto year = [](const Token* k) -> long long {
    // Two-digit years split at 30: 29 is 2029 and 30 is 1930. A year of three digits gives -1 and
    // fails the range check below.
    if (k->digits <= 2) return k->value < 30 ? 2000 + k->value : 1900 + k->value;
    return k->digits == 4 ? k->value : -1;
  };
  long long y = -1, m = 0, d = 1;
  const size_t n = parts.size();
  if (n == 3 && isNum(0) && isNum(1) && isNum(2)) {
    if (parts[0]->digits == 4) y = parts[0]->value, m = parts[1]->value, d = parts[2]->value;   // 2024-01-15
    else m = parts[0]->value, d = parts[1]->value, y = year(parts[2]);                        // 1/15/2024
  } else if (n == 3 && isNum(0) && month(1) && isNum(2)) {
    d = parts[0]->value, m = month(1), y = year(parts[2]);                                      // 15-Jan-2024
  } else if (n == 3 && month(0) && isNum(1) && isNum(2)) {
    m = month(0), d = parts[1]->value, y = year(parts[2]);                                      // January 15, 2024
  } else if (n == 2 && isNum(0) && isNum(1) && sep != 0) {
    if (parts[0]->digits == 4) y = parts[0]->value, m = parts[1]->value;                        // 2024-01
    else m = parts[0]->value, d = parts[1]->value, y = CurrentYear();                           // 1/15
  } else if (n == 2 && isNum(0) && month(1)) {
    d = parts[0]->value, m = month(1), y = CurrentYear();                                       // 15-Jan
  } else if (n == 2 && month(0) && isNum(1)) {
    // A number above 31 cannot be a day, so "Jan 45" means January 1945, with the day left at 1.
    if (parts[1]->digits == 4 || parts[1]->value > 31) m = month(0), y = year(parts[1]);        // Jan-2024
    else m = month(0), d = parts[1]->value, y = CurrentYear();                                  // Jan 15
  } else {
    return std::nullopt;
  }
  // The day is checked against its month here because SerialOfDate would roll 30 February over
  // into March instead of refusing it.
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(int(y), int(m))) return std::nullopt;
  auto serial = SerialOfDate(y, m, d, date1904);
  if (!serial) return std::nullopt;
  return *serial + time;
}

}  // namespace sheet::fn
