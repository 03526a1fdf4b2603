/*
 * Turns the engine's zero-based cells into one-based texts and reads such texts back. Printing
 * builds up from ColumnName through CellName to RangeName, and ParseRangeName reads its corners
 * with ParseCellName. Reading knows A1 style only, so an R1C1 text from RangeName does not parse
 * here.
 */
#include "sheet/cellref.h"

#include <algorithm>

namespace sheet {

Range Range::Of(int r1, int c1, int r2, int c2) {
  return Range{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

std::string ColumnName(int col) {
  std::string s;
  // Letters are a base 26 without a zero digit, hence the n - 1 in both places: column 27 gives n
  // = 28, "B", then n = 1, "A", so "AB".
  for (int n = col + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char('A' + (n - 1) % 26));
  return s;
}

std::string CellName(int row, int col) { return ColumnName(col) + std::to_string(row + 1); }

std::string RangeName(const Range& r, RefStyle style) {
  auto one = [style](int row, int col) {
    if (style == RefStyle::A1) return CellName(row, col);
    std::string name(1, 'R');
    name += std::to_string(row + 1);
    name += 'C';
    name += std::to_string(col + 1);
    return name;
  };
  std::string s = one(r.top, r.left);
  if (r.top != r.bottom || r.left != r.right) {
    s += ':';
    s += one(r.bottom, r.right);
  }
  return s;
}

std::optional<CellPos> ParseCellName(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '$') ++i;
  long col = 0;
  size_t letters = 0;
  // The caps on letters and digits keep the sums small; a longer run leaves i short of the end,
  // and the last check refuses the text.
  while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i])) && letters < 4) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(t[i])) - 'A' + 1);
    ++i, ++letters;
  }
  if (letters == 0) return std::nullopt;
  if (i < t.size() && t[i] == '$') ++i;
  long row = 0;
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && digits < 7) {
    row = row * 10 + (t[i] - '0');
    ++i, ++digits;
  }
  if (digits == 0 || i != t.size() || row < 1 || row > kMaxRows || col > kMaxCols) return std::nullopt;
  return CellPos{int(row - 1), int(col - 1)};
}

std::optional<Range> ParseRangeName(std::string_view text) {
  size_t colon = text.find(':');
  auto a = ParseCellName(text.substr(0, colon));
  if (!a) return std::nullopt;
  if (colon == std::string_view::npos) return Range{a->row, a->col, a->row, a->col};
  auto b = ParseCellName(text.substr(colon + 1));
  if (!b) return std::nullopt;
  return Range::Of(a->row, a->col, b->row, b->col);
}

}  // namespace sheet
