/*
 * Keeps the cells, styles and formula texts of a workbook and turns typed text into cell contents.
 * Cells sit in one array sorted by key, and lookups, inserts and range scans all rest on that
 * order. Typed text enters through SetInput, which sets a plain value or has the formula parsed
 * into a tree; InputText goes the other way. Formula results are not computed here: a new
 * formula's value stays empty, or an error, until the book is recalculated.
 */
#include "sheet/workbook.h"

#include <algorithm>
#include <tuple>

namespace sheet {

// Must cover every field that == compares, because CellStyle's order, and with it the style index,
// is built on this one.
bool Font::operator<(const Font& o) const {
  return std::tie(name, twips, bold, italic, underline, strike, colour) <
         std::tie(o.name, o.twips, o.bold, o.italic, o.underline, o.strike, o.colour);
}

// The enum's numbers cannot serve as weights: Hair is number 7 but weighs 1, while Thick is number
// 5 and weighs 8.
int EdgeWeight(Edge e) {
  switch (e) {
    case Edge::Default: return 0;
    case Edge::Hair: return 1;
    case Edge::Dotted: return 2;
    case Edge::Dashed: case Edge::DashDot: case Edge::DashDotDot: return 3;
    case Edge::Thin: return 4;
    case Edge::MediumDashed: case Edge::MediumDashDot: case Edge::MediumDashDotDot: case Edge::SlantDashDot: return 5;
    case Edge::Medium: return 6;
    case Edge::Double: return 7;
    case Edge::Thick: return 8;
  }
  return 0;
}

bool CellStyle::operator<(const CellStyle& o) const {
  return std::tie(font, align, left, top, right, bottom, leftColour, topColour, rightColour, bottomColour, format, fill) <
         std::tie(o.font, o.align, o.left, o.top, o.right, o.bottom, o.leftColour, o.topColour, o.rightColour,
                  o.bottomColour, o.format, o.fill);
}

namespace {
bool KeyLess(const CellMap::value_type& a, const CellMap::value_type& b) { return a.first < b.first; }
bool KeyBelow(const CellMap::value_type& a, uint32_t key) { return a.first < key; }
}  // namespace

CellMap::iterator CellMap::lower_bound(uint32_t key) { return std::lower_bound(v_.begin(), v_.end(), key, KeyBelow); }
CellMap::const_iterator CellMap::lower_bound(uint32_t key) const {
  return std::lower_bound(v_.begin(), v_.end(), key, KeyBelow);
}
// Below `lo` every key is smaller than the one sought, and `hi` is the array's end or a place
// whose key is not smaller, so the final search cannot miss. From place 10 with the answer at 20,
// the probes fall on 11, 13, 16 and 21, and places 17 to 20 are searched.
CellMap::const_iterator CellMap::lower_bound(uint32_t key, size_t near) const {
  // Galloping: steps of 1, 2, 4 ... from `near` until the key is passed,
  // then a binary search within the last step.
  size_t n = v_.size();
  if (near >= n) near = n == 0 ? 0 : n - 1;
  size_t lo, hi;
  if (n == 0) return v_.end();
  if (v_[near].first < key) {
    lo = near + 1;
    size_t step = 1;
    hi = lo;
    while (hi < n && v_[hi].first < key) {
      lo = hi + 1;
      hi = lo + step;
      step *= 2;
    }
    hi = std::min(hi, n);
  } else {
    // The same walk downward: from place 20 with the answer at 10, the places looked at are 19,
    // 17, 14 and 9, which leaves 10 to 13 to search.
    hi = near;
    size_t step = 1;
    lo = near;
    while (lo > 0 && v_[lo - 1].first >= key) {
      hi = lo - 1;
      lo = hi >= step ? hi - step : 0;
      step *= 2;
    }
  }
  return std::lower_bound(v_.begin() + std::ptrdiff_t(lo), v_.begin() + std::ptrdiff_t(hi), key, KeyBelow);
}

CellMap::iterator CellMap::find(uint32_t key) {
  auto it = lower_bound(key);
  return it != v_.end() && it->first == key ? it : v_.end();
}
CellMap::const_iterator CellMap::find(uint32_t key) const {
  auto it = lower_bound(key);
  return it != v_.end() && it->first == key ? it : v_.end();
}

// Keys arriving in ascending order take the append path. The reference returned lasts only until
// the next cell is added or erased, since the array may move.
Cell& CellMap::operator[](uint32_t key) {
  if (v_.empty() || v_.back().first < key) {
    v_.emplace_back(key, Cell{});
    return v_.back().second;
  }
  auto it = lower_bound(key);
  if (it == v_.end() || it->first != key) it = v_.emplace(it, key, Cell{});
  return it->second;
}

void CellMap::InsertMany(std::vector<value_type> cells) {
  if (cells.empty()) return;
  std::sort(cells.begin(), cells.end(), KeyLess);
  size_t old = v_.size();
  for (auto& c : cells) v_.push_back(std::move(c));
  // Both halves are sorted by now, so one merge restores the order. A key already present would
  // end up in the array twice, as nothing here checks for it.
  std::inplace_merge(v_.begin(), v_.begin() + std::ptrdiff_t(old), v_.end(), KeyLess);
}

void CellMap::Ensure(std::vector<uint32_t> keys) {
  std::sort(keys.begin(), keys.end());
  // InsertMany does not drop duplicates, so a key asked for twice has to be reduced to one here.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<value_type> add;
  for (uint32_t k : keys)
    if (find(k) == v_.end()) add.emplace_back(k, Cell{});
  InsertMany(std::move(add));
}

void CellMap::Assign(Storage cells) {
  if (!std::is_sorted(cells.begin(), cells.end(), KeyLess)) std::sort(cells.begin(), cells.end(), KeyLess);
  v_ = std::move(cells);
}

// The pointer goes stale as soon as a cell is added to or erased from the sheet.
const Cell* Sheet::Find(int row, int col) const {
  auto it = cells.find(CellKey(row, col));
  return it == cells.end() ? nullptr : &it->second;
}

// Row-major order gives the top and bottom rows from the first and last key, but the columns need
// the full scan. Cells that hold only a style count too. `out` is left alone when the result is
// false.
bool Sheet::Bounds(Range& out) const {
  if (cells.empty()) return false;
  out = Range{KeyRow(cells.begin()->first), kMaxCols, KeyRow(cells.back().first), -1};
  for (const auto& [key, cell] : cells) {
    out.left = std::min(out.left, KeyCol(key));
    out.right = std::max(out.right, KeyCol(key));
  }
  return true;
}

const Range* Sheet::MergeAt(int row, int col) const {
  for (const auto& m : merges)
    if (m.Contains(row, col)) return &m;
  return nullptr;
}

// Some colours occur twice, such as 0x0000FF at places 4 and 31, so a colour does not lead back to
// a single place.
const std::array<uint32_t, 56>& DefaultPalette() {
  static const std::array<uint32_t, 56> p = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
      0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
      0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
      0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
      0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  return p;
}

Workbook::Workbook() { Clear(); }

void Workbook::Clear() {
  sheets.clear();
  sheets.push_back(Sheet{"Sheet1", CellMap{}, {}, {}, {}, {}});
  // The table and its index are reset together, so that the default style is entry 0 in both.
  styles.assign(1, CellStyle{});
  styleIndex_.clear();
  styleIndex_[CellStyle{}] = 0;
  palette = DefaultPalette();
  date1904 = false;
  refStyle = RefStyle::A1;
  kept = BookKept{};
}

uint32_t Workbook::ColourOf(int number, uint32_t automatic) const {
  // 0 to 7: black, white, red, green, blue, yellow, magenta, cyan, whatever the palette.
  static constexpr uint32_t kFixed[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  if (number >= 0 && number < 8) return kFixed[number];
  // Number 8 is palette place 0 and 63 is place 55; 64, 65 and negative numbers fall through to
  // `automatic`.
  if (number >= 8 && number < 64) return palette[size_t(number - 8)];
  return automatic;
}

uint32_t Workbook::StyleIndex(const CellStyle& style) {
  auto it = styleIndex_.find(style);
  // `styles` is public and can change without the index, so a hit counts only if the table still
  // holds that style at that place. Otherwise the style is appended and the stale entry
  // overwritten.
  if (it != styleIndex_.end() && it->second < styles.size() && styles[it->second] == style) return it->second;
  styles.push_back(style);
  return styleIndex_[style] = uint32_t(styles.size() - 1);
}

int Workbook::SheetIndex(std::string_view name) const {
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string& s = sheets[i].name;
    if (s.size() == name.size() &&
        std::equal(s.begin(), s.end(), name.begin(), [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
      return int(i);
  }
  return -1;
}

SheetLookup Workbook::Lookup() const {
  // The function holds a pointer to this workbook, so it must not outlive it; the same goes for
  // Namer.
  return [this](std::string_view name) { return SheetIndex(name); };
}

SheetNamer Workbook::Namer() const {
  return [this](int i) { return i >= 0 && size_t(i) < sheets.size() ? sheets[i].name : std::string("#REF"); };
}

void Workbook::Reparse(Cell& cell) const {
  // The text has to be taken before the tree is dropped, because a formula read from a file may
  // exist only as its tree. When parsing fails the text remains, so the formula can be parsed
  // again later.
  cell.formula = FormulaText(cell);
  cell.SetTree(nullptr);
  if (cell.formula.size() < 2) return;
  ParseResult r = ParseFormula(std::string_view(cell.formula.str()).substr(1), Lookup());
  cell.SetTree(r.tree);
  if (!cell.tree) cell.value = Value::Err(ErrorCode::Name);
}

void Workbook::SetInput(int sheet, int row, int col, const std::string& text, RefStyle style) {
  if (sheet < 0 || size_t(sheet) >= sheets.size() || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) return;
  Sheet& s = sheets[sheet];
  auto it = s.cells.find(CellKey(row, col));
  // A formula kept from a file, given its own text again, stays as it is:
  // read again, it would lose what this engine cannot read back.
  if (it != s.cells.end() && it->second.tree && it->second.tree->kind == Node::Kind::Kept && !text.empty() &&
      text == InputText(sheet, row, col))
    return;
  if (text.empty()) {
    if (it == s.cells.end()) return;
    // A cell with the default style has nothing left to keep and goes; any other stays as a blank
    // cell that carries its style.
    if (it->second.style == 0) {
      s.cells.erase(it);
    } else {
      it->second.value = Value();
      it->second.formula.clear();
      it->second.SetTree(nullptr);
    }
    return;
  }
  // This may insert and move the array, so `it` must not be used from here on. The cell's style is
  // not touched.
  Cell& c = s.At(row, col);
  c.formula.clear();
  c.SetTree(nullptr);
  // A lone "=" is not taken as a formula and goes on to the tests below.
  if (text.size() > 1 && text[0] == '=') {
    c.formula = text;
    c.value = Value();
    if (style == RefStyle::R1C1) {
      // Relative R1C1 references count from the cell, so the parser needs its place: R[-1]C typed
      // in C5 means C4. The stored text is then printed from the tree in A1 style; if parsing
      // fails, it stays as typed.
      ParseResult r = ParseFormula(std::string_view(text).substr(1), Lookup(), RefForm{style, row, col});
      c.SetTree(r.tree);
      if (c.tree) c.formula = PrintFormula(*c.tree, Namer());
      else c.value = Value::Err(ErrorCode::Name);
      return;
    }
    Reparse(c);
    return;
  }
  if (auto d = ParseNumber(text)) {
    c.value = Value::Num(*d);
  } else if (text.size() <= 5 && (text == "TRUE" || text == "FALSE" || text == "true" || text == "false" ||
                                  text == "True" || text == "False")) {
    // Only the three listed spellings of each word count, so "tRUE" becomes text.
    c.value = Value::Bool(text[0] == 'T' || text[0] == 't');
  } else if (auto e = ErrorFromText(text)) {
    c.value = Value::Err(*e);
  } else {
    c.value = Value::Str(text);
  }
}

std::string Workbook::InputText(int sheet, int row, int col) const {
  if (sheet < 0 || size_t(sheet) >= sheets.size()) return {};
  const Cell* c = sheets[sheet].Find(row, col);
  if (!c) return {};
  // A formula that did not parse has no tree to print in R1C1 style, so its stored text is shown
  // instead. Plain values are given without the cell's number format.
  if (c->HasFormula() && c->tree && refStyle == RefStyle::R1C1)
    return PrintFormula(*c->Tree(), Namer(), RefForm{refStyle, row, col});
  return c->HasFormula() ? FormulaText(*c) : DisplayText(c->value);
}

}  // namespace sheet
