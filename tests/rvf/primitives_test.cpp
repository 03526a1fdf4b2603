/*
 * Exercises the low-level parsing and writing that the document reader rests on: header fields,
 * hex text, line escapes and the line splitter. Field readers share a FieldCursor and advance it
 * as they succeed, so several calls in a row walk through one header. RVFLineReader needs Cut and
 * StepLineEnd called in turn, with a mode variable that tells how the next line is delimited and
 * that StepLineEnd may change. Many cases pin down behaviour on malformed input, since the reader
 * depends on exactly where parsing stops.
 */
#include <gtest/gtest.h>

#include "base/streams.h"
#include "rvf/RVFLineReader.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVStyle.h"

using namespace rvf;

TEST(RVFFields, IntegersStopAtTheFirstBadField) {
  FieldCursor c("12 -3 x");
  int32_t v = 0;
  ASSERT_TRUE(ReadRVFInteger(c, v));
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(ReadRVFInteger(c, v));
  EXPECT_EQ(v, -3);
  // The failed read leaves the cursor on the bad field, so a caller can still try it as something
  // else.
  EXPECT_FALSE(ReadRVFInteger(c, v));
  EXPECT_EQ(c.Peek(), 'x');
}

TEST(RVFFields, IntegerEdgeCases) {
  struct Case { const char* field; bool ok; int32_t value; };
  const Case cases[] = {
      {"- 5", true, 0},            // a lone minus reads as 0
      {"12x", false, 0},
      {"--5", false, 0},
      {"+5", false, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},    // does not fit: malformed, not wrapped
      {"99999999999999999999", false, 0},
  };
  // The value is compared just for fields that parse; what a failed read leaves in v is not part
  // of the contract tested here.
  for (const auto& k : cases) {
    FieldCursor c(k.field);
    int32_t v = 0;
    EXPECT_EQ(ReadRVFInteger(c, v), k.ok) << k.field;
    if (k.ok) {
      EXPECT_EQ(v, k.value) << k.field;
    }
  }
}

TEST(RVFFields, TagsByKindAndQuoting) {
  struct Case { const char* field; bool strings; bool quoted; bool ok; bool hasStr; const char* text; };
  const Case cases[] = {
      {"0", true, true, true, false, ""},          // unquoted 0: no tag
      {"\"0\"", true, true, true, true, "0"},      // quoted 0: the tag 0
      {"\"\"", true, true, true, false, ""},       // empty quotes: no tag
      {"\"a\"\"b\"", true, true, true, true, "a\"b"},
      {"\"x\"", true, false, true, true, "\"x\""}, // quotes not allowed before 1.3: a word
      {"http://x", true, true, true, true, "http://x"},
      {"abc", false, true, false, false, ""},      // integer tags refuse letters
      {"42", false, true, true, false, "42"},
      {"", true, true, false, false, ""},
  };
  for (const auto& k : cases) {
    FieldCursor c(k.field);
    RVTag tag;
    ASSERT_EQ(ReadRVFTag(c, k.strings, k.quoted, tag), k.ok) << k.field;
    // After a refused field the tag has no defined content to compare.
    if (!k.ok) continue;
    EXPECT_EQ(tag.HasStr, k.hasStr) << k.field;
    EXPECT_EQ(tag.Text(), k.text) << k.field;
  }
}

TEST(RVFFields, QuotedWithoutClosingQuoteLosesTheLastByte) {
  // With no closing quote the final byte is dropped as if it were the quote: the input \"abcd
  // gives abc. Input that does not open with a quote gives an empty string and leaves the cursor
  // at 0.
  FieldCursor c("\"abcd");
  EXPECT_EQ(ReadRVFQuoted(c), "abc");
  FieldCursor plain("abc");
  EXPECT_EQ(ReadRVFQuoted(plain), "");
  EXPECT_EQ(plain.Position(), 0u);
}

TEST(RVFFields, StyleNamesResolveToTheFirstMatchOrZero) {
  TRVStyle sheet;
  // The default sheet already has this name at index 1, so a search that ran on to the last match
  // would give 5.
  sheet.TextStyles[5].StyleName = "Heading";  // a second style of that name
  int32_t n = -1;
  FieldCursor a("\"Heading\" 1");
  ASSERT_TRUE(ReadRVFStyleNo(&sheet, a, n));
  EXPECT_EQ(n, 1);
  FieldCursor b("\"Nope\" 1");
  ASSERT_TRUE(ReadRVFStyleNo(&sheet, b, n));
  EXPECT_EQ(n, 0);
  FieldCursor c("\"Centered\"");
  ASSERT_TRUE(ReadRVFParaNo(&sheet, c, n));
  EXPECT_EQ(n, 1);
  // An unquoted word is read as a number, not looked up as a name, so it fails instead of
  // resolving to 0.
  FieldCursor d("heading");
  EXPECT_FALSE(ReadRVFStyleNo(&sheet, d, n));
}

TEST(RVFHex, ByteHexAndWordHexAreDifferentThings) {
  base::MemoryStream m;
  EXPECT_TRUE(HexToStream("0aFF", m));
  EXPECT_EQ(m.Bytes(), "\x0A\xFF");
  // The stream form reports bad input by its result, while the string forms below return what was
  // decoded before the bad pair, or nothing for a length that does not divide evenly.
  EXPECT_FALSE(HexToStream("0aF", m));
  EXPECT_FALSE(HexToStream("0G", m));
  EXPECT_EQ(HexToString("41G242"), "A");   // stops at the bad pair
  EXPECT_EQ(HexToString("414"), "");       // odd length
  EXPECT_EQ(StringToHex("A\xFF"), "41FF");
  // Four digits per code unit, high digit first: not the little-endian bytes.
  EXPECT_EQ(WideStringToHex(u"A\u20AC"), "004120AC");
  EXPECT_EQ(HexToWideString("004120AC"), u"A\u20AC");
  EXPECT_EQ(HexToWideString("0041ZZZZ"), u"A");
  EXPECT_EQ(HexToWideString("00410"), u"");
}

TEST(RVFLines, EscapesAndDataLineEnds) {
  EXPECT_EQ(EscapeLineBreaks("a\r\nb"), "a\x01\x02" "b");
  EXPECT_EQ(UnescapeLineBreaks("a\x01\x02" "b"), "a\r\nb");
  base::MemoryStream m;
  WriteRVFDataLine(m, std::string("A\0", 2), true, false);
  EXPECT_EQ(m.Bytes(), std::string("A\0\x29\x20", 4));  // 29 20, not 20 29
  m.Clear();
  // In hex form the data is plain digits, so even a 16-bit line ends with CR LF instead of the
  // paragraph separator.
  WriteRVFDataLine(m, std::string("A\0", 2), true, true);
  EXPECT_EQ(m.Bytes(), "4100\r\n");
  m.Clear();
  base::MemoryStream body("xyz");
  WriteSizedStream(body, m);
  EXPECT_EQ(m.Bytes(), std::string("\x03\0\0\0xyz", 7));  // the length does not count itself
}

TEST(RVFLineReader, TextLinesEndAtCrLfCrOrLf) {
  std::string data = "a\r\nb\rc\nd";
  RVFLineReader r(data);
  int mode = kLineText;
  std::vector<std::string> lines;
  // Cut returns the line without moving past its end; StepLineEnd then consumes CR LF as one end,
  // or a single CR or LF. Skipping either call would break the alternation the reader expects.
  while (!r.AtEnd()) {
    std::string_view line;
    ASSERT_TRUE(r.Cut(mode, line));
    lines.emplace_back(line);
    ASSERT_TRUE(r.StepLineEnd(mode));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(RVFLineReader, BinaryBlockNeedsCrLfAndALengthThatFits) {
  // Explicit lengths keep the zero bytes, at which a plain literal would be cut off. The 16 bytes
  // are 6 of name line, 4 of length (2), the 2 data bytes and 4 of following text.
  std::string data = std::string("name\r\n\x02\0\0\0xyrest", 16);
  RVFLineReader r(data);
  int mode = kLineBeforeBinary;
  std::string_view line;
  ASSERT_TRUE(r.Cut(mode, line));
  EXPECT_EQ(line, "name");
  ASSERT_TRUE(r.StepLineEnd(mode));
  // StepLineEnd itself moves the mode on, from the name line to the block and from the block back
  // to text, so callers must pass the same variable each time.
  EXPECT_EQ(mode, kLineBinary);
  ASSERT_TRUE(r.Cut(mode, line));
  EXPECT_EQ(line, "xy");
  ASSERT_TRUE(r.StepLineEnd(mode));
  EXPECT_EQ(mode, kLineText);

  // A lone LF ends a text line but not the line before a binary block.
  std::string lone = "name\nXXXX";
  RVFLineReader r2(lone);
  mode = kLineBeforeBinary;
  ASSERT_TRUE(r2.Cut(mode, line));
  EXPECT_FALSE(r2.StepLineEnd(mode));

  // In order: a length of 5 with two bytes left, a length field of all ones with nothing after it,
  // and a length field cut short at two bytes.
  for (std::string bad : {std::string("\x05\0\0\0ab", 6), std::string("\xFF\xFF\xFF\xFF", 4),
                          std::string("\x01\0", 2)}) {
    RVFLineReader r3(bad);
    EXPECT_FALSE(r3.Cut(kLineBinary, line));
  }
}

TEST(RVFLineReader, SixteenBitLinesEndAtParagraphSeparator) {
  std::string data = std::string("A\0B\0\x29\x20" "C\0", 8);
  RVFLineReader r(data);
  int mode = kLineUnicode;
  std::string_view line;
  ASSERT_TRUE(r.Cut(mode, line));
  EXPECT_EQ(line, std::string("A\0B\0", 4));
  ASSERT_TRUE(r.StepLineEnd(mode));
  // The caller has to announce the last 16-bit line: it has no paragraph separator and runs to the
  // end of the data here, after which the mode returns to text.
  mode = kLineUnicodeLast;
  ASSERT_TRUE(r.Cut(mode, line));
  EXPECT_EQ(line, std::string("C\0", 2));
  ASSERT_TRUE(r.StepLineEnd(mode));
  EXPECT_EQ(mode, kLineText);
  EXPECT_TRUE(r.AtEnd());
  // A U+0000 where a line begins would never be consumed.
  std::string stall = std::string("\0\0A\0", 4);
  RVFLineReader r2(stall);
  EXPECT_FALSE(r2.Cut(kLineUnicode, line));
}

TEST(RVFLineReader, ZeroByteInsideTextFails) {
  std::string data = std::string("ab\0c", 4);
  RVFLineReader r(data);
  std::string_view line;
  EXPECT_FALSE(r.Cut(kLineText, line));
}
