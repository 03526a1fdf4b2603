#include <gtest/gtest.h>

#include <functional>

#include "rvf/RVError.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVMapWht.h"
#include "rvf/RVStyle.h"
#include "rvf/RVStyleTemplates.h"

using namespace rvf;

TEST(StyleSheet, Defaults) {
  TRVStyle s;
  ASSERT_EQ(s.TextStyles.Count(), 6);
  ASSERT_EQ(s.ParaStyles.Count(), 2);
  EXPECT_EQ(s.ListStyles.Count(), 0);
  const char* names[] = {"Normal text", "Heading", "Subheading", "Keywords", "Jump 1", "Jump 2"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.TextStyles[i].StyleName, names[i]);
  EXPECT_EQ(s.TextStyles[1].Color, 0xFF0000);
  EXPECT_EQ(s.TextStyles[3].Style, fsItalic);
  EXPECT_TRUE(s.TextStyles[5].Jump);
  EXPECT_EQ(s.ParaStyles[0].StyleName, "Paragraph Style");
  EXPECT_EQ(s.ParaStyles[1].Alignment, rvaCenter);
  // Outside the collection: white on red, in style 0's font.
  EXPECT_EQ(s.TextStyles[99].Color, 0xFFFFFF);
  EXPECT_EQ(s.TextStyles[99].BackColor, 0x0000FF);
  EXPECT_EQ(s.TextStyles[99].FontName, "Arial");
  EXPECT_EQ(s.ParaStyles[-1].Border.Width, 2);
  EXPECT_EQ(s.ParaStyles[-1].Border.Color, 0x0000FF);
  // How the view draws.
  EXPECT_EQ(s.SelColor, clHighlight);
  EXPECT_EQ(s.InactiveSelTextColor, clHighlightText);
  EXPECT_EQ(s.CheckpointColor, 0x008000);
  EXPECT_EQ(s.CheckpointEvColor, 0x00FF00);
  EXPECT_EQ(s.PageBreakColor, clBtnShadow);
  EXPECT_EQ(s.SoftPageBreakColor, clBtnFace);
  EXPECT_EQ(s.LiveSpellingColor, 0x0000FF);
  EXPECT_EQ(s.HoverColor, clNone);
  EXPECT_EQ(s.SelectionMode, rvsmWord);
  EXPECT_EQ(s.SelectionStyle, rvssItems);
  EXPECT_EQ(s.FieldHighlightType, rvfhCurrent);
  EXPECT_EQ(s.LineSelectCursor, 106);
  EXPECT_FALSE(s.FullRedraw);
  EXPECT_EQ(s.StyleTemplates().Count(), 0);
}

TEST(StyleSheet, FirstMatchingComparesOnlyTheMaskedProperties) {
  TRVStyle s;
  TFontInfo bold12 = s.TextStyles[0];
  bold12.Style = fsBold;
  bold12.Size = 12;
  const struct {
    uint64_t mask;
    int base, expected;
  } cases[] = {
      {PropBit(rvfiBold), 0, 1},               // Heading is the first bold style
      {PropBit(rvfiBold), 2, 2},               // the base style is tried first
      {PropBit(rvfiBold) | PropBit(rvfiColor), 0, -1},  // no bold style in the default colour
      {PropBit(rvfiSize) | PropBit(rvfiFontName), 0, -1},
      {PropBit(rvfiFontName), 3, 3},
      {0, 5, 5},                               // an empty mask matches the base style
  };
  for (const auto& c : cases) EXPECT_EQ(FirstMatching(s.TextStyles, c.base, bold12, c.mask), c.expected) << c.mask;
  s.TextStyles[4].FontName = "ARIAL";
  EXPECT_EQ(FirstMatching(s.TextStyles, 4, s.TextStyles[0], PropBit(rvfiFontName)), 4);  // names ignore case

  TParaInfo centred = s.ParaStyles[0];
  centred.Alignment = rvaCenter;
  EXPECT_EQ(FirstMatching(s.ParaStyles, 0, centred, PropBit(rvpiAlignment)), 1);
  EXPECT_EQ(FirstMatching(s.ParaStyles, 0, centred, PropBit(rvpiLeftIndent)), 0);
  centred.Tabs.push_back({});
  EXPECT_EQ(FirstMatching(s.ParaStyles, 0, centred, PropBit(rvpiTabs)), -1);
}

TEST(StyleSheet, CharsetVariants) {
  TRVStyle s;
  TFontInfo greek = s.TextStyles[1];
  greek.Charset = 161;
  greek.StyleName = "Heading (Greek)";
  s.TextStyles.Add(greek);             // 6
  TFontInfo greekUnicode = greek;
  greekUnicode.Unicode = true;
  s.TextStyles.Add(greekUnicode);      // 7
  EXPECT_EQ(CharsetVariant(s.TextStyles, 1, 161), 6);
  EXPECT_EQ(CharsetVariant(s.TextStyles, 6, 161), 6);   // already that charset
  EXPECT_EQ(CharsetVariant(s.TextStyles, 7, 161), 6);   // not Unicode
  EXPECT_EQ(CharsetVariant(s.TextStyles, 2, 161), -1);  // no Greek subheading
  EXPECT_EQ(CharsetVariant(s.TextStyles, 1, kDefaultCharset), 1);
}

TEST(StyleSheet, NewListsDrawTheirIdOnce) {
  TRVListInfo a, b;
  EXPECT_EQ(a.LstID, 0);
  const int32_t id = a.ListId();
  EXPECT_GE(id, 1);
  EXPECT_LE(id, 2147483646);
  EXPECT_EQ(a.ListId(), id);
  EXPECT_NE(b.ListId(), id);  // equal only by a 1 in 2^31 chance
  // A written list style carries its id.
  TRVListInfos lists;
  lists.Add(TRVListInfo());
  CSWriter w;
  WriteListInfos(w, lists);
  EXPECT_NE(lists[0].LstID, 0);
}

TEST(StyleTemplates, NamesIdsParentsAndRefusedProperties) {
  TRVStyle sheet;
  TRVStyleTemplateCollection& t = sheet.StyleTemplates();
  EXPECT_EQ(t.Add().Name, "Style 1");
  EXPECT_EQ(t.Add().Name, "Style 2");
  t[0].Name = "Normal";
  EXPECT_EQ(t.Add().Name, "Style 1");  // the lowest free counter value
  EXPECT_EQ(t.NormalStyleTemplate(), 0);
  const int32_t a = t.Id(0), b = t.Id(1), c = t.Id(2);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(t.Id(0), a);
  EXPECT_EQ(t.IndexOfId(c), 2);

  const std::string circular = "Circular references are not allowed";
  auto error = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const ERichTextError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(error([&] { t.SetParentId(1, a); }), "");  // 1 under 0
  EXPECT_EQ(error([&] { t.SetParentId(2, b); }), "");  // 2 under 1
  EXPECT_EQ(error([&] { t.SetParentId(0, c); }), circular);
  EXPECT_EQ(t[0].ParentId, -1);  // refused: unchanged
  EXPECT_EQ(error([&] { t.SetParentId(1, b); }), circular);  // its own parent
  EXPECT_EQ(error([&] { t.SetParentId(2, -1); }), "");

  const std::string refused = "This property is not valid here";
  EXPECT_EQ(error([&] { t[0].TextStyle.SetStyleName("x"); }), refused);
  EXPECT_EQ(error([&] { t[0].TextStyle.SetBaseStyleNo(1); }), refused);
  EXPECT_EQ(error([&] { t[0].ParaStyle.SetStandard(false); }), refused);
  EXPECT_EQ(error([&] { t[0].ParaStyle.SetStyleTemplateId(3); }), refused);
}

TEST(Weights, IntegerAndColour) {
  EXPECT_EQ(IntegerWeight(10, 10, 10000), 10000);
  EXPECT_EQ(IntegerWeight(10, 12, 10000), 8000);
  EXPECT_EQ(IntegerWeight(10, 40, 1000), -2000);   // can be negative
  EXPECT_EQ(IntegerWeight(0, 0, 300), 300);
  EXPECT_EQ(IntegerWeight(0, 2, 300), -300);
  EXPECT_EQ(IntegerWeight(8, 9, 100), 88);          // 87.5 rounds to even
  EXPECT_EQ(ColorWeight(0x1FFFFFFF, 0x1FFFFFFF, 10, 5), 35);
  EXPECT_EQ(ColorWeight(0x1FFFFFFF, 0, 10, 5), 0);
  EXPECT_EQ(ColorWeight(0xFFFFFF, 0xFFFFFF, 3333, 3000), 3000);
  EXPECT_EQ(ColorWeight(0x000000, 0x0000FF, 255, 7), -255);  // bright against dark: no bonus
  EXPECT_EQ(ColorWeight(int32_t(0x80000008), 0, 3333, 3000), 3000);  // clWindowText is black
}

TEST(Merge, MergeModeReusesEqualStylesAndAddsOthers) {
  TRVStyle sheet;
  TFontInfos read;
  read.Add(sheet.TextStyles[3]).StyleName = "Other name";  // differs only in name
  TFontInfo bold;
  bold.Style = fsBold;
  bold.Size = 12;
  read.Add(bold);
  std::vector<int> map;
  MergeWithMapping(sheet.TextStyles, read, false, map);
  EXPECT_EQ(map, (std::vector<int>{3, 6}));
  ASSERT_EQ(sheet.TextStyles.Count(), 7);
  EXPECT_FALSE(sheet.TextStyles[6].Standard);
}

TEST(Merge, MapModeNeverAddsAndPrefersSameJumpAndUnicode) {
  TRVStyle sheet;
  TFontInfos read;
  TFontInfo f;
  f.Style = fsBold;
  f.Size = 12;
  read.Add(f);
  TFontInfo j;
  j.Jump = true;
  j.Color = 0x0000FF;
  read.Add(j);
  std::vector<int> map;
  MergeWithMapping(sheet.TextStyles, read, true, map);
  EXPECT_EQ(sheet.TextStyles.Count(), 6);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_TRUE(map[0] == 1 || map[0] == 2);   // a bold style
  EXPECT_FALSE(sheet.TextStyles[map[0]].Jump);
  EXPECT_TRUE(sheet.TextStyles[map[1]].Jump);
}

TEST(Merge, NumberedListsTakeAnExistingListOnce) {
  TRVListInfos target;
  TRVListInfo numbered;
  numbered.Levels.emplace_back().ListType = rvlstDecimal;
  target.Add(numbered);
  TRVListInfos read;
  read.Add(numbered);
  read.Add(numbered);
  std::vector<int> map;
  MergeWithMapping(target, read, false, map);
  EXPECT_EQ(map, (std::vector<int>{0, 1}));
  EXPECT_EQ(target.Count(), 2);
}

TEST(Merge, AppendedParagraphStylesFollowTheTextMapping) {
  TRVStyle sheet;
  TParaInfos read;
  TParaInfo p;
  p.LeftIndent = 40;
  p.DefStyleNo = 1;
  read.Add(p);
  std::vector<int> textMap = {0, 4};
  std::vector<int> map;
  MergeWithMapping(sheet.ParaStyles, read, false, map, &textMap);
  EXPECT_EQ(map, (std::vector<int>{2}));
  EXPECT_EQ(sheet.ParaStyles[2].DefStyleNo, 4);
}

TEST(Likeness, ParagraphTabsAndBorders) {
  TParaInfo a, b;
  int64_t same = StyleLikeness(a, b);
  b.Tabs.push_back({0, 10, ""});
  EXPECT_EQ(StyleLikeness(a, b), same - 400);
  TParaInfo c;
  c.Border.Style = rvbSingle;
  EXPECT_LT(StyleLikeness(a, c), same);
  TParaInfo d;
  d.Options = rvpaoReadOnly;
  EXPECT_EQ(StyleLikeness(a, d), same - 100000);
}
