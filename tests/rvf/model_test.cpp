/*
 * Checks the in-memory document model: paragraph and line starts, checkpoints, item kinds,
 * searches through nested documents, style clean-up. The tests build a fresh Doc, append items to
 * its root document and compare indexes, flags and links, so an expected index rests on the append
 * order above it. Item kinds are given as style numbers: 0 and up make text, negative ones pick an
 * item class. Expected failures are compared by message through ErrorOf.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rvf/CRVData.h"
#include "rvf/RVError.h"
#include "rvf/RVItem.h"
#include "rvf/RVStyleTemplates.h"
#include "rvf/RVMarker.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

using namespace rvf;

namespace {
// The order of the members matters: rich is built with the address of style, and d refers to a
// document inside rich, so style must be built first and destroyed last.
struct Doc {
  TRVStyle style;
  TCustomRichText rich{&style};
  TCustomRVData& d = rich.RVData();
  // Makes an item for this document without adding it. The kind must be a registered one, because
  // the result is used without a null check.
  std::unique_ptr<TCustomRVItemInfo> Item(int kind, int para = -1) {
    auto it = CreateItemByStyleNo(kind, &d);
    it->ParaNo = para;
    return it;
  }
};

// Gives the message of the ERichTextError that f throws, or an empty string when it throws
// nothing, so comparing with "" asserts success. Exceptions of other types pass through to the
// test.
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
  // With new paragraphs off, the ParaNo of 1 below starts only a new line, so text item 4 stays in
  // the paragraph that item 3 began.
  doc.d.SetNewParaAllowed(false);
  doc.d.AppendText("d", 0, {}, 1);
  EXPECT_TRUE(doc.d.StartsLine(4));
  EXPECT_FALSE(doc.d.StartsPara(4));          // a new line inside the paragraph
  doc.d.AppendItem("", doc.Item(-1, 0));
  EXPECT_TRUE(doc.d.StartsPara(5));           // a line still starts its own paragraph
  EXPECT_EQ(doc.d.ParaStartOf(4), 3);
  int f, l;
  // Item 1 continues the paragraph of item 0, and the whole-line item 2 stands in its own, so the
  // range 1 to 1 widens to 0 to 1.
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
  // Only one checkpoint can wait for the next item: this text takes "one", and "two" is dropped
  // rather than queued.
  doc.d.AppendText("a", 0, {}, 0);
  ASSERT_NE(doc.d.CheckpointOfItem(0), nullptr);
  EXPECT_EQ(doc.d.CheckpointOfItem(0)->CheckpointName, "one");
  doc.d.AppendText("b", 0, {}, 0);
  doc.d.AppendCheckpoint("three", true, {});
  doc.d.AppendText("c", 0, {}, 0);
  // Item 2 carries "three" itself, but the search looks only at items before the index; item 1 has
  // none, so it goes back to item 0.
  EXPECT_EQ(doc.d.CheckpointBefore(2)->CheckpointName, "one");
  EXPECT_EQ(doc.d.CheckpointBefore(0), nullptr);
  doc.d.AppendCheckpoint("end", false, {});                 // after the last item
  EXPECT_EQ(doc.d.CPCount(), 3);
  doc.d.Clear();
  EXPECT_EQ(doc.d.CPCount(), 0);
  EXPECT_EQ(doc.d.FirstCheckpoint(), nullptr);
}

TEST(Model, QueriesAndTheirErrors) {
  Doc doc;
  doc.style.ParaStyles[1].DefStyleNo = 3;
  // The style number 0x7FFFFFFF stands for the default text style of the paragraph, so this item
  // resolves to style 3 through paragraph style 1.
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
  // Text offsets start at 1, so the end of the one-character item 0 is offset 2, while the picture
  // has 0 before it and 1 after it.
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
  // Clearing the break on the text item leaves the marker's flag as it was, and since item 1
  // answers with the marker's, the query still gives true.
  doc.d.SetItemPageBreak(1, false);
  EXPECT_TRUE(doc.d.ItemPageBreak(1));
}

TEST(Model, JoiningTextRespectsCheckpointsTagsAndProtection) {
  Doc doc;
  doc.style.TextStyles[2].Protection = rvprConcateProtect;
  // Rebuilds the document with two neighbouring texts and tries to join them: 1 means they merged,
  // 2 that something kept them apart.
  auto build = [&](int style, RVTag t2, bool cp) {
    doc.d.Clear();
    doc.d.AppendText("ab", style, {}, 0);
    // The checkpoint waits for the next item, so it lands on "cd", in the middle of what would be
    // the joined text.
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
  // b now takes tags as strings while a keeps integers, so the transfer must be refused before
  // anything moves; a keeping its one item shows that.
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
  EXPECT_EQ(c.d.CPCount(), 1);
}

TEST(Registry, FactoryAndRegistration) {
  Doc doc;
  EXPECT_EQ(CreateItemByStyleNo(-10, &doc.d)->StyleNo, -10);
  EXPECT_STREQ(CreateItemByStyleNo(-10, &doc.d)->ClassName(), "TRVHotGraphicItemInfo");
  // Numbers without an item class give null, not an exception, so callers have to test the result.
  for (int k : {-2, -7, -8, -9, -99}) EXPECT_EQ(CreateItemByStyleNo(k, &doc.d), nullptr) << k;
  // The registration belongs to no document and outlasts this test, so -77 must not be given
  // another class elsewhere in the program.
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
  // Bad values leave the fields at 0: "abc" is no number, and a negative spacing is not taken.
  // Only the first "=" splits a line, which makes the hint "a=b".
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
  // Each setter replaces the flag set before it, so the whole ItemFlags value is compared and not
  // a single bit.
  t->SetPageBreak(true);
  t->SetContinuesPara(true);
  EXPECT_EQ(t->ItemFlags, rvifContinuesPara);
  t->SetNewLine(true);
  EXPECT_EQ(t->ItemFlags, rvifNewLine);
  auto line = doc.Item(-1);
  line->SetNewLine(true);
  EXPECT_EQ(line->ItemFlags, 0);  // refused for whole-line items
}

TEST(Model, CheckpointsArePlacedByTheirItemAndDestroyed) {
  Doc doc;
  doc.d.AppendCheckpoint("zero", false, {});
  doc.d.AppendText("a", 0, {}, 0);
  doc.d.AppendText("b", 0, {}, 0);
  doc.d.AppendCheckpoint("two", false, {});
  doc.d.AppendText("c", 0, {}, 0);
  ASSERT_EQ(doc.d.CPCount(), 2);
  // Names the checkpoints from first to last and also walks the list backwards, so a link set in
  // only one direction fails.
  auto chain = [&] {
    std::string names;
    for (TRVCPInfo* cp = doc.d.FirstCheckpoint(); cp; cp = cp->NextCheckpoint()) names += cp->CheckpointName + " ";
    std::string back;
    for (TRVCPInfo* cp = doc.d.LastCheckpoint(); cp; cp = cp->PrevCheckpoint()) back = cp->CheckpointName + " " + back;
    EXPECT_EQ(names, back);  // both directions agree
    return names;
  };
  TCustomRVItemInfo* b = doc.d.ItemObject(1);
  // This object lives on the stack, so placing it would leave the document with a dangling
  // pointer; the index -1 keeps it out.
  TRVCPInfo loose;
  doc.d.PlaceCheckpoint(&loose, -1);  // -1: nothing
  EXPECT_EQ(chain(), "zero two ");
  // Made last, it still goes between "zero" and "two", because the list follows the item order and
  // not the order of creation.
  TRVCPInfo* one = doc.d.SetCheckpoint(1, "one", false, {});
  EXPECT_EQ(one, b->Checkpoint.get());
  EXPECT_EQ(b->Checkpoint->OwnerItem(), b);
  EXPECT_EQ(doc.d.CPCount(), 3);
  EXPECT_EQ(chain(), "zero one two ");
  // A second one for the same item takes the first one's place.
  doc.d.SetCheckpoint(1, "one", false, {});
  EXPECT_EQ(doc.d.CPCount(), 3);
  EXPECT_EQ(chain(), "zero one two ");
  EXPECT_EQ(doc.d.CheckpointBefore(2)->CheckpointName, "one");

  // Works on the item's own pointer and leaves it null, while the neighbours are linked to each
  // other.
  doc.d.DestroyCheckpoint(b->Checkpoint, true, true);
  EXPECT_EQ(b->Checkpoint, nullptr);
  EXPECT_EQ(chain(), "zero two ");
  EXPECT_EQ(doc.d.CPCount(), 2);
  doc.d.DestroyCheckpoint(doc.d.ItemObject(0)->Checkpoint, true, true);
  EXPECT_EQ(chain(), "two ");
  EXPECT_EQ(doc.d.CPCount(), 1);
}

TEST(Model, SequencesAndMarkersBeforeAnItemAreFoundAcrossNestedDocuments) {
  // 0 sequence "outer", 1 table whose cell (1,0) holds sequence "cell",
  // 2 footnote whose text holds plain text, 3 text.
  Doc doc;
  auto seq = [&](TCustomRVData& d, const std::string& name) {
    auto s = CreateItemByStyleNo(-202, &d);
    static_cast<TRVSeqItemInfo*>(s.get())->SeqName = name;
    s->ParaNo = 0;
    d.AppendItem("", std::move(s));
  };
  seq(doc.d, "outer");
  auto table = std::make_unique<TRVTableItemInfo>(&doc.d);
  table->Reset(2, 2);
  TRVTableCellData* cell = table->Cell(1, 0);
  // A cell already holds an item of its own after Reset, so this sequence stands at index 1; that
  // is why the search from the cell's item 0 below passes it by and finds "outer".
  seq(*cell, "cell");
  doc.d.AppendItem("", std::move(table));
  auto note = std::make_unique<TRVFootnoteItemInfo>(&doc.d);
  TRVNoteData* noteText = note->Document();
  noteText->AppendText("note", 0, {}, 0);
  doc.d.AppendItem("", std::move(note));
  doc.d.AppendText("end", 0, {}, 0);

  auto name = [](TCustomRVItemInfo* item) {
    return item ? static_cast<TRVSeqItemInfo*>(item)->SeqName : std::string("none");
  };
  TCustomRVData* where = nullptr;
  EXPECT_EQ(name(doc.d.SequenceBefore(3)), "@footnote@");  // a note is numbered as a sequence
  EXPECT_EQ(name(doc.d.SequenceBefore(1, &where)), "cell");  // inside the table
  EXPECT_EQ(where, cell);
  // The item at the index counts too: item 0 is itself the answer for 0, and -1 leaves nothing to
  // search.
  EXPECT_EQ(name(doc.d.SequenceBefore(0)), "outer");
  EXPECT_EQ(name(doc.d.SequenceBefore(-1)), "none");
  // From the note's text: nothing in it, so the document around it, before the note.
  EXPECT_EQ(name(noteText->SequenceBefore(0, &where)), "cell");
  // From the cell's first item: the cell, then the document before the table.
  EXPECT_EQ(name(cell->SequenceBefore(0, &where)), "outer");
  EXPECT_EQ(where, &doc.d);
  EXPECT_EQ(doc.d.MarkerBefore(3), nullptr);

  EXPECT_EQ(cell->EnclosingDocument(), &doc.d);
  EXPECT_EQ(noteText->EnclosingDocument(), &doc.d);
  EXPECT_EQ(cell->OuterRootDocument(), &doc.d);
  EXPECT_EQ(doc.d.EnclosingDocument(), nullptr);
  EXPECT_EQ(cell->HoldingDocument(), cell);

  // The first argument is the item after which to look: -1 searches the whole document and finds
  // "outer" at 0, while 0 leaves that item out and gives -1.
  EXPECT_EQ(doc.d.LastSequenceNamed(-1, [](const std::string& n) { return n == "outer"; }), 0);
  EXPECT_EQ(doc.d.LastSequenceNamed(0, [](const std::string& n) { return n == "outer"; }), -1);
}

TEST(Model, MarkersOfListsAndTheirRecount) {
  Doc doc;
  TRVListInfo list;
  list.Levels.resize(1);
  list.Levels[0].ListType = rvlstDecimal;
  doc.style.ListStyles.Add(list);
  doc.style.ListStyles.Add(list);
  auto marker = [&](int32_t listNo) {
    auto m = CreateItemByStyleNo(-11, &doc.d);
    static_cast<TRVMarkerItemInfo*>(m.get())->ListNo = listNo;
    m->ParaNo = 0;
    doc.d.AppendItem("", std::move(m));
    doc.d.AppendText("x", 0, {}, -1);
  };
  marker(0);  // item 0
  marker(1);  // item 2
  marker(0);  // item 4
  EXPECT_EQ(doc.d.LastMarkerOfLists(-1, {1}), 2);
  EXPECT_EQ(doc.d.LastMarkerOfLists(-1, {0, 1}), 4);
  EXPECT_EQ(doc.d.LastMarkerOfLists(4, {0}), -1);
  auto counter = [&](int i) { return static_cast<TRVMarkerItemInfo*>(doc.d.ItemObject(i))->Counter; };
  for (int i : {0, 2, 4}) doc.d.ListMarker(i);
  EXPECT_EQ(counter(4), 2);
  // Counters are stored in the markers, so the new start shows only after a recount. Items 0 and 4
  // then get 10 and 11; the list 1 marker between them does not count.
  doc.style.ListStyles[0].Levels[0].StartFrom = 10;
  doc.d.RecountMarkersFrom(1);
  EXPECT_EQ(counter(0), 10);
  EXPECT_EQ(counter(4), 11);
}

TEST(Model, WordDelimitersAndCharacterSteps) {
  Doc doc;
  doc.d.AppendText("ab, c", 0, {}, 0);
  const struct {
    int position;
    bool delimiter;
  } eight[] = {{1, false}, {3, true}, {4, true}, {5, false}, {0, false}, {6, false}};
  // Positions start at 1: the comma is at 3, the blank at 4. Positions 0 and 6 lie outside the
  // text and give false instead of failing.
  for (auto c : eight) EXPECT_EQ(doc.d.IsWordDelimiter("ab, c", c.position, 0), c.delimiter) << c.position;
  doc.rich.Delimiters = "b";
  EXPECT_TRUE(doc.d.IsWordDelimiter("ab, c", 2, 0));
  EXPECT_FALSE(doc.d.IsWordDelimiter("ab, c", 3, 0));
  doc.rich.Delimiters = " ";
  // 16-bit: "e" + combining acute, a blank, U+1F600 as a surrogate pair, "z".
  const std::u16string w = u"e\u0301 \U0001F600z";
  // Positions below count 16-bit units, not bytes: "e" 1, accent 2, blank 3, the pair 4 and 5, "z"
  // 6.
  const std::string bytes = Utf16ToBytes(w);
  doc.style.TextStyles[0].Unicode = true;
  doc.d.AppendText(bytes, 0, {}, 0);
  EXPECT_TRUE(doc.d.IsWordDelimiter(bytes, 3, rvifUnicode));
  EXPECT_FALSE(doc.d.IsWordDelimiter(bytes, 1, rvifUnicode));
  const struct {
    int from, forward, back;
  } steps[] = {{1, 3, 0}, {3, 4, 1}, {4, 6, 3}, {6, 7, 4}};
  // A step takes an accent together with its letter and a surrogate pair as one: from 1 it goes to
  // 3, from 4 to 6. Stepping back from the start gives 0.
  for (auto s : steps) {
    EXPECT_EQ(doc.d.StepCharForward(bytes, 1, s.from), s.forward) << s.from;
    EXPECT_EQ(doc.d.StepCharBack(bytes, 1, s.from), s.back) << s.from;
  }
  EXPECT_EQ(doc.d.StepCharForward("ab", 0, 1), 2);
  EXPECT_EQ(doc.d.StepCharBack("ab", 0, 2), 1);
}

TEST(Model, DirectionFallsBackToTheDocumentsAndControlsAreFound) {
  Doc doc;
  doc.d.AppendText("a", 0, {}, 0);
  EXPECT_EQ(doc.d.DirectionOfItem(0), rvbdUnspecified);
  // The paragraph style's direction wins when it is set; otherwise the document's is used, and
  // with neither the answer is unspecified.
  doc.rich.BiDiMode = rvbdRightToLeft;
  EXPECT_EQ(doc.d.DirectionOfItem(0), rvbdRightToLeft);
  doc.style.ParaStyles[0].BiDiMode = rvbdLeftToRight;
  EXPECT_EQ(doc.d.DirectionOfItem(0), rvbdLeftToRight);

  int widget = 0, other = 0;
  auto control = doc.Item(-5, 0);
  static_cast<TRVControlItemInfo*>(control.get())->Control = &widget;
  static_cast<TRVControlItemInfo*>(control.get())->HasControl = true;
  doc.d.AppendItem("ctl", std::move(control));
  EXPECT_EQ(doc.d.ItemOfControl(&widget), 1);
  EXPECT_EQ(doc.d.ItemOfControl(&other), -1);
  EXPECT_EQ(doc.d.ItemOfControl(nullptr), -1);
}

TEST(Items, CloningCopiesWhatTheClassCopiesWithTagAndCheckpoint) {
  Doc doc;
  doc.rich.Options |= rvoTagsArePChars;
  auto pic = doc.Item(-10, 1);
  auto* g = static_cast<TRVGraphicItemInfo*>(pic.get());
  g->Image = RVPicture{"TJPEGImage", "\xFF\xD8", 4, 3};
  g->HasImage = true;
  g->VAlign = 2;
  g->Hint = "look";
  g->Tag = RVTag::String("http://x/");
  g->Checkpoint = std::make_unique<TRVCPInfo>();
  g->Checkpoint->CheckpointName = "here";
  g->Checkpoint->RaisesEvent = true;
  g->Checkpoint->CheckpointTag = RVTag::String("cp");
  // One source is cloned twice: the item's properties and tag must come across both times, the
  // checkpoint only on request.
  for (bool withCheckpoint : {false, true}) {
    auto copy = CloneItem(*pic, &doc.d, withCheckpoint);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->ClassName(), "TRVHotGraphicItemInfo");
    EXPECT_EQ(copy->StyleNo, -10);
    EXPECT_EQ(copy->ParaNo, 1);
    EXPECT_EQ(copy->Hint, "look");
    EXPECT_EQ(copy->Tag.Text(), "http://x/");
    auto* cg = static_cast<TRVGraphicItemInfo*>(copy.get());
    EXPECT_EQ(cg->Image, g->Image);
    EXPECT_EQ(cg->VAlign, 2);
    ASSERT_EQ(copy->Checkpoint != nullptr, withCheckpoint);
    if (withCheckpoint) {
      EXPECT_EQ(copy->Checkpoint->CheckpointName, "here");
      EXPECT_TRUE(copy->Checkpoint->RaisesEvent);
      EXPECT_EQ(copy->Checkpoint->CheckpointTag.Text(), "cp");
      EXPECT_EQ(copy->Checkpoint->OwnerItem(), copy.get());
    }
  }
  // Style-sheet questions: only 1 holds.
  EXPECT_TRUE(pic->QueryStyleFlag(1, &doc.style));
  EXPECT_FALSE(pic->QueryStyleFlag(0, &doc.style));
}

TEST(Items, UnusedStylesGoAndNumbersFollow) {
  // Text styles 0-5 and one more (6); the document uses 3, 6 and, through a
  // tab, 5; paragraph styles 0, 1 and 2, of which 2 is used and names text
  // style 4 as its default; list styles 0 and 1, of which 1 is used.
  Doc doc;
  TFontInfo extra;
  extra.NextStyleNo = 2;  // removed below: the reference goes
  extra.Size = 14;
  doc.style.TextStyles.Add(extra);
  TParaInfo p2;
  p2.DefStyleNo = 4;
  p2.NextParaNo = 1;
  doc.style.ParaStyles.Add(p2);
  TRVListInfo list;
  list.Levels.resize(1);
  doc.style.ListStyles.Add(list);
  doc.style.ListStyles.Add(list);
  doc.d.AppendText("a", 3, {}, 2);
  auto tab = doc.Item(-12, -1);
  // The tab names its text style in a field of its own, not in StyleNo, so the clean-up has to
  // look there both to keep style 5 and to renumber it.
  static_cast<TRVTabItemInfo*>(tab.get())->TextStyleNo = 5;
  doc.d.AppendItem("", std::move(tab));
  auto marker = doc.Item(-11, 2);
  static_cast<TRVMarkerItemInfo*>(marker.get())->ListNo = 1;
  doc.d.AppendItem("", std::move(marker));
  doc.d.AppendText("b", 6, {}, -1);

  // Text styles 1 and 2 go, so the kept numbers above them drop by two: 3 becomes 1, 6 becomes 4.
  // Style 4 survives only as a used paragraph style's default.
  doc.d.DeleteUnusedStyles(true, true, true);
  // Kept: text 0, 3, 4, 5, 6 -> 0..4; paragraphs 0, 2 -> 0, 1; lists 0, 1.
  ASSERT_EQ(doc.style.TextStyles.Count(), 5);
  EXPECT_EQ(doc.style.TextStyles[1].StyleName, "Keywords");
  EXPECT_EQ(doc.style.TextStyles[4].Size, 14);
  EXPECT_EQ(doc.style.TextStyles[4].NextStyleNo, -1);
  ASSERT_EQ(doc.style.ParaStyles.Count(), 2);
  EXPECT_EQ(doc.style.ParaStyles[1].DefStyleNo, 2);  // text style 4 is now 2
  EXPECT_EQ(doc.style.ParaStyles[1].NextParaNo, -1);  // paragraph style 1 went
  EXPECT_EQ(doc.style.ListStyles.Count(), 2);        // list 0 stays as style 0
  EXPECT_EQ(doc.d.ItemObject(0)->StyleNo, 1);
  EXPECT_EQ(doc.d.ItemObject(0)->ParaNo, 1);
  EXPECT_EQ(static_cast<TRVTabItemInfo*>(doc.d.ItemObject(1))->TextStyleNo, 3);
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(doc.d.ItemObject(2))->ListNo, 1);
  EXPECT_EQ(doc.d.ItemObject(3)->StyleNo, 4);
}

namespace {
// What callers may do with the numbers, positions and links the model keeps
// itself: read them, never assign them.
template <class T> concept CountAssignable = requires(T& d) { d.CPCount() = 0; } || requires(T& d) { d.cpCount_ = 0; };
// These concepts try to write through the accessor or straight into the field, and hold if one way
// compiles. Being templates, they turn an ill-formed or inaccessible expression into false instead
// of a build error.
template <class T> concept ChainAssignable = requires(T& d, TRVCPInfo* p) { d.FirstCheckpoint() = p; } ||
                                             requires(T& d) { d.firstCheckpoint_ = nullptr; };
template <class T> concept PendingAssignable = requires(T& d) { d.PendingCheckpoint = nullptr; };
template <class T> concept FlagsAssignable = requires(T& d) { d.StateFlags() = 0u; } || requires(T& d) { d.stateFlags_ = 0u; };
template <class T> concept OwnerAssignable = requires(T& c, TCustomRVItemInfo* i) { c.OwnerItem() = i; } ||
                                             requires(T& c) { c.ownerItem_ = nullptr; } ||
                                             requires(T& c) { c.next_ = nullptr; };
template <class T> concept ParentAssignable = requires(T& d, TCustomRVData* p) { d.ParentDocument() = p; } ||
                                              requires(T& d) { d.parent_ = nullptr; };
// Items() has to return something const for this to be false: clear() compiles on a mutable list
// and even on a non-const copy returned by value.
template <class T> concept OrderAssignable = requires(T& l) { l.Items().clear(); } || requires(T& l) { l.items_.clear(); };
template <class T> concept TextReplaceable = requires(T& n) { n.Document() = nullptr; } || requires(T& n) { n.document_.reset(); };
template <class T> concept TableLinksAssignable = requires(T& t) { t.OwnerDocument() = nullptr; } ||
                                                  requires(T& t) { t.holder_ = nullptr; };
template <class T> concept ParentIdAssignable = requires(T& t) { t.ParentId() = 1; } || requires(T& t) { t.parentId_ = 1; };
}  // namespace

TEST(Model, BookkeepingIsReadOnlyToCallers) {
  // The checks tell a writable field when they meet one.
  struct Open {
    // The names match fields tried above. A check is also false when a name does not exist, so a
    // field renamed in the model has to be renamed in the concepts too.
    int cpCount_ = 0;
    std::vector<int> items_;
  };
  static_assert(CountAssignable<Open> && OrderAssignable<Open>);
  static_assert(!CountAssignable<TCustomRVData> && !ChainAssignable<TCustomRVData>);
  static_assert(!PendingAssignable<TCustomRVData> && !FlagsAssignable<TCustomRVData>);
  static_assert(!OwnerAssignable<TRVCPInfo>);
  static_assert(!ParentAssignable<TRVTableCellData> && !ParentAssignable<TRVNoteData>);
  static_assert(!OrderAssignable<TRVSeqList> && !OrderAssignable<TRVMarkerList>);
  static_assert(!TextReplaceable<TRVFootnoteItemInfo> && !TableLinksAssignable<TRVTableItemInfo>);
  static_assert(!ParentIdAssignable<TRVStyleTemplate>);
  // Reading them stays possible.
  Doc doc;
  doc.d.AppendText("a", 0, {}, 0);
  doc.d.SetCheckpoint(0, "here", false, {});
  EXPECT_EQ(doc.d.CPCount(), 1);
  EXPECT_EQ(doc.d.FirstCheckpoint(), doc.d.LastCheckpoint());
  EXPECT_EQ(doc.d.FirstCheckpoint()->OwnerItem(), doc.d.ItemObject(0));
  EXPECT_EQ(doc.d.PendingCheckpoint(), nullptr);
}
