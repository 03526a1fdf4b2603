// The reader's operations on a sheet: borders, summaries, undo, protection,
// sorting, clipboard text, insert and delete with their four shift kinds.
#include <gtest/gtest.h>

#include "sheet/editor.h"

using namespace sheet;

namespace {

// The cell's displayed result on the first sheet. A cell that does not exist also gives "", so
// tests that must tell a missing cell from an empty one call Find themselves. The name is not
// checked and has to be a valid one.
std::string Shown(const Workbook& wb, const char* a1) {
  auto p = ParseCellName(a1);
  const Cell* c = wb.sheets[0].Find(p->row, p->col);
  return c ? DisplayText(c->value) : "";
}
// The text as it would be edited, so a formula comes back as a formula where Shown gives its
// result. It follows the workbook's reference style.
std::string Typed(const Workbook& wb, const char* a1) {
  auto p = ParseCellName(a1);
  return wb.InputText(0, p->row, p->col);
}
// Dereferences the parse result unchecked, so `text` must be a valid cell or range name.
Range R(const char* text) { return *ParseRangeName(text); }

}  // namespace

// Each preset draws its edges anew in the engine's colour and leaves the
// others as they were, colour and all; undo brings back what it replaced.
TEST(Borders, TwelvePresetsGiveTheirEdges) {
  using E = Edge;
  constexpr E K = E(255);   // the edge was left alone (stays red Double from before)
  constexpr uint8_t kRed = 10;
  struct Case {
    int item;
    E left, top, right, bottom, inner;
  };
  const Case cases[] = {
      {0, E::Default, E::Default, E::Default, E::Default, E::Default},
      {1, K, K, K, E::Double, K},
      {2, K, E::Thin, K, E::Thick, K},
      {3, K, K, K, E::Thin, K},
      {4, K, K, K, E::Thick, K},
      {5, E::Thin, E::Thin, E::Thin, E::Thin, E::Thin},
      {6, E::Thin, K, K, K, K},
      {7, K, E::Thin, K, E::Thin, K},
      {8, E::Thin, E::Thin, E::Thin, E::Thin, K},
      {9, K, K, E::Thin, K, K},
      {10, K, E::Thin, K, E::Double, K},
      {11, E::Thick, E::Thick, E::Thick, E::Thick, K},
  };
  for (const auto& c : cases) {
    Workbook wb;
    SheetEditor ed(wb);
    const Range sel = R("B2:C3");
    ed.Format(sel, [](CellStyle& s) {
      // Each cell starts with red double lines on its four sides. A preset that leaves an edge
      // alone is then seen to keep them, and item 0 has something to remove.
      s.left = s.top = s.right = s.bottom = Edge::Double;
      s.leftColour = s.topColour = s.rightColour = s.bottomColour = kRed;
    });
    ASSERT_TRUE(ed.Borders(sel, c.item));
    // The line right of (below) a cell: its style and colour.
    auto check = [&](bool right, int row, int col, E want, const char* which) {
      uint8_t colour = 0;
      const E got = right ? ed.LineRightOf(row, col, &colour) : ed.LineBelow(row, col, &colour);
      // K in the table stands for the look from before, so it is compared as Double.
      EXPECT_EQ(got, want == K ? E::Double : want) << "item " << c.item << " " << which;
      // The colour is what tells a redrawn edge from an old one where the style is the same: the
      // bottom of items 1 and 10 is Double before and after, but must change from kRed to
      // kEdgeColour.
      EXPECT_EQ(colour, want == K ? kRed : kEdgeColour) << "item " << c.item << " " << which;
    };
    for (int row : {1, 2}) {
      // Lines are named by the cell to their left or above. For B2:C3, zero-based rows and columns
      // 1 to 2, the left edge is the line right of column 0 and the inner one the line right of
      // column 1. The top edge is likewise the line below row 0.
      check(true, row, 0, c.left, "left");
      check(true, row, 2, c.right, "right");
      check(true, row, 1, c.inner, "inner");
    }
    for (int col : {1, 2}) {
      check(false, 0, col, c.top, "top");
      check(false, 2, col, c.bottom, "bottom");
      check(false, 1, col, c.inner, "inner");
    }
    // Nothing outside the selection changed.
    EXPECT_EQ(wb.sheets[0].Find(0, 0), nullptr);
    EXPECT_EQ(wb.sheets[0].Find(3, 3), nullptr);
    // One undo takes back the whole preset and stops there, so the red double lines of the earlier
    // Format are what returns.
    ASSERT_TRUE(ed.Undo());
    check(true, 1, 0, K, "left after undo");
    check(false, 2, 2, K, "bottom after undo");
  }
}

TEST(Summary, FormulaBelowTheSelectionAndUndoRemovesIt) {
  struct Case {
    int tag;
    const char* formula;
    const char* total;
  };
  const Case cases[] = {
      {0, "=SUM(A1:B3)", "21"}, {1, "=AVERAGE(A1:B3)", "3.5"}, {2, "=COUNT(A1:B3)", "6"},
      {3, "=MAX(A1:B3)", "6"},  {4, "=MIN(A1:B3)", "1"},
  };
  for (const auto& c : cases) {
    Workbook wb;
    SheetEditor ed(wb);
    const char* cells[] = {"A1", "A2", "A3", "B1", "B2", "B3"};
    // Fills down column A and then column B: A1:A3 hold 1 to 3 and B1:B3 hold 4 to 6. That gives
    // the sum 21 and, over six cells, the average 3.5.
    for (int i = 0; i < 6; ++i) {
      auto p = ParseCellName(cells[i]);
      ed.SetInput(p->row, p->col, std::to_string(i + 1));
    }
    ASSERT_TRUE(ed.Summary(R("A1:B3"), c.tag));
    EXPECT_EQ(Typed(wb, "B4"), c.formula);   // below the bottom row, in the rightmost column
    EXPECT_EQ(Shown(wb, "B4"), c.total);
    EXPECT_EQ(Shown(wb, "A4"), "");
    ASSERT_TRUE(ed.Undo());
    // Undo must take the cell away again, not leave an empty one behind; Shown could not tell the
    // two apart.
    EXPECT_EQ(wb.sheets[0].Find(3, 1), nullptr);
    ASSERT_TRUE(ed.Redo());
    EXPECT_EQ(Shown(wb, "B4"), c.total);
  }
  Workbook wb;
  SheetEditor ed(wb);
  EXPECT_FALSE(ed.Summary(R("A65536"), 0));   // no row below
  // Tags run from 0 to 4, so 5 is refused.
  EXPECT_FALSE(ed.Summary(R("A1"), 5));
}

TEST(Editor, ProtectionRefusesEveryEdit) {
  Workbook wb;
  SheetEditor ed(wb);
  ed.SetInput(0, 0, "1");
  ed.protectedSheet = true;
  EXPECT_FALSE(ed.SetInput(0, 0, "2"));
  EXPECT_FALSE(ed.Format(R("A1"), [](CellStyle& s) { s.font.bold = true; }));
  EXPECT_FALSE(ed.Borders(R("A1"), 5));
  EXPECT_FALSE(ed.Merge(R("A1:B2")));
  EXPECT_FALSE(ed.Sort(R("A1:A3"), true));
  EXPECT_FALSE(ed.Clear(R("A1")));
  EXPECT_FALSE(ed.Paste(0, 0, "9"));
  EXPECT_FALSE(ed.Insert(R("A1"), ShiftKind::EntireRow));
  EXPECT_FALSE(ed.Summary(R("A1"), 0));
  EXPECT_EQ(Shown(wb, "A1"), "1");
  // Still the one style the book began with: the refused Format and Borders must not have added
  // theirs.
  EXPECT_EQ(wb.styles.size(), 1u);
}

TEST(Editor, UndoAndRedoStepByStep) {
  Workbook wb;
  SheetEditor ed(wb);
  ed.SetInput(0, 0, "1");
  ed.SetInput(0, 0, "2");
  ed.Format(R("A1"), [](CellStyle& s) { s.font.bold = true; });
  ed.Merge(R("A1:B2"));
  // Steps come back newest first: the merge, then the bold, then the "2" typed over the "1".
  ASSERT_TRUE(ed.Undo());
  EXPECT_TRUE(wb.sheets[0].merges.empty());
  ASSERT_TRUE(ed.Undo());
  EXPECT_FALSE(wb.StyleOf(*wb.sheets[0].Find(0, 0)).font.bold);
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(Shown(wb, "A1"), "1");
  ASSERT_TRUE(ed.Redo());
  EXPECT_EQ(Shown(wb, "A1"), "2");
  // At this point the bold and the merge are still waiting to be redone; the new input discards
  // them.
  ed.SetInput(1, 1, "x");   // a new step drops what could be redone
  EXPECT_FALSE(ed.CanRedo());
  ed.New();
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_TRUE(wb.sheets[0].cells.empty());
}

TEST(Editor, SortKeepsRowsTogetherAndEmptyKeysLast) {
  for (bool ascending : {true, false}) {
    Workbook wb;
    SheetEditor ed(wb);
    // Ascending order is numbers, then text, then TRUE; descending reverses that. The row with the
    // empty key stays last both ways. Column B holds each row's old number, which shows that the
    // rows moved whole.
    const char* keys[] = {"b", "3", "", "1", "TRUE", "a"};
    for (int r = 0; r < 6; ++r) {
      ed.SetInput(r, 0, keys[r]);
      ed.SetInput(r, 1, "row" + std::to_string(r));
    }
    ASSERT_TRUE(ed.Sort(R("A1:B6"), ascending));
    std::string order;
    for (int r = 0; r < 6; ++r) order += wb.InputText(0, r, 0) + "/" + wb.InputText(0, r, 1) + " ";
    EXPECT_EQ(order, ascending ? "1/row3 3/row1 a/row5 b/row0 TRUE/row4 /row2 "
                               : "TRUE/row4 b/row0 a/row5 3/row1 1/row3 /row2 ");
  }
}

TEST(Editor, SortedFormulasTravelWithTheirRowsAsCopiesDo) {
  // Keys 30, 10, 20 in A1:A3 and 1, 2, 3 in C1:C3; ascending, row 1 goes to
  // row 3, row 2 to row 1 and row 3 to row 2. E1 = 100 and Sheet2!A3 = 7
  // lie outside the sorted block.
  struct Case {
    int row;                // the formula's row before the sort, in column B
    const char* formula;
    const char* moved;      // its text on its new row
    const char* shown;
  } cases[] = {
      {0, "=A1*2", "=A3*2", "60"},                 // its own row, wherever that went
      {0, "=SUM(C1:E1)", "=SUM(C3:E3)", "1"},
      {0, "=A$1+$C1", "=A$1+$C3", "11"},           // absolute rows stay, now holding 10
      {0, "=$A$1", "=$A$1", "10"},
      {0, "=$E$1", "=$E$1", "100"},
      {0, "=E1", "=E3", "0"},                      // relative outside the block: moved too
      {0, "=Sheet2!A1", "=Sheet2!A3", "7"},
      {2, "=A2+1", "=A1+1", "11"},                 // another row of the block, by distance
      {1, "=A1", "=#REF!", "#REF!"},               // moved above the first row
      {1, "=A2&\"x\"", "=A1&\"x\"", "10x"},
  };
  // Indexed by the old row, giving the new one, both zero-based: key 30 goes from row 0 to 2, 10
  // from 1 to 0 and 20 from 2 to 1.
  const int newRow[] = {2, 0, 1};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.formula);
    Workbook wb;
    wb.sheets.push_back(Sheet{"Sheet2", {}, {}, {}, {}, {}});
    SheetEditor ed(wb);
    const char* keys[] = {"30", "10", "20"};
    for (int r = 0; r < 3; ++r) {
      ed.SetInput(r, 0, keys[r]);
      ed.SetInput(r, 2, std::to_string(r + 1));
    }
    ed.SetInput(0, 4, "100");
    wb.SetInput(1, 2, 0, "7");
    // Column B lies inside the sorted block, between the keys and the numbers, so the formula
    // travels with its row.
    ed.SetInput(k.row, 1, k.formula);
    ASSERT_TRUE(ed.Sort(R("A1:C3"), true));
    EXPECT_EQ(wb.InputText(0, newRow[k.row], 1), k.moved);
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(newRow[k.row], 1)->value), k.shown);
  }
}

TEST(Editor, SortLeavesOutsideReferencesOnTheirAddressesAndUndoRestoresAll) {
  Workbook wb;
  wb.sheets.push_back(Sheet{"Sheet2", {}, {}, {}, {}, {}});
  SheetEditor ed(wb);
  ed.SetInput(0, 0, "b");
  ed.SetInput(1, 0, "a");
  ed.SetInput(0, 1, "=ROW_NONE");   // does not parse: its text travels as it is
  ed.SetInput(1, 1, "=A2&\"!\"");
  ed.SetInput(4, 3, "=A1&A2");       // D5, outside
  wb.SetInput(1, 0, 0, "=Sheet1!A1");
  wb.Recalculate();
  // Lists the cells of both sheets with formula text and shown value, so one comparison after the
  // undo covers contents and results, inside the sorted block and outside it.
  auto all = [&] {
    std::string out;
    for (const auto& s : wb.sheets)
      for (const auto& [key, c] : s.cells) out += CellName(KeyRow(key), KeyCol(key)) + ":" + wb.FormulaText(c) + "=" + DisplayText(c.value) + " ";
    return out;
  };
  const std::string before = all();
  ASSERT_TRUE(ed.Sort(R("A1:B2"), true));
  EXPECT_EQ(Typed(wb, "B1"), "=A1&\"!\"");
  EXPECT_EQ(Typed(wb, "B2"), "=ROW_NONE");
  // D5 lies outside the block, so its text stays while its result follows the new contents: "ba"
  // before the sort, "ab" after it.
  EXPECT_EQ(Typed(wb, "D5"), "=A1&A2");
  EXPECT_EQ(Shown(wb, "D5"), "ab");
  EXPECT_EQ(wb.InputText(1, 0, 0), "=Sheet1!A1");
  EXPECT_EQ(DisplayText(wb.sheets[1].Find(0, 0)->value), "a");
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(all(), before);
  ASSERT_TRUE(ed.Redo());
  EXPECT_EQ(Typed(wb, "B1"), "=A1&\"!\"");
}

TEST(Editor, UndoOfAnInsertBringsBackFormulasOfOtherSheets) {
  for (ShiftKind kind : {ShiftKind::EntireRow, ShiftKind::Vertical, ShiftKind::EntireColumn}) {
    Workbook wb;
    wb.sheets.push_back(Sheet{"Other", {}, {}, {}, {}, {}});
    SheetEditor ed(wb);
    ed.SetInput(1, 0, "5");
    wb.SetInput(1, 0, 0, "=Sheet1!A2*2");
    wb.SetInput(1, 0, 1, "=3");   // names nothing that moves: its sheet need not be kept
    ASSERT_TRUE(ed.Insert(R("A1"), kind));
    // Inserting at A1 pushes A2 down to A3 for EntireRow and Vertical, and right to B2 for
    // EntireColumn. The formula on the other sheet must follow.
    const char* moved = kind == ShiftKind::EntireColumn ? "=Sheet1!B2*2" : "=Sheet1!A3*2";
    EXPECT_EQ(wb.InputText(1, 0, 0), moved);
    ASSERT_TRUE(ed.Undo());
    EXPECT_EQ(wb.InputText(1, 0, 0), "=Sheet1!A2*2");
    EXPECT_EQ(DisplayText(wb.sheets[1].Find(0, 0)->value), "10");
    ASSERT_TRUE(ed.Redo());
    EXPECT_EQ(wb.InputText(1, 0, 0), moved);
    EXPECT_EQ(DisplayText(wb.sheets[1].Find(0, 0)->value), "10");
    // A second undo after the redo checks that the redo left a complete step behind, the other
    // sheet's formula included.
    ASSERT_TRUE(ed.Undo());
    EXPECT_EQ(wb.InputText(1, 0, 0), "=Sheet1!A2*2");
    EXPECT_EQ(Typed(wb, "A2"), "5");
  }
}

TEST(Summary, WrittenInTheBooksReferenceStyle) {
  for (RefStyle style : {RefStyle::A1, RefStyle::R1C1}) {
    Workbook wb;
    wb.refStyle = style;
    SheetEditor ed(wb);
    for (int r = 0; r < 3; ++r) ed.SetInput(r, 1, std::to_string(r + 1));
    ASSERT_TRUE(ed.Summary(R("B1:B3"), 0));
    // MAX of B2 is written to B3, replacing the 3 with 2. B4 therefore sums 1 + 2 + 2 and shows 5.
    ASSERT_TRUE(ed.Summary(R("B2"), 3));
    // Seen from B4, the rows B1 to B3 are three to one above in the same column. InputText follows
    // the book's style, while FormulaText below gives A1 names in both cases.
    EXPECT_EQ(Typed(wb, "B4"), style == RefStyle::A1 ? "=SUM(B1:B3)" : "=SUM(R[-3]C:R[-1]C)");
    EXPECT_EQ(Typed(wb, "B3"), style == RefStyle::A1 ? "=MAX(B2)" : "=MAX(R[-1]C)");
    EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(3, 1)), "=SUM(B1:B3)");
    EXPECT_EQ(Shown(wb, "B4"), "5");
  }
}

TEST(Editor, ClipboardTextRoundTrip) {
  Workbook wb;
  SheetEditor ed(wb);
  // Tabs part the cells, and rows may end in "\r\n" or "\n". Pasted at B2, the text fills B2:C3,
  // and its formula is entered as one.
  ASSERT_TRUE(ed.Paste(1, 1, "1\t2\r\nx\t=B2+C2\n"));
  // Copying gives results, not formulas: C3 yields 3, and rows end in a plain "\n".
  EXPECT_EQ(ed.CopyText(R("B2:C3")), "1\t2\nx\t3\n");
  EXPECT_EQ(Typed(wb, "C3"), "=B2+C2");
  ASSERT_TRUE(ed.Clear(R("B2:C2")));
  // C3 was not cleared; it recalculates over two empty cells to 0.
  EXPECT_EQ(ed.CopyText(R("B2:C3")), "\t\nx\t0\n");
}

TEST(Editor, InsertAndDeleteMoveCellsAndReferences) {
  // A 3x3 block A1:C3 holding its own names, and E1 summing it.
  struct Case {
    const char* what;
    bool insert;
    ShiftKind kind;
    const char* range;
    std::vector<std::pair<const char*, const char*>> expect;   // cell -> typed text
    const char* sum;
  };
  // Whole rows and columns stretch or shrink the summed range, as from A1:C3 to A1:C4 for one new
  // row. A shift of only part of the block leaves it at A1:C3, although cells inside have moved.
  const Case cases[] = {
      {"insert rows", true, ShiftKind::EntireRow, "A2", {{"A1", "A1"}, {"A2", ""}, {"A3", "A2"}, {"C4", "C3"}}, "=SUM(A1:C4)"},
      {"delete rows", false, ShiftKind::EntireRow, "B2", {{"A2", "A3"}, {"C2", "C3"}, {"A3", ""}}, "=SUM(A1:C2)"},
      {"insert columns", true, ShiftKind::EntireColumn, "B1:C1", {{"A1", "A1"}, {"D1", "B1"}, {"E3", "C3"}}, "=SUM(A1:E3)"},
      {"delete columns", false, ShiftKind::EntireColumn, "A1", {{"A1", "B1"}, {"B3", "C3"}, {"C1", ""}}, "=SUM(A1:B3)"},
      {"insert, shift right", true, ShiftKind::Sideways, "B2", {{"B2", ""}, {"C2", "B2"}, {"D2", "C2"}, {"B1", "B1"}}, "=SUM(A1:C3)"},
      {"delete, shift left", false, ShiftKind::Sideways, "A2", {{"A2", "B2"}, {"B2", "C2"}, {"C2", ""}, {"A1", "A1"}}, "=SUM(A1:C3)"},
      {"insert, shift down", true, ShiftKind::Vertical, "B1", {{"B1", ""}, {"B2", "B1"}, {"B4", "B3"}, {"A1", "A1"}}, "=SUM(A1:C3)"},
      {"delete, shift up", false, ShiftKind::Vertical, "C1:C2", {{"C1", "C3"}, {"C2", ""}, {"B1", "B1"}}, "=SUM(A1:C3)"},
  };
  for (const auto& c : cases) {
    Workbook wb;
    SheetEditor ed(wb);
    // Without a leading "=" the names are plain text, so a cell's content tells where it stood
    // before the shift.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) ed.SetInput(r, col, CellName(r, col));
    // The partial shifts pass this cell by: the sideways ones work on row 2 and the vertical ones
    // on columns B and C.
    ed.SetInput(0, 5, "=SUM(A1:C3)");   // F1, beyond every shifted column in the row cases
    ASSERT_TRUE(c.insert ? ed.Insert(R(c.range), c.kind) : ed.Delete(R(c.range), c.kind)) << c.what;
    for (const auto& [cell, text] : c.expect) EXPECT_EQ(Typed(wb, cell), text) << c.what << " " << cell;
    // The sum's own cell moves with the columns.
    std::string sumAt = c.kind == ShiftKind::EntireColumn ? (c.insert ? "H1" : "E1") : "F1";
    EXPECT_EQ(Typed(wb, sumAt.c_str()), c.sum) << c.what;
  }
  // A reference to a deleted cell becomes #REF!.
  Workbook wb;
  SheetEditor ed(wb);
  ed.SetInput(1, 0, "5");
  ed.SetInput(0, 1, "=A2*2");
  ed.Delete(R("A2"), ShiftKind::EntireRow);
  // Only the lost reference is replaced; the rest of the formula stays, and the error carries
  // through to the result.
  EXPECT_EQ(Typed(wb, "B1"), "=#REF!*2");
  EXPECT_EQ(Shown(wb, "B1"), "#REF!");
}

TEST(Editor, TypingIntoACellIsOneStepAndEndsAsAValue) {
  Workbook wb;
  SheetEditor ed(wb);
  ed.SetInput(0, 0, "2");
  // Five TypeText calls and the closing SetInput on the same cell make up one undo step. The
  // single Undo below therefore removes B1 entirely and leaves the earlier A1 alone.
  for (const char* typed : {"=", "=A", "=A1", "=A1*", "=A1*3"}) ed.TypeText(0, 1, typed);
  EXPECT_EQ(Shown(wb, "B1"), "=A1*3");   // literal while typing
  ed.SetInput(0, 1, "=A1*3");
  EXPECT_EQ(Shown(wb, "B1"), "6");
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(wb.sheets[0].Find(0, 1), nullptr);
  EXPECT_EQ(Shown(wb, "A1"), "2");
}

TEST(Editor, WholeSheetSelectionsWorkOnTheUsedPart) {
  Workbook wb;
  SheetEditor ed(wb);
  ed.SetInput(2, 1, "b");
  ed.SetInput(4, 3, "a");
  // Both corners are inclusive and zero-based, hence the - 1 on each limit.
  const Range all{0, 0, kMaxRows - 1, kMaxCols - 1};
  ASSERT_TRUE(ed.Format(all, [](CellStyle& s) { s.font.bold = true; }));
  EXPECT_EQ(wb.sheets[0].cells.size(), 9u);   // B3:D5, not sixteen million
  EXPECT_TRUE(wb.StyleOf(*wb.sheets[0].Find(4, 3)).font.bold);
  // Copying is also cut down to the used part, so the text starts at B3 rather than A1: three rows
  // of three cells.
  EXPECT_EQ(ed.CopyText(all), "b\t\t\n\t\t\n\t\ta\n");
  // Clear empties the contents but keeps the formatting, so the used part is still B3:D5
  // afterwards.
  ASSERT_TRUE(ed.Clear(all));
  EXPECT_EQ(ed.CopyText(all), "\t\t\n\t\t\n\t\t\n");   // the bold cells stay, empty
}
