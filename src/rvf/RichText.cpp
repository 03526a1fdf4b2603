// Loading RVF through the control stand-in.
#include "rvf/RichText.h"

#include "rvf/RVItem.h"

namespace rvf {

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

bool TCustomRichText::LocateJump(int jumpId, TCustomRVData*& document, int& itemNo) {
  TCustomRVData& d = data_;
  int next = d.FirstJumpNo;
  for (int i = 0; i < d.CountItems(); ++i) {
    TCustomRVItemInfo* item = d.ItemObject(i);
    bool jump = item->StyleNo == -4 || item->StyleNo == -10 ||
                (item->StyleNo >= 0 && Style->TextStyles[d.EffectiveStyleOf(item)].Jump);
    if (!jump) continue;
    item->JumpIndex = next;
    if (next++ == jumpId) {
      document = &d;
      itemNo = i;
      return true;
    }
  }
  return false;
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
