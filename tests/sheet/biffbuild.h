// Record streams built by hand for the tests and benchmarks that need what
// no peer writes: records one at a time, and workbooks of formulas shared
// by thousands of cells. Layout in src/sheet/biff8.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sheet/biff8.h"

namespace sheettest {

inline std::string Rec(uint16_t type, const std::string& data) {
  std::string out;
  sheet::biff::Put16(out, type), sheet::biff::Put16(out, uint16_t(data.size()));
  return out + data;
}

inline std::string Bof(uint16_t kind) {
  using namespace sheet::biff;
  std::string d;
  Put16(d, 0x0600), Put16(d, kind), Put16(d, 0), Put16(d, 0), Put32(d, 0), Put32(d, 0);
  return Rec(kBof, d);
}

inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s += char(x);
  return s;
}

inline std::string U16(uint16_t v) {
  std::string s;
  sheet::biff::Put16(s, v);
  return s;
}

inline std::string Num(double d) {
  std::string s;
  sheet::biff::PutF64(s, d);
  return s;
}

// A FORMULA record: cached number, tokens, their extra data.
inline std::string Formula(uint16_t row, uint16_t col, double cached, const std::string& tokens,
                           const std::string& extra = "") {
  using namespace sheet::biff;
  std::string d;
  Put16(d, row), Put16(d, col), Put16(d, 15);
  PutF64(d, cached);
  Put16(d, 0), Put32(d, 0), Put16(d, uint16_t(tokens.size()));
  return Rec(kFormula, d + tokens + extra);
}

inline std::string Number(uint16_t row, uint16_t col, double v) {
  using namespace sheet::biff;
  std::string d;
  Put16(d, row), Put16(d, col), Put16(d, 15);
  PutF64(d, v);
  return Rec(kNumber, d);
}

// One worksheet "Sheet1" of these records, in a record stream of its own,
// with a font and the sixteen cell formats every reader expects (its cells
// name format 15), and `globals` (names, say) after them.
inline std::string OneSheetStream(const std::string& records, const std::string& globals = "") {
  using namespace sheet::biff;
  std::string g = Bof(5);
  g += Rec(kFont, U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) + Bytes({0, 2, 0, 0, 5, 0}) + "Arial");
  for (int k = 0; k < 16; ++k)
    g += Rec(kXf, U16(0) + U16(0) + U16(k < 15 ? 0xFFF5 : 0x0001) + Bytes({0x20, 0, 0, 0}) + std::string(8, '\0') +
                      U16(0x20C0));
  const size_t bound = g.size() + 4;
  g += Rec(kBoundSheet, U16(0) + U16(0) + Bytes({0, 0, 6, 0}) + "Sheet1") + globals + Rec(kEof, "");
  const uint32_t at = uint32_t(g.size());
  for (int k = 0; k < 4; ++k) g[bound + size_t(k)] = char(at >> (8 * k));
  return g + Bof(0x10) + records + Rec(kEof, "");
}

// How a formula filled over many cells is written: as a shared formula
// (SHRFMLA after the first cell's FORMULA, the others naming that cell), as
// an array formula (ARRAY likewise), or out in full in each cell's FORMULA.
enum class Filled { Shared, Array, EachCell };

// A formula over many cells: the cells of `cols` columns from column B,
// `rows` rows from row `top` + 1. It is =SUM((A1,A2,...)), a union of
// `refs` cells of the column to its left, from its own row down (an array
// formula's cells all read those of the first cell). Each cell holds the
// result 7; `more` records follow the cells (values for the cells it reads).
inline std::string UnionFormulaSheet(int rows, int cols, int refs, Filled filled, const std::string& more = "",
                                     int top = 0) {
  using namespace sheet::biff;
  // Shared: 0x2C, k rows down, one column left, counted from the cell;
  // otherwise 0x24 (array class in an array formula) naming the cells.
  auto tokens = [&](int row, int col) {
    std::string t;
    for (int k = 0; k < refs; ++k) {
      if (filled == Filled::Shared) t += Bytes({0x2C}) + U16(uint16_t(k)) + U16(0xC0FF);
      else t += Bytes({filled == Filled::Array ? 0x64 : 0x24}) + U16(uint16_t(row + k)) + U16(uint16_t(0xC000 | (col - 1)));
      if (k > 0) t += Bytes({0x10});
    }
    return t + Bytes({0x15, 0x22, 1, 4, 0});
  };
  const std::string first = Bytes({0x01}) + U16(uint16_t(top)) + U16(1);
  std::string own = U16(uint16_t(top)) + U16(uint16_t(top + rows - 1)) + Bytes({1, 1 + cols - 1});
  own += filled == Filled::Array ? U16(0) + std::string(4, '\0') : Bytes({0, std::min(rows * cols, 255)});
  const std::string formula = tokens(top, 1);
  own += U16(uint16_t(formula.size())) + formula;
  std::string records;
  records.reserve(size_t(rows) * size_t(cols) * 29 + own.size() + more.size() + 64);
  for (int r = top; r < top + rows; ++r)
    for (int c = 0; c < cols; ++c) {
      records += Formula(uint16_t(r), uint16_t(1 + c), 7, filled == Filled::EachCell ? tokens(r, 1 + c) : first);
      if (r == top && c == 0 && filled != Filled::EachCell)
        records += Rec(filled == Filled::Array ? kArray : kShrFmla, own);
    }
  return OneSheetStream(records + more);
}

}  // namespace sheettest
