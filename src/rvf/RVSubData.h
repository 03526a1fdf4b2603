// Documents owned by an item (note texts, table cells). Every question a
// document sends to its root goes to the absolute root of the document that
// holds the item, including the style-number mappings of a read, so a nested
// read maps its numbers through the enclosing read's mappings. A note's text
// keeps its own sequence and markers lists; a table cell counts in those of
// the document holding its table (RVTable.h).
#pragma once

#include <memory>

#include "rvf/CRVData.h"
#include "rvf/RVMarker.h"
#include "rvf/RVSeqItem.h"

namespace rvf {

class TRVSubData : public TCustomRVData {
 public:
  TRVSubData(TCustomRVItemInfo* item, TCustomRVData* parent) : item_(item), parent_(parent) {}
  ~TRVSubData() override;

  // The item that owns the document, and the absolute root of the document
  // holding that item; the item keeps both current.
  TCustomRVItemInfo* Item() const { return item_; }
  TCustomRVData* ParentDocument() const { return parent_; }

  TCustomRVData* RootDocument() override { return parent_ ? parent_->AbsoluteRootDocument() : this; }
  // The document that holds Item (found from the parent, which is the
  // absolute root).
  TCustomRVData* EnclosingDocument() override;
  TCustomRVData* OuterRootDocument() override { return parent_ ? parent_->OuterRootDocument() : this; }
  TCustomRVItemInfo* OwnerItem() const override { return item_; }
  TRVSeqList* SeqList(bool create) override;
  TRVMarkerList* MarkerList(bool create) override;
  // The markers list of an earlier document that a list here continues.
  virtual TRVMarkerList* PrevMarkerList() { return nullptr; }
  // The mappings stay with the enclosing read while it runs.
  void DoneReading() override;

  // Clears the document and reads RVF from the stream into it.
  bool LoadFromStream(base::Stream& s);

 protected:
  // For the owning item when the document holding it changes.
  void SetParentDocument(TCustomRVData* parent) { parent_ = parent; }

 private:
  friend class TCustomRVNoteItemInfo;
  friend class TRVTableItemInfo;
  TCustomRVItemInfo* item_;
  TCustomRVData* parent_;
  std::unique_ptr<TRVSeqList> ownSeq_;
  std::unique_ptr<TRVMarkerList> ownMarkers_;
};

// How deep the running RVF reads are nested (0 outside any read).
int RVFReadDepth();

}  // namespace rvf
