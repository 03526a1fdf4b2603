// The cell model: a workbook of sheets, each a sparse grid of cells with
// values, formulas and styles, merged areas, column widths and row heights,
// plus the 56-colour palette the fonts name. No Qt: the window, the tools and
// the file readers all work on this.
//
// Cells are kept in row-major order (the key is row * 256 + column), which
// is the order every file writes them and every dump prints them. Styles are
// shared: a cell names one entry of the workbook's style table, and entry 0
// is the default (Arial 10, general alignment, no borders).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheet/cellref.h"
#include "sheet/formula.h"
#include "sheet/numformat.h"
#include "sheet/value.h"

namespace sheet {

struct Font {
  std::string name = "Arial";
  int twips = 200;        // size in 1/20 point
  bool bold = false, italic = false, underline = false, strike = false;
  int colour = -1;        // place 0..55 in the palette; -1 automatic
  bool operator==(const Font&) const = default;
  bool operator<(const Font& o) const;
};

enum class HAlign : uint8_t { General, Left, Center, Right, Fill, Justify };
// Edge styles, numbered as the file format numbers its line styles, so a
// style read is the style written back. Default draws no line.
enum class Edge : uint8_t {
  Default, Thin, Medium, Dashed, Dotted, Thick, Double, Hair,
  MediumDashed, DashDot, MediumDashDot, DashDotDot, MediumDashDotDot, SlantDashDot
};
inline constexpr int kEdgeStyles = 14;
// How heavy a line looks: where two cells' edges meet with different
// styles, the heavier one is the line drawn.
int EdgeWeight(Edge e);

// A cell's background: a pattern in one colour over another. Colours are
// numbered as ".xls" files number them: 8 to 63 the palette's places 0 to 55,
// 0 to 7 fixed colours, 64 the text colour and 65 the window colour.
struct Fill {
  uint8_t pattern = 0;    // 0 none, 1 solid (in `fore`), 2 to 18 patterns (FillPattern)
  uint8_t fore = 64;      // the pattern's colour
  uint8_t back = 65;      // the colour behind the pattern
  bool operator==(const Fill&) const = default;
  bool operator<(const Fill& o) const {
    return pattern != o.pattern ? pattern < o.pattern : fore != o.fore ? fore < o.fore : back < o.back;
  }
};

// The colour of an edge the engine draws: the palette's first place, black
// unless the file changed it.
inline constexpr uint8_t kEdgeColour = 8;

// The patterns a fill may have, as files number them.
enum FillPattern : uint8_t {
  kNoFill = 0, kSolid = 1, kGrey50 = 2, kGrey75 = 3, kGrey25 = 4, kThickHorizontal = 5, kThickVertical = 6,
  kThickBackward = 7, kThickForward = 8, kThickDiagonalCross = 9, kThickCross = 10, kThinHorizontal = 11,
  kThinVertical = 12, kThinBackward = 13, kThinForward = 14, kThinCross = 15, kThinDiagonalCross = 16,
  kGrey12 = 17, kGrey6 = 18, kLastPattern = 18,
};

struct CellStyle {
  Font font;
  HAlign align = HAlign::General;
  Edge left = Edge::Default, top = Edge::Default, right = Edge::Default, bottom = Edge::Default;
  // Each edge's colour, numbered as Fill numbers colours; an edge without
  // a line keeps kEdgeColour, so that styles differing only there are one.
  uint8_t leftColour = kEdgeColour, topColour = kEdgeColour, rightColour = kEdgeColour, bottomColour = kEdgeColour;
  std::string format;     // number format code (numformat.h); "" is General
  Fill fill;
  bool operator==(const CellStyle&) const = default;
  bool operator<(const CellStyle& o) const;
};

// What an ".xls" file held that the model does not read, carried through a
// save as the file had it: whole records (header, data and the CONTINUE
// records after each) in file order. Held by shared pointers that nothing
// changes, so the undo history's copies of a sheet cost nothing.
using KeptBytes = std::shared_ptr<const std::string>;

struct SheetKept {
  KeptBytes settings;       // before the cells: page setup, protection, sheet options
  KeptBytes objects;        // after the cells: drawings, comments, embedded charts
  KeptBytes window;         // the sheet's window (WINDOW2) and the view records after it
  KeptBytes features;       // after the merged areas: conditional formats, validation, links ...
  uint8_t visibility = 0;   // 0 shown, 1 hidden, 2 hidden from the reader's menu
  // What the records placed by cell (objects, features) hold, as a reader
  // names it ("comments, data validation"); and what of them was left out
  // since, when cells moved under them, for the save's message.
  std::string placed;
  std::string dropped;
};

struct BookKept {
  // SUPBOOK records with the EXTERNNAME, XCT and CRN records after each, in
  // file order; `self`: which is this workbook's own (-1 none). The file's
  // EXTERNSHEET entries stay where they were (SUPBOOK, first and last sheet
  // as the file numbers its sheets), so what is kept finds its sheets.
  std::vector<std::string> supbooks;
  int self = -1;
  std::vector<std::array<uint16_t, 3>> externSheets;
  KeptBytes names;          // NAME records
  // Workbook records written as they were, by where the file had them:
  // before its fonts (protection, options), before its links to other
  // books (country), after its names (the drawings' common part).
  KeptBytes beforeFonts, beforeLinks, afterNames;
  // Sheets other than worksheets (charts, macros, modules): their place among
  // the file's sheets, their BOUNDSHEET data after the offset, their records.
  struct OtherSheet {
    size_t place;
    std::string bound;
    std::string records;
  };
  std::vector<OtherSheet> otherSheets;
  // The compound file's other streams (document properties, macros ...):
  // path ("_VBA_PROJECT_CUR/VBA/dir") and bytes; storages are the folders.
  std::vector<std::pair<std::string, std::string>> streams;
  bool empty() const {
    return supbooks.empty() && externSheets.empty() && !names && !beforeFonts && !beforeLinks && !afterNames &&
           otherSheets.empty() && streams.empty();
  }
};

// A text that costs one pointer while empty, as the formula text of nearly
// every cell is: a sheet holds many cells, and each byte of a cell counts.
class CompactText {
 public:
  CompactText() = default;
  CompactText(const CompactText& o) : p_(o.p_ ? std::make_unique<std::string>(*o.p_) : nullptr) {}
  CompactText(CompactText&&) noexcept = default;
  CompactText& operator=(const CompactText& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<std::string>(*o.p_) : nullptr;
    return *this;
  }
  CompactText& operator=(CompactText&&) noexcept = default;
  CompactText& operator=(std::string s) {
    if (s.empty()) p_.reset();
    else p_ = std::make_unique<std::string>(std::move(s));
    return *this;
  }
  bool empty() const { return !p_; }
  size_t size() const { return p_ ? p_->size() : 0; }
  void clear() { p_.reset(); }
  const std::string& str() const {
    static const std::string kEmpty;
    return p_ ? *p_ : kEmpty;
  }

 private:
  std::unique_ptr<std::string> p_;
};

struct Cell {
  Value value;              // for a formula: its last result
  // The text with its leading "=", as typed; "" when the cell holds no
  // formula, or when `tree` alone holds it (formulas read from a file are
  // printed only when asked for: Workbook::FormulaText).
  CompactText formula;
  // The parsed formula, null when it does not parse. Formulas read from a
  // file that differ only in where they stand share one tree, read for a
  // cell `shift` away from this one; Tree() gives this cell's own. Set it
  // by SetTree.
  NodePtr tree;
  uint32_t style = 0;       // index into Workbook::styles
  Shift shift;
  NodePtr Tree() const { return Shifted(tree, shift); }
  void SetTree(NodePtr t) {
    tree = std::move(t);
    shift = {};
  }
  bool HasFormula() const { return !formula.empty() || tree; }
  bool IsBlank() const { return value.IsEmpty() && !HasFormula(); }
};

inline uint32_t CellKey(int row, int col) { return uint32_t(row) * kMaxCols + uint32_t(col); }
inline int KeyRow(uint32_t key) { return int(key / kMaxCols); }
inline int KeyCol(uint32_t key) { return int(key % kMaxCols); }

// The allocator of a sheet's cell array: the standard one, except that
// while a MakeCellsInPlace lives on a thread, an array that thread grows
// gets its new cells' room only. A file reader filling a large array on
// several threads at once then has each thread make its own cells in their
// places, and the array is written once instead of first with empty cells
// on one thread; every place must get its cell before anything else uses
// the array.
namespace detail {
inline thread_local bool cellsInPlace = false;
}  // namespace detail

template <typename T>
struct CellAllocator : std::allocator<T> {
  CellAllocator() = default;
  template <typename U>
  CellAllocator(const CellAllocator<U>&) noexcept {}
  template <typename U>
  struct rebind {
    using other = CellAllocator<U>;
  };
  template <typename U>
  void construct(U* p) {
    if (!detail::cellsInPlace) ::new (static_cast<void*>(p)) U();
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct MakeCellsInPlace {
  MakeCellsInPlace() { detail::cellsInPlace = true; }
  ~MakeCellsInPlace() { detail::cellsInPlace = false; }
  MakeCellsInPlace(const MakeCellsInPlace&) = delete;
  MakeCellsInPlace& operator=(const MakeCellsInPlace&) = delete;
};

// The cells of a sheet in key order, kept in one array: a file read appends,
// and iteration and range scans walk memory in order. A cell inserted in the
// middle moves the cells after it, so operations that make many cells at
// once (formatting, pasting, sorting, shifting) add them in one merge.
class CellMap {
 public:
  using value_type = std::pair<uint32_t, Cell>;
  using Storage = std::vector<value_type, CellAllocator<value_type>>;
  using iterator = Storage::iterator;
  using const_iterator = Storage::const_iterator;

  iterator begin() { return v_.begin(); }
  iterator end() { return v_.end(); }
  const_iterator begin() const { return v_.begin(); }
  const_iterator end() const { return v_.end(); }
  const value_type& front() const { return v_.front(); }
  const value_type& back() const { return v_.back(); }
  size_t size() const { return v_.size(); }
  bool empty() const { return v_.empty(); }
  void clear() { v_.clear(); }
  void reserve(size_t n) { v_.reserve(n); }

  iterator lower_bound(uint32_t key);
  const_iterator lower_bound(uint32_t key) const;
  iterator find(uint32_t key);
  const_iterator find(uint32_t key) const;
  // The cell at `key`, made when missing; at the end in constant time.
  Cell& operator[](uint32_t key);
  iterator erase(iterator it) { return v_.erase(it); }

  // Cells for every key that has none, in one merge; keys in any order.
  void Ensure(std::vector<uint32_t> keys);
  // Adds cells whose keys are not there yet, in any order, in one merge.
  void InsertMany(std::vector<value_type> cells);
  // Replaces everything by `cells` (unique keys, any order).
  void Assign(Storage cells);
  // The same for cells whose keys ascend already.
  void AssignInOrder(Storage cells) { v_ = std::move(cells); }
  // lower_bound(key) searched outward from the place `near`: cheap when
  // the answer is close to it, as a formula's cells are to the formula.
  const_iterator lower_bound(uint32_t key, size_t near) const;
  // Removes every cell for which pred(key, cell) holds, in one pass.
  template <typename Pred>
  void RemoveIf(Pred pred) {
    std::erase_if(v_, [&](value_type& x) { return pred(x.first, x.second); });
  }

 private:
  Storage v_;
};

struct Sheet {
  std::string name;
  CellMap cells;
  std::vector<Range> merges;
  std::map<int, int> colWidths;    // column -> width in 1/256 of a character
  std::map<int, int> rowHeights;   // row -> height in twips
  SheetKept kept;                  // what its file held besides
  // Rows whose height the file gave without marking it as set by hand (a
  // row made taller by its font): shown at that height, and saved unmarked
  // again, so the height still follows the font where the file is opened.
  std::set<int> rowHeightsUnmarked{};

  const Cell* Find(int row, int col) const;
  Cell& At(int row, int col) { return cells[CellKey(row, col)]; }
  // The used area; nothing when the sheet has no cells.
  bool Bounds(Range& out) const;
  // The merged area that covers the cell, if any.
  const Range* MergeAt(int row, int col) const;
};

// The 56 colours of the default palette as 0xRRGGBB, place 0 first.
const std::array<uint32_t, 56>& DefaultPalette();

class Workbook {
 public:
  Workbook();

  std::vector<Sheet> sheets;
  std::vector<CellStyle> styles;             // entry 0 is the default
  std::array<uint32_t, 56> palette;          // 0xRRGGBB
  bool date1904 = false;                     // day numbers count from 1904 (numformat.h)
  RefStyle refStyle = RefStyle::A1;          // how the book shows and takes references
  BookKept kept;                             // what its file held besides

  // The colour a fill or font colour number stands for (Fill), 0xRRGGBB;
  // `automatic` for the text and window colours and numbers out of range.
  uint32_t ColourOf(int number, uint32_t automatic) const;

  // The index of `style` in the table, added when new.
  uint32_t StyleIndex(const CellStyle& style);
  const CellStyle& StyleOf(const Cell& c) const { return styles[c.style < styles.size() ? c.style : 0]; }

  int SheetIndex(std::string_view name) const;   // ignoring case; -1 when missing
  SheetLookup Lookup() const;
  SheetNamer Namer() const;

  // One sheet "Sheet1", no styles but the default.
  void Clear();

  // Sets what a reader typed: "=..." a formula, a number, TRUE/FALSE, an
  // error text, "" nothing (the style stays), anything else text. Formulas
  // are read in the book's reference style (or `style`); the cell keeps
  // them in A1 style, which files and the dump use.
  void SetInput(int sheet, int row, int col, const std::string& text) { SetInput(sheet, row, col, text, refStyle); }
  void SetInput(int sheet, int row, int col, const std::string& text, RefStyle style);
  // The cell's value through its number format, as the grid shows it.
  ShownValue Shown(const Cell& c) const { return FormatValue(c.value, StyleOf(c).format, date1904); }
  // The text the cell editor shows: the formula in the book's reference
  // style, or the value.
  std::string InputText(int sheet, int row, int col) const;
  // The formula as typed in A1 style ("=..."); "" when the cell has none.
  std::string FormulaText(const Cell& c) const {
    return !c.formula.empty() || !c.tree ? c.formula.str() : PrintFormula(*c.Tree(), Namer());
  }
  // Parses the cell's formula again against this workbook's sheets.
  void Reparse(Cell& cell) const;

  // Recalculates every formula; circular references give #REF!.
  void Recalculate();
  // The same, told where the formula cells of some sheets are: `places[s]`,
  // when set, holds the place in sheet s's cells of each of its formula
  // cells, ascending (a file reader knows them as it reads them), so those
  // sheets' cells are not searched for formulas.
  void Recalculate(const std::vector<std::optional<std::vector<uint32_t>>>& places);

 private:
  std::map<CellStyle, uint32_t> styleIndex_;
};

}  // namespace sheet
