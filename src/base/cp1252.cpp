// Windows-1252 tables and the conversions built on them.
#include "base/cp1252.h"

#include "base/utf8.h"

#include <array>

namespace base {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};


}  // namespace

// Only 0x80..0x9F needs the table: 0x80 gives kHigh[0], U+20AC, while 0xE9 comes back as U+00E9.
char16_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

// 0x80..0x9F is left out of the direct range and searched in kHigh instead. U+0081 is found there
// and gives 0x81, but U+0080 is not and gives -1, because byte 0x80 belongs to U+20AC.
int UnicodeToCp1252(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == code) return 0x80 + i;
  return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, Cp1252ToUnicode(c));
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) out += Cp1252ToUnicode(c);
  return out;
}

std::string Utf8ToCp1252(std::string_view text, char fallback) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // c.size must be at least 1 even for a malformed sequence, or the loop would not advance.
    const Utf8Char c = DecodeUtf8(text, at);
    const int b = c.valid ? UnicodeToCp1252(c.code) : -1;
    out += b < 0 ? fallback : static_cast<char>(b);
    at += c.size;
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view text, char fallback) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A pair is joined into one code point, so it costs one fallback and not two: D83D DE00
      // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone surrogate stays as it is, is not found in
      // the table and becomes one fallback.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    int b = UnicodeToCp1252(code);
    out += b < 0 ? fallback : static_cast<char>(b);
  }
  return out;
}

unsigned char UpperCp1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // 0xF7 is the division sign; less 32 it would turn into 0xD7, the multiplication sign. 0xFF is
  // outside the range because less 32 it would give 0xDF, a different letter, so the switch
  // handles it.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

unsigned char LowerCp1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xDF is already lower case and stays as it is; only 0x9F gives 0xFF.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(LowerCp1252(static_cast<unsigned char>(c)));
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  // Case mapping is byte for byte, so texts of different length can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperCp1252(static_cast<unsigned char>(a[i])) != UpperCp1252(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace base
