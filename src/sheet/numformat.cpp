/*
 * Turns a cell's value into the text its format code asks for, with a colour where the code names
 * one. FormatValue cuts the code at its semicolons, parses each section into tokens, picks one
 * section by the value's sign or by bracketed conditions, and hands it to the date or the number
 * writer; number sections with a slash go on to the fraction writer. Numbers are rounded as
 * strings of decimal digits, not as doubles, and are written without their sign, which FormatValue
 * adds last. The code is parsed afresh on each call, and the tables are constant, so calls share
 * no changing state.
 */
#include "sheet/numformat.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace sheet {

namespace {

// The codes ".xls" files mean by the built-in numbers (English defaults;
// 14 and 22 are the short date as the file's own locale writes it).
constexpr std::string_view kBuiltin[50] = {
    "", "0", "0.00", "#,##0", "#,##0.00",
    "\"$\"#,##0_);\\(\"$\"#,##0\\)", "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)",
    "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)", "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)",
    "0%", "0.00%", "0.00E+00", "# ?/?", "# ?\?/??", "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy",
    "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss", "m/d/yy h:mm",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",   // 23-36: locale-only
    "#,##0_);\\(#,##0\\)", "#,##0_);[Red]\\(#,##0\\)", "#,##0.00_);\\(#,##0.00\\)",
    "#,##0.00_);[Red]\\(#,##0.00\\)",
    "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",
    "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)",
    "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)",
    "mm:ss", "[h]:mm:ss", "mm:ss.0", "##0.0E+0", "@"};

// What a token asks for. ParseSection first reads an "m" run as Month and may turn it into Minute
// once the tokens around it are known, so the kinds are final only when it returns.
enum class T : uint8_t {
  Lit, Digit, Point, Comma, Percent, Exp, Slash, Year, Month, Minute, Day, Hour, Second, SubSec, AmPm, Text,
  General, ElapsedH, ElapsedM, ElapsedS
};

// Tokens are built by position, as in Tok{T::SubSec, {}, 0, 2}, so the order of these fields
// matters.
struct Tok {
  T kind;
  std::string lit;   // Lit: the text; AmPm: "AM/PM" or the "a/p" as written
  char ch = 0;       // Digit: '0' '#' '?'; Exp: '+' or '-'
  int count = 0;     // letters in a date run; digits of a SubSec
};

// A bracketed test such as "[>=100]", held as op ">=" and value 100. The array has one more place
// than the longest operator, so op stays zero-terminated and can be read as a string.
struct Condition {
  char op[3] = {0, 0, 0};
  double value = 0;
  bool Holds(double x) const {
    std::string_view o(op);
    if (o == "<") return x < value;
    if (o == "<=") return x <= value;
    if (o == ">") return x > value;
    if (o == ">=") return x >= value;
    if (o == "<>") return x != value;
    // "=" comes here, and so does any operator not listed above.
    return x == value;
  }
};

// One part of a code between semicolons. A colour of -1 means none was named, since 0 is black; a
// single date or time token makes the whole section a date.
struct Section {
  std::vector<Tok> toks;
  int32_t colour = -1;
  std::optional<Condition> cond;
  bool date = false;
  bool text = false;   // holds "@"
};

// Equal when letter case is ignored, byte by byte. The casts matter: tolower is undefined for a
// negative char, which a UTF-8 byte can be.
bool IEq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The colour as 0xRRGGBB, or -1 for a name not in the table; callers must test for >= 0, as black
// is 0.
int32_t ColourByName(std::string_view n) {
  static constexpr std::pair<std::string_view, int32_t> kNames[] = {
      {"Black", 0x000000}, {"Blue", 0x0000FF}, {"Cyan", 0x00FFFF},  {"Green", 0x00FF00},
      {"Magenta", 0xFF00FF}, {"Red", 0xFF0000}, {"White", 0xFFFFFF}, {"Yellow", 0xFFFF00}};
  for (const auto& [name, rgb] : kNames)
    if (IEq(n, name)) return rgb;
  return -1;
}

// Cuts a code at the semicolons that stand outside quotes, brackets and escapes. The pieces are
// views into `code`, which must outlive them. There is at least one piece even for an empty code,
// and FormatValue relies on that when it takes the first.
std::vector<std::string_view> SplitSections(std::string_view code) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  int bracket = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after a backslash, underscore or star belongs to it, so the semicolon in
      // "\;" does not end the section.
      ++i;
    } else if (c == '[') {
      ++bracket;
    } else if (c == ']') {
      // A stray "]" must not take the depth below zero, or later semicolons would no longer split.
      bracket = bracket > 0 ? bracket - 1 : 0;
    } else if (c == ';' && bracket == 0) {
      out.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  // A code ending in a semicolon gets an empty last section: "0;" gives "0" and "", so a negative
  // number shows as nothing.
  out.push_back(code.substr(start < code.size() ? start : code.size()));
  return out;
}

// Neighbouring literals grow into one token. FormatFraction needs this: the "1" and "6" of "?/16"
// arrive one by one and must be read there as the single number 16.
void AddLit(std::vector<Tok>& toks, std::string_view s) {
  if (!toks.empty() && toks.back().kind == T::Lit) toks.back().lit += s;
  else toks.push_back(Tok{T::Lit, std::string(s)});
}

// Reads a section from left to right into tokens, then settles which "m" runs are minutes. Each
// branch must move `i` forward; it may step past the end, as after an unclosed quote or a lone
// backslash, and the loop then stops.
Section ParseSection(std::string_view s) {
  Section sec;
  auto& toks = sec.toks;
  size_t i = 0;
  auto run = [&](char letter) {
    int n = 0;
    while (i < s.size() && std::tolower(static_cast<unsigned char>(s[i])) == letter) ++i, ++n;
    return n;
  };
  // The latest date or time run seen. It tells the point of "ss.00", which begins a fraction of a
  // second, from the point of "0.00".
  T lastDate = T::Lit;
  while (i < s.size()) {
    char c = s[i];
    char lc = char(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') {
      size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) end = s.size();
      AddLit(toks, s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\') {
      if (i + 1 < s.size()) AddLit(toks, s.substr(i + 1, 1));
      i += 2;
    } else if (c == '_') {
      // An underscore asks for a gap as wide as the next character; one space stands for it here,
      // and that character is dropped.
      AddLit(toks, " ");
      i += 2;
    } else if (c == '*') {
      // A star asks for its next character to fill the cell's width; both are dropped, as the text
      // made here has no width.
      i += 2;
    } else if (c == '[') {
      size_t end = s.find(']', i);
      if (end == std::string_view::npos) end = s.size();
      std::string_view in = s.substr(i + 1, end - i - 1);
      i = end + 1;
      if (in.empty()) continue;
      if (in[0] == '$') {
        // The currency text lies between the "$" and the first dash: "[$EUR-407]" gives "EUR".
        // "[$-409]" has none and adds an empty literal, so code that looks at a literal's first
        // character must allow for an empty one.
        AddLit(toks, in.substr(1, in.find('-') == std::string_view::npos ? std::string_view::npos : in.find('-') - 1));
      } else if (in[0] == '<' || in[0] == '>' || in[0] == '=') {
        Condition cd;
        size_t k = 0;
        while (k < in.size() && k < 2 && (in[k] == '<' || in[k] == '>' || in[k] == '=')) cd.op[k] = in[k], ++k;
        // The C locale's number, whatever the process locale.
        std::string_view num = in.substr(k);
        while (!num.empty() && num.front() == ' ') num.remove_prefix(1);
        // from_chars takes a minus sign but no plus. When it can read no number it leaves the
        // value alone, so the condition then compares with 0.
        if (!num.empty() && num.front() == '+') num.remove_prefix(1);
        std::from_chars(num.data(), num.data() + num.size(), cd.value);
        sec.cond = cd;
      } else if (int32_t rgb = ColourByName(in); rgb >= 0) {
        sec.colour = rgb;
      } else {
        // One letter repeated, as in "[h]" or "[mm]", asks for elapsed time. Other bracketed words
        // add nothing to the section.
        char e = char(std::tolower(static_cast<unsigned char>(in[0])));
        bool same = true;
        for (char x : in) same = same && std::tolower(static_cast<unsigned char>(x)) == e;
        if (same && (e == 'h' || e == 'm' || e == 's')) {
          T k = e == 'h' ? T::ElapsedH : e == 'm' ? T::ElapsedM : T::ElapsedS;
          toks.push_back(Tok{k, {}, 0, int(in.size())});
          sec.date = true;
          lastDate = k;
        }
      }
    } else if (c == '0' || c == '#' || c == '?') {
      toks.push_back(Tok{T::Digit, {}, c});
      ++i;
    } else if (c == '.') {
      ++i;
      if (lastDate == T::Second || lastDate == T::ElapsedS) {
        int n = 0;
        while (i < s.size() && s[i] == '0') ++i, ++n;
        if (n > 0) {
          // Zeros beyond the third are read but not counted, as FormatDate works in thousandths of
          // a second at the finest. With no zero after it, the point is an ordinary one.
          toks.push_back(Tok{T::SubSec, {}, 0, std::min(n, 3)});
          continue;
        }
      }
      toks.push_back(Tok{T::Point, {}});
    } else if (c == ',') {
      toks.push_back(Tok{T::Comma, {}});
      ++i;
    } else if (c == '%') {
      toks.push_back(Tok{T::Percent, {}});
      ++i;
    } else if (lc == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      // Only an "e" with a sign right behind it is an exponent; otherwise it ends up as a literal
      // further down.
      toks.push_back(Tok{T::Exp, {}, s[i + 1]});
      i += 2;
    } else if (c == '/') {
      toks.push_back(Tok{T::Slash, {}});
      ++i;
    } else if (c == '@') {
      toks.push_back(Tok{T::Text, {}});
      sec.text = true;
      ++i;
    } else if (IEq(s.substr(i, 5), "AM/PM")) {
      // Must be recognised at its "A": taken letter by letter, the "M" of "AM" and of "PM" would
      // become month runs.
      toks.push_back(Tok{T::AmPm, "AM/PM"});
      sec.date = true;
      i += 5;
    } else if (IEq(s.substr(i, 3), "A/P")) {
      toks.push_back(Tok{T::AmPm, std::string(s.substr(i, 3))});
      sec.date = true;
      i += 3;
    } else if (IEq(s.substr(i, 7), "General")) {
      toks.push_back(Tok{T::General, {}});
      i += 7;
    } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
      int n = run(lc);
      T k = lc == 'y' ? T::Year : lc == 'm' ? T::Month : lc == 'd' ? T::Day : lc == 'h' ? T::Hour : T::Second;
      toks.push_back(Tok{k, {}, 0, n});
      sec.date = true;
      lastDate = k;
    } else {
      // One character, or one whole UTF-8 sequence, as it stands.
      size_t n = 1;
      while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
      AddLit(toks, s.substr(i, n));
      i += n;
    }
  }
  // "m" is minutes after hours or before seconds.
  for (size_t k = 0; k < toks.size(); ++k) {
    // Three or more letters name a month and are never minutes. In "m/d/yy h:mm" the first run
    // looks back at nothing and ahead to the day, so it stays a month; the second looks back to
    // the hour and becomes minutes.
    if (toks[k].kind != T::Month || toks[k].count > 2) continue;
    bool minute = false;
    // The nearest date token decides, so the search stops there. Literals and runs already turned
    // into minutes are stepped over.
    for (size_t j = k; j-- > 0;) {
      T t = toks[j].kind;
      if (t == T::Hour || t == T::ElapsedH) minute = true;
      if (t == T::Hour || t == T::ElapsedH || t == T::Year || t == T::Day || t == T::Month || t == T::Second) break;
    }
    for (size_t j = k + 1; j < toks.size() && !minute; ++j) {
      T t = toks[j].kind;
      if (t == T::Second || t == T::ElapsedS) minute = true;
      if (t == T::Hour || t == T::Year || t == T::Day || t == T::Month || t == T::Second || t == T::ElapsedS) break;
    }
    if (minute) toks[k].kind = T::Minute;
  }
  return sec;
}

// Fills with zeros on the left and never cuts: 5 at width 2 is "05", 123 stays "123". Takes no
// negative numbers, whose zeros would land before the minus.
std::string Pad(long long n, int width) {
  std::string s = std::to_string(n);
  while (int(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// Days since 1 March of year 0 to a civil date (Howard Hinnant's method).
void CivilFromDays(long long z, int& y, int& m, int& d) {
  // `z` comes in counted from 1 January 1970 and is moved to count from 1 March of year 0. Years
  // that begin in March have the leap day at their end, so month lengths follow one pattern.
  z += 719468;
  // An era is 400 years, always 146097 days. Division truncates toward zero, so negative counts
  // are shifted first to round down.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = (long long)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0. For z = 0, doy is 306 and mp is 10, which gives day 1 and
  // month 1; January and February belong to the next civil year, so 1969 becomes 1970.
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

// 1 January 1970 is day 0; 30 December 1899 is day -25569.
constexpr long long kDay1899_12_30 = -25569;
// Day 0 of the 1904 system, 1462 days after 30 December 1899.
constexpr long long kDay1904_01_01 = -24107;

constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
// Begins with Sunday, to match the weekday FormatDate works out.
constexpr std::string_view kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Nothing for a day count outside the calendar: before its first day or
// past 31 December 9999.
std::optional<std::string> FormatDate(const Section& sec, double x, bool date1904) {
  // These must be known before the first token is written: "AM/PM" usually stands after the hour
  // it changes, and the finest fraction of a second sets the rounding of the whole time.
  int sub = 0;
  bool ampm = false;
  T elapsed = T::Lit;
  for (const auto& t : sec.toks) {
    if (t.kind == T::SubSec) sub = std::max(sub, t.count);
    if (t.kind == T::AmPm) ampm = true;
    // The first elapsed token takes the full count, and later minutes or seconds in brackets show
    // what is left: 1.0625 days as "[h]:[mm]" is "25:30".
    if ((t.kind == T::ElapsedH || t.kind == T::ElapsedM || t.kind == T::ElapsedS) && elapsed == T::Lit) elapsed = t.kind;
  }
  const long long scale = sub == 0 ? 1 : sub == 1 ? 10 : sub == 2 ? 100 : 1000;
  // The whole count is rounded once, in the smallest unit shown, so carries reach every part.
  // 0.999999 as "h:mm:ss" is 86399.9136 seconds, which becomes 86400: the next day at 0:00:00, not
  // 23:59:60.
  const double units = std::round(x * 86400.0 * double(scale));
  // Tested before the cast, which is undefined for a double out of range. The bound lies far above
  // the last calendar day even in thousandths, about 2.6e14, and also keeps the year inside an int
  // below.
  if (x < 0 || !std::isfinite(units) || units > 9.0e15) return std::nullopt;
  const long long u = (long long)units;
  const long long perDay = 86400LL * scale;
  const long long days = u / perDay;
  const long long inDay = u % perDay;
  const long long secs = inDay / scale, frac = inDay % scale;
  const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);
  const long long totalSecs = u / scale;

  int y = 1900, m = 1, d = 0;
  if (date1904) {
    CivilFromDays(kDay1904_01_01 + days, y, m, d);
  } else if (days == 60) {
    y = 1900, m = 2, d = 29;   // the day ".xls" files count that never was
  } else if (days == 0) {
    // A bare time has day count 0, shown as day 0 of January 1900.
    y = 1900, m = 1, d = 0;
  } else {
    // The base date fits from day 61, 1 March 1900, onward. Earlier days come before the extra 29
    // February and need one more: day 1 becomes -25567, which is 1 January 1900.
    CivilFromDays(kDay1899_12_30 + days + (days < 60 ? 1 : 0), y, m, d);
  }
  if (y > 9999) return std::nullopt;
  // 0 is Sunday. Day 61 of the 1900 system gives 67 % 7 = 4, a Thursday; day 0 of the 1904 system
  // gives 5, a Friday.
  const int weekday = int(((date1904 ? 5 : 6) + days) % 7);

  std::string out;
  for (const auto& t : sec.toks) {
    switch (t.kind) {
      case T::Lit: out += t.lit; break;
      case T::Year: out += t.count <= 2 ? Pad(y % 100, 2) : Pad(y, 4); break;
      case T::Month:
        if (t.count == 1) out += std::to_string(m);
        else if (t.count == 2) out += Pad(m, 2);
        else if (t.count == 3) out += kMonths[m - 1].substr(0, 3);
        else if (t.count == 4) out += kMonths[m - 1];
        else out += kMonths[m - 1].substr(0, 1);
        break;
      case T::Day:
        if (t.count == 1) out += std::to_string(d);
        else if (t.count == 2) out += Pad(d, 2);
        else if (t.count == 3) out += kDays[weekday].substr(0, 3);
        else out += kDays[weekday];
        break;
      case T::Hour: {
        int h = hour;
        // Hours 0 and 12 both show as 12, and 13 as 1. `hour` itself stays on 24 hours, since AM
        // and PM are told from it.
        if (ampm) h = h % 12 == 0 ? 12 : h % 12;
        out += Pad(h, std::min(t.count, 2));
        break;
      }
      case T::Minute: out += Pad(elapsed == T::ElapsedM ? totalSecs / 60 : minute, std::min(t.count, 2)); break;
      case T::Second: out += Pad(elapsed == T::ElapsedS ? totalSecs : second, std::min(t.count, 2)); break;
      // Counted from the total, so whole days are included: 1.5 days is 36 hours.
      case T::ElapsedH: out += Pad(totalSecs / 3600, t.count); break;
      case T::ElapsedM: out += Pad(elapsed == T::ElapsedM ? totalSecs / 60 : minute, t.count); break;
      case T::ElapsedS: out += Pad(elapsed == T::ElapsedS ? totalSecs : second, t.count); break;
      case T::SubSec:
        out += '.';
        // `frac` is in the finest unit of the section, so it is padded to that width first and
        // then cut: 45 thousandths is "045", and a one-digit place shows "0".
        out += Pad(frac, sub).substr(0, size_t(t.count));
        break;
      case T::AmPm:
        // The length tells the two forms apart. The short one keeps the letters as the code has
        // them, so "a/p" gives "a" or "p".
        if (t.lit.size() == 5) out += hour < 12 ? "AM" : "PM";
        else out += hour < 12 ? t.lit[0] : t.lit[2];
        break;
      case T::Digit:
        // A date has no digits for number places, so they show their filler: a zero, a space, or
        // nothing for "#".
        if (t.ch != '#') out += t.ch == '?' ? ' ' : '0';
        break;
      case T::Point: out += '.'; break;
      case T::Comma: out += ','; break;
      case T::Percent: out += '%'; break;
      case T::Slash: out += '/'; break;
      case T::Exp: out += std::string("E") + t.ch; break;
      case T::Text: case T::General: break;
    }
  }
  return out;
}

// A number as its 15 significant digits and the place of its decimal
// point: the value is 0.DIGITS times ten to the power `point`. Scaling by
// percent signs, thousands commas and exponents moves `point` instead of
// multiplying the double, so no format overflows to infinity or divides by
// a power of ten that underflows to zero, whatever the value.
struct Decimal {
  std::string digits;   // 15 digits; empty for zero
  int point = 0;
};

// Drops the sign and gives infinity and NaN the same empty digits as zero, so callers must handle
// those themselves. 1234.5 gives "123450000000000" with point 4.
Decimal DecimalOf(double y) {
  Decimal d;
  y = std::fabs(y);
  if (y == 0 || !std::isfinite(y)) return d;
  char b[64];
  // The C library's own form would follow the process locale's decimal point.
  auto r = std::to_chars(b, b + sizeof b, y, std::chars_format::scientific, 14);
  const char* e = std::find(b, r.ptr, 'e');
  for (const char* p = b; p < e; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  int exponent = 0;
  // from_chars reads "-05" but not "+05", so a plus is stepped over.
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exponent);
  // Scientific form has one digit before its point and Decimal has none, hence one more: 1.2345e3
  // is 0.12345 times ten to the 4.
  d.point = exponent + 1;
  return d;
}

// The number times ten to the power `shift` with `decimals` places, halves
// rounded away from zero on its 15 significant digits, as a reader expects
// 1.005 to show 1.01: "INT.DEC", or "INT" without decimals.
std::string FixedHalfUp(const Decimal& y, int shift, int decimals) {
  const std::string zeros = decimals > 0 ? "0." + std::string(size_t(decimals), '0') : "0";
  if (y.digits.empty()) return zeros;
  std::string digits = y.digits;
  long long intLen = (long long)y.point + shift;
  // How many of the digits survive. For 1.005 with two decimals it is 3: "100" is kept, the next
  // digit is 5, and the result is "1.01".
  const long long keep = intLen + decimals;
  // Below zero, even the first digit lies beyond the place that decides rounding. At exactly zero
  // that digit decides: 0.006 with two decimals still becomes "0.01".
  if (keep < 0) return zeros;
  if ((long long)digits.size() > keep) {
    const bool up = digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (up) {
      // The carry runs left through the nines. If it passes the first digit, the number gains a
      // place: 9.99 with one decimal turns "99" into "100" and shows "10.0".
      long long i = keep - 1;
      while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
      if (i < 0) digits.insert(digits.begin(), '1'), ++intLen;
      else ++digits[size_t(i)];
    }
  } else {
    // Places beyond the 15 significant digits are filled with zeros.
    digits.append(size_t(keep) - digits.size(), '0');
  }
  std::string ip = intLen > 0 ? digits.substr(0, size_t(intLen)) : std::string();
  std::string dp = intLen > 0 ? digits.substr(size_t(intLen)) : std::string(size_t(-intLen), '0').append(digits);
  if (ip.empty()) ip.push_back('0');
  if (decimals <= 0) return ip;
  ip.push_back('.');
  return ip.append(dp, 0, size_t(decimals));
}

// Digits of the integer part: placeholders right to left take the digits,
// the leftmost takes any left over.
void IntegerPart(const std::vector<const Tok*>& places, const std::string& digits, bool thousands,
                 std::vector<std::string>& emitted) {
  // `emitted` runs parallel to `places`, one text for each, so the caller can write literals
  // between them. "42" in "000" gives "0", "4" and "2".
  const size_t k = places.size();
  emitted.assign(k, "");
  for (size_t j = 0; j < k; ++j) {
    size_t i = k - 1 - j;
    if (j < digits.size()) emitted[i] = digits.substr(digits.size() - 1 - j, 1);
    else if (places[i]->ch == '0' || places[i]->ch == '?') emitted[i].assign(1, places[i]->ch == '0' ? '0' : ' ');
  }
  // Digits are never lost for want of places: "1234" in a single "0" all goes to that place.
  if (k > 0 && digits.size() > k) emitted[0] = digits.substr(0, digits.size() - k + 1);
  if (!thousands) return;
  // Counted from the right across all places, because one place may hold several digits. "1234567"
  // in "#,##0" leaves "1234" on the first place, which becomes "1,234," and makes "1,234,567".
  // Spaces from "?" are not counted.
  int seen = 0;
  for (size_t i = k; i-- > 0;) {
    std::string& e = emitted[i];
    std::string grouped;
    for (size_t c = e.size(); c-- > 0;) {
      bool digit = std::isdigit(static_cast<unsigned char>(e[c]));
      if (digit && seen > 0 && seen % 3 == 0) grouped.insert(grouped.begin(), ',');
      grouped.insert(grouped.begin(), e[c]);
      if (digit) ++seen;
    }
    e = grouped;
  }
}

// `x` >= 0; the caller shows the sign.
std::string FormatFraction(const Section& sec, double x) {
  // The section must hold a slash, as the search below has no other end; FormatNumberSection has
  // found one before it calls.
  const auto& toks = sec.toks;
  size_t slash = 0;
  while (toks[slash].kind != T::Slash) ++slash;
  // Numerator places: the digits right before the slash; whole places: earlier digits.
  size_t numStart = slash;
  while (numStart > 0 && toks[numStart - 1].kind == T::Digit) --numStart;
  bool hasWhole = false;
  for (size_t i = 0; i < numStart; ++i) hasWhole = hasWhole || toks[i].kind == T::Digit;
  size_t denEnd = slash + 1;
  int denPlaces = 0;
  long long fixedDen = 0;
  if (denEnd < toks.size() && toks[denEnd].kind == T::Lit && std::isdigit(static_cast<unsigned char>(toks[denEnd].lit[0]))) {
    // More places than a double holds mean nothing; the bound keeps the
    // numerator's rounding inside a long long.
    const std::string& lit = toks[denEnd].lit;
    const char* end = lit.data() + lit.size();
    auto r = std::from_chars(lit.data(), end, fixedDen);
    // On overflow from_chars leaves the number at 0, which would mean no fixed denominator, so the
    // bound is set by hand.
    if (r.ec == std::errc::result_out_of_range) fixedDen = 1000000000LL;
    fixedDen = std::min(fixedDen, 1000000000LL);
  } else {
    while (denEnd < toks.size() && toks[denEnd].kind == T::Digit) ++denEnd, ++denPlaces;
  }
  double whole = hasWhole ? std::floor(x) : 0;
  double f = x - whole;
  long long bestN = 0, bestD = 1;
  if (fixedDen > 0) {
    bestD = fixedDen;
    // A fixed denominator is kept as written and not reduced: a half in sixteenths is 8/16.
    bestN = std::llround(f * double(fixedDen));
  } else {
    long long maxDen = 1;
    // One place allows denominators up to 9, two up to 99. Places past the fourth add nothing,
    // which bounds the search at 9999 steps.
    for (int i = 0; i < std::min(denPlaces, 4); ++i) maxDen *= 10;
    maxDen = std::max(1LL, maxDen - 1);
    double bestErr = 2;
    for (long long dd = 1; dd <= maxDen; ++dd) {
      long long nn = std::llround(f * double(dd));
      double err = std::fabs(f - double(nn) / double(dd));
      // A later denominator must be better by more than rounding noise, so the smallest of equal
      // ones stays: 0.5 is 1/2, not 2/4.
      if (err < bestErr - 1e-12) bestErr = err, bestN = nn, bestD = dd;
    }
  }
  // A fraction that rounds to one goes into the whole number: 2.99 as "# ?/?" shows 3, not 2 1/1.
  if (hasWhole && bestN == bestD) whole += 1, bestN = 0;
  std::string out;
  std::vector<const Tok*> wholePlaces;
  for (size_t i = 0; i < numStart; ++i)
    if (toks[i].kind == T::Digit) wholePlaces.push_back(&toks[i]);
  std::vector<std::string> emitted;
  // A whole part of zero passes no digits, so a "#" place shows nothing before the fraction.
  std::string wholeDigits = whole == 0 ? "" : FixedHalfUp(DecimalOf(whole), 0, 0);
  IntegerPart(wholePlaces, wholeDigits, false, emitted);
  size_t w = 0;
  const bool showFraction = bestN != 0 || !hasWhole || whole == 0;
  for (size_t i = 0; i < toks.size(); ++i) {
    const Tok& t = toks[i];
    if (i < numStart) {
      if (t.kind == T::Digit) out += emitted[w++];
      else if (t.kind == T::Lit) out += t.lit;
    } else if (i == numStart) {
      // Without a fraction, spaces take the room of numerator, slash and denominator, so whole
      // numbers line up with the others in a column: three for "?/?".
      if (showFraction) out += std::to_string(bestN) + "/" + std::to_string(bestD);
      else out += std::string(size_t(slash - numStart + 1 + std::max(denPlaces, 1)), ' ');
      // Jumps to the last token of the fraction; the loop's own step then goes on behind it.
      i = fixedDen > 0 ? slash + 1 : denEnd - 1;
    } else if (t.kind == T::Lit) {
      out += t.lit;
    }
  }
  return out;
}

// Writes the number without its sign, which the caller adds. General comes first, then fractions;
// what remains is laid out by finding the point and exponent, scaling and rounding once, and
// filling the places token by token.
std::string FormatNumberSection(const Section& sec, double x) {
  const auto& toks = sec.toks;
  for (const auto& t : toks)
    if (t.kind == T::General) {
      std::string out;
      for (const auto& u : toks) out += u.kind == T::General ? FormatNumber(std::fabs(x)) : u.kind == T::Lit ? u.lit : "";
      return out;
    }
  bool digitsBefore = false, digitsAfter = false;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].kind == T::Slash && digitsBefore) {
      for (size_t j = i + 1; j < toks.size(); ++j) digitsAfter = digitsAfter || toks[j].kind == T::Digit ||
                                                                   (toks[j].kind == T::Lit && std::isdigit(static_cast<unsigned char>(toks[j].lit[0])));
      // A slash is a fraction only with a digit place before it and a place or a typed digit after
      // it; otherwise it is written as it stands.
      if (digitsAfter) return FormatFraction(sec, std::fabs(x));
    }
    if (toks[i].kind == T::Digit) digitsBefore = true;
  }

  // Where the parts of the number are.
  size_t point = toks.size(), exp = toks.size();
  for (size_t i = 0; i < toks.size(); ++i) {
    // The number splits at the first point before any exponent; further points are just
    // characters.
    if (toks[i].kind == T::Point && point == toks.size() && exp == toks.size()) point = i;
    if (toks[i].kind == T::Exp && exp == toks.size()) exp = i;
  }
  const size_t mantissaEnd = std::min(exp, toks.size());
  std::vector<const Tok*> intPlaces, decPlaces, expPlaces;
  size_t lastDigit = toks.size();
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].kind != T::Digit) continue;
    if (i > exp) expPlaces.push_back(&toks[i]);
    else if (i > point) decPlaces.push_back(&toks[i]);
    else intPlaces.push_back(&toks[i]);
    // The last place of the mantissa, decimals included. A comma behind it scales the number down.
    if (i < mantissaEnd) lastDigit = i;
  }
  bool thousands = false;
  int scaleDown = 0, percents = 0;
  std::vector<bool> commaShown(toks.size(), false);
  // A comma has digit places before it when the first lies before it, and
  // after it (in the integer part) when the last one there lies after it:
  // one look each, however many commas a code has.
  const size_t intEnd = std::min(point, mantissaEnd);
  size_t firstDigit = toks.size(), lastIntDigit = toks.size();
  for (size_t i = 0; i < toks.size(); ++i)
    if (toks[i].kind == T::Digit) {
      if (firstDigit == toks.size()) firstDigit = i;
      if (i < intEnd) lastIntDigit = i;
    }
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].kind == T::Percent) ++percents;
    if (toks[i].kind != T::Comma) continue;
    // In "#,##0," the first comma lies between integer places and asks for grouping, while the
    // second follows the last place and divides by a thousand: 1234567 shows as "1,235". A comma
    // that does neither is written out.
    const bool before = firstDigit < i;
    const bool after = lastIntDigit != toks.size() && lastIntDigit > i;
    if (before && after && i < point) thousands = true;
    else if (before && lastDigit != toks.size() && i > lastDigit && i < mantissaEnd) ++scaleDown;
    else commaShown[i] = true;
  }
  // Each percent sign shows hundredths, each scaling comma thousands.
  const Decimal y = DecimalOf(x);
  int shift = 2 * percents - 3 * scaleDown;
  const int decimals = int(decPlaces.size());

  long long e = 0;
  if (exp < toks.size() && !y.digits.empty()) {
    // The shown mantissa has intCount integer places, or a multiple of
    // them as the exponent steps (engineering forms such as "##0.0E+0").
    const long long intCount = std::max<long long>(1, (long long)intPlaces.size());
    // For "##0.0E+0" and 12345 this is 4, stepped down to the multiple 3: "12.3E+3". Negative
    // exponents must also round down: 0.5 has -1, becomes -3 and shows "500.0E-3".
    const long long q = (long long)y.point + shift - 1;   // the value's decimal exponent
    const long long step = intPlaces.size() > 1 ? intCount : 1;
    e = intPlaces.size() > 1 ? (q >= 0 ? q / intCount : -((-q + intCount - 1) / intCount)) * intCount : q - (intCount - 1);
    // Rounding may carry into one more integer place: the exponent steps on.
    std::string m = FixedHalfUp(y, int(shift - e), decimals);
    // 9.999 as "0.00E+00" first gives "10.00", one place too many, so the exponent goes up to 1
    // and the result is "1.00E+01".
    if ((long long)m.substr(0, m.find('.')).size() > (intPlaces.size() > 1 ? intCount : 1) && m[0] != '0') e += step;
    shift = int(shift - e);
  }
  // Rounded again from the original digits, not from the trial text, so nothing is rounded twice.
  std::string digits = FixedHalfUp(y, shift, decimals);
  std::string intDigits = digits.substr(0, digits.find('.'));
  std::string decDigits = decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
  // No digits at all for a zero integer part lets the places decide: 0.5 is ".50" in "#.00" and
  // "0.50" in "0.00".
  if (intDigits == "0") intDigits.clear();

  std::vector<std::string> intEmitted;
  IntegerPart(intPlaces, intDigits, thousands, intEmitted);
  // Beyond the last decimal that is not zero, "#" shows nothing and "?" a space: 1.5 in "0.0##" is
  // "1.5".
  int lastNonZero = -1;
  for (int i = 0; i < decimals; ++i)
    if (decDigits[size_t(i)] != '0') lastNonZero = i;

  std::string out;
  size_t ii = 0, di = 0, ei = 0;
  std::string expDigits = std::to_string(e < 0 ? -e : e);
  for (size_t i = 0; i < toks.size(); ++i) {
    const Tok& t = toks[i];
    switch (t.kind) {
      case T::Lit: out += t.lit; break;
      case T::Digit:
        if (i > exp) {
          // Exponent places: the digits right-aligned, any extra on the first place.
          size_t places = expPlaces.size(), j = ei++;
          // Exponent 5 in two places has a pad of 1 and shows "05". Exponent 123 has none, and its
          // first place takes "12".
          size_t pad = places > expDigits.size() ? places - expDigits.size() : 0;
          if (j < pad) out += t.ch == '0' ? "0" : t.ch == '?' ? " " : "";
          else if (j == pad && places < expDigits.size()) out += expDigits.substr(0, expDigits.size() - places + 1);
          else out += expDigits[expDigits.size() - (places - j)];
        } else if (i > point) {
          int k = int(di++);
          if (k <= lastNonZero || t.ch == '0') out += decDigits[size_t(k)];
          else if (t.ch == '?') out += ' ';
        } else {
          out += intEmitted[ii++];
        }
        break;
      case T::Point: out += '.'; break;
      case T::Comma: if (commaShown[i]) out += ','; break;
      case T::Percent: out += '%'; break;
      // "E-" shows a sign for negative exponents only, "E+" for both.
      case T::Exp: out += 'E'; out += e < 0 ? "-" : t.ch == '+' ? "+" : ""; break;
      case T::Slash: out += '/'; break;
      default: break;
    }
  }
  return out;
}

// Judged on the finished text, since rounding depends on the format: -0.001 in "0.00" has no digit
// from 1 to 9 and so gets no minus.
bool RoundsToZero(const std::string& shown) {
  for (char c : shown)
    if (c >= '1' && c <= '9') return false;
  return true;
}

}  // namespace

// Empty for a number out of range as well as for an entry without a code; FormatValue treats an
// empty code as General.
std::string_view BuiltinFormat(int index) {
  return index >= 0 && index < 50 ? kBuiltin[index] : std::string_view();
}

// The reverse of BuiltinFormat: 0 for General or an empty code, -1 for a code not in the table.
// Apart from General, codes must match exactly, letter case included.
int BuiltinFormatIndex(std::string_view code) {
  if (code.empty() || IEq(code, "General")) return 0;
  for (int i = 1; i < 50; ++i)
    if (!kBuiltin[i].empty() && kBuiltin[i] == code) return i;
  return -1;
}

// Shorter and shorter General texts of a number, from 14 significant digits down to one, for a
// caller to try in turn. Zero, infinity and NaN give an empty list.
std::vector<std::string> NarrowerGeneral(double x) {
  std::vector<std::string> out;
  const Decimal y = DecimalOf(x);
  if (!std::isfinite(x) || y.digits.empty()) return out;
  auto trimmed = [](std::string s) {
    // Only zeros behind a point may go; those of "100" carry its size.
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  };
  for (size_t digits = y.digits.size() - 1; digits >= 1; --digits) {
    // Rounded to this many digits, halves away from zero on the 15 the
    // number shows, as the formats round.
    std::string d = y.digits.substr(0, digits);
    int point = y.point;
    // Each length is rounded from the full digits, not from the text before it: 0.1449 ends as
    // 0.1, where repeated rounding would go through 0.145 and 0.15 to 0.2.
    if (y.digits[digits] >= '5') {
      size_t i = digits;
      while (i > 0 && d[i - 1] == '9') d[--i] = '0';
      // After a carry past the front, the last zero is dropped to keep the digit count, and the
      // point moves instead: 9.96 at two digits is "10" with point 2.
      if (i == 0) d.insert(d.begin(), '1'), d.pop_back(), ++point;
      else ++d[i - 1];
    }
    const int exponent = point - 1;
    std::string text = x < 0 ? "-" : "";
    // The plain form needs enough digits to reach the point: 123456 at three digits is "1.23E+05",
    // as "123000" would show zeros that are not known.
    if (exponent >= -5 && exponent < int(digits)) {
      if (point <= 0) text += trimmed("0." + std::string(size_t(-point), '0') + d);
      else text += trimmed(d.substr(0, size_t(point)) + "." + d.substr(size_t(point)));
    } else {
      // "1.2300E+12" as "1.23E+12": no trailing zeros, two exponent digits at least.
      const int size = std::abs(exponent);
      text += trimmed(d.substr(0, 1) + "." + d.substr(1)) + (exponent < 0 ? "E-" : "E+") + (size < 10 ? "0" : "") +
              std::to_string(size);
    }
    // Trimmed zeros make neighbouring lengths equal, so repeats are left out: 0.25 gives just
    // "0.25" and "0.3".
    if (out.empty() || out.back() != text) out.push_back(text);
  }
  return out;
}

// True when any one section is a date. It goes through the parser, so letters in quotes or behind
// a backslash do not count.
bool IsDateFormat(std::string_view code) {
  for (auto s : SplitSections(code))
    if (ParseSection(s).date) return true;
  return false;
}

// Formats numbers and text; other kinds of value ignore the code. A colour of -1 in the result
// means the code names none for this value.
ShownValue FormatValue(const Value& v, std::string_view code, bool date1904) {
  if (code.empty() || IEq(code, "General") || (v.kind != Value::Kind::Number && v.kind != Value::Kind::Text))
    return {DisplayText(v), -1};
  std::vector<Section> secs;
  for (auto s : SplitSections(code)) secs.push_back(ParseSection(s));
  if (v.kind == Value::Kind::Text) {
    // Text takes the fourth section, or else the first if that holds "@"; failing both, it is
    // shown unchanged.
    const Section* t = secs.size() >= 4 ? &secs[3] : secs[0].text ? &secs[0] : nullptr;
    if (!t) return {v.text, -1};
    std::string out;
    for (const auto& tok : t->toks) out += tok.kind == T::Text ? v.text.str() : tok.kind == T::Lit ? tok.lit : "";
    return {out, t->colour};
  }
  const double x = v.number;
  if (!std::isfinite(x)) return {DisplayText(v), -1};
  // Shown when no section's condition accepts the number, or when a date falls outside the
  // calendar.
  const ShownValue overflow{"########", -1, true};
  // Which section shows the number, and whether it shows the sign itself.
  const Section* sec = &secs[0];
  bool sign = x < 0;
  const bool textOnlyLast = secs.size() > 1 && secs.back().text;
  // How many sections are for numbers: a fourth one, or a last one holding "@", is left out. "0;@"
  // therefore has one, and a negative number uses it with a minus.
  const size_t numeric = secs.size() - (secs.size() == 4 || (textOnlyLast && secs.size() > 1) ? 1 : 0);
  if (secs[0].cond || (secs.size() > 1 && secs[1].cond)) {
    if (secs[0].cond && secs[0].cond->Holds(x)) sec = &secs[0];
    else if (secs.size() > 1 && (!secs[1].cond || secs[1].cond->Holds(x))) sec = &secs[1];
    else if (secs.size() > 2) sec = &secs[2];
    else return overflow;
    // A section chosen for a negative number by a condition shows it without
    // its sign only when it is the second.
    sign = x < 0 && sec != &secs[1];
  } else if (x < 0 && numeric >= 2) {
    // The section for negatives brings its own marks, such as parentheses, so no minus is added:
    // -5 in "0;(0)" is "(5)".
    sec = &secs[1];
    sign = false;
  } else if (x == 0 && numeric >= 3) {
    sec = &secs[2];
  }
  if (sec->date) {
    std::optional<std::string> date = FormatDate(*sec, x, date1904);
    return date ? ShownValue{std::move(*date), sec->colour} : overflow;
  }
  std::string text = FormatNumberSection(*sec, x);
  // The minus goes before everything, literals included: -5 in "$0" is "-$5".
  if (sign && !RoundsToZero(text)) text.insert(text.begin(), '-');
  return {text, sec->colour};
}

}  // namespace sheet
