// The document owner that stands in for the rich-text view control: it holds
// the root document, the style sheet, the options, the background and the
// margins, and loads RVF into them. Formatting and painting are not here.
#pragma once

#include <memory>
#include <string>

#include "rvf/CRVData.h"
#include "rvf/RVDocParams.h"
#include "rvf/RVStyle.h"

namespace rvf {

class TCustomRichText : public TRVDocumentOwner {
 public:
  // The style sheet belongs to the caller (a viewer holds it beside the
  // control); without one the control makes its own.
  explicit TCustomRichText(TRVStyle* style = nullptr);

  TRVRootData& RVData() { return data_; }
  TColor Color = clWindow;
  TRVBackground Background;
  int32_t LeftMargin = 5, RightMargin = 5, TopMargin = 5, BottomMargin = 5;
  int32_t MinTextWidth = 0, MaxTextWidth = 0;

  bool LoadRVFStream(base::Stream& s);
  bool LoadRVFFile(const std::string& fileName);
  // The root document with this control's layout, background and colour.
  bool SaveRVFStream(base::Stream& s, bool selectionOnly = false);
  std::unique_ptr<TRVLayoutInfo> CreateLayoutInfo() const;
  // Jumps are numbered in document order from the document's FirstJumpNo:
  // text of a jump style, hotspots and clickable pictures, and those inside
  // the documents an item owns (table cells, note texts) where the item
  // stands. `document` is the (sub-)document holding the jump. False for an
  // id that names no jump.
  bool LocateJump(int jumpId, TCustomRVData*& document, int& itemNo);
  void ApplyLayoutInfo(const TRVLayoutInfo& layout);

 private:
  std::unique_ptr<TRVStyle> ownStyle_;
  TRVRootData data_{this};
};

}  // namespace rvf
