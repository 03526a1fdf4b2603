/*
 * Checks the rvf binary codec against hand-written bytes: raw values and components first, then
 * style lists, then sized pictures and hex-encoded components. Byte strings go into CSReader,
 * CSWriter output is compared with expected bytes, and several tests close the loop by reading
 * back what was just written. Style lists take two stages, because ReadFontInfos, ReadListInfos
 * and ReadParaInfos work on a CSValue that ReadValue has already parsed. Tests share no state,
 * only the H helper.
 */
#include <gtest/gtest.h>

#include "base/streams.h"
#include "rvf/RVError.h"
#include "rvf/RVFBodies.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVStyle.h"

using namespace rvf;

namespace {
// Spaces are dropped before decoding, so literals can be grouped by field. A bad literal marks the
// test as failed but does not stop it, because EXPECT_TRUE carries on.
std::string H(std::string_view hex) {
  std::string digits, out;
  for (char c : hex)
    if (c != ' ') digits += c;
  EXPECT_TRUE(HexToBytes(digits, out));
  return out;
}
}  // namespace

TEST(ComponentStream, IntegersUseTheSmallestCodeLittleEndian) {
  struct Case { int64_t v; const char* hex; };
  // The leading code selects the width: 02 is one byte, 03 two, 04 four. 300 is 0x012C, so it is
  // stored as 2C 01; -300 is 0xFED4, stored as D4 FE. The last case is a negative 32-bit number
  // whose bit pattern is 0x80000008.
  const Case cases[] = {
      {5, "02 05"}, {-1, "02 FF"}, {300, "03 2C 01"}, {-300, "03 D4 FE"},
      {70000, "04 70 11 01 00"}, {0x80000008LL - 0x100000000LL, "04 08 00 00 80"},
  };
  for (const auto& k : cases) {
    CSWriter w;
    w.WriteInteger(k.v);
    EXPECT_EQ(w.Bytes(), H(k.hex)) << k.v;
    CSReader r(w.Bytes());
    CSValue v;
    ASSERT_TRUE(r.ReadValue(v));
    EXPECT_EQ(v.Int, k.v);
  }
}

TEST(ComponentStream, HandMadeComponentReads) {
  // TPF0, class "TX", name "", Color=clRed (ident), Tag=300, Caption="hi"
  // (short string), Data=binary 2 bytes, Style=[fsBold,fsItalic], end of
  // properties, one child "TY" with no properties, end of children.
  std::string bytes = "TPF0" + H("02 5458 00") + H("05") + "Color" + H("07 05") + "clRed" +
                      H("03") + "Tag" + H("03 2C01") + H("07") + "Caption" + H("06 02") + "hi" +
                      H("04") + "Data" + H("0A 02000000 AABB") + H("05") + "Style" +
                      H("0B 06") + "fsBold" + H("08") + "fsItalic" + H("00") + H("00") +
                      H("02") + "TY" + H("00 00 00") + H("00");
  CSReader r(bytes);
  CSComponent c;
  ASSERT_TRUE(r.ReadRootComponent(c));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(c.ClassName, "TX");
  ASSERT_EQ(c.Props.size(), 5u);
  int32_t color;
  ASSERT_TRUE(CSAsColor(c.Props[0].Value, color));
  // Red sits in the lowest byte of a colour, so clRed is 0x0000FF.
  EXPECT_EQ(color, 0x0000FF);
  EXPECT_EQ(c.Props[1].Value.Int, 300);
  EXPECT_EQ(c.Props[2].Value.Str, "hi");
  EXPECT_EQ(c.Props[3].Value.Str, "\xAA\xBB");
  uint8_t style;
  ASSERT_TRUE(FontStyleFromNames(c.Props[4].Value.Set, style));
  EXPECT_EQ(style, fsBold | fsItalic);
  ASSERT_EQ(c.Children.size(), 1u);
  EXPECT_EQ(c.Children[0].ClassName, "TY");
  // The writer gives the same bytes back.
  CSWriter w;
  w.WriteSignature();
  w.WriteComponent(c);
  // Byte equality holds only if the writer picks the same codes as the sample, such as 03 for 300
  // and 06 for the short string "hi".
  EXPECT_EQ(w.Bytes(), bytes);
}

TEST(ComponentStream, CollectionItemsWithAndWithoutOrder) {
  // 0E opens the collection and each item is a property list from 01 to 00. The second item has
  // the integer 02 07 ahead of its 01, which is read as order 7; the last 00 closes the
  // collection.
  std::string bytes = H("0E") + H("01") + H("04") + "Size" + H("02 0C") + H("00") + H("02 07") +
                      H("01 00") + H("00");
  CSReader r(bytes);
  CSValue v;
  ASSERT_TRUE(r.ReadValue(v));
  ASSERT_EQ(v.Items.size(), 2u);
  EXPECT_FALSE(v.Items[0].HasOrder);
  EXPECT_EQ(v.Items[0].Props[0].Name, "Size");
  EXPECT_TRUE(v.Items[1].HasOrder);
  EXPECT_EQ(v.Items[1].Order, 7);
}

TEST(ComponentStream, FloatsStringsAndFlags) {
  // Extended 1.5: mantissa 0xC000000000000000, exponent 0x3FFF.
  const std::string extBytes = H("05 00000000000000C0 FF3F");
  CSReader ext(extBytes);
  CSValue v;
  ASSERT_TRUE(ext.ReadValue(v));
  EXPECT_EQ(v.Float, 1.5L);
  CSWriter w;
  w.WriteExtended(-0.75L);
  CSReader back(w.Bytes());
  ASSERT_TRUE(back.ReadValue(v));
  EXPECT_EQ(v.Float, -0.75L);
  // Wide string: a count of code units, not bytes.
  const std::string wsBytes = H("12 02000000 4100 AC20");
  CSReader ws(wsBytes);
  ASSERT_TRUE(ws.ReadValue(v));
  EXPECT_EQ(v.WStr, u"A\u20AC");
  // The euro sign U+20AC becomes the single byte 0x80, as in Windows-1252.
  EXPECT_EQ(v.AsAnsi(), "A\x80");
  // A long string switches to code 12 past 255 bytes.
  CSWriter lw;
  lw.WriteString(std::string(256, 'x'));
  // Code 0C has a four-byte length, so 256 is 00 01 00 00; the one-byte length of code 06 stops at
  // 255.
  EXPECT_EQ(lw.Bytes().substr(0, 5), H("0C 00010000"));
  // Inherited component with a child position.
  std::string inh = "TPF0" + H("F3 02 04") + H("01") + "T" + H("00 00 00");
  CSReader ir(inh);
  CSComponent c;
  ASSERT_TRUE(ir.ReadRootComponent(c));
  EXPECT_EQ(c.Flags, 3);
  EXPECT_EQ(c.ChildPos, 4);
}

TEST(ComponentStream, MalformedInputFailsCleanly) {
  const std::string cases[] = {
      "",
      "TPF1" + H("00 00 00 00"),
      "TPF0" + H("05") + "AB",                 // class name runs past the end
      H("0A FFFFFFFF"),                        // negative binary length
      H("0A 10000000 AA"),                     // binary runs past the end
      H("12 FFFFFF7F"),                        // wide string count beyond the data
      H("0E 01 04") + "Size",                  // collection cut short
      H("0E 05"),                              // item without a list start
      H("16"),                                 // unknown value code
      std::string(200, '\x01'),                // lists nested deeper than the cap
  };
  for (const auto& bytes : cases) {
    CSReader r(bytes);
    CSValue v;
    CSComponent c;
    // Inputs starting with "TPF" go to the component reader, so "TPF1" fails on its signature; the
    // others, the empty string included, are read as bare values. Failure must show both in the
    // result and in ok().
    bool ok = bytes.rfind("TPF", 0) == 0 ? r.ReadRootComponent(c) : r.ReadValue(v);
    EXPECT_FALSE(ok) << StringToHex(bytes);
    EXPECT_FALSE(r.ok());
  }
}

TEST(ComponentStream, IdentifierTables) {
  int32_t v;
  EXPECT_TRUE(IdentToColor("clWindowText", v));
  // The top bit marks a system colour and makes the int32_t negative, hence the unsigned
  // comparison.
  EXPECT_EQ(uint32_t(v), 0x80000008u);
  EXPECT_TRUE(IdentToColor("clNone", v));
  EXPECT_EQ(v, 0x1FFFFFFF);
  std::string name;
  // Blue is the third byte, so 0x800000 is half-strength blue, clNavy. A colour with no identifier
  // makes the lookup return false.
  EXPECT_TRUE(ColorToIdent(0x800000, name));
  EXPECT_EQ(name, "clNavy");
  EXPECT_FALSE(ColorToIdent(0x123456, name));
  EXPECT_TRUE(IdentToCharset("RUSSIAN_CHARSET", v));
  EXPECT_EQ(v, 204);
  EXPECT_EQ(CodePageOfCharset(204), 1251);
  EXPECT_TRUE(IdentToCursor("crHandPoint", v));
  EXPECT_EQ(v, -21);
  EXPECT_FALSE(CursorToIdent(101, name));
  EXPECT_EQ(FontStyleToNames(fsBold | fsStrikeOut), (std::vector<std::string>{"fsBold", "fsStrikeOut"}));
}

TEST(StyleSection, TextStyleWithAllDefaultsStreamsOnlyItsName) {
  TFontInfos styles;
  styles.Add().StyleName = "A";
  CSWriter w;
  WriteFontInfos(w, styles);
  // 09 is the length of "StyleName", and 06 01 introduces the one-character value. The two zeros
  // end the item and then the collection.
  EXPECT_EQ(w.Bytes(), H("0E 01 09") + "StyleName" + H("06 01") + "A" + H("00 00"));
}

TEST(StyleSection, ListLevelFormatStrings) {
  TRVListInfos lists;
  TRVListInfo& l = lists.Add();
  l.LstID = 5;
  l.Levels.emplace_back();                      // the bullet: no format-string properties
  l.Levels.emplace_back().FormatString = "%0:s.";
  CSWriter w;
  WriteListInfos(w, lists);
  const std::string& b = w.Bytes();
  // Equal first and last positions mean the name occurs at most once; the next check, which
  // includes the value, proves it is there.
  EXPECT_EQ(b.find("FormatStringCode"), b.rfind("FormatStringCode"));
  // The format string is streamed as hex text: the five characters "%0:s." become ten digits,
  // hence length 0A. The literal is split because the digits would otherwise be taken into the
  // \x0A escape.
  EXPECT_NE(b.find(std::string("FormatStringCode") + "\x06\x0A" + "25303A732E"), std::string::npos);
  EXPECT_EQ(b.find("FormatStringWCode"), std::string::npos);
  CSReader r(b);
  CSValue v;
  ASSERT_TRUE(r.ReadValue(v));
  TRVListInfos read;
  int errors = 0;
  // The callback gets the error counter through the void pointer passed as the last argument.
  ReadListInfos(v, read, [](void* c) { ++*static_cast<int*>(c); }, &errors);
  EXPECT_EQ(errors, 0);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read[0].LstID, 5);
  ASSERT_EQ(read[0].Levels.size(), 2u);
  // Nothing was streamed for this level's format string, so the bullet \xB7 comes from the default
  // of a newly read level.
  EXPECT_EQ(read[0].Levels[0].FormatString, "\xB7");
  EXPECT_EQ(read[0].Levels[1].FormatString, "%0:s.");
}

TEST(StyleSection, RoundTripAndUnknownPropertiesAreSkipped) {
  TRVStyle sheet;
  sheet.TextStyles[1].Charset = 204;
  sheet.TextStyles[1].Protection = rvprDoNotAutoSwitch;
  sheet.TextStyles[2].Unicode = true;
  sheet.ParaStyles[1].Border.Style = rvbDouble;
  sheet.ParaStyles[1].Border.VisibleBorders.Top = false;
  sheet.ParaStyles[1].Tabs.push_back({1, 40, "."});
  CSWriter w;
  WriteFontInfos(w, sheet.TextStyles);
  std::string text = w.Bytes();
  // Splice an unknown property of a structured value into the first style.
  std::string odd = H("05") + "Bogus" + H("01 02 01 06 01") + "z" + H("00");
  // Offset 2 is just past the collection code 0E and the first item's 01, so the new property
  // becomes the first one of style 0.
  text.insert(2, odd);
  CSReader r(text);
  CSValue v;
  ASSERT_TRUE(r.ReadValue(v));
  TFontInfos read;
  int errors = 0;
  ReadFontInfos(v, read, [](void* c) { ++*static_cast<int*>(c); }, &errors);
  // The whole list value counts as one error, not one per element, and reading resumes at the next
  // property.
  EXPECT_EQ(errors, 1);
  ASSERT_EQ(read.Count(), 6);
  std::vector<int> map;
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(SameStyleMapped(read[i], sheet.TextStyles[i], map)) << i;
  EXPECT_EQ(read[4].StyleName, "Jump 1");
  CSWriter pw;
  WriteParaInfos(pw, sheet.ParaStyles);
  CSReader pr(pw.Bytes());
  ASSERT_TRUE(pr.ReadValue(v));
  TParaInfos paras;
  ReadParaInfos(v, paras, nullptr, nullptr);
  ASSERT_EQ(paras.Count(), 2);
  EXPECT_TRUE(SameStyleMapped(paras[1], sheet.ParaStyles[1], map));
  EXPECT_EQ(paras[1].Tabs[0].Leader, ".");
}

TEST(StyleSection, ASectionReadsAsManyStylesAsItHolds) {
  std::string bytes = "\x0E";
  // The explicit length keeps the zero byte, which a plain literal would lose. Each 01 00 pair is
  // an item without properties, and the count goes past kMaxStylesMerged to show that reading a
  // section is not bound by it.
  for (int i = 0; i < 3 * kMaxStylesMerged; ++i) bytes += std::string("\x01\x00", 2);
  bytes += '\0';
  CSReader r(bytes);
  CSValue v;
  ASSERT_TRUE(r.ReadValue(v));
  TFontInfos out;
  ReadFontInfos(v, out, nullptr, nullptr);
  EXPECT_EQ(out.Count(), 3 * kMaxStylesMerged);
}

TEST(ComponentStream, TinyAndSpecialExtendedValuesSurviveARewrite) {
  // 1e-4940 is below the smallest normal 80-bit value, about 3.4e-4932, so it is held as a
  // denormal without the leading mantissa bit. Infinity uses the highest exponent.
  for (long double x : {1e-4940L, -0.0L, 1.0L / 0.0L}) {
    CSWriter w;
    w.WriteExtended(x);
    CSReader r(w.Bytes());
    CSValue v;
    ASSERT_TRUE(r.ReadValue(v));
    EXPECT_EQ(v.Float, x);
  }
  // A class name whose length byte looks like a flags byte keeps its prefix.
  CSComponent c;
  // 241 characters give length byte F1. Read without a prefix, it would pass for flags 1, and the
  // first 'C' (0x43) for a length of 67.
  c.ClassName = std::string(0xF1, 'C');
  CSWriter w;
  w.WriteSignature();
  w.WriteComponent(c);
  CSReader r(w.Bytes());
  CSComponent back;
  ASSERT_TRUE(r.ReadRootComponent(back));
  EXPECT_EQ(back.ClassName, c.ClassName);
}

TEST(Bodies, SizedBodiesCountOnlyThemselves) {
  base::MemoryStream m;
  m.WriteAll("xx");
  SaveGraphicSized(m, RVPicture{"TBitmap", "BMab", 0, 0});
  // The size is 4, counting neither itself nor the "xx" already in the stream. The length 10 is
  // given because the literal contains zero bytes.
  EXPECT_EQ(m.Bytes(), std::string("xx\x04\0\0\0" "BMab", 10));
  m.SetPosition(2);
  RVPicture p;
  ASSERT_TRUE(LoadGraphicSized(m, p));
  EXPECT_EQ(p.Data, "BMab");
  // The prefix claims 9 bytes but only 4 follow, so loading must fail.
  base::MemoryStream bad(std::string("\x09\0\0\0" "BMab", 8));
  EXPECT_FALSE(LoadGraphicSized(bad, p));
  EXPECT_TRUE(LoadGraphicFromHex("424D", p));
  EXPECT_FALSE(LoadGraphicFromHex("424G", p));
  CSComponent c;
  c.ClassName = "TButton";
  CSComponent back;
  ASSERT_TRUE(LoadComponentFromHex(SaveComponentToHex(c), back));
  EXPECT_EQ(back.ClassName, "TButton");
  // "5450" is valid hex but decodes to just "TP", too short for a component.
  EXPECT_FALSE(LoadComponentFromHex("5450", back));
}
