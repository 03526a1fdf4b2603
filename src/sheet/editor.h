// What a reader does to a sheet, as plain operations over the cell model:
// typing, formatting, borders, merging, sorting, clipboard text, inserting
// and deleting cells, summaries, with one undo step per operation. The
// window turns its buttons into these calls; tests call them directly.
//
// Every operation works on the active sheet, refuses (returns false) while
// the book is protected against editing, snapshots the sheet for undo, and
// recalculates afterwards.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "sheet/workbook.h"

namespace sheet {

// The twelve border presets of the tool bar, item 0 to 11.
constexpr int kBorderPresets = 12;
// An edge of a preset: Keep leaves the edge alone.
enum class PresetEdge : uint8_t { Keep, Default, Thin, Thick, Double };
struct BorderPreset {
  PresetEdge left, top, right, bottom, inner;
};
const BorderPreset& BorderPresetAt(int item);

// How inserted or deleted cells make room or close the gap.
enum class ShiftKind { Sideways, Vertical, EntireRow, EntireColumn };

// The summary functions of the Sum button by tag 0 to 4.
const char* SummaryFunction(int tag);   // "SUM", "AVERAGE", "COUNT", "MAX", "MIN"; nullptr otherwise

class SheetEditor {
 public:
  explicit SheetEditor(Workbook& wb) : wb_(wb) {}

  Workbook& Book() { return wb_; }
  const Workbook& Book() const { return wb_; }
  Sheet& Active() { return wb_.sheets[size_t(active)]; }
  const Sheet& Active() const { return wb_.sheets[size_t(active)]; }

  int active = 0;
  bool protectedSheet = false;

  // A fresh workbook with one empty sheet; the history is dropped.
  void New();
  // After the workbook was replaced (a file loaded): first sheet, no history.
  void Reset();

  bool SetInput(int row, int col, const std::string& text);
  // Text as the cell editor holds it while the reader types: literal text,
  // not yet a value. Typing into one cell, and the SetInput that ends it,
  // make one undo step.
  bool TypeText(int row, int col, const std::string& text);
  bool Format(const Range& r, const std::function<void(CellStyle&)>& change);
  bool Borders(const Range& r, int item);
  bool Merge(const Range& r);
  bool Split(const Range& r);
  bool Sort(const Range& r, bool ascending);
  bool Clear(const Range& r);
  // Tab-separated rows as the clipboard carries them; shown values.
  std::string CopyText(const Range& r) const;
  bool Paste(int row, int col, const std::string& text);
  bool Insert(const Range& r, ShiftKind kind);
  bool Delete(const Range& r, ShiftKind kind);
  // "=" + function + "(" + range + ")" in the cell below the range's bottom
  // row, in its rightmost column.
  bool Summary(const Range& r, int tag);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  bool Undo();
  bool Redo();

  // The line between two cells as it is drawn: the stronger of the two
  // cells' edges that meet there (a right edge is the next column's left),
  // and in `colour` that edge's colour.
  Edge LineRightOf(int row, int col, uint8_t* colour = nullptr) const {
    return LineRightOf(wb_, Active(), row, col, colour);
  }
  Edge LineBelow(int row, int col, uint8_t* colour = nullptr) const { return LineBelow(wb_, Active(), row, col, colour); }
  static Edge LineRightOf(const Workbook& wb, const Sheet& s, int row, int col, uint8_t* colour = nullptr);
  static Edge LineBelow(const Workbook& wb, const Sheet& s, int row, int col, uint8_t* colour = nullptr);

 private:
  struct Snapshot {
    int sheet;
    Sheet data;
    // Other sheets the step changed (formulas following cells moved by an
    // insert or delete), as they were.
    std::vector<std::pair<int, Sheet>> others;
  };
  // Undo or redo: `s` goes back in; what it replaces goes onto `other`.
  bool Restore(std::deque<Snapshot>& from, std::deque<Snapshot>& to);
  bool Begin(int typingKey = -1);
  void Done();
  void Push(std::deque<Snapshot>& stack, Snapshot s);
  bool Shift(const Range& r, ShiftKind kind, bool insert);
  // A selection of more than a million cells (the whole sheet, say) is
  // taken as its part that holds cells: formatting or sorting the empty rest
  // would only make millions of empty cells.
  Range Clip(const Range& r) const;

  Workbook& wb_;
  std::deque<Snapshot> undo_, redo_;
  int typingKey_ = -1;   // the cell being typed into, as row * 256 + col
};

}  // namespace sheet
