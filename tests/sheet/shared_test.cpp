// Formulas filled over many cells: written as one shared formula (SHRFMLA),
// as an array formula (ARRAY) or out in full in every cell, they are read
// once and held once for all their cells, whatever the formula's length;
// they move as one when rows are inserted, deleted or sorted; and they are
// saved once, as they came: LibreOffice calculates from our save what the
// file means. A file whose formulas would take more than the engine allows
// is not shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "biffbuild.h"
#include "dump.h"
#include "scratch.h"
#include "sheet/editor.h"
#include "sheet/xlsfile.h"

using namespace sheet;
using sheettest::Filled;

namespace {

constexpr int kRows = 200, kCols = 2, kRefs = 40;

// The numbers the formulas read: A1 to A240 hold 1 to 240.
std::string Numbers() {
  std::string out;
  for (int r = 0; r < kRows + kRefs; ++r) out += sheettest::Number(uint16_t(r), 0, r + 1);
  return out;
}

// The different trees the formula cells of columns B and C hold.
std::set<const Node*> Trees(const Workbook& wb) {
  std::set<const Node*> trees;
  for (const auto& [key, cell] : wb.sheets[0].cells)
    if (KeyCol(key) >= 1 && KeyCol(key) <= kCols) trees.insert(cell.tree.get());
  return trees;
}

// =SUM((A<from>,A<from+1>,...)) over kRefs cells.
std::string UnionText(int from) {
  std::string text = "=SUM((";
  for (int k = 0; k < kRefs; ++k) text += (k ? ",A" : "A") + std::to_string(from + k);
  return text + "))";
}

double SizeOf(const std::string& path) { return double(std::filesystem::file_size(path)); }

// The values LibreOffice calculates in column B of each file's first sheet.
std::vector<std::vector<std::string>> ColumnB(const sheettest::TempDir& dir, const std::vector<std::string>& files) {
  sheettest::LibreOfficeConvert(dir.path, sheettest::kLibreOfficeCsv, files);
  std::vector<std::vector<std::string>> out;
  for (const auto& f : files) {
    std::ifstream in(dir.path / (f.substr(0, f.size() - 3) + "csv"));
    out.emplace_back();
    for (std::string line; std::getline(in, line);) {
      auto fields = sheettest::CsvFields(line);
      out.back().push_back(fields.size() > 1 ? fields[1] : "");
    }
  }
  return out;
}

}  // namespace

TEST(FormulasOverManyCells, AreHeldOnceAndSavedOnceAsTheyCame) {
  ASSERT_TRUE(sheettest::HaveLibreOffice()) << sheettest::kNoLibreOffice;
  struct Case {
    const char* name;
    Filled filled;
    int firstRead;   // the first cell A<n> that B6 reads
  } cases[] = {
      {"shared", Filled::Shared, 6},
      {"array", Filled::Array, 1},
      {"each cell", Filled::EachCell, 6},
  };
  sheettest::TempDir dir;
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    ASSERT_TRUE(WrapWorkbookStream(sheettest::UnionFormulaSheet(kRows, kCols, kRefs, c.filled, Numbers()), bytes).ok);
    Workbook wb;
    ASSERT_TRUE(ReadXls(bytes, wb).ok);
    // One tree for every cell, each cell reading it from its own place
    // (an array formula's cells all read the same cells).
    EXPECT_EQ(Trees(wb).size(), 1u);
    for (int r : {0, 5, kRows - 1})
      for (int col = 1; col <= kCols; ++col) {
        const Cell* cell = wb.sheets[0].Find(r, col);
        ASSERT_TRUE(cell && cell->tree);
        const Shift want = c.filled == Filled::Array ? Shift{} : Shift::By(r, col - 1);
        EXPECT_EQ(cell->shift.bits, want.bits) << CellName(r, col);
      }
    EXPECT_EQ(wb.InputText(0, 5, 1), UnionText(c.firstRead));
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(5, 1)->value), "7");   // the file's result, kept
    // Saved as it came, about the file's size; read back, the same.
    const std::string name = std::string(c.name[0] == 'e' ? "each" : c.name) + ".xls";
    FileResult r = SaveXls(wb, dir / name.c_str());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message, "");
    EXPECT_LT(SizeOf(dir / name.c_str()), 1.2 * double(bytes.size()));
    Workbook back;
    ASSERT_TRUE(LoadFile(dir / name.c_str(), back).ok);
    EXPECT_EQ(Trees(back).size(), 1u);
    EXPECT_EQ(sheettool::Dump(back), sheettool::Dump(wb));
    saved.push_back(name);
  }
  // LibreOffice reads our saves as the formulas say: B<r> sums A<r> to
  // A<r+39> (r + 1 each), the array formula's cells A1 to A40.
  const auto values = ColumnB(dir, saved);
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(values[i].size(), size_t(kRows + kRefs)) << cases[i].name;
    for (int r : {0, 5, 120, kRows - 1}) {
      const int from = cases[i].filled == Filled::Array ? 0 : r;
      EXPECT_EQ(values[i][size_t(r)], std::to_string(kRefs * (from + 1) + kRefs * (kRefs - 1) / 2))
          << cases[i].name << ", B" << r + 1;
    }
  }
}

TEST(FormulasOverManyCells, MoveAsOneWhenRowsAreInsertedSortedOrDeleted) {
  ASSERT_TRUE(sheettest::HaveLibreOffice()) << sheettest::kNoLibreOffice;
  std::string bytes;
  ASSERT_TRUE(WrapWorkbookStream(sheettest::UnionFormulaSheet(kRows, kCols, kRefs, Filled::Shared, Numbers()), bytes).ok);
  Workbook wb;
  ASSERT_TRUE(ReadXls(bytes, wb).ok);
  SheetEditor ed(wb);
  const Node* tree = *Trees(wb).begin();
  // Column A as the edits leave it, and what B of a row sums from there.
  std::vector<double> a;
  for (int r = 0; r < kRows + kRefs; ++r) a.push_back(r + 1);
  auto sum = [](const std::vector<double>& column, size_t row) {
    double total = 0;
    for (size_t k = row; k < row + kRefs && k < column.size(); ++k) total += column[k];
    return FormatNumber(total);
  };
  // Three rows above: every cell and every cell it reads moved alike, so
  // each cell keeps the tree, read from three rows further down.
  ASSERT_TRUE(ed.Insert(Range{0, 0, 2, 0}, ShiftKind::EntireRow));
  a.insert(a.begin(), 3, 0.0);
  EXPECT_EQ(Trees(wb), std::set<const Node*>{tree});
  EXPECT_EQ(wb.InputText(0, 3 + 5, 1), UnionText(9));
  // The formula rows sorted by A, largest first: each formula goes with its
  // row as a copy goes, reading from its new row; still the one tree.
  ASSERT_TRUE(ed.Sort(Range{3, 0, 3 + kRows - 1, kCols}, false));
  std::reverse(a.begin() + 3, a.begin() + 3 + kRows);
  EXPECT_EQ(Trees(wb), std::set<const Node*>{tree});
  EXPECT_EQ(wb.InputText(0, 3, 1), UnionText(4));
  sheettest::TempDir dir;
  ASSERT_TRUE(SaveXls(wb, dir / "sorted.xls").ok);
  EXPECT_LT(SizeOf(dir / "sorted.xls"), 1.2 * double(bytes.size()));
  const std::vector<double> sorted = a;
  // A row the first cells read, deleted: those read #REF! there, each in
  // its own place of the union; the cells below move up with the cells
  // they read and keep the tree.
  ASSERT_TRUE(ed.Delete(Range{13, 0, 13, 0}, ShiftKind::EntireRow));
  a.erase(a.begin() + 13);
  const auto trees = Trees(wb);
  EXPECT_TRUE(trees.count(tree));
  EXPECT_LE(trees.size(), size_t(kRefs + 1));
  EXPECT_NE(wb.InputText(0, 3, 1).find(",#REF!,"), std::string::npos) << wb.InputText(0, 3, 1).substr(0, 80);
  EXPECT_EQ(wb.InputText(0, 13, 1), UnionText(14));
  FileResult r = SaveXls(wb, dir / "deleted.xls");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.message, "");
  Workbook back;
  ASSERT_TRUE(LoadFile(dir / "deleted.xls", back).ok);
  EXPECT_EQ(sheettool::Dump(back), sheettool::Dump(wb));
  // LibreOffice calculates from both saves what the formulas now say.
  const auto values = ColumnB(dir, {"sorted.xls", "deleted.xls"});
  ASSERT_EQ(values[0].size(), sorted.size());
  ASSERT_EQ(values[1].size(), a.size());
  for (size_t row : {3u, 50u, 160u}) EXPECT_EQ(values[0][row], sum(sorted, row)) << "sorted, B" << row + 1;
  for (size_t row : {3u, 12u}) EXPECT_EQ(values[1][row], "#REF!") << "deleted, B" << row + 1;
  for (size_t row : {13u, 100u}) EXPECT_EQ(values[1][row], sum(a, row)) << "deleted, B" << row + 1;
}

// A shared formula filled down to the grid's last row reads past its end:
// its places come round from the top, as the file format has them. The
// cells still share one tree, show the places they read, and go back as
// one formula.
TEST(FormulasOverManyCells, PlacesPastTheGridsEdgeComeRoundFromTheOther) {
  const int top = kMaxRows - 10;
  std::string bytes;
  ASSERT_TRUE(WrapWorkbookStream(sheettest::UnionFormulaSheet(10, 1, 4, Filled::Shared, "", top), bytes).ok);
  Workbook wb;
  ASSERT_TRUE(ReadXls(bytes, wb).ok);
  EXPECT_EQ(Trees(wb).size(), 1u);
  EXPECT_EQ(wb.InputText(0, top, 1), "=SUM((A65527,A65528,A65529,A65530))");
  EXPECT_EQ(wb.InputText(0, kMaxRows - 2, 1), "=SUM((A65535,A65536,A1,A2))");
  EXPECT_EQ(wb.InputText(0, kMaxRows - 1, 1), "=SUM((A65536,A1,A2,A3))");
  std::string saved;
  ASSERT_TRUE(WriteXls(wb, saved).ok);
  EXPECT_LT(saved.size(), bytes.size() + 1024);
  Workbook back;
  ASSERT_TRUE(ReadXls(saved, back).ok);
  EXPECT_EQ(Trees(back).size(), 1u);
  EXPECT_EQ(sheettool::Dump(back), sheettool::Dump(wb));
}

// Formulas each of their own (no two alike) whose trees would take more
// than the bound: the file is not shown, and the message says why.
TEST(FormulasOverManyCells, AFileWhoseFormulasWouldTakeTooMuchIsNotShown) {
  using namespace sheettest;
  std::string records;
  for (int r = 0; r < 100; ++r) {
    std::string tokens;
    for (int k = 0; k <= r; ++k) tokens += Bytes({0x24}) + U16(uint16_t(k)) + U16(0) + (k ? Bytes({0x10}) : "");
    records += Formula(uint16_t(r), 1, 7, tokens + Bytes({0x15, 0x22, 1, 4, 0}));
  }
  const std::string stream = OneSheetStream(records);
  Workbook wb;
  FileResult r = ReadWorkbookStream(stream, wb, kCellsPerReadPart, 256 << 10);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "The spreadsheet's formulas would take more memory than a sheet may have; it is not shown.");
  EXPECT_EQ(wb.sheets.size(), 1u);
  EXPECT_TRUE(wb.sheets[0].cells.empty());
  // Within the bound the engine has, it is read.
  ASSERT_TRUE(ReadWorkbookStream(stream, wb).ok);
  EXPECT_EQ(wb.InputText(0, 2, 1), "=SUM(($A$1,$A$2,$A$3))");
}
