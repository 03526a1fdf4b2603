// RTF paragraph formatting as paragraph styles.
#include "rtf/RTFFormat.h"

#include <algorithm>

namespace rtf {

using namespace rvf;

namespace {
// Clamps before dividing, so no result goes beyond 100000 pixels either way. The division drops
// the remainder toward zero: 14 twips give 0, 40 give 2 and -40 give -2.
int32_t Px(int twips) { return int32_t(std::clamp(twips, -1500000, 1500000) / 15); }
}  // namespace

TParaInfo ToParaInfo(const ParaFormat& p, const ColorLookup& foreground, const ColorLookup& background) {
  TParaInfo info;
  info.Alignment = TRVAlignment(std::clamp(p.align, 0, 3));
  info.LeftIndent = Px(p.li);
  info.RightIndent = Px(p.ri);
  info.FirstIndent = Px(p.fi);
  info.SpaceBefore = std::max(0, Px(p.sb));
  info.SpaceAfter = std::max(0, Px(p.sa));
  // With slmult set, sl counts 240ths of a line and becomes a percentage: 360 gives 150. The inner
  // limit of 240000 keeps the product within an int.
  if (p.slmult && p.sl > 0) info.LineSpacing = std::clamp(std::min(p.sl, 240000) * 100 / 240, 50, 500);
  // One border serves all four sides, so the sides are merged: the greatest width, the highest
  // style, and the first colour met in the order top, left, bottom, right.
  int widest = 0, style = 0, color = -1;
  for (int k = 0; k < 4; ++k) {
    const BorderDef& b = p.border[k];
    if (b.style == 0) continue;
    widest = std::max(widest, b.width);
    style = std::max(style, b.style);
    if (color < 0) color = b.color;
  }
  if (style) {
    info.Border.Style = style == 2 ? rvbDouble : rvbSingle;
    info.Border.Width = std::max(1, Px(widest));
    info.Border.Color = foreground(color);
    // Reorders the sides from top, left, bottom, right to left, top, right, bottom.
    info.Border.VisibleBorders = {p.border[1].style != 0, p.border[0].style != 0, p.border[3].style != 0,
                                  p.border[2].style != 0};
    info.Border.BorderOffsets = {2, 2, 2, 2};
  }
  info.Background.Color = background(p.shading);
  for (int t : p.tabs) info.Tabs.push_back(TRVTabInfo{0, Px(t), {}});
  return info;
}

std::string ParaKey(const TParaInfo& p) {
  std::string k;
  for (int32_t v : {int32_t(p.Alignment), p.LeftIndent, p.RightIndent, p.FirstIndent, p.SpaceBefore,
                    p.SpaceAfter, p.LineSpacing, int32_t(p.LineSpacingType), int32_t(p.Border.Style),
                    p.Border.Width, p.Border.Color, int32_t(p.Border.VisibleBorders.Left),
                    int32_t(p.Border.VisibleBorders.Top), int32_t(p.Border.VisibleBorders.Right),
                    int32_t(p.Border.VisibleBorders.Bottom), p.Background.Color, int32_t(p.Tabs.size()),
                    p.DefStyleNo, int32_t(p.Options), int32_t(p.BiDiMode)}) {
    // The separator keeps neighbouring numbers apart: 1 then 23 gives "1/23/", 12 then 3 gives
    // "12/3/".
    k += std::to_string(v);
    k += '/';
  }
  for (const TRVTabInfo& t : p.Tabs) {
    k += 't';
    k += std::to_string(t.Position);
  }
  return k;
}

}  // namespace rtf
