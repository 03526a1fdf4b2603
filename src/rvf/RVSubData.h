// Documents owned by an item (note texts). Every question a document sends
// to its root goes to the absolute root of the document that holds the item,
// including the style-number mappings of a read, so a nested read maps its
// numbers through the enclosing read's mappings. A sub-document keeps its
// own sequence and markers lists.
#pragma once

#include <memory>

#include "rvf/CRVData.h"
#include "rvf/RVMarker.h"
#include "rvf/RVSeqItem.h"

namespace rvf {

class TRVSubData : public TCustomRVData {
 public:
  TRVSubData(TCustomRVItemInfo* item, TCustomRVData* parent) : Item(item), ParentDocument(parent) {}
  ~TRVSubData() override;

  TCustomRVItemInfo* Item;
  TCustomRVData* ParentDocument;

  TCustomRVData* RootDocument() override {
    return ParentDocument ? ParentDocument->AbsoluteRootDocument() : this;
  }
  // The document that holds Item (found from the parent, which is the
  // absolute root).
  TCustomRVData* EnclosingDocument() override;
  TCustomRVData* OuterRootDocument() override {
    return ParentDocument ? ParentDocument->OuterRootDocument() : this;
  }
  TCustomRVItemInfo* OwnerItem() const override { return Item; }
  TRVSeqList* SeqList(bool create) override;
  TRVMarkerList* MarkerList(bool create) override;
  // The markers list of an earlier document that a list here continues.
  virtual TRVMarkerList* PrevMarkerList() { return nullptr; }
  // The mappings stay with the enclosing read while it runs.
  void DoneReading() override;

  // Clears the document and reads RVF from the stream into it.
  bool LoadFromStream(base::Stream& s);

 private:
  std::unique_ptr<TRVSeqList> ownSeq_;
  std::unique_ptr<TRVMarkerList> ownMarkers_;
};

// How deep the running RVF reads are nested (0 outside any read).
int RVFReadDepth();

}  // namespace rvf
