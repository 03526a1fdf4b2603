// Building one table from RTF rows: the cells' documents are filled while
// the rows are read; at the end the columns are the union of every row's
// cell boundaries, and merged cells (\clmgf/\clmrg across, \clvmgf/\clvmrg
// down) become one cell with spans, the positions it covers holding none.
// A grid that would exceed the table limits of the document model falls
// back to one column per cell, row by row.
#pragma once

#include <memory>
#include <vector>

#include "rtf/RTFFormat.h"
#include "rvf/RVTable.h"

namespace rtf {

struct CellDef {
  int right = 0;       // twips from the row's origin
  int background = 0;  // colour table index
  int hmerge = 0;      // 1 first of a horizontal merge, 2 merged into the one before
  int vmerge = 0;      // 1 first of a vertical merge, 2 merged into the one above
  BorderDef border[4];
};

struct RowDef {
  int left = 0, gap = 0;  // twips
  std::vector<CellDef> cells;
  CellDef pending;        // the cell being defined, until its \cellx
};

class TableBuilder {
 public:
  explicit TableBuilder(rvf::TCustomRVData& parent);
  ~TableBuilder();

  // The open cell (made on first use).
  DocState& Cell();
  // True when cells of an unfinished row are waiting for \row.
  bool HasOpenCell() const { return !row_.empty() || open_ != nullptr; }
  // Ends the open cell; an empty one gets an empty text item.
  void EndCell(int textStyle, int paraStyle, const rvf::RVTag& tag);
  void EndRow(const RowDef& def, const ColorLookup& background, const ColorLookup& foreground);
  // The table, or null when no row was read.
  std::unique_ptr<rvf::TRVTableItemInfo> Finish();

 private:
  struct Built {
    std::unique_ptr<rvf::TRVTableCellData> data;
    CellDef def;
    int left = 0;
    rvf::TColor color = rvf::clNone;
    rvf::TColor borderColor = rvf::clNone;
  };
  std::unique_ptr<rvf::TRVTableItemInfo> table_;
  std::vector<std::vector<Built>> rows_;
  std::vector<Built> row_;
  std::unique_ptr<rvf::TRVTableCellData> open_;
  DocState openState_;
  int gap_ = 0;
  size_t cellCount_ = 0;
};

}  // namespace rtf
