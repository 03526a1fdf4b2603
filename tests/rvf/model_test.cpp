#include <gtest/gtest.h>

#include <functional>

#include "rvf/CRVData.h"
#include "rvf/RVError.h"
#include "rvf/RVItem.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

using namespace rvf;

namespace {
struct Doc {
  TRVStyle style;
  TCustomRichText rich{&style};
  TCustomRVData& d = rich.RVData();
  std::unique_ptr<TCustomRVItemInfo> Item(int kind, int para = -1) {
    auto it = CreateItemByStyleNo(kind, &d);
    it->ParaNo = para;
    return it;
  }
};

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ERichTextError& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(Model, ParagraphRulesWhenAppending) {
  Doc doc;
  doc.d.AppendText("a", 0, {}, -1);           // first item: starts a paragraph with ParaNo 0
  EXPECT_TRUE(doc.d.StartsPara(0));
  EXPECT_EQ(doc.d.ParaOfItem(0), 0);
  doc.d.AppendText("b", 0, {}, -1);           // continues
  EXPECT_FALSE(doc.d.StartsLine(1));
  doc.d.AppendItem("", doc.Item(-1, 1));      // a line: whole-line item
  doc.d.AppendText("c", 0, {}, -1);           // after a whole-line item: a new paragraph
  EXPECT_TRUE(doc.d.StartsPara(3));
  doc.d.SetNewParaAllowed(false);
  doc.d.AppendText("d", 0, {}, 1);
  EXPECT_TRUE(doc.d.StartsLine(4));
  EXPECT_FALSE(doc.d.StartsPara(4));          // a new line inside the paragraph
  doc.d.AppendItem("", doc.Item(-1, 0));
  EXPECT_TRUE(doc.d.StartsPara(5));           // a line still starts its own paragraph
  EXPECT_EQ(doc.d.ParaStartOf(4), 3);
  int f, l;
  doc.d.WidenToParas(1, 1, f, l);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(l, 1);
}

TEST(Model, ItemAfterAMarkerGetsAnEmptyTextFirst) {
  Doc doc;
  doc.d.AppendItem("", doc.Item(-11, 1));
  doc.d.AppendItem("", doc.Item(-3, 1));
  ASSERT_EQ(doc.d.CountItems(), 3);
  EXPECT_EQ(doc.d.ItemObject(1)->StyleNo, 0);
  EXPECT_TRUE(doc.d.ItemObject(1)->ContinuesPara());
  EXPECT_EQ(doc.d.ParaOfItem(1), 1);
}

TEST(Model, CheckpointsPendingChainedAndCleared) {
  Doc doc;
  EXPECT_EQ(doc.d.AppendCheckpoint("one", false, {}), 0);
  EXPECT_EQ(doc.d.AppendCheckpoint("two", false, {}), 0);   // one waits already
  doc.d.AppendText("a", 0, {}, 0);
  ASSERT_NE(doc.d.CheckpointOfItem(0), nullptr);
  EXPECT_EQ(doc.d.CheckpointOfItem(0)->CheckpointName, "one");
  doc.d.AppendText("b", 0, {}, 0);
  doc.d.AppendCheckpoint("three", true, {});
  doc.d.AppendText("c", 0, {}, 0);
  EXPECT_EQ(doc.d.CheckpointBefore(2)->CheckpointName, "one");
  EXPECT_EQ(doc.d.CheckpointBefore(0), nullptr);
  doc.d.AppendCheckpoint("end", false, {});                 // after the last item
  EXPECT_EQ(doc.d.CPCount, 3);
  doc.d.Clear();
  EXPECT_EQ(doc.d.CPCount, 0);
  EXPECT_EQ(doc.d.FirstCheckpoint, nullptr);
}

TEST(Model, QueriesAndTheirErrors) {
  Doc doc;
  doc.style.ParaStyles[1].DefStyleNo = 3;
  doc.d.AppendText("x", 0x7FFFFFFF, {}, 1);
  doc.d.AppendText("y", 0x7FFFFFFF, {}, 0);                 // DefStyleNo -1: style 0
  doc.d.AppendItem("pic", doc.Item(-10, 0));
  EXPECT_EQ(doc.d.ItemStyleNo(0), 3);
  EXPECT_EQ(doc.d.ItemStyleNo(1), 0);
  EXPECT_EQ(doc.d.ItemStyleNo(2), -10);
  std::string name;
  RVPicture pic;
  int va;
  RVTag tag;
  doc.d.ItemPictureInfo(2, name, pic, va, tag);
  EXPECT_EQ(name, "pic");
  EXPECT_EQ(ErrorOf([&] { doc.d.ItemPictureInfo(0, name, pic, va, tag); }),
            "Can't get or set this kind of information for this item");
  EXPECT_EQ(ErrorOf([&] { doc.d.ItemPageBreak(9); }), "Item index is out of bounds");
  EXPECT_EQ(doc.d.OffsetAfter(0), 2);
  EXPECT_EQ(doc.d.OffsetBefore(2), 0);
  EXPECT_EQ(doc.d.OffsetAfter(2), 1);
}

TEST(Model, PageBreakOfANumberedParagraphIsTheMarkers) {
  Doc doc;
  auto marker = doc.Item(-11, 0);
  marker->SetPageBreak(true);
  doc.d.AppendItem("", std::move(marker));
  doc.d.AppendText("a", 0, {}, -1);
  EXPECT_TRUE(doc.d.ItemPageBreak(1));
  doc.d.SetItemPageBreak(1, false);
  EXPECT_TRUE(doc.d.ItemPageBreak(1));
}

TEST(Model, JoiningTextRespectsCheckpointsTagsAndProtection) {
  Doc doc;
  doc.style.TextStyles[2].Protection = rvprConcateProtect;
  auto build = [&](int style, RVTag t2, bool cp) {
    doc.d.Clear();
    doc.d.AppendText("ab", style, {}, 0);
    if (cp) doc.d.AppendCheckpoint("c", false, {});
    doc.d.AppendText("cd", style, t2, -1);
    doc.d.JoinTextInRange(0, 1);
    return doc.d.CountItems();
  };
  EXPECT_EQ(build(0, {}, false), 1);
  EXPECT_EQ(doc.d.TextOfItem(0), "abcd");
  EXPECT_EQ(build(0, {}, true), 2);
  EXPECT_EQ(build(0, RVTag::Integer(5), false), 2);
  EXPECT_EQ(build(2, {}, false), 2);
}

TEST(Model, TakeItemsFromRefusesMixedTagKinds) {
  Doc a, b;
  b.rich.Options |= rvoTagsArePChars;
  a.d.AppendText("x", 0, {}, 0);
  EXPECT_EQ(ErrorOf([&] { b.d.TakeItemsFrom(a.d); }),
            "Can't assign RichText to RichText - tags types mismatch");
  EXPECT_EQ(a.d.CountItems(), 1);
  Doc c;
  a.d.AppendCheckpoint("end", false, {});
  c.d.TakeItemsFrom(a.d);
  EXPECT_EQ(c.d.CountItems(), 1);
  EXPECT_EQ(a.d.CountItems(), 0);
  EXPECT_EQ(c.d.CPCount, 1);
}

TEST(Registry, FactoryAndRegistration) {
  Doc doc;
  EXPECT_EQ(CreateItemByStyleNo(-10, &doc.d)->StyleNo, -10);
  EXPECT_STREQ(CreateItemByStyleNo(-10, &doc.d)->ClassName(), "TRVHotGraphicItemInfo");
  for (int k : {-2, -7, -8, -9, -99}) EXPECT_EQ(CreateItemByStyleNo(k, &doc.d), nullptr) << k;
  RegisterItemType(-77, kBreakItemClass);
  RegisterItemType(-77, kBreakItemClass);  // same class again: nothing
  EXPECT_STREQ(CreateItemByStyleNo(-77, &doc.d)->ClassName(), "TRVBreakItemInfo");
  const char* msg = "Can't register RichText item type - this StyleNo is already registered";
  EXPECT_EQ(ErrorOf([] { RegisterItemType(-77, kTabItemClass); }), msg);
  EXPECT_EQ(ErrorOf([] { RegisterItemType(-5, kControlItemClass); }), msg);
  // The kinds registered at start-up are taken: registering one again with
  // its own class does nothing, with any other class fails.
  const std::pair<int, const RVItemClass*> startUp[] = {
      {-60, &kTableItemClass},     {-200, &kLabelItemClass},    {-202, &kSeqItemClass},
      {-203, &kFootnoteItemClass}, {-204, &kEndnoteItemClass}, {-205, &kNoteReferenceItemClass}};
  for (auto [kind, cls] : startUp) {
    EXPECT_EQ(ErrorOf([&] { RegisterItemType(kind, *cls); }), "") << kind;
    EXPECT_EQ(ErrorOf([&] { RegisterItemType(kind, kBreakItemClass); }), msg) << kind;
    EXPECT_STREQ(CreateItemByStyleNo(kind, &doc.d)->ClassName(), cls->Name) << kind;
  }
}

TEST(Items, ExtraPropertiesNeverFail) {
  Doc doc;
  auto pic = doc.Item(-3);
  auto* g = static_cast<TRVGraphicItemInfo*>(pic.get());
  for (const char* line : {"vshift=abc", "spacing=-4", "hint", "hint=a=b", "unknown=1", "alt=x"})
    g->ParseExtraProperty(line);
  EXPECT_EQ(g->VShift, 0);
  EXPECT_EQ(g->Spacing, 0);
  EXPECT_EQ(g->Hint, "a=b");
  EXPECT_EQ(g->Alt, "x");
  auto tab = doc.Item(-12);
  tab->ParseExtraProperty("alt=x");  // not taken by a tab: ignored
}

TEST(Items, FlagBitsExcludeEachOther) {
  Doc doc;
  auto t = doc.Item(0);
  t->SetPageBreak(true);
  t->SetContinuesPara(true);
  EXPECT_EQ(t->ItemFlags, rvifContinuesPara);
  t->SetNewLine(true);
  EXPECT_EQ(t->ItemFlags, rvifNewLine);
  auto line = doc.Item(-1);
  line->SetNewLine(true);
  EXPECT_EQ(line->ItemFlags, 0);  // refused for whole-line items
}
