/*
 * Checks the conversions between UTF-8, UTF-16, UTF-32 and code page 1252, mostly with hand-made
 * byte strings. Valid text must come through at the bounds of each encoded length. Each refused
 * byte must come out as one replacement, U+FFFD in Unicode output and "?" in the code page.
 */
#include <gtest/gtest.h>

#include "base/cp1252.h"
#include "base/utf8.h"

using namespace base;

// Every malformed form is one invalid byte: the bytes after it are read
// afresh, so a following character is never swallowed.
TEST(Utf8, DecodesShortestFormsAndMakesEachMalformedByteOneReplacement) {
  constexpr char32_t X = 0xFFFD;
  struct Case { const char* what; std::string bytes; std::u32string code; };
  const Case cases[] = {
      {"ascii", "a\x7F", U"a\x7F"},
      {"each length at its bounds", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
       {0x80, 0x7FF, 0x800, 0xFFFF}},
      {"four bytes up to the last code point", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}},
      {"overlong two bytes", "\xC0\xA7\xC1\xBF", {X, X, X, X}},
      {"overlong three bytes", "\xE0\x9F\xBF", {X, X, X}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {X, X, X, X}},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {X, X, X, X, X, X}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {X, X, X, X}},
      {"bytes that start nothing", "\x80\xBF\xF8\xFF", {X, X, X, X}},
      {"cut off by the end", "a\xE2\x82", {U'a', X, X}},
      {"cut off by a byte that does not continue", "\xC3\x41\xE2\x82\x41", {X, U'A', X, X, U'A'}},
      {"empty", "", U""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf32(c.bytes), c.code) << c.what;
    std::u32string again;
    // Stepping by hand through DecodeUtf8 must give the same code points as Utf8ToUtf32 does in
    // one call.
    for (size_t at = 0; at < c.bytes.size();) {
      const Utf8Char ch = DecodeUtf8(c.bytes, at);
      // A size of zero would leave the position where it is and the loop would never end, so this
      // check stops the test.
      ASSERT_GE(ch.size, 1u) << c.what;
      again += ch.valid ? ch.code : X;
      if (!ch.valid) {
        // An invalid result carries the raw byte, not U+FFFD. The cast keeps 0xC0 from turning
        // negative where char is signed.
        EXPECT_EQ(ch.code, static_cast<unsigned char>(c.bytes[at])) << c.what;
      }
      at += ch.size;
    }
    EXPECT_EQ(again, c.code) << c.what;
  }
}

TEST(Utf8, Utf16SidesPairSurrogatesAndReplaceLoneOnes) {
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80\xC3\xA9\xC3"), (std::u16string{u'a', 0xD83D, 0xDE00, 0xE9, 0xFFFD}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 0xDE00, u'b', 0xDC00, 0xD800}),
            "\xF0\x9F\x98\x80" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  std::string all;
  for (char32_t c : {U'\x01', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFD', U'\x10000', U'\x10FFFF'})
    AppendUtf8(all, c);
  EXPECT_EQ(Utf8ToUtf32(all), (std::u32string{1, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFD, 0x10000, 0x10FFFF}));
}

// An overlong form must not sneak a character past a check on the text:
// the apostrophe written as C0 A7 stays two refused bytes.
TEST(Utf8, CodePageConversionRefusesMalformedFormsByteForByte) {
  EXPECT_EQ(Utf8ToCp1252("\xC0\xA7"), "??");
  EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80" "a"), "???a");
  EXPECT_EQ(Utf8ToCp1252("\xC3\x41"), "?A");
}
