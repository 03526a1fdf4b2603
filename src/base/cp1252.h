// Windows-1252 text, the single-byte encoding of book members, action lines,
// widget files and tables. The engine keeps such text as bytes in std::string;
// it is converted only where it meets the screen, the clipboard or a UTF-8
// tool output.
//
// The table is lossless: the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so
// every byte string survives a round trip through Unicode unchanged.
#pragma once

#include <string>
#include <string_view>

namespace base {

char16_t Cp1252ToUnicode(unsigned char byte);

// The byte for a code point, or -1 when Windows-1252 has none.
int UnicodeToCp1252(char32_t code);

std::string Cp1252ToUtf8(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);

// Characters without a Windows-1252 byte become `fallback`; malformed UTF-8
// sequences do too, one per byte.
std::string Utf8ToCp1252(std::string_view text, char fallback = '?');
std::string Utf16ToCp1252(std::u16string_view text, char fallback = '?');

// Letter case as the Windows ANSI code page sees it (accented letters too).
unsigned char UpperCp1252(unsigned char c);
unsigned char LowerCp1252(unsigned char c);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

}  // namespace base
