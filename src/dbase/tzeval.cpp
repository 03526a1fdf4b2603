// The evaluator of compiled key expressions, the date numbers and SOUNDEX.
//
// Character values live on the work stack as strings; the bytes they would
// take in the expression's pool are counted, so a value that would not fit
// the pool the compiler sized is refused (354) the way a fixed pool would.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dbase/engine.h"
#include "dbase/memo.h"
#include "dbase/tzparser.h"
#include "dbase/tzutils.h"

namespace dbase {
namespace {

using expr::Op;

constexpr double kFirstJulian = 1721425;  // the day before 1 January 1
constexpr double kLastJulian = 5373484;   // 31 December 9999

// Moves the start of the year to 1 March, so a leap day falls at the end and month lengths follow
// one formula. For 1 January 1970: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
// 146097 + 135080 - 719468 is 0, day zero. Month and day must be valid already; nothing here
// checks them.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to land in the 400-year
  // era below.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0 and February as 11; every five months from March hold 153 days, which
  // the integer division spreads over the months.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same March-based year.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365: one per 1460 days, less the skipped century
  // ones, with the last term keeping the final day of the era in year 399 instead of 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the previous March-based year, so they get one added
  // back.
  year = int(y + (month <= 2));
}

constexpr int64_t kJulianOfUnixEpoch = 2440588;

// The month must be 1 to 12, as it indexes the array directly.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Counts and positions: truncated toward zero, kept inside 32 bits.
int32_t Count(double v) {
  // NaN fails both range tests below and would reach the cast, where converting it to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// Shortens silently: no error is set when a text exceeds the limit.
std::string Cut(std::string s) {
  if (s.size() > expr::kMaxChars) s.resize(expr::kMaxChars);
  return s;
}

// Works directly in the expression's own stack, pool counter and result, so a compiled expression
// can serve just one evaluation at a time. Both references must outlive the machine.
class Machine {
 public:
  Machine(Engine& engine, CompiledExpression& e) : engine_(engine), e_(e) {}

  // An error does not stop the walk: the remaining steps still run on substitute values, and the
  // error stays in the engine for the caller to check.
  void Run() {
    e_.stack.clear();
    e_.poolUsed = 0;
    for (const auto& cell : e_.steps) {
      if (cell.op == Op::kEnd) break;
      Step(cell);
    }
    e_.result = e_.stack.empty() ? Value{} : e_.stack.back();
  }

 private:
  // An empty stack yields a default Value instead of failing. Text gives back the bytes PushText
  // charged, its length plus one for a terminator; the min keeps the unsigned counter from
  // wrapping below zero.
  Value Pop() {
    if (e_.stack.empty()) return Value{};
    Value v = std::move(e_.stack.back());
    e_.stack.pop_back();
    if (v.type == 'C' || v.type == 'M') e_.poolUsed -= std::min(e_.poolUsed, v.text.size() + 1);
    return v;
  }
  void PushText(std::string s, char type = 'C') {
    s = Cut(std::move(s));
    Value v;
    v.type = type;
    // With a pool of 10 and 6 bytes used, three characters still fit (6 + 3 + 1 = 10) while four
    // are refused.
    if (e_.poolUsed + s.size() + 1 > e_.poolSize) {
      engine_.SetError(expr::kPoolOverflow, "Working pool overflow [PARSER/Allocate]");
      s.clear();  // the stack keeps its shape with an empty text
    }
    e_.poolUsed += s.size() + 1;
    v.text = std::move(s);
    e_.stack.push_back(std::move(v));
  }
  void PushNumber(double d, char type = 'N') {
    Value v;
    v.type = type;
    v.number = d;
    e_.stack.push_back(v);
  }
  void PushLogical(bool b) {
    Value v;
    v.type = 'L';
    v.logical = b ? 1 : 0;
    e_.stack.push_back(v);
  }

  // Area 0 means whichever area is current when the expression runs, not when it was compiled.
  WorkArea* AreaOf(int area) { return area == 0 ? engine_.Area() : engine_.AreaAt(area); }

  void PushField(const CompiledExpression::Cell& c) {
    WorkArea* a = AreaOf(c.area);
    const FieldInfo* f = nullptr;
    if (a && c.field >= 1 && size_t(c.field) <= a->table.fields.size()) f = &a->table.fields[c.field - 1];
    // A missing field, an empty table or a record buffer too short for the field all read as
    // blank. Each type below then pushes its own blank value, so later steps still find an operand
    // of the right type.
    const bool blank = !f || a->table.recordCount <= 0 || a->table.record.size() < size_t(f->offset) + f->width;
    std::string raw = blank ? std::string() : std::string(a->table.record.data() + f->offset, f->width);
    switch (c.type) {
      case 'C':
        // A blank character field keeps its full width, so a key built from it has the same length
        // as for a filled record.
        PushText(blank ? std::string(f ? f->width : 0, ' ') : raw);
        return;
      case 'D':
        PushNumber(blank ? expr::kBlankDate : DateTextToJulian(raw), 'D');
        return;
      case 'N':
        PushNumber(blank ? 0 : TextToDouble(raw));
        return;
      case 'L':
        // strchr also matches the terminating NUL of its list, so the last test is needed to make
        // a zero byte read as false.
        PushLogical(!blank && !raw.empty() && std::strchr("YyTt", raw[0]) != nullptr && raw[0]);
        return;
      default:
        PushText(blank ? std::string() : MemoOf(c.area, raw), 'M');
        return;
    }
  }

  // The memo's text in its stored code page, cut to the longest text; a
  // blank block number or an unreadable memo reads empty.
  std::string MemoOf(int area, const std::string& raw) {
    int32_t block = 0;
    if (raw.size() == 4) std::memcpy(&block, raw.data(), 4);  // binary block numbers
    else block = BlockOfText(raw);
    if (block <= 0) return std::string();
    const int current = engine_.CurrentArea();
    const bool other = area != 0 && area != current;
    const uint16_t pending = engine_.ErrorCode();  // selecting clears it
    if (other) engine_.Select(area);
    std::string text;
    if (!ReadMemoText(engine_, block, text)) text.clear();
    if (other) {
      engine_.Select(current);
      // Puts back an error raised earlier in this evaluation, such as a pool overflow, that the
      // area switch would otherwise lose.
      if (pending != 0) engine_.SetErrorCode(pending);
    }
    return Cut(std::move(text));
  }

  // Orders by unsigned byte value, without collation or blank padding. When one text begins the
  // other, the shorter sorts first: "AB" against "ABC" gives -1.
  static int CompareText(const std::string& a, const std::string& b) {
    int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (r != 0) return r < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  }

  void Binary(Op op) {
    // The right operand was pushed last, so it must be popped first; swapping the two would
    // reverse subtraction, division and the comparisons.
    Value r = Pop(), l = Pop();
    // The left operand's type alone decides how both sides are compared.
    auto cmp = [&]() -> int {
      if (l.type == 'C') return CompareText(l.text, r.text);
      if (l.type == 'L') return l.logical - r.logical;
      return l.number < r.number ? -1 : l.number > r.number ? 1 : 0;
    };
    switch (op) {
      case Op::kAdd:
        if (l.type == 'C') return PushText(l.text + r.text);
        if (l.type == 'D' || r.type == 'D') return PushNumber(l.number + r.number, 'D');
        return PushNumber(l.number + r.number);
      case Op::kSub:
        // Trailing blanks of the left text move to the end of the result, so the total length is
        // kept: "AB  " - "CD" gives "ABCD  ".
        if (l.type == 'C') {
          std::string trimmed = l.text;
          while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
          return PushText(trimmed + r.text + std::string(l.text.size() - trimmed.size(), ' '));
        }
        // Two dates give a plain number of days; a date less a number stays a date.
        if (l.type == 'D' && r.type == 'D') return PushNumber(l.number - r.number);
        if (l.type == 'D') return PushNumber(l.number - r.number, 'D');
        return PushNumber(l.number - r.number);
      case Op::kMul: return PushNumber(l.number * r.number);
      case Op::kDiv:
        if (r.number == 0) {
          engine_.SetError(expr::kDivide, "Error during evaluation: Divide by 0 [Evaluate/Engine]");
          // A value is still pushed after the error, so the steps that follow find the operand
          // they expect.
          return PushNumber(expr::kDivideByZero);
        }
        return PushNumber(l.number / r.number);
      case Op::kPow:
        // pow() is exp(r ln l) without its rounding (2^3 is 8, not 7.999...)
        // and also defines bases of 0 and below.
        return PushNumber(std::pow(l.number, r.number));
      case Op::kEq:
        // True when the left text begins with the right one: "SMITH" = "SM" holds, "SM" = "SMITH"
        // does not. An empty right side matches nothing, not even an empty left side.
        if (l.type == 'C') return PushLogical(!r.text.empty() && l.text.compare(0, r.text.size(), r.text) == 0);
        return PushLogical(cmp() == 0);
      // Length counts here, trailing blanks included.
      case Op::kExact: return PushLogical(l.text == r.text);
      case Op::kContains: return PushLogical(!l.text.empty() && r.text.find(l.text) != std::string::npos);
      case Op::kLt: return PushLogical(cmp() < 0);
      case Op::kGt: return PushLogical(cmp() > 0);
      case Op::kLe: return PushLogical(cmp() <= 0);
      case Op::kGe: return PushLogical(cmp() >= 0);
      case Op::kNe: return PushLogical(cmp() != 0);
      // Both sides were evaluated before this step, so a false left side does not prevent an
      // error, such as a division by zero, on the right.
      case Op::kAnd: return PushLogical(l.logical && r.logical);
      case Op::kOr: return PushLogical(l.logical || r.logical);
      default: return;
    }
  }

  std::string SetDate(double d) { return JulianToSetDate(engine_.dates, d); }

  // Arguments come off the stack last to first, so they are stored backwards and a[0] is the first
  // one written. Popping them also frees their pool bytes before the result is charged. The cases
  // index a[] unchecked, so argc must cover what each function reads.
  void Function(const CompiledExpression::Cell& c) {
    std::vector<Value> a(size_t(std::max(c.argc, 0)));
    for (int i = c.argc - 1; i >= 0; --i) a[size_t(i)] = Pop();
    const Dates& dates = engine_.dates;
    switch (c.op) {
      case Op::kAbs: return PushNumber(std::fabs(a[0].number));
      case Op::kAsc: return PushNumber(a[0].text.empty() ? 0 : static_cast<unsigned char>(a[0].text[0]));
      case Op::kAt: {
        // Without this test, find would report an empty text at position 0 and AT would answer 1.
        if (a[0].text.empty()) return PushNumber(0);
        size_t p = a[1].text.find(a[0].text);
        return PushNumber(p == std::string::npos ? 0 : double(p + 1));
      }
      case Op::kCdow: return PushText(RTrim(dates.CDowOf(SetDate(a[0].number))));
      case Op::kCmonth: return PushText(RTrim(dates.CMonthOf(SetDate(a[0].number))));
      case Op::kChr: {
        // Only the low eight bits count, so 321 gives "A" (65). Code 0 gives an empty text rather
        // than a NUL character.
        char ch = static_cast<char>(Count(a[0].number) & 0xFF);
        return PushText(ch ? std::string(1, ch) : std::string());
      }
      case Op::kCtod: return PushNumber(SetDateToJulian(dates, a[0].text), 'D');
      case Op::kDate: {
        TodayInfo t = TodayParts(engine_.GetClock());
        return PushNumber(JulianOf(t.year, t.month, t.day), 'D');
      }
      case Op::kDay: return PushNumber(dates.DayOf(SetDate(a[0].number)));
      case Op::kMonth: return PushNumber(dates.MonthOf(SetDate(a[0].number)));
      case Op::kYear: return PushNumber(dates.YearOf(SetDate(a[0].number)));
      case Op::kDow: {
        std::string s = SetDate(a[0].number);
        // A blank date keeps its separators, such as "  /  /  ", which trims to four characters; a
        // real one has at least eight. DOW answers 0 for the blank.
        return PushNumber(Trim(s).size() < 6 ? 0 : dates.DowOf(s));
      }
      case Op::kDeleted: {
        WorkArea* w = engine_.Area();
        return PushLogical(w && w->table.recordCount > 0 && !w->table.record.empty() && w->table.record[0] == '*');
      }
      case Op::kDtoc: return PushText(SetDate(a[0].number));
      case Op::kDtos: return PushText(JulianToDateText(a[0].number));
      // Both branches are already on the stack by now, so an error in the one not chosen has been
      // set as well.
      case Op::kIif: return PushText(a[0].logical ? a[1].text : a[2].text);
      case Op::kInt: return PushNumber(std::trunc(a[0].number));
      case Op::kLeft: {
        int32_t n = Count(a[1].number);
        return PushText(n <= 0 ? std::string() : a[0].text.substr(0, size_t(n)));
      }
      case Op::kLen: return PushNumber(double(a[0].text.size()));
      case Op::kLower: {
        std::string s = a[0].text;
        for (char& ch : s) ch = CharLower(ch);
        return PushText(s);
      }
      case Op::kUpper: {
        std::string s = a[0].text;
        for (char& ch : s) ch = CharUpper(ch);
        return PushText(s);
      }
      case Op::kLtrim: {
        size_t p = a[0].text.find_first_not_of(' ');
        return PushText(p == std::string::npos ? std::string() : a[0].text.substr(p));
      }
      case Op::kRtrim:
      case Op::kTrim: {
        std::string s = a[0].text;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return PushText(s);
      }
      case Op::kMax:
      case Op::kMin: {
        bool max = c.op == Op::kMax;
        double v = max ? std::max(a[0].number, a[1].number) : std::min(a[0].number, a[1].number);
        // Takes the first argument's type, so the larger of two dates is still a date.
        return PushNumber(v, a[0].type);
      }
      case Op::kMod: {
        double l = std::trunc(a[0].number), r = std::trunc(a[1].number);
        // Values near or beyond the 64-bit range go through fmod, because casting them to int64_t
        // would be undefined. A divisor that truncates to 0 returns the truncated dividend: MOD(5,
        // 0.5) is 5.
        if (std::fabs(l) >= 9.2e18 || std::fabs(r) >= 9.2e18 || r == 0) return PushNumber(r == 0 ? l : std::fmod(l, r));
        // The result has the sign of the dividend: MOD(-7.9, 3) is -7 % 3, or -1.
        return PushNumber(double(int64_t(l) % int64_t(r)));
      }
      case Op::kRecno: {
        WorkArea* w = engine_.Area();
        return PushNumber(w ? w->table.recNo : 0);
      }
      case Op::kReplicate: {
        int32_t n = Count(a[1].number);
        std::string s;
        // The size test bounds the work for a huge count, and the empty test avoids looping over a
        // text that cannot grow. PushText cuts off any overshoot.
        for (int32_t i = 0; i < n && !a[0].text.empty() && s.size() < expr::kMaxChars; ++i) s += a[0].text;
        return PushText(s);
      }
      case Op::kRight: {
        int32_t n = Count(a[1].number);
        const std::string& s = a[0].text;
        // A negative count returns the whole text, while 0 returns an empty one.
        if (n < 0) return PushText(s);
        if (size_t(n) >= s.size()) return PushText(s);
        return PushText(s.substr(s.size() - size_t(n)));
      }
      case Op::kRound: {
        // The digits beyond k are dropped, in decimal: ROUND(2.789, 2) is
        // the number 2.78 itself and compares equal to it.
        const int32_t k = Count(a[1].number);
        return PushNumber(TruncatedValue(a[0].number, std::min<int32_t>(std::max<int32_t>(k, 0), 30)));
      }
      case Op::kSoundex: return PushText(Soundex(a[0].text));
      case Op::kSpace: {
        int32_t n = Count(a[0].number);
        return PushText(std::string(size_t(std::clamp<int32_t>(n, 0, expr::kMaxChars)), ' '));
      }
      case Op::kStr: {
        int32_t w = c.argc >= 2 ? Count(a[1].number) : 10;
        int32_t k = c.argc >= 3 ? Count(a[2].number) : 0;
        w = std::clamp<int32_t>(w, 0, expr::kMaxChars);
        k = std::clamp<int32_t>(k, 0, 30);
        std::string text = FixedText(a[0].number, k, w);
        // A number that does not fit fills its width with asterisks: STR(12345, 3) gives "***".
        if (text.empty() || text.size() > size_t(w)) return PushText(std::string(size_t(w), '*'));
        return PushText(text);
      }
      case Op::kStuff: {
        std::string s = a[0].text;
        int32_t p = Count(a[1].number), n = Count(a[2].number);
        // A position before the text inserts in front and one past the end appends; neither
        // deletes anything. Otherwise STUFF("ABCDE", 2, 3, "xy") keeps "A", drops "BCD" and gives
        // "AxyE".
        if (p < 1) return PushText(a[3].text + s);
        if (size_t(p) > s.size()) return PushText(s + a[3].text);
        size_t from = size_t(p - 1);
        size_t del = n <= 0 ? 0 : std::min(size_t(n), s.size() - from);
        return PushText(s.substr(0, from) + a[3].text + s.substr(from + del));
      }
      case Op::kSubstr: {
        const std::string& s = a[0].text;
        // A start below 1 counts as 1, without shortening the length asked for.
        int32_t p = std::max<int32_t>(Count(a[1].number), 1), n = Count(a[2].number);
        if (n < 0 || size_t(p) > s.size()) return PushText(std::string());
        return PushText(s.substr(size_t(p - 1), size_t(n)));
      }
      case Op::kVal: {
        return PushNumber(TextToDouble(Trim(a[0].text)));
      }
      default: return;
    }
  }

  void Step(const CompiledExpression::Cell& c) {
    switch (c.op) {
      case Op::kPush:
        // Character constants go through PushText so that their bytes are charged to the pool, as
        // Pop will give them back.
        if (c.type == 'C') return PushText(c.literal.text);
        e_.stack.push_back(c.literal);
        return;
      case Op::kField: return PushField(c);
      case Op::kNeg: {
        Value v = Pop();
        return PushNumber(-v.number);
      }
      case Op::kPlus: return;
      case Op::kNot: {
        Value v = Pop();
        return PushLogical(!v.logical);
      }
      default:
        // Depends on the order of the Op enum: the binary operators must stay together between
        // kAdd and kOr. One placed outside would reach Function, whose default pushes no result.
        if (c.op >= Op::kAdd && c.op <= Op::kOr) return Binary(c.op);
        return Function(c);
    }
  }

  Engine& engine_;
  CompiledExpression& e_;
};

}  // namespace

// The reference points into the expression, so the next evaluation of the same expression
// overwrites the value; copy it to keep it longer.
const Value& Evaluate(Engine& engine, CompiledExpression& expression) {
  Machine(engine, expression).Run();
  return expression.result;
}

double JulianOf(int year, int month, int day) {
  return double(DaysFromCivil(year, unsigned(month), unsigned(day)) + kJulianOfUnixEpoch);
}

bool CivilOf(double julian, int& year, int& month, int& day) {
  // Written as a negated range so that NaN is refused too. On false, the three outputs are left
  // untouched.
  if (!(julian > kFirstJulian && julian <= kLastJulian)) return false;
  CivilFromDays(int64_t(julian) - kJulianOfUnixEpoch, year, month, day);
  return true;
}

// Reads the first eight characters as YYYYMMDD and ignores the rest. "20240229" gives 2460370;
// "20230229" names no real day and gives the blank date.
double DateTextToJulian(std::string_view t) {
  if (t.size() < 8) return expr::kBlankDate;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < widths[i]; ++j, ++at) {
      char c = t[at];
      if (c < '0' || c > '9') return expr::kBlankDate;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  int y = parts[0], m = parts[1], d = parts[2];
  // The month is checked before DaysInMonth uses it as an index, so the order of these tests
  // matters.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return expr::kBlankDate;
  return JulianOf(y, m, d);
}

// Eight characters for blank dates as well, which keeps the width of keys built from it constant.
std::string JulianToDateText(double julian) {
  int y, m, d;
  if (!CivilOf(julian, y, m, d)) return std::string(8, ' ');
  return ZeroPadded(y, 4) + ZeroPadded(m, 2) + ZeroPadded(d, 2);
}

std::string JulianToSetDate(const Dates& dates, double julian) {
  const int type = dates.DateType();
  if (type == 7) return std::string();
  const bool four = dates.FourDigitYears();
  const std::string yearBlanks(four ? 4 : 2, ' ');
  int y, m, d;
  // A date out of range keeps the separators of its format, with blanks for the digits, so its
  // width equals that of a real date.
  if (!CivilOf(julian, y, m, d)) {
    switch (type) {
      case 1: return yearBlanks + ".  .  ";
      case 3: return "  -  -" + yearBlanks;
      case 4: case 5: case 6: return "  .  ." + yearBlanks;
      default: return "  /  /" + yearBlanks;
    }
  }
  const std::string Y = four ? ZeroPadded(y, 4) : ZeroPadded(y % 100, 2), M = ZeroPadded(m, 2), D = ZeroPadded(d, 2);
  switch (type) {
    case 1: return Y + "." + M + "." + D;
    case 2: case 8: return D + "/" + M + "/" + Y;
    case 3: return D + "-" + M + "-" + Y;
    case 4: case 5: case 6: return D + "." + M + "." + Y;
    default: return M + "/" + D + "/" + Y;
  }
}

double SetDateToJulian(const Dates& dates, std::string_view text) {
  // Works on a copy, so forcing four-digit years does not change the caller's settings.
  Dates four = dates;
  four.SetFourDigitYears(true);
  std::string t(text.substr(0, 10));
  four.SetDateToAmerican(t);
  if (t.size() < 10) return expr::kBlankDate;
  // Rearranges the month, day and year columns into the order DateTextToJulian reads: "03/15/2024"
  // becomes "20240315".
  return DateTextToJulian(t.substr(6, 4) + t.substr(0, 2) + t.substr(3, 2));
}

std::string Soundex(std::string_view text) {
  static const char kCodes[] = "01230120022455012623010202";
  if (text.empty()) return std::string();
  std::string t(text.substr(0, 100));
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  std::string code = "0000";
  code[0] = t[0];
  // The first letter's own code counts as the previous one, so a second letter with that code is
  // dropped: in "SCHOOL" the C shares code 2 with S, and the result is "S400".
  char previous = t[0] >= 'A' && t[0] <= 'Z' ? kCodes[t[0] - 'A'] : '0';
  size_t filled = 1;
  for (size_t i = 1; i < t.size() && filled < 4; ++i) {
    char c = t[i];
    // Other characters are skipped without touching the previous code, so letters on either side
    // of them still count as neighbours.
    if (c < 'A' || c > 'Z') continue;
    char digit = kCodes[c - 'A'];
    if (digit == previous) continue;
    if (digit != '0') code[filled++] = digit;
    // Letters coded 0 are not stored but do reset the previous code, so a repeat after a vowel
    // counts again: "TUTOR" gives "T360", its second T included.
    previous = digit;
  }
  return code;
}

}  // namespace dbase
