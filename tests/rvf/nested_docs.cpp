/*
 * Builds a chain of nested documents and returns the bytes of the saved stream. Nested runs the
 * loop, and the two public functions differ only in the callback that appends one container item
 * to the given document and returns the document inside it.
 */
#include "nested_docs.h"

#include <functional>
#include <memory>

#include "base/streams.h"
#include "rvf/RVNote.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

namespace rvftest {

using namespace rvf;

namespace {
// `inner` gives the document inside a new item of the document it is given.
std::string Nested(int depth, const std::function<TCustomRVData*(TCustomRVData&)>& inner) {
  TRVStyle style;
  TCustomRichText rich(&style);
  rich.Options |= rvoTagsArePChars;
  rich.RVFOptions = kViewerRVFOptions;
  TCustomRVData* d = &rich.RVData();
  // d moves one document inwards each round; a depth of 0 leaves it at the root.
  for (int i = 0; i < depth; ++i) d = inner(*d);
  d->AppendText8("innermost", 0, RVTag::NoString(), 0);
  rich.RVData().AppendText8("after", 0, RVTag::NoString(), 0);
  base::MemoryStream m;
  rich.SaveRVFStream(m);
  return m.Bytes();
}
}  // namespace

std::string NestedTablesRVF(int depth) {
  return Nested(depth, [](TCustomRVData& d) -> TCustomRVData* {
    auto table = std::make_unique<TRVTableItemInfo>(&d);
    table->Tag = RVTag::NoString();
    TRVTableCellData* cell = table->Cell(0, 0);
    // A new cell is not empty; clearing it makes the next table its only item.
    cell->DropItems(0, cell->CountItems());
    d.AppendItem({}, std::move(table));
    return cell;
  });
}

std::string NestedNotesRVF(int depth) {
  return Nested(depth, [](TCustomRVData& d) -> TCustomRVData* {
    auto note = std::make_unique<TRVFootnoteItemInfo>(&d);
    note->Tag = RVTag::NoString();
    note->ParaNo = 0;
    TCustomRVData* text = note->Document();
    d.AppendItem({}, std::move(note));
    d.ListSequence(d.CountItems() - 1);
    return text;
  });
}

}  // namespace rvftest
