// Writes the sample book's spreadsheet with the engine's own ".xls" writer:
// a household budget with formulas, fonts, colours, borders, number formats
// and a merged title.
//
// make_sheets OUTPUT_DIR
#include <cstdio>
#include <string>

#include "base/filenames.h"
#include "sheet/editor.h"
#include "sheet/xlsfile.h"

// Fills a workbook in memory through SheetEditor, first the inputs and formulas, then the styles,
// and saves it as "budget.xls". Editor calls count rows and columns from zero, while the formula
// texts use sheet names such as B4, which is row 3, column 1. Moving a row therefore means
// changing both the indexes and the formulas.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sheets OUTPUT_DIR\n");
    return 2;
  }
  using namespace sheet;
  Workbook wb;
  wb.sheets[0].name = "Budget";
  SheetEditor ed(wb);
  const char* rows[][4] = {
      {"Household budget", "", "", ""},
      {"", "", "", ""},
      {"Item", "January", "February", "March"},
      {"Rent", "650", "650", "650"},
      {"Food", "310.40", "287.15", "325.90"},
      {"Energy", "92.5", "88", "71.25"},
      {"Travel", "45", "120", "38.6"},
      {"Books", "18.9", "0", "24.5"},
  };
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 4; ++c) ed.SetInput(r, c, rows[r][c]);
  ed.SetInput(8, 0, "Total");
  for (int c = 1; c < 4; ++c) {
    std::string col = ColumnName(c);
    // For c = 1 this gives "=SUM(B4:B8)", the rows from Rent to Books.
    ed.SetInput(8, c, "=SUM(" + col + "4:" + col + "8)");
  }
  ed.SetInput(2, 4, "Average");
  // Row 3 gets "=ROUND(AVERAGE(B4:D4),2)"; the last pass, row 8, averages the monthly totals.
  for (int r = 3; r < 9; ++r) ed.SetInput(r, 4, "=ROUND(AVERAGE(B" + std::to_string(r + 1) + ":D" + std::to_string(r + 1) + "),2)");
  ed.SetInput(10, 0, "Most in a month");
  ed.SetInput(10, 1, "=MAX(B9:D9)");
  ed.SetInput(11, 0, "Over 1100?");
  // B11 holds the largest monthly total: February's 1145.15, so the answer is "yes".
  ed.SetInput(11, 1, "=IF(B11>1100,\"yes\",\"no\")");

  ed.Merge(Range{0, 0, 0, 4});
  ed.Format(Range{0, 0, 0, 4}, [](CellStyle& s) {
    // A point is 20 twips, so this is 16 points.
    s.font.twips = 16 * 20;
    s.font.bold = true;
    s.font.colour = 10;   // dark blue
    s.align = HAlign::Center;
  });
  ed.Format(Range{2, 0, 2, 4}, [](CellStyle& s) {
    s.font.bold = true;
    s.align = HAlign::Center;
  });
  ed.Borders(Range{2, 0, 2, 4}, 3);
  ed.Format(Range{8, 0, 8, 4}, [](CellStyle& s) { s.font.bold = true; });
  ed.Borders(Range{8, 0, 8, 4}, 10);
  ed.Format(Range{3, 0, 7, 0}, [](CellStyle& s) { s.font.italic = true; });
  ed.Format(Range{11, 1, 11, 1}, [](CellStyle& s) { s.font.colour = 2; });   // red
  // Amounts with two decimals and thousands separated.
  ed.Format(Range{3, 1, 10, 4}, [](CellStyle& s) { s.format = "#,##0.00"; });
  wb.sheets[0].colWidths[0] = 16 * 256;
  for (int c = 1; c < 5; ++c) wb.sheets[0].colWidths[c] = 11 * 256;
  wb.sheets[0].rowHeights[0] = 420;

  FileResult r = SaveXls(wb, base::JoinPath(argv[1], "budget.xls"));
  if (!r.ok) {
    std::fprintf(stderr, "make_sheets: %s\n", r.message.c_str());
    return 1;
  }
  return 0;
}
