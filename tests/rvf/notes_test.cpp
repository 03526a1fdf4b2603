#include <gtest/gtest.h>

#include "base/streams.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVNote.h"
#include "rvf/RichText.h"

using namespace rvf;

namespace {
const std::string kCRLF = "\r\n";

// A footnote whose text is `inner` (an RVF stream), written in hex.
std::string Footnote(const std::string& inner) {
  return "-203 8 0 0 0 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\nn\r\n" + StringToHex(inner) + kCRLF;
}

// The same with the text as a binary block, so that deep nesting stays small.
std::string BinaryFootnote(const std::string& inner) {
  uint32_t n = uint32_t(inner.size());
  std::string len{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24)};
  return "-203 8 0 0 2 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\nn\r\n" + len + inner;
}

bool Load(TCustomRichText& rich, const std::string& bytes) {
  base::MemoryStream m(bytes);
  return rich.LoadRVFStream(m);
}
}  // namespace

TEST(RVFNotes, NestingPastTheCapLeavesTheInnermostTextsOutAndReadsOn) {
  for (int depth : {TCustomRVData::kMaxNesting - 1, TCustomRVData::kMaxNesting, TCustomRVData::kMaxNesting + 20}) {
    std::string doc = "-8 1 3\r\n0 1 0 0 0 0\r\ninnermost\r\n";
    for (int i = 0; i < depth; ++i) doc = "-8 1 3\r\n" + BinaryFootnote(doc);
    doc += "0 1 0 0 0 0\r\nafter the notes\r\n";
    TCustomRichText rich;
    ASSERT_TRUE(Load(rich, doc)) << depth;
    const bool cut = depth >= TCustomRVData::kMaxNesting;
    EXPECT_EQ(rich.ReadCut, cut) << depth;
    ASSERT_EQ(rich.RVData().CountItems(), 2) << depth;
    EXPECT_EQ(rich.RVData().TextOfItem(1), "after the notes") << depth;
    // The notes down to the cap, each in the text of the one before; the
    // text of the note past it is empty.
    TCustomRVData* d = &rich.RVData();
    int levels = 0;
    while (d->CountItems() > 0 && d->ItemObject(0)->SubDocumentCount() == 1) {
      d = d->ItemObject(0)->SubDocument(0);
      ++levels;
    }
    EXPECT_EQ(levels, cut ? TCustomRVData::kMaxNesting : depth) << depth;
    EXPECT_EQ(d->CountItems(), cut ? 0 : 1) << depth;
    // A later read that is not cut says so.
    ASSERT_TRUE(Load(rich, "-8 1 3\r\n0 1 0 0 0 0\r\nflat\r\n"));
    EXPECT_FALSE(rich.ReadCut);
  }
}

TEST(RVFNotes, SubDocumentsAskTheRootAndNumberTheirOwnLists) {
  TRVStyle style;
  style.FootnoteNumbering = rvseqUpperAlpha;
  TCustomRichText rich(&style);
  std::string inner = "-8 1 3\r\n-205 5 0 0 0 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\nr\r\n"
                      "-203 8 0 0 0 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\nn\r\n" +
                      StringToHex("-8 1 3\r\n") + kCRLF;
  ASSERT_TRUE(Load(rich, "-8 1 3\r\n" + Footnote("-8 1 3\r\n") + Footnote(inner)));
  auto* second = dynamic_cast<TRVFootnoteItemInfo*>(rich.RVData().ItemObject(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text, "B");
  EXPECT_EQ(second->Document()->RootDocument(), &rich.RVData());
  EXPECT_EQ(second->Document()->StyleSheetOf(), &style);
  // The footnote inside the note text counts in the note text's own list.
  auto* nested = dynamic_cast<TRVFootnoteItemInfo*>(second->Document()->ItemObject(1));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->Text, "A");
  auto* ref = dynamic_cast<TRVNoteReferenceItemInfo*>(second->Document()->ItemObject(0));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->Text, "B");
  // Dropping the first footnote renumbers; the reference follows when asked.
  rich.RVData().DropItems(0, 1);
  EXPECT_EQ(second->Text, "A");
  EXPECT_TRUE(ref->RefreshText());
  EXPECT_EQ(ref->Text, "A");
}

TEST(RVFNotes, CopyingANoteCopiesItsText) {
  TCustomRichText rich;
  ASSERT_TRUE(Load(rich, "-8 1 3\r\n" + Footnote("-8 1 3\r\n0 1 0 0 0 0\r\ninside\r\n")));
  auto* source = dynamic_cast<TRVFootnoteItemInfo*>(rich.RVData().ItemObject(0));
  ASSERT_NE(source, nullptr);
  TRVFootnoteItemInfo copy(&rich.RVData());
  copy.CopyItemProperties(*source);
  ASSERT_EQ(copy.Document()->CountItems(), 1);
  EXPECT_EQ(copy.Document()->TextOfItem(0), "inside");
  EXPECT_EQ(copy.SeqName, "@footnote@");
}
