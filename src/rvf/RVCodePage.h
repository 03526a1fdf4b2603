// 8-bit text in a Windows code page to and from the UTF-16 bytes that 16-bit
// text items hold. Code page 1252 (and 0, the system's ANSI page here) uses
// the engine's own lossless table; others go through the C library.
#pragma once

#include <string>
#include <string_view>

namespace rvf {

std::string AnsiToUnicodeBytes(std::string_view text, int codePage);
std::string UnicodeBytesToAnsi(std::string_view bytes, int codePage);
// For people: 8-bit text in its code page, or 16-bit bytes, as UTF-8.
std::string AnsiToUtf8(std::string_view text, int codePage);

}  // namespace rvf
