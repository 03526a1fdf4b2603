// Text, number-text and file-name helpers of the engine.
#include "dbase/tzutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/cp1252.h"
#include "base/oem437.h"
#include "dbase/tzfile.h"

namespace dbase {

// Conversions between text, numbers and file names that keep no state between calls. Fixed-decimal
// output goes through DecimalDigits: a value is taken apart into decimal digits, shortened by Cut
// and written by FixedOf, so rounding never happens on the binary double. Input goes the other
// way: blanks, signs and grouping are handled by hand, then from_chars reads the rest. The path
// functions rest on NameStart and ExtStart, and the file system is reached only from FExpand on.
std::string UpperCaseText(std::string_view text) { return base::UpperCase(text); }

bool IsAlphaFirst(std::string_view text) {
  if (text.empty()) return false;
  auto c = static_cast<unsigned char>(text[0]);
  // A letter is a byte whose two cases differ. Sharp s (0xDF) has no upper-case byte in
  // Windows-1252, so the case test alone would miss it.
  return base::UpperCp1252(c) != base::LowerCp1252(c) || c == 0xDF;
}

char CharUpper(char c) { return static_cast<char>(base::UpperCp1252(static_cast<unsigned char>(c))); }
char CharLower(char c) { return static_cast<char>(base::LowerCp1252(static_cast<unsigned char>(c))); }

std::string UpperCaseIn(std::string_view text, bool oem) {
  if (!oem) return base::UpperCase(text);
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    const unsigned char ansi = base::OemToAnsiByte(c);
    // Only letters both code pages share: a stand-in likeness ("+" for a
    // box corner) is no letter of this text.
    if (base::AnsiToOemByte(ansi) != c) continue;
    const unsigned char upper = base::UpperCp1252(ansi);
    const unsigned char back = base::AnsiToOemByte(upper);
    // The upper-case letter must survive the trip to OEM and back. 0x83 (a-circumflex) stays as it
    // is, because code page 437 has no capital for it.
    if (upper != ansi && base::OemToAnsiByte(back) == upper) ch = static_cast<char>(back);
  }
  return out;
}

int Occurs(std::string_view part, std::string_view text) {
  if (part.empty() || text.empty()) return 0;
  int count = 0;
  if (part.size() == 1) {
    for (char c : text) count += c == part[0];
    return count;
  }
  // The search resumes behind the whole match, so overlaps do not count: "aa" occurs twice in
  // "aaaa". AtOccurrence does find overlapping matches there, a third one at position 3.
  for (size_t pos = text.find(part); pos != std::string_view::npos;
       pos = text.find(part, pos + part.size()))
    ++count;
  return count;
}

int AtOccurrence(int n, std::string_view part, std::string_view text) {
  if (n == 0 || part.empty() || text.empty()) return 0;
  std::string p(part), t(text);
  const bool fromRight = n < 0;
  // Counting from the right is done as a search from the left on reversed copies. For n = -1, "ab"
  // in "abxab" becomes "ba" in "baxba", found at 0, and the last line turns that into 5 - 0 - 2 +
  // 1 = 4.
  if (fromRight) {
    std::reverse(p.begin(), p.end());
    std::reverse(t.begin(), t.end());
    n = -n;
  }
  size_t found = std::string::npos;
  size_t from = 0;
  for (int i = 0; i < n; ++i) {
    found = t.find(p, from);
    if (found == std::string::npos) return 0;
    if (p.size() == 1) {
      from = found + 1;
    } else {
      // Blot the occurrence out at its first byte: the next may overlap it.
      t[found] = static_cast<char>(p[0] == '\x01' ? '\x02' : '\x01');
      from = 0;
    }
  }
  if (!fromRight) return static_cast<int>(found) + 1;
  // The occurrence ends (in the original text) where the reversed one starts.
  return static_cast<int>(text.size() - found - part.size()) + 1;
}

// The sign is tested first because a negative count cast to size_t would ask for an enormous
// string.
std::string Replicate(char c, int n) { return n <= 0 ? std::string() : std::string(size_t(n), c); }

std::string RTrim(std::string_view text) {
  // The bytes are compared unsigned, here and in LTrim: as signed chars the letters from 0x80 up
  // would be negative and be trimmed away as well.
  size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(0, end));
}

std::string LTrim(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32) ++start;
  return std::string(text.substr(start));
}

std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

namespace {
bool IsWordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || c == '\\' || c == '_' || IsAlphaFirst(std::string_view(&c, 1));
}
}  // namespace

// The text is upper-cased before the search but the keyword is not, so callers must pass it in
// upper case. An empty keyword skips the search, as find would match it at every position, yet the
// text still comes back upper-cased and trimmed.
bool RemoveKeyword(std::string_view keyword, std::string& text) {
  text = UpperCaseText(text);
  bool removed = false;
  if (!keyword.empty()) {
    size_t pos = 0;
    while ((pos = text.find(keyword, pos)) != std::string::npos) {
      size_t after = pos + keyword.size();
      // A word byte behind the match means a longer word has begun: with keyword "DESC", "DESCR"
      // stays.
      if (after < text.size() && IsWordByte(text[after])) {
        pos += 1;
        continue;
      }
      // pos is left alone because the text behind the match has now moved up to it.
      text.erase(pos, keyword.size());
      removed = true;
    }
  }
  text = Trim(text);
  return removed;
}

namespace {
char ThousandsOf(char decimalSeparator) { return decimalSeparator == '.' ? ',' : '.'; }

void EraseAll(std::string& s, char c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

void CutAtBlank(std::string& s) {
  size_t blank = s.find(' ');
  if (blank != std::string::npos) s.resize(blank);
}
}  // namespace

namespace {
std::string PadLeft(std::string s, int width) {
  if (width > 0 && s.size() < size_t(width)) s.insert(0, size_t(width) - s.size(), ' ');
  return s;
}
}  // namespace

namespace {
// A number as decimal digits: value = 0.digits x 10^point, digits without
// leading zeros (none for zero).
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  // Can be negative or larger than the digit count: 2.675 is "2675" with point 1, 0.05 is "5" with
  // point -1, 1200 is "12" with point 4.
  int point = 0;
};

// Accepts the text only when all of it is used up, and writes `out` only on success.
bool ParseDecimal(std::string_view text, DecimalDigits& out) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  DecimalDigits d;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  bool seenPoint = false, anyDigit = false;
  int before = 0;  // digits before the point, leading zeros left out
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    anyDigit = true;
    if (d.digits.empty() && c == '0') {
      if (seenPoint) --d.point;  // a zero right after the point
      continue;
    }
    d.digits += c;
    if (!seenPoint) ++before;
  }
  // Refuses texts such as ".", "-" or "e5", which have no digit before the exponent.
  if (!anyDigit) return false;
  d.point += before;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    int exponent = 0;
    auto r = std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    // Large exponents are refused because FixedOf writes one character for every place before the
    // point.
    if (r.ec != std::errc() || r.ptr == text.data() + i || exponent > 100000) return false;
    i = size_t(r.ptr - text.data());
    // The exponent only moves the point: "1.5e3" has digits "15" and point 1 + 3 = 4, which is
    // 1500.
    d.point += negativeExponent ? -exponent : exponent;
  }
  if (i != text.size()) return false;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // Gives zero a single form; "0.000" would otherwise leave point at -3.
  if (d.digits.empty()) d.point = 0;
  out = std::move(d);
  return true;
}

// The shortest decimal text that reads back as `value` (finite values).
DecimalDigits DigitsOf(double value) {
  char buf[64];
  // Without a precision argument to_chars writes the shortest text that reads back as the same
  // double, here "2.675e+00", which ParseDecimal turns into "2675" and point 1.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  DecimalDigits d;
  ParseDecimal(std::string_view(buf, size_t(r.ptr - buf)), d);
  return d;
}

// Keeps the digits down to 10^-decimals: half away from zero when
// `round`, else toward zero.
void Cut(DecimalDigits& d, int decimals, bool round) {
  // The number of digits to keep, and so also the index of the first one dropped. For 2.675 at 2
  // decimals it is 1 + 2 = 3, and the "5" at index 3 rounds "267" up to "268".
  const long keep = long(d.point) + decimals;
  if (keep >= long(d.digits.size())) return;
  // A negative keep means the first dropped place is a zero in front of all digits, as for 0.0005
  // at 2 decimals, so nothing rounds up and the index is not used.
  const bool up = round && keep >= 0 && d.digits[size_t(keep)] >= '5';
  d.digits.resize(size_t(std::max(keep, 0L)));
  if (up) {
    size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    // The carry ran past the first digit, or no digit was kept. 9.99 at 1 decimal goes from "99"
    // to "00" to "100" with point 2, giving 10.0; 0.005 at 2 decimals becomes "1" with point -1,
    // giving 0.01.
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    } else {
      ++d.digits[i - 1];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

// Does not round: digits beyond `decimals` are simply left out, so callers run Cut first.
std::string FixedOf(const DecimalDigits& d, int decimals) {
  std::string out;
  // Zero has no digits, so -0.001 at 2 decimals prints as "0.00" without a sign.
  if (d.negative && !d.digits.empty()) out += '-';
  // Places outside the stored digits read as zero, on both sides: "5" with point -1 and 3 decimals
  // gives "0.050".
  auto digitAt = [&](long i) { return i >= 0 && i < long(d.digits.size()) ? d.digits[size_t(i)] : '0'; };
  if (d.point <= 0) out += '0';
  for (long i = 0; i < d.point; ++i) out += digitAt(i);
  if (decimals > 0) {
    out += '.';
    for (long i = 0; i < decimals; ++i) out += digitAt(d.point + i);
  }
  return out;
}
}  // namespace

std::string FixedText(double value, int decimals, int width) {
  decimals = std::clamp(decimals, 0, 255);
  // Infinity and NaN have no digits to take apart, so to_chars writes their names and only the
  // padding is shared.
  if (!std::isfinite(value)) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return PadLeft(r.ec == std::errc() ? std::string(buf, r.ptr) : std::string(), width);
  }
  DecimalDigits d = DigitsOf(value);
  Cut(d, decimals, true);
  return PadLeft(FixedOf(d, decimals), width);
}

// The text is never made a double, so digits beyond a double's precision survive:
// "12345678901234567890.125" at 2 decimals ends in ".13".
std::string RoundedNumberText(std::string_view text, int decimals) {
  decimals = std::clamp(decimals, 0, 255);
  DecimalDigits d;
  if (!ParseDecimal(text, d)) return std::string();
  Cut(d, decimals, true);
  return FixedOf(d, decimals);
}

double TruncatedValue(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  // Working on digits avoids the error of scaling: 0.29 * 100 is slightly below 29 in binary, so
  // truncating that product would give 0.28 instead of 0.29.
  DecimalDigits d = DigitsOf(value);
  Cut(d, std::max(decimals, 0), false);
  const std::string text = FixedOf(d, std::max(decimals, 0));
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

std::string GeneralText(double value, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, std::clamp(precision, 1, 17));
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string ShortestText(double value) {
  std::string text;
  // Seventeen significant digits identify every finite double, so the loop ends with a match for
  // those. NaN equals nothing, runs through all rounds and keeps the last text.
  for (int precision = 1; precision <= 17; ++precision) {
    text = GeneralText(value, precision);
    if (TextToDouble(text) == value) break;
  }
  return text;
}

// Text behind the number is ignored. Unlike NumberOfText this also reads "inf" and "nan", so
// ShortestText stops at once for infinity.
double TextToDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars takes no sign of its own after ours.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0;
  double value = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Past the range of a double: strtod's answer, huge or zero by the exponent.
    std::string_view rest(text.data() + i, size_t(r.ptr - (text.data() + i)));
    // from_chars leaves value unset here, but r.ptr still marks the end of the number, so the
    // exponent's sign can be looked up: "1e-400" gives 0, "1e400" HUGE_VAL.
    size_t e = rest.find_first_of("eE");
    value = e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-' ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

bool NumberOfText(std::string_view text, double& value) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars would also take "inf" and "nan", and a text without digits.
  const size_t digits = text.find_first_of("0123456789");
  // The first digit must lead, or follow a single leading point: ".5" passes, while "inf" and the
  // "-5" left over from "+-5" do not.
  if (digits == std::string_view::npos || digits > 1 || (digits == 1 && text[0] != '.')) return false;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

bool WholeNumberOfText(std::string_view text, int64_t& value) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars reads a minus itself but no plus, so the plus is removed here and "+-5" is refused.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return false;
  }
  if (text.empty() || text[0] == '+') return false;
  int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

std::string IntText(long long n, int width) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return PadLeft(std::string(buf, r.ptr), std::clamp(width, 0, 255));
}

// `digits` does not count the sign: ZeroPadded(-5, 4) is "-0005", where "%04d" would give "-005".
std::string ZeroPadded(long long n, int digits) {
  std::string s = IntText(n < 0 ? -n : n);
  if (s.size() < size_t(std::max(digits, 0))) s.insert(0, size_t(digits) - s.size(), '0');
  return n < 0 ? "-" + s : s;
}

// Reads the whole part only and clamps it to 16 bits. With "." as separator "1,234.56" loses its
// comma, the digit run stops at the point, and the result is 1234.
int16_t StrToInt16(std::string_view text, char decimalSeparator) {
  std::string s = Trim(text);
  if (!s.empty() && s[0] == '+') s = Trim(s.substr(1));
  EraseAll(s, ThousandsOf(decimalSeparator));
  size_t dollar = s.find('$');
  if (dollar != std::string::npos) s.erase(dollar, 1);
  CutAtBlank(s);
  size_t run = 0;
  while (run < s.size() && (s[run] == '-' || (s[run] >= '0' && s[run] <= '9'))) ++run;
  s.resize(run);
  // Only a sign followed by digits reads as a number.
  long long value = 0;
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && s[i] == '-') negative = true, ++i;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    // Capping inside the loop keeps a long digit string from overflowing value; the final clamp
    // then gives 32767 or -32768.
    if (value > 100000) value = 100000;  // far enough past the clamp
  }
  if (i != s.size()) value = 0;  // "1-2" is no number
  if (negative) value = -value;
  return static_cast<int16_t>(std::clamp<long long>(value, -32768, 32767));
}

// Rewrites the text in place into the engine's notation. With "," as separator, "- $1.234,50"
// becomes "-1234.50". The result can be empty or a lone "-" when no digits follow.
void NormalizeNumberText(std::string& text, char decimalSeparator) {
  EraseAll(text, '$');
  size_t lead = 0;
  while (lead < text.size() && (text[lead] == ' ' || text[lead] == '+')) ++lead;
  text.erase(0, lead);
  if (!text.empty() && text[0] == '-') {
    size_t run = 0;
    while (run < text.size() && (text[run] == ' ' || text[run] == '+' || text[run] == '-')) ++run;
    text.erase(0, run);
    // The minus put back below would hide a leading separator from the later zero step, so "-.5"
    // gets its zero here.
    if (!text.empty() && text[0] == decimalSeparator) text.insert(0, 1, '0');
    text.insert(0, 1, '-');
  }
  // Grouping marks must go before the separator is turned into ".": when the separator is a comma,
  // the grouping mark is itself a point, and erasing later would remove the new one.
  EraseAll(text, ThousandsOf(decimalSeparator));
  size_t dec = text.find(decimalSeparator);
  if (dec != std::string::npos) text[dec] = '.';
  if (!text.empty() && text[0] == '.') text.insert(0, 1, '0');
  CutAtBlank(text);
  // Keeps the leading run that can belong to a number: "12abc" gives "12". A later minus ends it
  // too, so "1-2" gives "1" here but 0 in StrToInt16.
  size_t run = 0;
  while (run < text.size()) {
    char c = text[run];
    if (c == '-' && run > 0) break;
    if (c != '-' && c != '.' && !(c >= '0' && c <= '9')) break;
    ++run;
  }
  text.resize(run);
  if (!text.empty() && text.back() == '.') text.pop_back();
}

int32_t StrToIntPart(std::string_view text, char decimalSeparator) {
  std::string s(text);
  NormalizeNumberText(s, decimalSeparator);
  // The normalised text carries "." as its separator.
  size_t dec = s.find('.');
  if (dec != std::string::npos) s.resize(dec);
  // A text such as "-abc" normalises to a lone "-", which counts as zero and must not reach the
  // overflow branch below.
  if (s.empty() || s == "-") return 0;
  int64_t v = 0;
  if (!WholeNumberOfText(s, v)) {
    // More digits than 64 bits hold: the nearest end of the range.
    v = s[0] == '-' ? INT64_MIN : INT64_MAX;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

std::string FloatToStrDec(int width, int decimals, double value, char decimalSeparator) {
  width = std::clamp(width, 0, 255);
  decimals = std::clamp(decimals, 0, 255);
  std::string s = FixedText(value, decimals, width);
  // FixedText writes a point, so the separator is swapped in afterwards; one byte replaces another
  // and the alignment holds.
  if (decimalSeparator != '.' && decimals > 0) {
    size_t dot = s.find('.');
    if (dot != std::string::npos) s[dot] = decimalSeparator;
  }
  return s;
}

std::string IntToStrWidth(long long n, int width) { return IntText(n, width); }

namespace {
size_t NameStart(std::string_view path) {
  // The colon counts as well, so "C:FILE" has the name "FILE". A path ending in a separator gives
  // an empty name.
  size_t sep = path.find_last_of("/\\:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}
// Position of the extension's point, npos when the name has none.
size_t ExtStart(std::string_view path) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  // A point in front of the name belongs to a folder, so "a.b/c" has no extension. A leading point
  // does count: ".cfg" is all extension.
  return (dot == std::string_view::npos || dot < start) ? std::string_view::npos : dot;
}
}  // namespace

// A bare final point counts as an extension, so "name." is returned unchanged. Trailing blanks are
// removed only when an extension is added.
std::string DefaultExtension(std::string_view path, std::string_view extension) {
  if (ExtStart(path) != std::string_view::npos) return std::string(path);
  return RTrim(path) + "." + std::string(extension);
}

std::string ForceExtension(std::string_view path, std::string_view extension) {
  return StripExtension(path) + "." + std::string(extension);
}

std::string StripExtension(std::string_view path) {
  size_t ext = ExtStart(path);
  return std::string(ext == std::string_view::npos ? path : path.substr(0, ext));
}

// The three parts joined again give the path exactly; FindSibling builds its names on that.
SplitPath FSplit(std::string_view path) {
  SplitPath out;
  size_t start = NameStart(path);
  out.dir = std::string(path.substr(0, start));
  size_t ext = ExtStart(path);
  if (ext == std::string_view::npos) {
    out.name = std::string(path.substr(start));
  } else {
    out.name = std::string(path.substr(start, ext - start));
    out.ext = std::string(path.substr(ext));
  }
  return out;
}

// Only a leading "/" marks a full path. The current folder is put in front as text, so "../x"
// keeps its dots, and if that folder cannot be read the path comes back as given.
std::string FExpand(std::string_view path) {
  std::string p(path);
  if (p.empty() || p[0] == '/') return p;
  std::error_code ec;
  std::string full = std::filesystem::current_path(ec).string();
  if (ec || full.empty()) return p;
  if (full.back() != '/') full += '/';
  return full + p;
}

std::string NameWithExt(std::string_view path) { return std::string(path.substr(NameStart(path))); }

bool FileExistsShort(const std::string& path) {
  FileFacts facts;
  return Files().Facts(path, facts) == 0 && facts.kind == FileKind::kFile;
}

std::string ExtensionInCaseOf(const std::string& path, std::string_view extension) {
  const SplitPath parts = FSplit(path);
  // Requires at least one letter, so a text of digits alone does not count as upper case.
  auto upper = [](const std::string& s) { return base::UpperCase(s) == s && base::LowerCase(s) != s; };
  const std::string ext = parts.ext.empty() ? std::string() : parts.ext.substr(1);
  const bool hasLetters = base::UpperCase(ext) != base::LowerCase(ext);
  // For "DATA.001" the extension has no letters, so the name decides and the result is upper case.
  const bool up = hasLetters ? upper(ext) : upper(parts.name);
  return up ? base::UpperCase(extension) : base::LowerCase(extension);
}

std::string FindSibling(const std::string& path, std::string_view extension) {
  SplitPath parts = FSplit(path);
  std::string wanted = parts.dir + parts.name + "." + ExtensionInCaseOf(path, extension);
  if (FileExistsShort(wanted)) return wanted;
  std::string target = parts.name + "." + std::string(extension);
  std::vector<std::string> names;
  Files().List(parts.dir, names);  // an unreadable folder has no siblings to offer
  for (const auto& name : names)
    if (base::SameText(name, target)) return parts.dir + name;
  // This name does not exist at this point, so callers that open it must expect a failure.
  return wanted;
}

std::string ShortPathName(const std::string& path) {
  FileFacts facts;
  // Folders pass here too, unlike in FileExistsShort.
  return Files().Facts(path, facts) == 0 ? path : std::string();
}

int64_t DiskFreeKB(const std::string& path) {
  int64_t bytes = 0;
  return Files().FreeSpace(path, bytes) == 0 ? bytes / 1024 : 2147483647;
}

// Swaps regardless of the host's byte order, so the caller decides when it is needed: 0x12345678
// becomes 0x78563412.
uint32_t SwapBytes32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t SwapBytes16(uint16_t v) { return __builtin_bswap16(v); }

}  // namespace dbase
