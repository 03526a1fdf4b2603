// OEM code page 437, the DOS text of dBASE tables, and its conversion to and
// from the ANSI code page (Windows-1252). Bytes below 0x80 are the same in
// both. A character without a counterpart is replaced by its nearest
// likeness (an unaccented letter, a line of "-", "|" or "+"), else by "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

char16_t Oem437ToUnicode(unsigned char byte);
// The byte for a code point, or -1 when code page 437 has none.
int UnicodeToOem437(char32_t code);

unsigned char OemToAnsiByte(unsigned char oem);
unsigned char AnsiToOemByte(unsigned char ansi);
void OemToAnsiInPlace(char* bytes, size_t count);
void AnsiToOemInPlace(char* bytes, size_t count);
std::string OemToAnsi(std::string_view text);
std::string AnsiToOem(std::string_view text);

}  // namespace base
