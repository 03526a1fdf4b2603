// Code page 437 from the public code chart, and the two 256-byte conversion
// tables derived from it once.
#include "base/oem437.h"

#include <array>

#include "base/cp1252.h"

namespace base {
namespace {

// Upper half of code page 437 (0x80..0xFF).
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Nearest likeness of the Windows-1252 letters 0xC0..0xFF.
constexpr char kLatinBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";

// Stands in for an OEM character that UnicodeToCp1252 could not place. Only box drawing has a
// likeness here; the shades and blocks from U+2580 up become "?".
unsigned char OemFallback(char16_t u) {
  if (u >= 0x2500 && u <= 0x257F) {
    // Box drawing: horizontal lines, vertical lines, corners and crossings.
    if (u == 0x2500 || u == 0x2550) return '-';
    if (u == 0x2502 || u == 0x2551) return '|';
    return '+';
  }
  return '?';
}

// Both tables are filled once by the constructor. They are not inverses of each other: OEM 0xC9, a
// double corner, becomes "+", and "+" converts back to itself.
struct Tables {
  std::array<unsigned char, 256> toAnsi{};
  std::array<unsigned char, 256> toOem{};
  Tables() {
    // This settles 0x00..0x7F; the loops below overwrite every entry from 0x80 up.
    for (int b = 0; b < 256; ++b) toAnsi[b] = toOem[b] = static_cast<unsigned char>(b);
    for (int b = 0x80; b < 0x100; ++b) {
      char16_t u = kHigh[b - 0x80];
      int ansi = UnicodeToCp1252(u);
      toAnsi[b] = ansi >= 0 ? static_cast<unsigned char>(ansi) : OemFallback(u);
    }
    for (int b = 0x80; b < 0x100; ++b) {
      // Goes through Unicode: ANSI 0xE9 is U+00E9, which stands at kHigh[2], so the OEM byte is
      // 0x82.
      int oem = UnicodeToOem437(Cp1252ToUnicode(static_cast<unsigned char>(b)));
      if (oem >= 0) {
        toOem[b] = static_cast<unsigned char>(oem);
      } else if (b >= 0xC0) {
        // ANSI 0xC3 has no OEM byte and takes kLatinBase[3], "A". The string must keep its 64
        // letters in code page order.
        toOem[b] = static_cast<unsigned char>(kLatinBase[b - 0xC0]);
      } else {
        toOem[b] = '?';
      }
    }
    // A few ANSI letters outside the 0xC0 block with a plain likeness.
    toOem[0x8A] = 'S'; toOem[0x9A] = 's'; toOem[0x8E] = 'Z'; toOem[0x9E] = 'z';
    // Like the four above, this must follow the loop, which has put "?" here.
    toOem[0x9F] = 'Y';
  }
};

// Built on the first call, then shared and only read; C++ makes the initialisation of a local
// static thread-safe.
const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

char16_t Oem437ToUnicode(unsigned char byte) { return byte < 0x80 ? byte : kHigh[byte - 0x80]; }

// Searches the table that Oem437ToUnicode indexes, so the two undo each other: 0x80 gives U+00C7
// and U+00C7 gives 0x80. The search can take 128 steps, which is why the byte conversions use the
// prepared tables.
int UnicodeToOem437(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == code) return 0x80 + i;
  return -1;
}

unsigned char OemToAnsiByte(unsigned char oem) { return TheTables().toAnsi[oem]; }
unsigned char AnsiToOemByte(unsigned char ansi) { return TheTables().toOem[ansi]; }

void OemToAnsiInPlace(char* bytes, size_t count) {
  const auto& t = TheTables().toAnsi;
  // The inner cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
  // index.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(t[static_cast<unsigned char>(bytes[i])]);
}

void AnsiToOemInPlace(char* bytes, size_t count) {
  const auto& t = TheTables().toOem;
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(t[static_cast<unsigned char>(bytes[i])]);
}

std::string OemToAnsi(std::string_view text) {
  std::string s(text);
  OemToAnsiInPlace(s.data(), s.size());
  return s;
}

std::string AnsiToOem(std::string_view text) {
  std::string s(text);
  AnsiToOemInPlace(s.data(), s.size());
  return s;
}

}  // namespace base
