/*
 * Tests style sheets without showing or loading a document: the default styles, the searches and
 * comparisons over them, list ids, style templates, and the merging of styles read from elsewhere
 * into a sheet. Comparisons and copies take a mask of PropBit values that names the properties
 * concerned. Merging rests on likeness: a style that was read either takes an existing one or is
 * appended, and the resulting map gives its new index. Templates work the other way round, filling
 * in a style from a chain of parents. Tests build their own sheet where they need one, so none
 * depends on what another changed.
 */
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
  // The counts are settled first because an index outside a collection does not fail: it gives the
  // fallback style checked further down.
  ASSERT_EQ(s.TextStyles.Count(), 6);
  ASSERT_EQ(s.ParaStyles.Count(), 2);
  EXPECT_EQ(s.ListStyles.Count(), 0);
  const char* names[] = {"Normal text", "Heading", "Subheading", "Keywords", "Jump 1", "Jump 2"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.TextStyles[i].StyleName, names[i]);
  // Colours keep red in the lowest byte, so this heading is blue and 0x0000FF below is red.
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
  // Differs from style 0 in two properties, bold and size 12. Which of them matters depends on the
  // mask of the case.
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
  // The arguments are the styles, the index to try first, the wanted look and the mask. With bold
  // alone, base 0 fails and the search finds 1, while base 2 is itself bold and wins over the
  // earlier 1. The result is -1 when no style fits.
  for (const auto& c : cases) EXPECT_EQ(FirstMatching(s.TextStyles, c.base, bold12, c.mask), c.expected) << c.mask;
  s.TextStyles[4].FontName = "ARIAL";
  EXPECT_EQ(FirstMatching(s.TextStyles, 4, s.TextStyles[0], PropBit(rvfiFontName)), 4);  // names ignore case

  TParaInfo centred = s.ParaStyles[0];
  centred.Alignment = rvaCenter;
  EXPECT_EQ(FirstMatching(s.ParaStyles, 0, centred, PropBit(rvpiAlignment)), 1);
  // Style 0 is not centred, but alignment lies outside this mask and the left indents agree.
  EXPECT_EQ(FirstMatching(s.ParaStyles, 0, centred, PropBit(rvpiLeftIndent)), 0);
  // Neither default paragraph style has a tab, so one tab here is enough to leave no match.
  centred.Tabs.push_back({});
  EXPECT_EQ(FirstMatching(s.ParaStyles, 0, centred, PropBit(rvpiTabs)), -1);
}

// CharsetVariant looks for a style that is the same as the given one but in another charset, and
// returns its index or -1. The names may differ, as "Heading" and "Heading (Greek)" do.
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
  // Style 7 already has charset 161, yet it is passed over for being Unicode, and its plain twin 6
  // is returned.
  EXPECT_EQ(CharsetVariant(s.TextStyles, 7, 161), 6);   // not Unicode
  EXPECT_EQ(CharsetVariant(s.TextStyles, 2, 161), -1);  // no Greek subheading
  EXPECT_EQ(CharsetVariant(s.TextStyles, 1, kDefaultCharset), 1);
}

TEST(StyleSheet, NewListsDrawTheirIdOnce) {
  TRVListInfo a, b;
  // The field stays 0 until ListId() is first called; that call draws a number and stores it, and
  // later calls return the same one.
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
  // Writing changes the list it is given: nobody asked this one for its id, so the id is drawn
  // here.
  WriteListInfos(w, lists);
  EXPECT_NE(lists[0].LstID, 0);
}

// Templates refer to their parents by id, not by index, and -1 means no parent. The test also
// covers automatic names and the setters that a template's own styles refuse.
TEST(StyleTemplates, NamesIdsParentsAndRefusedProperties) {
  TRVStyle sheet;
  TRVStyleTemplateCollection& t = sheet.StyleTemplates();
  EXPECT_EQ(t.Add().Name, "Style 1");
  EXPECT_EQ(t.Add().Name, "Style 2");
  t[0].Name = "Normal";
  EXPECT_EQ(t.Add().Name, "Style 1");  // the lowest free counter value
  // Found by the name given above; this is the template that later serves as a fallback for the
  // others.
  EXPECT_EQ(t.NormalStyleTemplate(), 0);
  const int32_t a = t.Id(0), b = t.Id(1), c = t.Id(2);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(t.Id(0), a);
  EXPECT_EQ(t.IndexOfId(c), 2);

  const std::string circular = "Circular references are not allowed";
  // Returns the message of an ERichTextError, or an empty string when the call succeeds. An
  // exception of another type passes through and fails the test.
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
  // The chain is now 2 under 1 under 0, so putting 0 under 2 would close a loop and following the
  // parents would not end.
  EXPECT_EQ(error([&] { t.SetParentId(0, c); }), circular);
  EXPECT_EQ(t[0].ParentId(), -1);  // refused: unchanged
  EXPECT_EQ(error([&] { t.SetParentId(1, b); }), circular);  // its own parent
  EXPECT_EQ(error([&] { t.SetParentId(2, -1); }), "");

  const std::string refused = "This property is not valid here";
  EXPECT_EQ(error([&] { t[0].TextStyle.SetStyleName("x"); }), refused);
  EXPECT_EQ(error([&] { t[0].TextStyle.SetBaseStyleNo(1); }), refused);
  EXPECT_EQ(error([&] { t[0].ParaStyle.SetStandard(false); }), refused);
  EXPECT_EQ(error([&] { t[0].ParaStyle.SetStyleTemplateId(3); }), refused);
}

// Both functions score how well two values agree, and a higher score means a better match. The
// scores may fall below zero, so callers must not take them for a share of the weight.
TEST(Weights, IntegerAndColour) {
  EXPECT_EQ(IntegerWeight(10, 10, 10000), 10000);
  // The difference of 2 is 2/10 of the value, which leaves 0.8 of 10000. In the next case 30/10 is
  // three times the weight, so 1000 - 3000 gives -2000.
  EXPECT_EQ(IntegerWeight(10, 12, 10000), 8000);
  EXPECT_EQ(IntegerWeight(10, 40, 1000), -2000);   // can be negative
  // Zero cannot serve as the divisor: equal zeros give the whole weight, and 0 against 2 gives its
  // negative.
  EXPECT_EQ(IntegerWeight(0, 0, 300), 300);
  EXPECT_EQ(IntegerWeight(0, 2, 300), -300);
  EXPECT_EQ(IntegerWeight(8, 9, 100), 88);          // 87.5 rounds to even
  EXPECT_EQ(ColorWeight(0x1FFFFFFF, 0x1FFFFFFF, 10, 5), 35);
  EXPECT_EQ(ColorWeight(0x1FFFFFFF, 0, 10, 5), 0);
  // Two equal colours earn the last argument as a bonus. Two lines down, one channel differs by
  // the full 255, which costs the whole first weight, 255, and the bonus of 7 is not given.
  EXPECT_EQ(ColorWeight(0xFFFFFF, 0xFFFFFF, 3333, 3000), 3000);
  EXPECT_EQ(ColorWeight(0x000000, 0x0000FF, 255, 7), -255);  // bright against dark: no bonus
  EXPECT_EQ(ColorWeight(int32_t(0x80000008), 0, 3333, 3000), 3000);  // clWindowText is black
}

TEST(Merge, MergeModeReusesEqualStylesAndAddsOthers) {
  TRVStyle sheet;
  TFontInfos read;
  // Add returns the copy held by read, so the renaming leaves the sheet's style 3 as it was.
  read.Add(sheet.TextStyles[3]).StyleName = "Other name";  // differs only in name
  TFontInfo bold;
  bold.Style = fsBold;
  bold.Size = 12;
  read.Add(bold);
  std::vector<int> map;
  MergeWithMapping(sheet.TextStyles, read, false, map);
  // Entry i is the sheet's index for read style i. The first equals style 3 apart from its name
  // and reuses it; no default style is Arial in size 12, so the second is appended as 6.
  EXPECT_EQ(map, (std::vector<int>{3, 6}));
  ASSERT_EQ(sheet.TextStyles.Count(), 7);
  EXPECT_FALSE(sheet.TextStyles[6].Standard);
}

// With true as the third argument the sheet keeps its six styles, and a read style without an
// equal takes the closest one. Here bold text must land on a bold style that is not a jump, and
// the jump on a jump.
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

// Both read lists equal target list 0. The first takes it; after that it is no longer free, so the
// second is appended as 1 instead of sharing it.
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
  // Says that read text style 1 became 4 in the sheet. The appended paragraph style refers to text
  // style 1, so its DefStyleNo has to become 4, or it would point at an unrelated style.
  std::vector<int> textMap = {0, 4};
  std::vector<int> map;
  MergeWithMapping(sheet.ParaStyles, read, false, map, &textMap);
  EXPECT_EQ(map, (std::vector<int>{2}));
  EXPECT_EQ(sheet.ParaStyles[2].DefStyleNo, 4);
}

TEST(Likeness, ParagraphTabsAndBorders) {
  TParaInfo a, b;
  // The score of two equal styles is the reference for the rest, so the test pins what a
  // difference costs and not the total: 400 for one tab, 100000 for the read-only option.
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

TEST(StyleSheet, SameStyleWithAndWithoutReferencesAndIds) {
  // One change made to a fresh style, in a text and a paragraph form that must give the same four
  // answers.
  struct Case {
    const char* what;
    std::function<void(TFontInfo&)> text;
    std::function<void(TParaInfo&)> para;
    // Equal with (ignoreReferences, ignoreId) = (no, no), (yes, no), (no, yes), (yes, yes).
    bool eq[4];
  };
  const Case cases[] = {
      {"name", [](TFontInfo& f) { f.StyleName = "other"; }, [](TParaInfo& p) { p.StyleName = "other"; },
       {true, true, true, true}},
      {"standard", [](TFontInfo& f) { f.Standard = false; }, [](TParaInfo& p) { p.Standard = false; },
       {true, true, true, true}},
      {"base style", [](TFontInfo& f) { f.BaseStyleNo = 2; }, [](TParaInfo& p) { p.BaseStyleNo = 1; },
       {false, true, false, true}},
      {"follower", [](TFontInfo& f) { f.NextStyleNo = 3; }, [](TParaInfo& p) { p.NextParaNo = 1; },
       {false, true, false, true}},
      {"template", [](TFontInfo& f) { f.StyleTemplateId = 9; }, [](TParaInfo& p) { p.StyleTemplateId = 9; },
       {false, false, true, true}},
      {"look", [](TFontInfo& f) { f.Size = 11; }, [](TParaInfo& p) { p.SpaceAfter = 4; },
       {false, false, false, false}},
      {"modified", [](TFontInfo& f) { f.ModifiedProperties = 1; }, [](TParaInfo& p) { p.ModifiedProperties2 = 1; },
       {false, false, false, false}},
  };
  for (const auto& c : cases) {
    TFontInfo f1, f2;
    TParaInfo p1, p2;
    c.text(f2);
    c.para(p2);
    // Bit 0 of k ignores references and bit 1 ignores the id, which is the order of eq. For
    // "template", k = 0 and 1 still compare the id and differ, while k = 2 and 3 leave it out and
    // agree.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(SameStyle(f1, f2, k & 1, k & 2), c.eq[k]) << "text " << c.what << " " << k;
      EXPECT_EQ(SameStyle(p1, p2, k & 1, k & 2), c.eq[k]) << "para " << c.what << " " << k;
    }
  }
  // A paragraph's default text style is a reference; hover colours count
  // only for jumps.
  TParaInfo d1, d2;
  d2.DefStyleNo = 1;
  EXPECT_FALSE(SameStyle(d1, d2, false, false));
  EXPECT_TRUE(SameStyle(d1, d2, true, false));
  TFontInfo h1, h2;
  h2.HoverColor = 0x123456;
  // Neither style is a jump yet, so the differing hover colour does not count.
  EXPECT_TRUE(SameStyle(h1, h2, false, false));
  h1.Jump = h2.Jump = true;
  EXPECT_FALSE(SameStyle(h1, h2, false, false));

  // Lists: their ids count unless ignored, their levels always.
  TRVListInfo l1, l2;
  l1.Levels.resize(1);
  l2.Levels.resize(1);
  l1.LstID = 5;
  l2.LstID = 6;
  EXPECT_FALSE(SameStyle(l1, l2, false, false));
  EXPECT_TRUE(SameStyle(l1, l2, false, true));
  l2.Levels[0].StartFrom = 3;
  EXPECT_FALSE(SameStyle(l1, l2, true, true));
}

TEST(StyleSheet, EqualityExceptSomePropertiesCopyingThemAndFonts) {
  TFontInfo a, b;
  b.Size = 14;
  b.Style = fsBold | fsItalic;
  // The mask names what to leave out. Bold and italic share the Style field but have their own
  // bits, so leaving out the size alone still finds a difference.
  EXPECT_FALSE(SameStyleExcept(a, b, PropBit(rvfiSize)));
  EXPECT_TRUE(SameStyleExcept(a, b, PropBit(rvfiSize) | PropBit(rvfiBold) | PropBit(rvfiItalic)));
  // Copies from the second style to the first, bit by bit within Style, so the italic of b does
  // not come along.
  CopyProperties(a, b, PropBit(rvfiBold));
  EXPECT_EQ(a.Style, fsBold);  // italic and size stay
  EXPECT_EQ(a.Size, 10);
  TParaInfo p, q;
  q.Border.VisibleBorders.Left = false;
  q.Options = rvpaoKeepWithNext | rvpaoNoWrap;
  CopyProperties(p, q, PropBit(rvpiBorder_Vis_Left) | PropBit(rvpiKeepWithNext));
  EXPECT_FALSE(p.Border.VisibleBorders.Left);
  EXPECT_EQ(p.Options, rvpaoKeepWithNext);
  // Keep-with-next and the left border now agree, which leaves no-wrap as the one difference.
  EXPECT_TRUE(SameStyleExcept(p, q, PropBit(rvpiNoWrap)));

  const TRVFont font{"Courier New", 12, 0x0000FF, fsUnderline, 204};
  TFontInfo f;
  AssignFont(f, font);
  EXPECT_EQ(f.FontName, "Courier New");
  EXPECT_EQ(f.Charset, 204);
  EXPECT_EQ(FontOf(f), font);
  EXPECT_EQ(f.Jump, false);  // nothing else changes
}

// ApplyToStyle fills a style from the template, then its parents, then "Normal", then style 0 of
// the sheet. The nearest source that marks a property valid wins, and properties the style lists
// as modified are kept.
TEST(StyleTemplates, ApplyingATemplateFollowsItsChainThenNormalThenStyleZero) {
  TRVStyle sheet;
  sheet.TextStyles[0].BackColor = 0x00FFFF;
  sheet.ParaStyles[0].SpaceBefore = 6;
  TRVStyleTemplateCollection& t = sheet.StyleTemplates();
  TRVStyleTemplate& normal = t.Add();
  normal.Name = "Normal";
  normal.TextStyle.FontName = "Times New Roman";
  normal.TextStyle.Size = 9;  // not marked valid: never taken
  normal.ValidTextProperties = PropBit(rvfiFontName);
  // Normal is filled in completely before this Add, and parent before the next, so no reference is
  // used after the collection has grown.
  TRVStyleTemplate& parent = t.Add();
  parent.TextStyle.Size = 14;
  parent.TextStyle.Color = 0x00FF00;
  parent.ValidTextProperties = PropBit(rvfiSize) | PropBit(rvfiColor);
  parent.ParaStyle.Alignment = rvaCenter;
  parent.ValidParaProperties1 = PropBit(rvpiAlignment);
  // Paragraph properties are spread over two masks; the second counts from property 27, so that
  // one is its bit 0. The parent's Options lack keep-with-next, and marking it valid therefore
  // means "switched off".
  parent.ValidParaProperties2 = PropBit(rvpiKeepWithNext - 27);
  TRVStyleTemplate& child = t.Add();
  child.TextStyle.Style = fsBold;
  child.TextStyle.Color = 0xFF0000;
  child.ValidTextProperties = PropBit(rvfiBold) | PropBit(rvfiColor);
  // Normal is nobody's parent here, so its font can reach the style only by the fallback after the
  // chain.
  t.SetParentId(2, t.Id(1));

  TFontInfo style;
  style.Style = fsItalic;
  style.Size = 20;
  style.BackColor = 0x111111;
  style.StyleName = "mine";
  // Protects italic and size. The back colour set above is not listed, so it is open to
  // replacement although it differs from the default.
  style.ModifiedProperties = PropBit(rvfiItalic) | PropBit(rvfiSize);
  t.ApplyToStyle(2, sheet, style);
  EXPECT_EQ(style.Style, fsBold | fsItalic);  // bold from the template, italic kept as modified
  EXPECT_EQ(style.Color, 0xFF0000);           // the nearest template that gives it
  EXPECT_EQ(style.Size, 20);                  // modified: the parent's 14 is not taken
  EXPECT_EQ(style.FontName, "Times New Roman");  // from "Normal"
  EXPECT_EQ(style.BackColor, 0x00FFFF);          // from style 0
  EXPECT_EQ(style.StyleName, "mine");
  EXPECT_EQ(style.StyleTemplateId, t.Id(2));

  TParaInfo para;
  para.LeftIndent = 30;
  para.ModifiedProperties1 = PropBit(rvpiLeftIndent);
  // Set but not listed as modified, so the parent's cleared option replaces it.
  para.Options = rvpaoKeepWithNext;
  t.ApplyToStyle(2, sheet, para);
  EXPECT_EQ(para.Alignment, rvaCenter);  // from the parent
  EXPECT_EQ(para.Options & rvpaoKeepWithNext, 0);  // the parent's, marked valid in the second set
  EXPECT_EQ(para.LeftIndent, 30);
  EXPECT_EQ(para.SpaceBefore, 6);  // from style 0

  // An index outside the collection changes nothing.
  TFontInfo untouched;
  t.ApplyToStyle(7, sheet, untouched);
  EXPECT_EQ(untouched.StyleTemplateId, -1);
  EXPECT_EQ(untouched.FontName, "Arial");
}
