// Loading RVF through the control stand-in.
#include "rvf/RichText.h"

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
