#include <gtest/gtest.h>

#include "rvf/RVMapWht.h"
#include "rvf/RVStyle.h"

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
