// Sub-documents.
#include "rvf/RVSubData.h"

namespace rvf {

TRVSubData::~TRVSubData() {
  // The lists point at items this document is about to free.
  StateFlags |= rvstClearing;
}

TRVSeqList* TRVSubData::SeqList(bool create) {
  if (!ownSeq_ && create) ownSeq_ = std::make_unique<TRVSeqList>();
  return ownSeq_.get();
}

TRVMarkerList* TRVSubData::MarkerList(bool create) {
  if (!ownMarkers_ && create) {
    ownMarkers_ = std::make_unique<TRVMarkerList>();
    ownMarkers_->PrevMarkerList = PrevMarkerList();
  }
  return ownMarkers_.get();
}

void TRVSubData::DoneReading() {
  if (RVFReadDepth() <= 1) TCustomRVData::DoneReading();
}

bool TRVSubData::LoadFromStream(base::Stream& s) {
  Clear();
  TColor color = clNone;
  return InsertRVFAt(s, 0, color, nullptr, nullptr, false);
}

}  // namespace rvf
