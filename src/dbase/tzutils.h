// Small helpers the whole engine shares: text, number texts, file names and
// byte order. Stateless; the decimal separator is passed in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbase {

// Letter case and letters by the ANSI (Windows-1252) rules.
std::string UpperCaseText(std::string_view text);
bool IsAlphaFirst(std::string_view text);
char CharUpper(char c);
char CharLower(char c);
// The same upper case in a table's code page: for OEM text each letter
// becomes the OEM letter of its ANSI upper case, where code page 437 has
// both ("\x81" u-umlaut to "\x9A"); a letter without an OEM upper case
// stays as it is.
std::string UpperCaseIn(std::string_view text, bool oem);

int Occurs(std::string_view part, std::string_view text);
// Position (from 1) of the n-th occurrence, 0 when fewer; negative n counts
// from the right.
int AtOccurrence(int n, std::string_view part, std::string_view text);
std::string Replicate(char c, int n);
// Remove bytes 0..32 at the right, the left, both ends.
std::string RTrim(std::string_view text);
std::string LTrim(std::string_view text);
std::string Trim(std::string_view text);
inline std::string IifText(bool flag, std::string a, std::string b) { return flag ? a : b; }
// Upper-cases `text`, removes every whole-word `keyword`, trims; true when
// something was removed.
bool RemoveKeyword(std::string_view keyword, std::string& text);

// Number texts in the engine's own notation: "." before the decimals, no
// grouping, whatever LC_NUMERIC says. Tables, index keys and expressions are
// read by other programs and other processes, so no conversion of the engine
// goes through printf or strtod, whose decimal point follows the locale.
//
// Rounding is decimal: a double counts as the shortest decimal text that
// reads back as it (2.675 is "2.675", not 2.67499999...), and is rounded
// half away from zero at the wanted decimals. Field storage, STR, index keys
// and LOCATE all round this one way, so a value shows, stores and is found
// alike. A result of zero carries no sign.
//
// FixedText is the value with `decimals` decimals, right-aligned in `width`
// (longer texts are not cut); GeneralText "%.*g" in the C locale.
std::string FixedText(double value, int decimals, int width = 0);
// A number text (optional sign, digits with at most one ".", an optional
// exponent; blanks around) rounded the same way, without width; "" for a
// text that is no number.
std::string RoundedNumberText(std::string_view text, int decimals);
// `value` with every decimal beyond `decimals` dropped (toward zero), in
// decimal: TruncatedValue(2.789, 2) is the double of "2.78". decimals <= 0
// drops the fraction.
double TruncatedValue(double value, int decimals);
std::string GeneralText(double value, int precision);
// The shortest GeneralText that reads back as the same value.
std::string ShortestText(double value);
// The longest number at the start of `text` after blanks and an optional sign,
// as strtod reads it in the C locale; 0 when there is none.
double TextToDouble(std::string_view text);
// The number that all of `text` is, blanks around it aside: an optional
// sign, digits with at most one ".", an optional exponent. False for any
// other text ("1234,56", "12abc", "", "inf"), `value` then untouched.
bool NumberOfText(std::string_view text, double& value);

// The whole number that all of `text` is, blanks around it aside: an
// optional sign and digits only. False for any other text or one outside
// the range of `value`, `value` then untouched.
bool WholeNumberOfText(std::string_view text, int64_t& value);
// A whole number right-aligned in `width`; ZeroPadded gives at least
// `digits` digits with leading zeros (dates, "%04d").
std::string IntText(long long n, int width = 0);
std::string ZeroPadded(long long n, int digits);

int16_t StrToInt16(std::string_view text, char decimalSeparator);
void NormalizeNumberText(std::string& text, char decimalSeparator);
int32_t StrToIntPart(std::string_view text, char decimalSeparator);
std::string FloatToStrDec(int width, int decimals, double value, char decimalSeparator);
std::string IntToStrWidth(long long n, int width);

// File names. Both "/" and "\" separate folders.
std::string DefaultExtension(std::string_view path, std::string_view extension);
std::string ForceExtension(std::string_view path, std::string_view extension);
std::string StripExtension(std::string_view path);
struct SplitPath {
  std::string dir, name, ext;  // dir keeps its separator, ext its point
};
SplitPath FSplit(std::string_view path);
std::string FExpand(std::string_view path);
std::string NameWithExt(std::string_view path);
bool FileExistsShort(const std::string& path);

// `extension` in the case of the extension of `path`: "UP.dbf" gives
// "dbt", "up.DBF" "DBT" (upper case for an extension whose letters are all
// upper case, lower otherwise). A path without an extension, or with one
// without letters, lends the case pattern of its name instead.
std::string ExtensionInCaseOf(const std::string& path, std::string_view extension);

// A sibling of `path` with another extension: first in the case of the
// path's extension (ExtensionInCaseOf), then any existing file whose name
// matches ignoring case. The first form when none exists.
std::string FindSibling(const std::string& path, std::string_view extension);

// The path itself when it exists (this file system has no short names),
// else "".
std::string ShortPathName(const std::string& path);
// Free kilobytes on the volume of `path` (the current folder when empty);
// 2147483647 when the system cannot tell.
int64_t DiskFreeKB(const std::string& path);

uint32_t SwapBytes32(uint32_t v);
uint16_t SwapBytes16(uint16_t v);

}  // namespace dbase
