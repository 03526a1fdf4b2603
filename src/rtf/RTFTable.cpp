// Tables read from RTF.
#include "rtf/RTFTable.h"

#include <algorithm>
#include <map>

#include "rvf/RVItem.h"

namespace rtf {

using namespace rvf;

namespace {
// Without a style sheet the text counts as 8-bit. With one, textStyle has to be a valid index,
// since it is not checked here.
bool StyleSheetFlagsUnicode(TCustomRVData& doc, int textStyle) {
  TRVStyle* sheet = doc.StyleSheetOf();
  return sheet && sheet->TextStyles[textStyle].Unicode;
}
}  // namespace

// The table begins without rows, because Finish sizes them once all boundaries are known.
TableBuilder::TableBuilder(TCustomRVData& parent) : table_(std::make_unique<TRVTableItemInfo>(&parent)) {
  table_->StyleNo = -60;
  table_->Rows.clear();
}

TableBuilder::~TableBuilder() = default;

DocState& TableBuilder::Cell() {
  // Items the new cell may already hold are dropped, so that EndCell can tell an untouched cell by
  // its item count of zero.
  if (!open_) {
    open_ = std::make_unique<TRVTableCellData>(table_.get(), table_->OwnerDocument());
    open_->DropItems(0, open_->CountItems());
    openState_ = DocState{open_.get()};
  }
  return openState_;
}

// Calling Cell() first means that a cell ended without any text still gets a document, and then
// the empty text item below.
void TableBuilder::EndCell(int textStyle, int paraStyle, const RVTag& tag) {
  Cell();
  if (open_->CountItems() == 0) {
    auto item = CreateItemByStyleNo(0, open_.get());
    item->StyleNo = textStyle;
    item->ParaNo = paraStyle;
    item->Tag = tag;
    if (StyleSheetFlagsUnicode(*open_, textStyle)) item->ItemFlags |= rvifUnicode;
    open_->AppendItem({}, std::move(item));
  }
  Built b;
  b.data = std::move(open_);
  // The state still points at the document that has just moved into the row. Resetting it along
  // with open_ makes the next Cell() start a new one.
  openState_ = DocState{};
  // The count runs over the whole table, not one row. Past the limit the cell and its content are
  // destroyed on return.
  if (cellCount_ < size_t(kMaxTableCells)) {
    ++cellCount_;
    row_.push_back(std::move(b));
  }
}

void TableBuilder::EndRow(const RowDef& def, const ColorLookup& background, const ColorLookup& foreground) {
  // A row without cells leaves no trace, and a row past the limit loses its cells here so that
  // they don't run into the next row.
  if (row_.empty() || int(rows_.size()) >= kMaxTableRows) {
    row_.clear();
    return;
  }
  // The widest gap of the rows kept becomes the padding of the whole table in Finish.
  gap_ = std::max(gap_, def.gap);
  int left = def.left;
  for (size_t i = 0; i < row_.size(); ++i) {
    Built& b = row_[i];
    if (i < def.cells.size()) {
      b.def = def.cells[i];
    } else {
      // A cell without a definition gets a plain one, 1440 twips (one inch) wide.
      b.def = CellDef();
      b.def.right = left + 1440;
    }
    // Boundaries must rise strictly, or Finish would find a cell of no columns. With left at 500,
    // a right edge of 300 or 500 becomes 501.
    if (b.def.right <= left) b.def.right = left + 1;
    b.left = left;
    left = b.def.right;
    b.color = background(b.def.background);
    // The first side that has a style gives the cell its one border colour.
    for (const BorderDef& d : b.def.border)
      if (d.style) {
        b.borderColor = foreground(d.color);
        break;
      }
  }
  // Cells merged into the one before widen it and go.
  std::vector<Built> kept;
  for (Built& b : row_) {
    // Cells ending at 1000 and 2000 become one ending at 2000, and the second one's content is
    // dropped. A merged cell with none before it stays a cell of its own.
    if (b.def.hmerge == 2 && !kept.empty()) {
      kept.back().def.right = b.def.right;
      continue;
    }
    kept.push_back(std::move(b));
  }
  rows_.push_back(std::move(kept));
  row_.clear();
}

std::unique_ptr<TRVTableItemInfo> TableBuilder::Finish() {
  if (rows_.empty()) return nullptr;
  const int nr = int(rows_.size());
  // Columns: every boundary of every row.
  std::vector<int> bounds;
  for (const auto& row : rows_)
    for (const Built& b : row) {
      bounds.push_back(b.left);
      bounds.push_back(b.def.right);
    }
  // From 0, a row ending its cells at 1000 and 3000 and another at 2000 and 3000 give the bounds
  // 0, 1000, 2000, 3000: three columns, where the first row's second cell spans two.
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  int nc = std::max(1, int(bounds.size()) - 1);
  bool grid = int64_t(nc) * nr <= kMaxTableCells && nc <= kMaxTableCols;
  // Without the grid, cells take columns by their order in the row and vertical merges are
  // ignored. If even that is too large, there is no table.
  if (!grid) {
    nc = 1;
    for (const auto& row : rows_) nc = std::max(nc, int(row.size()));
    if (int64_t(nc) * nr > kMaxTableCells) return nullptr;
  }
  auto colOf = [&](int x) { return int(std::lower_bound(bounds.begin(), bounds.end(), x) - bounds.begin()); };

  TRVTableItemInfo& t = *table_;
  t.Rows.clear();
  t.Rows.resize(size_t(nr));
  for (auto& row : t.Rows) row.Cells.resize(size_t(nc));
  // Which anchor (row, col) owns each position; -1 none.
  std::vector<int> owner(size_t(nr) * size_t(nc), -1);
  bool anyBorder = false;
  int borderWidth = 0;
  TColor borderColor = clWindowText;
  for (int r = 0; r < nr; ++r) {
    int next = 0;
    for (Built& b : rows_[size_t(r)]) {
      int c0 = grid ? colOf(b.left) : next;
      int c1 = grid ? colOf(b.def.right) : next + 1;
      next = c1;
      if (c0 >= nc || c1 <= c0) continue;
      c1 = std::min(c1, nc);
      // A cell merged upwards joins the anchor above only if that starts in the same column, has
      // the same width and ends right at this row. Otherwise it stays a separate cell, so spans
      // remain rectangles.
      if (grid && b.def.vmerge == 2 && r > 0) {
        int a = owner[size_t(r - 1) * size_t(nc) + size_t(c0)];
        if (a >= 0) {
          // An owner is stored as row times nc plus column: with 4 columns, 9 is row 2, column 1.
          int ar = a / nc, ac = a % nc;
          TRVTableCellData* anchor = t.Rows[size_t(ar)].Cells[size_t(ac)].get();
          if (anchor && ac == c0 && anchor->ColSpan == c1 - c0 && ar + anchor->RowSpan == r) {
            anchor->RowSpan += 1;
            for (int x = c0; x < c1; ++x) owner[size_t(r) * size_t(nc) + size_t(x)] = a;
            continue;
          }
        }
      }
      TRVTableCellData* cell = b.data.get();
      cell->ColSpan = c1 - c0;
      cell->RowSpan = 1;
      cell->Color = b.color;
      // Dividing by 15 turns 1440 twips into 96, the pixels of an inch at 96 dpi.
      cell->BestWidth = std::max(1, (b.def.right - b.left) / 15);
      bool sides[4];
      for (int k = 0; k < 4; ++k) {
        sides[k] = b.def.border[k].style != 0;
        if (sides[k]) {
          anyBorder = true;
          borderWidth = std::max(borderWidth, b.def.border[k].width / 15);
        }
      }
      if (b.borderColor != clNone) borderColor = b.borderColor;
      // The definitions run top, left, bottom, right, while this list takes left, top, right,
      // bottom.
      cell->VisibleBorders = {sides[1], sides[0], sides[3], sides[2]};
      for (int x = c0; x < c1; ++x) owner[size_t(r) * size_t(nc) + size_t(x)] = r * nc + c0;
      t.Rows[size_t(r)].Cells[size_t(c0)] = std::move(b.data);
    }
  }
  // Positions no cell reaches get an empty cell of their own.
  for (int r = 0; r < nr; ++r)
    for (int c = 0; c < nc; ++c)
      if (owner[size_t(r) * size_t(nc) + size_t(c)] < 0)
        t.Rows[size_t(r)].Cells[size_t(c)] = std::make_unique<TRVTableCellData>(table_.get(), t.OwnerDocument());
  t.Color = clNone;
  t.BorderWidth = 0;
  // The table has one border width, the widest found. A thin border of 10 twips divides to 0 and
  // is raised to 1 so that it still shows.
  t.CellBorderWidth = anyBorder ? std::max(1, borderWidth) : 0;
  t.CellBorderColor = borderColor;
  t.CellHSpacing = t.CellVSpacing = anyBorder ? 0 : 2;
  t.BorderHSpacing = t.BorderVSpacing = 0;
  t.CellHPadding = std::max(1, gap_ / 15);
  t.CellVPadding = 1;
  rows_.clear();
  // The builder has no table after this, so no further cell may be opened in it.
  return std::move(table_);
}

}  // namespace rtf
