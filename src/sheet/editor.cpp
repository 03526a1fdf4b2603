/*
 * Carries out edits on the active sheet of a workbook and keeps their undo and redo history. An
 * edit first calls Begin, which refuses a protected sheet and saves a copy of the active one, then
 * changes cells, and ends in Done, which recalculates the book. Undo and Redo pass such copies
 * between two stacks through Restore. Edits that move cells (Sort, Insert, Delete) also rewrite
 * the formula trees, by way of MoveFormula and a rule that says how one reference changes. Large
 * selections are cut down by Clip before cells are made or visited.
 */
#include "sheet/editor.h"

#include <algorithm>
#include <optional>

#include "sheet/treemove.h"
#include "sheet/xlsfile.h"

namespace sheet {

namespace {

using P = PresetEdge;
// Item: left, top, right, bottom, inner lines.
constexpr BorderPreset kPresets[kBorderPresets] = {
    {P::Default, P::Default, P::Default, P::Default, P::Default},   // 0 all borders removed
    {P::Keep, P::Keep, P::Keep, P::Double, P::Keep},                // 1
    {P::Keep, P::Thin, P::Keep, P::Thick, P::Keep},                 // 2
    {P::Keep, P::Keep, P::Keep, P::Thin, P::Keep},                  // 3
    {P::Keep, P::Keep, P::Keep, P::Thick, P::Keep},                 // 4
    {P::Thin, P::Thin, P::Thin, P::Thin, P::Thin},                  // 5 every cell boxed
    {P::Thin, P::Keep, P::Keep, P::Keep, P::Keep},                  // 6
    {P::Keep, P::Thin, P::Keep, P::Thin, P::Keep},                  // 7
    {P::Thin, P::Thin, P::Thin, P::Thin, P::Keep},                  // 8
    {P::Keep, P::Keep, P::Thin, P::Keep, P::Keep},                  // 9
    {P::Keep, P::Thin, P::Keep, P::Double, P::Keep},                // 10
    {P::Thick, P::Thick, P::Thick, P::Thick, P::Keep},              // 11
};

// Keep ends up as Default here, so a caller must test for Keep first, as Borders does; otherwise
// an edge meant to stay would be wiped.
Edge ToEdge(PresetEdge e) {
  switch (e) {
    case P::Thin: return Edge::Thin;
    case P::Thick: return Edge::Thick;
    case P::Double: return Edge::Double;
    default: return Edge::Default;
  }
}

// Undo keeps whole sheets; the deepest history is bounded in steps and in
// the cells it holds.
constexpr size_t kMaxSteps = 50;
constexpr size_t kMaxHistoryCells = 1'000'000;

using MoveFn = std::function<std::optional<CellPos>(int row, int col)>;

// A reference after cells of `movedSheet` moved: it follows its cells; one
// whose cell went is #REF!. An area for which `areaFollows` says no keeps
// its place (cells moved only within a band of rows or columns it reaches
// out of); with `clipAreas` an area whose ends went keeps what is left of it.
RefValue MoveRef(const RefValue& n, int ownSheet, int movedSheet, const MoveFn& move, bool clipAreas,
                 const std::function<bool(const RefValue&)>& areaFollows) {
  // A negative sheet stands for the sheet the formula is on, so the same reference may or may not
  // be affected, depending on ownSheet.
  int target = n.sheet < 0 ? ownSheet : n.sheet;
  if ((n.kind != Node::Kind::Ref && n.kind != Node::Kind::Area) || target != movedSheet) return n;
  RefValue m = n;
  auto a = move(n.a.row, n.a.col);
  if (n.kind == Node::Kind::Ref) {
    if (!a) m.kind = Node::Kind::BadRef;
    else m.a.row = a->row, m.a.col = a->col;
    return m;
  }
  // Asked before the corners are moved: an area that reaches out of the shifted band would
  // otherwise be torn, one corner moving and the other not.
  if (!areaFollows(n)) return n;
  auto b = move(n.b.row, n.b.col);
  if (clipAreas && (!a || !b)) {
    // Whole rows or columns went: the area keeps what is left of it.
    std::optional<CellPos> first, last;
    // Searches inward from each end for a cell that survives. With rows 0 to 1 deleted, an area
    // over rows 0 to 4 finds row 2 first (now row 0) and row 4 last (now row 2), so it becomes
    // rows 0 to 2. If nothing survives, both stay empty and the area turns into #REF! below.
    for (int r = n.a.row; r <= n.b.row && !first; ++r)
      for (int c = n.a.col; c <= n.b.col && !first; ++c) first = move(r, c);
    for (int r = n.b.row; r >= n.a.row && !last; --r)
      for (int c = n.b.col; c >= n.a.col && !last; --c) last = move(r, c);
    a = first, b = last;
  }
  // Without clipping, one lost corner is enough: an insertion that pushes the area's end off the
  // grid makes the whole area #REF!.
  if (!a || !b) {
    m.kind = Node::Kind::BadRef;
    return m;
  }
  m.a.row = a->row, m.a.col = a->col, m.b.row = b->row, m.b.col = b->col;
  return m;
}

// A reference of a formula moved by (dRow, dCol) as a copy moves it:
// relative parts keep their distance from the formula's cell, absolute
// parts stay. A reference pushed off the grid becomes #REF!.
RefValue OffsetRef(const RefValue& n, int dRow, int dCol) {
  if (n.kind != Node::Kind::Ref && n.kind != Node::Kind::Area) return n;
  RefValue m = n;
  bool off = false;
  auto move = [&](RefPart& p) {
    if (!p.rowAbs) p.row += dRow;
    if (!p.colAbs) p.col += dCol;
    off = off || p.row < 0 || p.row >= kMaxRows || p.col < 0 || p.col >= kMaxCols;
  };
  move(m.a);
  if (n.kind == Node::Kind::Area) {
    move(m.b);
    // A relative end may pass an absolute one, and Range needs top <= bottom. B$5:B8 moved up five
    // rows has ends 5 and 3, so they swap and give B3:B$5; the absolute flags swap too, since they
    // belong to the row and not to the corner.
    if (m.b.row < m.a.row) std::swap(m.a.row, m.b.row), std::swap(m.a.rowAbs, m.b.rowAbs);
    if (m.b.col < m.a.col) std::swap(m.a.col, m.b.col), std::swap(m.a.colAbs, m.b.colAbs);
  }
  if (off) m.kind = Node::Kind::BadRef;
  return m;
}

// A formula cell after it moved by (dRow, dCol) and its references changed
// as `change` says: its tree as the mover gives it, read from its new place
// (its own, when that shift is more than a shift holds). False when nothing
// changed.
bool MoveFormula(Cell& cell, int dRow, int dCol, TreeMover& mover, const RefChange& change) {
  // The shift is the cell's distance from the place its tree was read for, so moves add up: a cell
  // with a row shift of 3 that moves down 2 gets 5. That lets the tree itself stay as it is when
  // its references need no other change.
  const Shift from = cell.shift;
  const int rows = from.Rows() + dRow, cols = from.Cols() + dCol;
  const bool fits = cols >= -256 && cols <= 255 && rows >= -(1 << 22) && rows < (1 << 22);
  const Shift to = fits ? Shift::By(rows, cols) : Shift{};
  NodePtr tree = mover.Move(cell.tree, from, to, change);
  // Both must be equal: the mover may hand back the same tree while the shift differs, and the
  // cell still has to take the new shift.
  if (tree == cell.tree && to.bits == from.bits) return false;
  cell.tree = std::move(tree);
  cell.shift = to;
  cell.formula.clear();   // the tree says it now
  return true;
}

// The order of kinds in an ascending sort: numbers, text, booleans, errors. Sort tests for 4, the
// empty value, by number, so a new kind must not take that rank.
int Rank(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Number: return 0;
    case Value::Kind::Text: return 1;
    case Value::Kind::Bool: return 2;
    case Value::Kind::Error: return 3;
    default: return 4;
  }
}

}  // namespace

// An item out of range gives the nearest preset, -1 the first and 12 the last, whereas Borders
// refuses such an item.
const BorderPreset& BorderPresetAt(int item) { return kPresets[std::clamp(item, 0, kBorderPresets - 1)]; }

// Null for an unknown tag, which Summary takes as a refusal.
const char* SummaryFunction(int tag) {
  static const char* const kNames[] = {"SUM", "AVERAGE", "COUNT", "MAX", "MIN"};
  return tag >= 0 && tag < 5 ? kNames[tag] : nullptr;
}

void SheetEditor::New() {
  wb_.Clear();
  Reset();
}

// Snapshots name their sheets by index only. If they outlived a change of book, Undo would put the
// old book's cells into the new one.
void SheetEditor::Reset() {
  active = 0;
  typingKey_ = -1;
  undo_.clear();
  redo_.clear();
}

// Adds a step and drops the oldest ones while either bound is passed; undo and redo are bounded
// separately. Three snapshots of 400,000 cells make 1,200,000, so the oldest goes and 800,000
// remain. The newest step stays even when it alone is over the bound, so the last edit can be
// undone.
void SheetEditor::Push(std::deque<Snapshot>& stack, Snapshot s) {
  stack.push_back(std::move(s));
  size_t cells = 0;
  auto size = [](const Snapshot& x) {
    size_t n = x.data.cells.size();
    for (const auto& o : x.others) n += o.second.cells.size();
    return n;
  };
  for (const auto& x : stack) cells += size(x);
  while (stack.size() > 1 && (stack.size() > kMaxSteps || cells > kMaxHistoryCells)) {
    cells -= size(stack.front());
    stack.pop_front();
  }
}

// Opens an undo step and must run before the edit touches the sheet, as it copies the sheet as it
// stands. A call with the same non-negative typing key as the last one adds no step, so a run of
// keystrokes in one cell is undone at once.
bool SheetEditor::Begin(int typingKey) {
  if (protectedSheet || active < 0 || size_t(active) >= wb_.sheets.size()) return false;
  bool sameTyping = typingKey >= 0 && typingKey == typingKey_ && !undo_.empty();
  typingKey_ = typingKey;
  // Leaving redo_ alone is right here: Restore, which fills it, also resets typingKey_, so typing
  // that goes on has nothing to redo.
  if (sameTyping) return true;
  Push(undo_, Snapshot{active, Active(), {}});
  redo_.clear();
  return true;
}

// Stores the text of a cell while it is being typed, unread: "12" stays text until SetInput takes
// it as input. The cell's key serves as the typing key, so moving to another cell starts a new
// undo step.
bool SheetEditor::TypeText(int row, int col, const std::string& text) {
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) return false;
  if (!Begin(int(CellKey(row, col)))) return false;
  if (text.empty()) {
    wb_.SetInput(active, row, col, "");
  } else {
    Cell& c = Active().At(row, col);
    // A formula left on the cell would be calculated in Done and replace the typed text.
    c.formula.clear();
    c.SetTree(nullptr);
    c.value = Value::Str(text);
  }
  Done();
  return true;
}

// Recalculates the whole book and not just the active sheet, since formulas on other sheets may
// read the changed cells.
void SheetEditor::Done() { wb_.Recalculate(); }

// Undo and Redo are this one exchange with the stacks swapped: the newest snapshot of `from` goes
// into the book, and the state it replaces goes onto `to`. That state covers the same sheets as
// the snapshot, so the opposite command can bring them all back.
bool SheetEditor::Restore(std::deque<Snapshot>& from, std::deque<Snapshot>& to) {
  typingKey_ = -1;
  if (from.empty()) return false;
  Snapshot s = std::move(from.back());
  from.pop_back();
  // A step whose sheet is no longer there is dropped without changing the book.
  if (size_t(s.sheet) >= wb_.sheets.size()) return false;
  Snapshot now{s.sheet, wb_.sheets[size_t(s.sheet)], {}};
  for (auto& [index, sheet] : s.others) {
    if (size_t(index) >= wb_.sheets.size()) continue;
    // The current sheet is moved out before the saved one takes its place, which spares a copy.
    now.others.emplace_back(index, std::move(wb_.sheets[size_t(index)]));
    wb_.sheets[size_t(index)] = std::move(sheet);
  }
  Push(to, std::move(now));
  wb_.sheets[size_t(s.sheet)] = std::move(s.data);
  // The restored sheet becomes the active one, so the change is made where the reader is looking.
  active = s.sheet;
  Done();
  return true;
}

bool SheetEditor::Undo() { return Restore(undo_, redo_); }
bool SheetEditor::Redo() { return Restore(redo_, undo_); }

// Commits a cell's input. The shortcut for an unchanged value is off while typing is open, because
// the cell then holds TypeText's raw text, which still has to be read as input.
bool SheetEditor::SetInput(int row, int col, const std::string& text) {
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) return false;
  // Typing a value again is no step; a formula is parsed again (the sheets
  // it names may have changed).
  if (!text.empty() && text[0] != '=' && wb_.InputText(active, row, col) == text && typingKey_ < 0) return true;
  // A commit in the cell being typed joins the typing's undo step, so typing "1", "12" and
  // committing is one step. In another cell the key is -1 and the commit gets a step of its own.
  int key = typingKey_ == int(CellKey(row, col)) ? typingKey_ : -1;
  if (!Begin(key)) return false;
  // The typing is over: the next keystroke, even in this cell, must open a new step.
  typingKey_ = -1;
  wb_.SetInput(active, row, col, text);
  Done();
  return true;
}

// Keeps work on whole rows, columns or sheets in bounds. Up to 1,000,000 cells pass unchanged: 15
// full columns are 983,040 cells, while 16 are 1,048,576 and are cut to the used part of the
// sheet. The result holds at least one cell, on which Sort relies when it reads the first column.
Range SheetEditor::Clip(const Range& r) const {
  if (int64_t(r.Rows()) * r.Cols() <= 1'000'000) return r;
  Range used;
  // With nothing used, or nothing used inside the range, the top left cell stands for the
  // selection.
  if (!Active().Bounds(used)) return Range{r.top, r.left, r.top, r.left};
  Range c{std::max(r.top, used.top), std::max(r.left, used.left), std::min(r.bottom, used.bottom),
          std::min(r.right, used.right)};
  if (c.top > c.bottom || c.left > c.right) return Range{r.top, r.left, r.top, r.left};
  return c;
}

// Runs `change` on the style of each cell in the clipped range, making cells that do not exist
// yet, since an empty cell can carry a style too.
bool SheetEditor::Format(const Range& whole, const std::function<void(CellStyle&)>& change) {
  const Range r = Clip(whole);
  if (!Begin()) return false;
  Sheet& s = Active();
  std::vector<uint32_t> keys;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) keys.push_back(CellKey(row, col));
  // All missing cells are made in one merge, so At in the loop below finds them and need not
  // insert one by one.
  s.cells.Ensure(std::move(keys));
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      Cell& c = s.At(row, col);
      // Cells refer to styles by index and may share one, so the change is made on a copy, and the
      // cell then gets the index for the result.
      CellStyle style = wb_.StyleOf(c);
      change(style);
      c.style = wb_.StyleIndex(style);
    }
  Done();
  return true;
}

// Format with an empty change serves to open the undo step and make the cells; when it fails,
// nothing is drawn. The second part must not call Begin again, or one command would take two
// undos. Clipping the clipped range again gives the same range, so both parts cover the same
// cells.
bool SheetEditor::Borders(const Range& whole, int item) {
  if (item < 0 || item >= kBorderPresets) return false;
  const Range r = Clip(whole);
  const BorderPreset& p = kPresets[item];
  return Format(r, [&](CellStyle&) {}) && [&] {
    // Format made every cell; now set the edges cell by cell. An edge the
    // tool draws is drawn anew, in the engine's colour.
    auto draw = [](Edge& edge, uint8_t& colour, PresetEdge e) {
      edge = ToEdge(e);
      colour = kEdgeColour;
    };
    Sheet& s = Active();
    for (int row = r.top; row <= r.bottom; ++row)
      for (int col = r.left; col <= r.right; ++col) {
        Cell& c = s.At(row, col);
        CellStyle st = wb_.StyleOf(c);
        // Inner lines go on all four sides of a cell, and the outer ones come after so that they
        // win on the rim. Preset 10 keeps the inner lines: the first row gets a thin top, the last
        // row a double bottom, and the other edges stay as they were.
        if (p.inner != P::Keep) {
          draw(st.left, st.leftColour, p.inner);
          draw(st.top, st.topColour, p.inner);
          draw(st.right, st.rightColour, p.inner);
          draw(st.bottom, st.bottomColour, p.inner);
        }
        if (p.left != P::Keep && col == r.left) draw(st.left, st.leftColour, p.left);
        if (p.top != P::Keep && row == r.top) draw(st.top, st.topColour, p.top);
        if (p.right != P::Keep && col == r.right) draw(st.right, st.rightColour, p.right);
        if (p.bottom != P::Keep && row == r.bottom) draw(st.bottom, st.bottomColour, p.bottom);
        c.style = wb_.StyleIndex(st);
      }
    return true;
  }();
}

namespace {
// The heavier of two edges that meet, the first on a tie, with its colour.
Edge Heavier(Edge e1, uint8_t c1, Edge e2, uint8_t c2, uint8_t* colour) {
  const bool second = EdgeWeight(e2) > EdgeWeight(e1);
  if (colour) *colour = second ? c2 : c1;
  return second ? e2 : e1;
}
}  // namespace

// The line between two cells may be stored as the right edge of one or the left edge of the other,
// so both are looked at. A missing cell, or the place past the last column, counts as a cell with
// the default style; on a tie the left cell's colour is used.
Edge SheetEditor::LineRightOf(const Workbook& wb, const Sheet& s, int row, int col, uint8_t* colour) {
  const Cell* a = s.Find(row, col);
  const Cell* b = col + 1 < kMaxCols ? s.Find(row, col + 1) : nullptr;
  static const CellStyle none;
  const CellStyle& sa = a ? wb.StyleOf(*a) : none;
  const CellStyle& sb = b ? wb.StyleOf(*b) : none;
  return Heavier(sa.right, sa.rightColour, sb.left, sb.leftColour, colour);
}

// The same for the line between a row and the next; on a tie the upper cell's colour is used.
Edge SheetEditor::LineBelow(const Workbook& wb, const Sheet& s, int row, int col, uint8_t* colour) {
  const Cell* a = s.Find(row, col);
  const Cell* b = row + 1 < kMaxRows ? s.Find(row + 1, col) : nullptr;
  static const CellStyle none;
  const CellStyle& sa = a ? wb.StyleOf(*a) : none;
  const CellStyle& sb = b ? wb.StyleOf(*b) : none;
  return Heavier(sa.bottom, sa.bottomColour, sb.top, sb.topColour, colour);
}

// A single cell is refused before Begin, so no empty undo step is left behind. The values of the
// covered cells are not touched.
bool SheetEditor::Merge(const Range& r) {
  if (r.top == r.bottom && r.left == r.right) return false;
  if (!Begin()) return false;
  Sheet& s = Active();
  // Overlapping areas give way to the new one.
  std::erase_if(s.merges, [&](const Range& m) { return m.Overlaps(r); });
  s.merges.push_back(r);
  Done();
  return true;
}

// A merged area goes whole even if the range touches just one of its cells.
bool SheetEditor::Split(const Range& r) {
  if (!Begin()) return false;
  std::erase_if(Active().merges, [&](const Range& m) { return m.Overlaps(r); });
  Done();
  return true;
}

// Sorts the rows of the range by the values in its first column. The cells are lifted out of the
// sheet, the lines put in order, and the cells inserted again at their new rows; columns outside
// the range do not move.
bool SheetEditor::Sort(const Range& whole, bool ascending) {
  const Range r = Clip(whole);
  if (!Begin()) return false;
  Sheet& s = Active();
  struct Line {
    int from;   // the row it had before the sort
    std::vector<std::optional<Cell>> cells;
  };
  std::vector<Line> rows;
  for (int row = r.top; row <= r.bottom; ++row) {
    Line line{row, {}};
    for (int col = r.left; col <= r.right; ++col) {
      auto it = s.cells.find(CellKey(row, col));
      if (it != s.cells.end()) line.cells.push_back(std::move(it->second));
      else line.cells.push_back(std::nullopt);
    }
    rows.push_back(std::move(line));
  }
  // Takes away the emptied cells that the moves above left in the map, before the sorted ones are
  // inserted under the same keys.
  s.cells.RemoveIf([&](uint32_t key, const Cell&) { return r.Contains(KeyRow(key), KeyCol(key)); });
  auto key = [](const Line& line) -> const Value& {
    static const Value kEmpty;
    return line.cells[0] ? line.cells[0]->value : kEmpty;
  };
  // Stable, and descending order turns the comparison round instead of reversing the result, so
  // rows with equal keys keep their order in both directions.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) {
    const Value &a = key(x), &b = key(y);
    int ra = Rank(a), rb = Rank(b);
    if (ra == 4 || rb == 4) return ra < rb;   // empty keys last either way
    // Descending order turns the kinds round as well: errors, booleans, text, numbers.
    if (ra != rb) return ascending ? ra < rb : ra > rb;
    int c = 0;
    if (a.kind == Value::Kind::Number) c = a.number < b.number ? -1 : a.number > b.number;
    else if (a.kind == Value::Kind::Text) {
      // Compared without regard to case, so "Apple" and "apple" tie and keep their order. Two
      // errors tie as well, since c stays 0 for them.
      std::string p = a.text, q = b.text;
      for (auto& ch : p) ch = char(std::tolower((unsigned char)ch));
      for (auto& ch : q) ch = char(std::tolower((unsigned char)ch));
      c = p < q ? -1 : p > q;
    } else if (a.kind == Value::Kind::Bool) c = int(a.boolean) - int(b.boolean);
    return ascending ? c < 0 : c > 0;
  });
  // A formula travels with its row as if copied there: "=B2*2" on row 2
  // reads "=B5*2" on row 5, "$B$2" stays. References to the sorted cells
  // from elsewhere keep their addresses, as spreadsheets have it.
  TreeMover mover;
  std::vector<CellMap::value_type> placed;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int to = r.top + int(i), by = to - rows[i].from;
    for (size_t j = 0; j < rows[i].cells.size(); ++j) {
      auto& c = rows[i].cells[j];
      if (!c) continue;
      // A row that stays in place keeps its formulas untouched. Otherwise the cell and its
      // relative references move by the same number of rows.
      if (by != 0 && c->tree)
        MoveFormula(*c, by, 0, mover, [by](const RefValue& ref) { return OffsetRef(ref, by, 0); });
      placed.emplace_back(CellKey(to, r.left + int(j)), std::move(*c));
    }
  }
  s.cells.InsertMany(std::move(placed));
  Done();
  return true;
}

bool SheetEditor::Clear(const Range& r) {
  if (!Begin()) return false;
  // Values go; formatted cells stay with their style, plain ones go whole.
  Active().cells.RemoveIf([&](uint32_t key, Cell& c) {
    // The test also does the clearing: a cell in the range is emptied here, and the answer just
    // decides whether the emptied cell is removed too.
    if (!r.Contains(KeyRow(key), KeyCol(key))) return false;
    c.value = Value();
    c.formula.clear();
    c.SetTree(nullptr);
    return c.style == 0;
  });
  Done();
  return true;
}

// Gives the displayed values, not the formulas, with a tab between columns and a line end after
// every row, the last one included. This is the form Paste reads; a missing cell leaves its field
// empty, so the columns stay aligned.
std::string SheetEditor::CopyText(const Range& whole) const {
  const Range r = Clip(whole);
  std::string out;
  const Sheet& s = Active();
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      if (col > r.left) out += '\t';
      if (const Cell* c = s.Find(row, col)) out += DisplayText(c->value);
    }
    out += '\n';
  }
  return out;
}

// Splits the text into fields first and writes them afterwards. "a\tb\n" pasted at A1 fills A1 and
// B1; the final line end adds no row, because the loop stops at the end of the text. Rows and
// columns past the grid are dropped.
bool SheetEditor::Paste(int row, int col, const std::string& text) {
  if (text.empty() || !Begin()) return false;
  struct Field {
    int row, col;
    std::string text;
  };
  std::vector<Field> fields;
  size_t start = 0;
  int r = row;
  while (start < text.size() && r < kMaxRows) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Lines that end in CR LF would otherwise leave a stray character in their last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t f = 0;
    int c = col;
    for (;;) {
      size_t tab = line.find('\t', f);
      if (c < kMaxCols) fields.push_back({r, c, line.substr(f, tab == std::string::npos ? std::string::npos : tab - f)});
      if (tab == std::string::npos) break;
      f = tab + 1;
      ++c;
    }
    ++r;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The cells that get text are made in one merge first.
  std::vector<uint32_t> keys;
  // Empty fields are left out, as they clear a cell and need none made for them.
  for (const auto& f : fields)
    if (!f.text.empty()) keys.push_back(CellKey(f.row, f.col));
  Active().cells.Ensure(std::move(keys));
  for (const auto& f : fields) wb_.SetInput(active, f.row, f.col, f.text);
  Done();
  return true;
}

bool SheetEditor::Insert(const Range& r, ShiftKind kind) { return Shift(r, kind, true); }
bool SheetEditor::Delete(const Range& r, ShiftKind kind) { return Shift(r, kind, false); }

// One rule, `move`, says where each cell goes; the cells, the references in all sheets and the
// merged areas are all carried by it, so they stay in agreement. Insertion pushes everything from
// the range's start onward, while deletion drops what is inside and pulls up what lies behind:
// with rows 2 to 4 deleted, row 6 becomes row 3.
bool SheetEditor::Shift(const Range& r, ShiftKind kind, bool insert) {
  if (!Begin()) return false;
  const int rows = r.Rows(), cols = r.Cols();
  // Where a cell goes; nothing when it is deleted or pushed off the grid.
  MoveFn move = [&](int row, int col) -> std::optional<CellPos> {
    bool inRows = row >= r.top && row <= r.bottom, inCols = col >= r.left && col <= r.right;
    CellPos p{row, col};
    switch (kind) {
      case ShiftKind::EntireRow:
        if (insert) { if (row >= r.top) p.row += rows; }
        else if (inRows) return std::nullopt;
        else if (row > r.bottom) p.row -= rows;
        break;
      case ShiftKind::EntireColumn:
        if (insert) { if (col >= r.left) p.col += cols; }
        else if (inCols) return std::nullopt;
        else if (col > r.right) p.col -= cols;
        break;
      case ShiftKind::Sideways:
        // A sideways shift moves just the rows of the range; cells above and below it stay.
        // Vertical does the same by columns.
        if (!inRows) break;
        if (insert) { if (col >= r.left) p.col += cols; }
        else if (inCols) return std::nullopt;
        else if (col > r.right) p.col -= cols;
        break;
      case ShiftKind::Vertical:
        if (!inCols) break;
        if (insert) { if (row >= r.top) p.row += rows; }
        else if (inRows) return std::nullopt;
        else if (row > r.bottom) p.row -= rows;
        break;
    }
    if (p.row >= kMaxRows || p.col >= kMaxCols) return std::nullopt;
    return p;
  };
  Sheet& s = Active();
  LeavePlacedRecords(s);
  // References into this sheet follow their cells, from every sheet.
  bool clip = !insert && (kind == ShiftKind::EntireRow || kind == ShiftKind::EntireColumn);
  // In a partial shift an area follows only if it lies wholly within the moving band. With rows 2
  // to 4 shifted sideways, an area over rows 3 to 4 follows and one over rows 1 to 4 keeps its
  // address.
  auto areaFollows = [&](const RefValue& n) {
    if (kind == ShiftKind::Sideways) return n.a.row >= r.top && n.b.row <= r.bottom;
    if (kind == ShiftKind::Vertical) return n.a.col >= r.left && n.b.col <= r.right;
    return true;
  };
  TreeMover mover;
  // `change` holds this variable by reference, so it must name the sheet whose formulas are being
  // moved; the loop over the other sheets sets it anew for each.
  int ownSheet = active;
  const RefChange change = [&](const RefValue& ref) { return MoveRef(ref, ownSheet, active, move, clip, areaFollows); };
  CellMap::Storage moved;
  for (auto& [key, cell] : s.cells)
    if (auto to = move(KeyRow(key), KeyCol(key))) {
      // The formula is rewritten before the cell is moved out, with the cell's own displacement as
      // well as the changed references.
      if (cell.tree) MoveFormula(cell, to->row - KeyRow(key), to->col - KeyCol(key), mover, change);
      moved.emplace_back(CellKey(to->row, to->col), std::move(cell));
    }
  s.cells.Assign(std::move(moved));
  std::vector<Range> merges;
  // A merged area survives if both corners do and its size is unchanged. A row inserted through
  // the middle of B2:B4 moves just the lower corner, so that merge is dropped.
  for (const auto& m : s.merges) {
    auto a = move(m.top, m.left), b = move(m.bottom, m.right);
    if (a && b && b->row - a->row == m.bottom - m.top && b->col - a->col == m.right - m.left)
      merges.push_back(Range{a->row, a->col, b->row, b->col});
  }
  s.merges = std::move(merges);
  // Where row or column k goes; -1 when it is deleted or pushed past the limit.
  auto shifted = [](int k, int first, int last, int n, bool ins, int limit) {
    if (ins && k >= first) k += n;
    else if (!ins && k >= first && k <= last) return -1;
    else if (!ins && k > last) k -= n;
    return k < limit ? k : -1;
  };
  auto shiftMap = [&](std::map<int, int>& sizes, int first, int last, int n, bool ins, int limit) {
    // Built as a new map, since a shifted key may equal one not yet visited.
    std::map<int, int> out;
    for (const auto& [key, v] : sizes)
      if (int k = shifted(key, first, last, n, ins, limit); k >= 0) out[k] = v;
    sizes = std::move(out);
  };
  // Heights and widths belong to whole rows and columns, so a partial shift leaves them alone.
  if (kind == ShiftKind::EntireRow) {
    shiftMap(s.rowHeights, r.top, r.bottom, rows, insert, kMaxRows);
    std::set<int> unmarked;
    for (int row : s.rowHeightsUnmarked)
      if (int k = shifted(row, r.top, r.bottom, rows, insert, kMaxRows); k >= 0) unmarked.insert(k);
    s.rowHeightsUnmarked = std::move(unmarked);
  }
  if (kind == ShiftKind::EntireColumn) shiftMap(s.colWidths, r.left, r.right, cols, insert, kMaxCols);
  for (size_t si = 0; si < wb_.sheets.size(); ++si) {
    // A second pass over the active sheet would shift its references twice.
    if (int(si) == active) continue;   // moved with its cells above
    ownSheet = int(si);
    bool kept = false;
    for (auto& [key, cell] : wb_.sheets[si].cells) {
      if (!cell.tree) continue;
      // Undo must bring this sheet's formulas back too.
      if (!kept && mover.Move(cell.tree, cell.shift, cell.shift, change) != cell.tree) {
        // Copied before the first formula of this sheet changes, into the step this edit opened;
        // the trial Move above returns the same tree when nothing would change, so sheets without
        // affected formulas are not copied.
        undo_.back().others.emplace_back(int(si), wb_.sheets[si]);
        kept = true;
      }
      // Cells on the other sheets stay where they are, so just their references change.
      MoveFormula(cell, 0, 0, mover, change);
    }
  }
  Done();
  return true;
}

// Puts the function's formula under the last column of the range: tag 0 over A1:B3 sums both
// columns into B4. A range that ends on the last row has no place below it and is refused.
// SetInput supplies the undo step and the recalculation.
bool SheetEditor::Summary(const Range& r, int tag) {
  const char* fn = SummaryFunction(tag);
  if (!fn || r.bottom + 1 >= kMaxRows) return false;
  // Written in the book's reference style, relative to the summary's cell.
  auto range = std::make_shared<Node>();
  range->kind = r.top == r.bottom && r.left == r.right ? Node::Kind::Ref : Node::Kind::Area;
  range->a = RefPart{r.top, r.left, false, false};
  range->b = RefPart{r.bottom, r.right, false, false};
  auto call = std::make_shared<Node>();
  call->kind = Node::Kind::Func;
  call->text = fn;
  call->args.push_back(range);
  return SetInput(r.bottom + 1, r.right, PrintFormula(*call, wb_.Namer(), RefForm{wb_.refStyle, r.bottom + 1, r.right}));
}

}  // namespace sheet
