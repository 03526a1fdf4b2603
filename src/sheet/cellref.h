// Cell addresses as a reader types them: "A1" style (column letters, row
// number, "$" for absolute parts) and "R1C1" style. Rows and columns count
// from 0 inside the engine; the texts count from 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sheet {

// The grid the ".xls" format can hold: 65,536 rows and 256 columns.
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;

struct CellPos {
  int row = 0;
  int col = 0;
  bool operator==(const CellPos&) const = default;
};

// A rectangle of cells, corners included; always top <= bottom, left <= right.
struct Range {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const Range&) const = default;
  bool Contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
  bool Overlaps(const Range& o) const {
    return !(o.left > right || o.right < left || o.top > bottom || o.bottom < top);
  }
  int Rows() const { return bottom - top + 1; }
  int Cols() const { return right - left + 1; }
  static Range Of(int r1, int c1, int r2, int c2);
};

enum class RefStyle { A1, R1C1 };

std::string ColumnName(int col);                 // 0 -> "A", 26 -> "AA"
std::string CellName(int row, int col);          // (0,0) -> "A1"
// "A1" for one cell, "A1:B3" for more (A1 style), "R1C1" / "R1C1:R3C2".
std::string RangeName(const Range& r, RefStyle style = RefStyle::A1);

// "B12", "$B$12", "b12" -> the cell; nothing for anything else or outside the grid.
std::optional<CellPos> ParseCellName(std::string_view text);
// "A1:B3" or "A1" (as a one-cell range).
std::optional<Range> ParseRangeName(std::string_view text);

}  // namespace sheet
