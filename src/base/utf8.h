// UTF-8, the encoding of tool output, ZIP names flagged as UTF-8 and the
// spreadsheet's texts: one encoder and one decoder for every layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Appends the code point `c` as UTF-8, in one to four bytes.
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 as UTF-8: a surrogate pair is one code point, a lone surrogate U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// One character read from UTF-8 text.
struct Utf8Char {
  char32_t code;  // the code point; for an invalid byte, the byte's value
  size_t size;    // bytes taken: 1 to 4, and 1 for an invalid byte
  bool valid;
};

// The character that starts at text[at], at < text.size(). Only the
// shortest form of a code point up to U+10FFFF that is no surrogate, whole
// before the text ends, is valid. Anything else is one invalid byte: a byte
// that cannot start a sequence, a lead byte whose continuation bytes are cut
// off or wrong, an overlong form, a surrogate, a code past U+10FFFF. The
// caller decides what such a byte becomes, and reading goes on at the next
// byte, so a stray byte never swallows the characters after it.
Utf8Char DecodeUtf8(std::string_view text, size_t at);

// True when every byte of `text` is part of a valid character.
bool IsUtf8(std::string_view text);

// Whole texts; each invalid byte becomes U+FFFD.
std::u32string Utf8ToUtf32(std::string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace base
