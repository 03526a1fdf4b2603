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
// FixedText is "%*.*f", GeneralText "%.*g", both in the C locale.
std::string FixedText(double value, int decimals, int width = 0);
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

// `extension` in the case pattern of the file name of `path`: upper case
// for an all-upper-case name, lower case otherwise.
std::string ExtensionInCaseOf(const std::string& path, std::string_view extension);

// A sibling of `path` with another extension: the table's case pattern first
// (upper-case extension for an upper-case name, lower otherwise), then any
// existing file whose name matches ignoring case. The case-pattern name when
// none exists.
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
