// Loading RVF through the control stand-in.
#include "rvf/RichText.h"

#include "rvf/RVItem.h"

namespace rvf {

// data_ is constructed before this body runs, so Style is assigned only once the root document
// exists.
TCustomRichText::TCustomRichText(TRVStyle* style) {
  if (!style) {
    ownStyle_ = std::make_unique<TRVStyle>();
    style = ownStyle_.get();
  }
  Style = style;
}

bool TCustomRichText::LoadRVFStream(base::Stream& s) {
  TColor color = Color;
  TRVLayoutInfo layout;
  bool ok = data_.LoadRVFStream(s, color, &Background, &layout);
  // Without a layout section the current margins stay; applying the fresh layout would overwrite
  // them. This does not depend on ok, so a failed load can still change margins and colour.
  if (layout.SectionRead) ApplyLayoutInfo(layout);
  Color = color;
  return ok;
}

bool TCustomRichText::LoadRVFFile(const std::string& fileName) {
  TColor color = Color;
  TRVLayoutInfo layout;
  bool ok = data_.LoadRVFFile(fileName, color, &Background, &layout);
  if (layout.SectionRead) ApplyLayoutInfo(layout);
  Color = color;
  return ok;
}

// Copies the same seven fields that ApplyLayoutInfo takes back, so a field added to one belongs in
// both.
std::unique_ptr<TRVLayoutInfo> TCustomRichText::CreateLayoutInfo() const {
  auto l = std::make_unique<TRVLayoutInfo>();
  l->LeftMargin = LeftMargin;
  l->RightMargin = RightMargin;
  l->TopMargin = TopMargin;
  l->BottomMargin = BottomMargin;
  l->MinTextWidth = MinTextWidth;
  l->MaxTextWidth = MaxTextWidth;
  l->BiDiMode = BiDiMode;
  return l;
}

namespace {

// Numbers the jumps of `d` from `next` on, going into the documents an item
// owns (table cells row by row, a note's text) right after the item, as the
// view meets them. Stops at `jumpId`.
bool NumberJumps(TCustomRVData& d, const TRVStyle& style, int& next, int jumpId,
                 TCustomRVData*& document, int& itemNo) {
  // The whole recursion shares next: from 0, a jump, a table cell holding one jump and a later
  // jump get 0, 1 and 2, and the cell's FirstJumpNo becomes 1.
  d.FirstJumpNo = next;
  for (int i = 0; i < d.CountItems(); ++i) {
    TCustomRVItemInfo* item = d.ItemObject(i);
    bool jump = item->StyleNo == -4 || item->StyleNo == -10 ||
                (item->StyleNo >= 0 && style.TextStyles[d.EffectiveStyleOf(item)].Jump);
    if (jump) {
      item->JumpIndex = next;
      if (next++ == jumpId) {
        document = &d;
        itemNo = i;
        return true;
      }
    }
    for (TCustomRVData* sub : item->SubDocuments())
      if (NumberJumps(*sub, style, next, jumpId, document, itemNo)) return true;
  }
  return false;
}

}  // namespace

// The search itself renumbers: JumpIndex is refreshed up to the hit, or throughout when no id
// matches, and then document and itemNo stay untouched.
bool TCustomRichText::LocateJump(int jumpId, TCustomRVData*& document, int& itemNo) {
  int next = data_.FirstJumpNo;
  return NumberJumps(data_, *Style, next, jumpId, document, itemNo);
}

void TCustomRichText::ApplyLayoutInfo(const TRVLayoutInfo& l) {
  LeftMargin = l.LeftMargin;
  RightMargin = l.RightMargin;
  TopMargin = l.TopMargin;
  BottomMargin = l.BottomMargin;
  MinTextWidth = l.MinTextWidth;
  MaxTextWidth = l.MaxTextWidth;
  BiDiMode = TRVBiDiMode(l.BiDiMode);
}

}  // namespace rvf
