// Sub-documents.
#include "rvf/RVSubData.h"

#include "rvf/RVItem.h"

namespace rvf {

TRVSubData::~TRVSubData() {
  // The lists point at items this document is about to free.
  AddStateFlags(rvstClearing);
}

namespace {
// Searches depth first, comparing items by address. A branch nested beyond the limit counts as not
// found, which bounds the recursion.
TCustomRVData* HolderOf(TCustomRVData* doc, const TCustomRVItemInfo* item, int depth) {
  if (depth > TCustomRVData::kMaxNesting * 4) return nullptr;
  for (const auto& e : doc->Items) {
    if (e.Item.get() == item) return doc;
    for (TCustomRVData* sub : e.Item->SubDocuments())
      if (TCustomRVData* found = HolderOf(sub, item, depth + 1)) return found;
  }
  return nullptr;
}
}  // namespace

TCustomRVData* TRVSubData::EnclosingDocument() {
  return parent_ ? HolderOf(parent_, item_, 0) : nullptr;
}

TRVSeqList* TRVSubData::SeqList(bool create) {
  if (!ownSeq_ && create) ownSeq_ = std::make_unique<TRVSeqList>();
  return ownSeq_.get();
}

TRVMarkerList* TRVSubData::MarkerList(bool create) {
  if (!ownMarkers_ && create) {
    ownMarkers_ = std::make_unique<TRVMarkerList>();
    // The link to the earlier list is made once, at creation; later calls return the same list and
    // do not ask PrevMarkerList again.
    ownMarkers_->prev_ = PrevMarkerList();
  }
  return ownMarkers_.get();
}

void TRVSubData::DoneReading() {
  // At depth 2 or more an enclosing read is still running, so the base class's cleanup is left to
  // the outermost one.
  if (RVFReadDepth() <= 1) TCustomRVData::DoneReading();
}

bool TRVSubData::LoadFromStream(base::Stream& s) {
  Clear();
  TColor color = clNone;
  return InsertRVFAt(s, 0, color, nullptr, nullptr, false);
}

}  // namespace rvf
