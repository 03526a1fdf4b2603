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
#include "dbase/tzfile.h"

namespace dbase {

std::string UpperCaseText(std::string_view text) { return base::UpperCase(text); }

bool IsAlphaFirst(std::string_view text) {
  if (text.empty()) return false;
  auto c = static_cast<unsigned char>(text[0]);
  return base::UpperCp1252(c) != base::LowerCp1252(c) || c == 0xDF;
}

char CharUpper(char c) { return static_cast<char>(base::UpperCp1252(static_cast<unsigned char>(c))); }
char CharLower(char c) { return static_cast<char>(base::LowerCp1252(static_cast<unsigned char>(c))); }

int Occurs(std::string_view part, std::string_view text) {
  if (part.empty() || text.empty()) return 0;
  int count = 0;
  if (part.size() == 1) {
    for (char c : text) count += c == part[0];
    return count;
  }
  for (size_t pos = text.find(part); pos != std::string_view::npos;
       pos = text.find(part, pos + part.size()))
    ++count;
  return count;
}

int AtOccurrence(int n, std::string_view part, std::string_view text) {
  if (n == 0 || part.empty() || text.empty()) return 0;
  std::string p(part), t(text);
  const bool fromRight = n < 0;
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

std::string Replicate(char c, int n) { return n <= 0 ? std::string() : std::string(size_t(n), c); }

std::string RTrim(std::string_view text) {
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

bool RemoveKeyword(std::string_view keyword, std::string& text) {
  text = UpperCaseText(text);
  bool removed = false;
  if (!keyword.empty()) {
    size_t pos = 0;
    while ((pos = text.find(keyword, pos)) != std::string::npos) {
      size_t after = pos + keyword.size();
      if (after < text.size() && IsWordByte(text[after])) {
        pos += 1;
        continue;
      }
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

std::string FixedText(double value, int decimals, int width) {
  decimals = std::clamp(decimals, 0, 255);
  // 309 integer digits, the sign, the point and 255 decimals at most.
  char buf[600];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return PadLeft(r.ec == std::errc() ? std::string(buf, r.ptr) : std::string(), width);
}

std::string GeneralText(double value, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, std::clamp(precision, 1, 17));
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string ShortestText(double value) {
  std::string text;
  for (int precision = 1; precision <= 17; ++precision) {
    text = GeneralText(value, precision);
    if (TextToDouble(text) == value) break;
  }
  return text;
}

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
  if (digits == std::string_view::npos || digits > 1 || (digits == 1 && text[0] != '.')) return false;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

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
    if (value > 100000) value = 100000;  // far enough past the clamp
  }
  if (i != s.size()) value = 0;  // "1-2" is no number
  if (negative) value = -value;
  return static_cast<int16_t>(std::clamp<long long>(value, -32768, 32767));
}

void NormalizeNumberText(std::string& text, char decimalSeparator) {
  EraseAll(text, '$');
  size_t lead = 0;
  while (lead < text.size() && (text[lead] == ' ' || text[lead] == '+')) ++lead;
  text.erase(0, lead);
  if (!text.empty() && text[0] == '-') {
    size_t run = 0;
    while (run < text.size() && (text[run] == ' ' || text[run] == '+' || text[run] == '-')) ++run;
    text.erase(0, run);
    if (!text.empty() && text[0] == decimalSeparator) text.insert(0, 1, '0');
    text.insert(0, 1, '-');
  }
  EraseAll(text, ThousandsOf(decimalSeparator));
  size_t dec = text.find(decimalSeparator);
  if (dec != std::string::npos) text[dec] = '.';
  if (!text.empty() && text[0] == '.') text.insert(0, 1, '0');
  CutAtBlank(text);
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
  if (s.empty() || s == "-") return 0;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

std::string FloatToStrDec(int width, int decimals, double value, char decimalSeparator) {
  width = std::clamp(width, 0, 255);
  decimals = std::clamp(decimals, 0, 255);
  std::string s = FixedText(value, decimals, width);
  if (decimalSeparator != '.' && decimals > 0) {
    size_t dot = s.find('.');
    if (dot != std::string::npos) s[dot] = decimalSeparator;
  }
  return s;
}

std::string IntToStrWidth(long long n, int width) {
  char buf[300];
  std::snprintf(buf, sizeof buf, "%*lld", std::clamp(width, 0, 255), n);
  return buf;
}

namespace {
size_t NameStart(std::string_view path) {
  size_t sep = path.find_last_of("/\\:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}
// Position of the extension's point, npos when the name has none.
size_t ExtStart(std::string_view path) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  return (dot == std::string_view::npos || dot < start) ? std::string_view::npos : dot;
}
}  // namespace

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
  const std::string name = FSplit(path).name;
  bool upper = base::UpperCase(name) == name && base::LowerCase(name) != name;
  return upper ? base::UpperCase(extension) : base::LowerCase(extension);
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
  return wanted;
}

std::string ShortPathName(const std::string& path) {
  FileFacts facts;
  return Files().Facts(path, facts) == 0 ? path : std::string();
}

int64_t DiskFreeKB(const std::string& path) {
  int64_t bytes = 0;
  return Files().FreeSpace(path, bytes) == 0 ? bytes / 1024 : 2147483647;
}

uint32_t SwapBytes32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t SwapBytes16(uint16_t v) { return __builtin_bswap16(v); }

}  // namespace dbase
