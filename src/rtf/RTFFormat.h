// Paragraph formatting as RTF states it, and its translation into the
// paragraph styles of the style sheet (twips become pixels: 15 twips each).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rvf/CRVData.h"
#include "rvf/RVStyle.h"

namespace rtf {

struct BorderDef {
  int style = 0;  // 0 none, 1 single, 2 double
  int width = 0;  // twips
  int color = 0;  // colour table index, 0 automatic
  bool operator==(const BorderDef&) const = default;
};

struct ParaFormat {
  int align = 0;  // rvf::TRVAlignment
  int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;  // twips
  bool slmult = false;
  BorderDef border[4];  // top, left, bottom, right
  int shading = 0;      // colour table index of the background
  bool intbl = false;
  int itap = 0;
  bool pageBreakBefore = false;
  std::vector<int> tabs;  // twips, at most kMaxTabs
  bool operator==(const ParaFormat&) const = default;
};

using ColorLookup = std::function<rvf::TColor(int index)>;

// `foreground` answers border colours (automatic: window text), `background`
// the shading (automatic: none).
rvf::TParaInfo ToParaInfo(const ParaFormat& p, const ColorLookup& foreground, const ColorLookup& background);
// Equal keys: paragraph styles that look the same.
std::string ParaKey(const rvf::TParaInfo& p);

// The paragraph being filled in one document (the root or a table cell).
struct DocState {
  rvf::TCustomRVData* doc = nullptr;
  int paraStart = -1;  // first item of the open paragraph, -1 none
  bool newLine = false;
  bool pageBreak = false;
};

}  // namespace rtf
