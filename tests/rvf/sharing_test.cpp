// Documents that use another document's items: one list seen from both, the
// holder alone destroying the items, either document going first, and the
// routines that walk or change items on a document that uses another's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/streams.h"
#include "rvf/CRVData.h"
#include "rvf/RVItem.h"
#include "rvf/RVMarker.h"
#include "rvf/RVNote.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

using namespace rvf;

namespace {

void AddNumberedList(TRVStyle& style) {
  TRVListInfo list;
  list.Levels.resize(1);
  list.Levels[0].ListType = rvlstDecimal;
  style.ListStyles.Add(list);
}

// A holder shown by a control, with one numbered list style.
struct Holder {
  TRVStyle style;
  TCustomRichText rich{&style};
  TCustomRVData& d = rich.RVData();
  Holder() { AddNumberedList(style); }
};

std::string Texts(TCustomRVData& d) {
  std::string out;
  for (int i = 0; i < d.CountItems(); ++i) out += (d.ItemObject(i)->StyleNo >= 0 ? d.TextOfItem(i) : "#") + " ";
  return out;
}

std::string Saved(TCustomRVData& d) {
  base::MemoryStream m;
  d.WriteRVF(m, 0, nullptr, nullptr, clNone);
  return m.TakeBytes();
}

void AppendMarker(TCustomRVData& d) {
  auto m = CreateItemByStyleNo(-11, &d);
  static_cast<TRVMarkerItemInfo*>(m.get())->ListNo = 0;
  m->ParaNo = 0;
  d.AppendItem("", std::move(m));
  d.ListMarker(d.CountItems() - 1);
  d.AppendText("x", 0, {}, -1);
}

int CounterOf(TCustomRVData& d, int itemNo) {
  return static_cast<TRVMarkerItemInfo*>(d.ItemObject(itemNo))->Counter;
}

// A footnote whose text says `text`, made for `maker` (which may be another
// document than the one it ends in), and a 1 x 1 table with `text` in its cell.
std::unique_ptr<TCustomRVItemInfo> Note(TCustomRVData& maker, const std::string& text) {
  auto note = std::make_unique<TRVFootnoteItemInfo>(&maker);
  note->Document()->AppendText(text, 0, {}, 0);
  note->ParaNo = 0;
  return note;
}
std::unique_ptr<TCustomRVItemInfo> Table(TCustomRVData& maker, const std::string& text) {
  auto table = std::make_unique<TRVTableItemInfo>(&maker);
  table->Cell(0, 0)->Clear();
  table->Cell(0, 0)->AppendText(text, 0, {}, 0);
  table->ParaNo = 0;
  return table;
}

}  // namespace

TEST(SharedItems, OneListSeenAndChangedFromBothAndOnlyTheHolderDestroysIt) {
  Holder h;
  h.d.AppendText("one", 0, {}, 0);
  TRVSharingRootData user(&h.rich);
  user.AppendText("own", 0, {}, 0);

  TRVRootData plain(&h.rich);
  plain.AppendText("kept", 0, {}, 0);
  EXPECT_FALSE(plain.UseItemsOf(h.d));  // a class that does not share
  EXPECT_EQ(Texts(plain), "kept ");
  EXPECT_FALSE(plain.ItemsShared());

  ASSERT_TRUE(user.UseItemsOf(h.d));  // clears itself first
  EXPECT_TRUE(user.ItemsShared());
  EXPECT_FALSE(h.d.ItemsShared());
  EXPECT_EQ(Texts(user), "one ");
  EXPECT_EQ(user.ItemObject(0), h.d.ItemObject(0));
  EXPECT_EQ(user.HoldingDocument(), &h.d);
  EXPECT_EQ(user.SourceDocument(), &h.d);
  EXPECT_EQ(h.d.HoldingDocument(), &h.d);

  user.AppendText("two", 0, {}, -1);  // both continue the paragraph
  h.d.AppendText("three", 0, {}, -1);
  EXPECT_EQ(Texts(h.d), "one two three ");
  EXPECT_EQ(Texts(user), Texts(h.d));

  // A third document using the user's items uses the holder's.
  TRVSharingRootData second(nullptr);
  ASSERT_TRUE(second.UseItemsOf(user));
  EXPECT_EQ(second.HoldingDocument(), &h.d);
  // Settings still come from each document's own root.
  EXPECT_NE(second.StyleSheetOf(), h.d.StyleSheetOf());

  h.rich.DocProperties = {"title=kept"};  // read with the items, kept with them
  user.DropItems(0, 1);  // not the user's to drop
  user.Clear();          // nor to destroy
  EXPECT_EQ(h.rich.DocProperties.size(), 1u);
  EXPECT_EQ(Texts(h.d), "one two three ");
  EXPECT_EQ(Texts(user), "one two three ");  // and it still uses them
  user.JoinTextInRange(0, 2);                // changing them in place is shared
  EXPECT_EQ(Texts(h.d), "onetwothree ");
  h.d.AppendText("four", 0, {}, 0);
  h.d.DropItems(0, 1);
  EXPECT_EQ(Texts(second), "four ");
  h.d.Clear();
  EXPECT_EQ(user.CountItems(), 0);
  EXPECT_EQ(second.CountItems(), 0);
}

// Either document may go first; run under the sanitizers this shows no use
// of a freed item, checkpoint, list or document. Items are added through the
// user, made for it (a note's text and a table's cells then know the user
// as their root until they join the holder's list).
TEST(SharedItems, EitherDocumentGoesFirstWithoutTouchingWhatWent) {
  for (const bool holderFirst : {true, false}) {
    SCOPED_TRACE(holderFirst ? "holder first" : "user first");
    auto h = std::make_unique<Holder>();
    auto user = std::make_unique<TRVSharingRootData>(nullptr);
    AddNumberedList(*user->StyleSheetOf());
    ASSERT_TRUE(user->UseItemsOf(h->d));
    user->AppendCheckpoint("start", false, {});
    user->AppendText("a", 0, {}, 0);
    user->AppendItem("", Note(*user, "noted"));
    user->AppendItem("", Table(*user, "cell"));
    AppendMarker(*user);
    user->AppendCheckpoint("end", false, {});
    ASSERT_EQ(h->d.CountItems(), 5);
    const std::string before = Saved(h->d);

    if (holderFirst) {
      h.reset();
      EXPECT_EQ(user->CountItems(), 0);
      EXPECT_FALSE(user->ItemsShared());  // the list is the user's alone now
      EXPECT_EQ(user->FirstCheckpoint(), nullptr);
      user->AppendText("after", 0, {}, 0);
      AppendMarker(*user);
      EXPECT_EQ(CounterOf(*user, 1), 1);
      EXPECT_NE(Saved(*user).find("after"), std::string::npos);
      user.reset();
    } else {
      user.reset();
      EXPECT_EQ(Saved(h->d), before);
      auto* note = static_cast<TRVFootnoteItemInfo*>(h->d.ItemObject(1));
      EXPECT_EQ(note->Document()->RootDocument(), &h->d);
      auto* table = static_cast<TRVTableItemInfo*>(h->d.ItemObject(2));
      EXPECT_EQ(table->Cell(0, 0)->RootDocument(), &h->d);
      EXPECT_EQ(h->d.CPCount(), 2);
      h->d.DropItems(0, 2);
      EXPECT_EQ(h->d.CPCount(), 1);  // "start" went with its item; "end" still waits
      h.reset();
    }
  }
}

// What walks or changes items through a user is done on the holder's items,
// checkpoint chain and numbering lists.
TEST(SharedItems, CheckpointsMarkersReadingAndSavingThroughAUser) {
  Holder h;
  TRVSharingRootData user(&h.rich);
  ASSERT_TRUE(user.UseItemsOf(h.d));

  // Checkpoints join the holder's chain and count.
  user.AppendCheckpoint("first", false, {});
  user.AppendText("a", 0, {}, 0);
  user.AppendText("b", 0, {}, 0);
  EXPECT_EQ(h.d.CPCount(), 1);
  EXPECT_EQ(user.CPCount(), 0);
  ASSERT_NE(h.d.FirstCheckpoint(), nullptr);
  EXPECT_EQ(h.d.FirstCheckpoint()->CheckpointName, "first");
  EXPECT_EQ(user.FirstCheckpoint(), nullptr);
  ASSERT_NE(user.CheckpointBefore(1), nullptr);
  EXPECT_EQ(user.CheckpointBefore(1)->CheckpointName, "first");
  TCustomRVItemInfo* b = user.ItemObject(1);
  user.SetCheckpoint(1, "second", false, {});
  EXPECT_EQ(h.d.CPCount(), 2);
  EXPECT_EQ(h.d.LastCheckpoint()->CheckpointName, "second");
  user.DestroyCheckpoint(b->Checkpoint, true, true);
  EXPECT_EQ(h.d.LastCheckpoint()->CheckpointName, "first");
  EXPECT_EQ(h.d.CPCount(), 1);

  // Markers are numbered in the holder's list, whoever adds or recounts them.
  AppendMarker(user);  // items 2, 3
  AppendMarker(h.d);   // items 4, 5
  AppendMarker(user);  // items 6, 7
  EXPECT_EQ(user.MarkerList(false), h.d.MarkerList(false));
  ASSERT_NE(h.d.MarkerList(false), nullptr);
  EXPECT_EQ(h.d.MarkerList(false)->Items().size(), 3u);
  EXPECT_EQ(CounterOf(h.d, 6), 3);
  h.style.ListStyles[0].Levels[0].StartFrom = 10;
  user.RecountMarkersFrom(2);
  EXPECT_EQ(CounterOf(h.d, 6), 12);
  EXPECT_EQ(user.LastMarkerOfLists(-1, {0}), 6);
  EXPECT_EQ(user.MarkerBefore(5), h.d.ItemObject(4));
  h.d.DropItems(2, 2);  // the first marker goes: the others renumber
  EXPECT_EQ(h.d.MarkerList(false)->Items().size(), 2u);
  EXPECT_EQ(CounterOf(h.d, 4), 11);

  // Saving from either gives the same bytes, the checkpoint after the last
  // item included.
  user.AppendCheckpoint("last", false, {});
  EXPECT_EQ(user.PendingCheckpoint(), nullptr);
  const std::string saved = Saved(h.d);
  EXPECT_NE(saved.find("last"), std::string::npos);
  EXPECT_EQ(Saved(user), saved);

  // Reading through the user reads into the holder; taking items through the
  // user takes them into the holder; taking from the user takes the holder's.
  base::MemoryStream in{std::string(saved)};
  TColor color = clNone;
  ASSERT_TRUE(user.LoadRVFStream(in, color, nullptr, nullptr));
  EXPECT_EQ(Saved(h.d), saved);
  EXPECT_EQ(h.d.MarkerList(false)->Items().size(), 2u);
  Holder other;
  other.d.AppendText("moved", 0, {}, 0);
  user.TakeItemsFrom(other.d);
  EXPECT_EQ(other.d.CountItems(), 0);
  EXPECT_EQ(h.d.ItemObject(h.d.CountItems() - 1)->StyleNo, 0);
  EXPECT_EQ(h.d.TextOfItem(h.d.CountItems() - 1), "moved");
  const int count = h.d.CountItems();
  h.d.TakeItemsFrom(user);  // its own items: nothing moves
  EXPECT_EQ(h.d.CountItems(), count);
  other.d.TakeItemsFrom(user);
  EXPECT_EQ(h.d.CountItems(), 0);
  EXPECT_EQ(user.CountItems(), 0);
  EXPECT_EQ(other.d.CountItems(), count);
  // The markers are numbered where they arrive, as appended items are.
  ASSERT_NE(other.d.MarkerList(false), nullptr);
  EXPECT_EQ(other.d.MarkerList(false)->Items().size(), 2u);
  EXPECT_EQ(h.d.MarkerList(false)->Items().size(), 0u);
}

// Items that move to another document belong to it: the source may go.
TEST(SharedItems, ItemsTakenFromADocumentOutliveIt) {
  Holder target;
  std::string saved;
  {
    TCustomRichText source(&target.style);
    TCustomRVData& d = source.RVData();
    d.AppendText("a", 0, {}, 0);
    d.AppendItem("", Note(d, "noted"));
    d.AppendItem("", Table(d, "cell"));
    saved = Saved(d);
    target.d.TakeItemsFrom(d);
  }
  auto* note = static_cast<TRVFootnoteItemInfo*>(target.d.ItemObject(1));
  EXPECT_EQ(note->Document()->RootDocument(), &target.d);
  auto* table = static_cast<TRVTableItemInfo*>(target.d.ItemObject(2));
  EXPECT_EQ(table->OwnerDocument(), &target.d);
  EXPECT_EQ(table->Cell(0, 0)->RootDocument(), &target.d);
  EXPECT_EQ(Saved(target.d), saved);
}
