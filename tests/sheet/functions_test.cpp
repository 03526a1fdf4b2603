// The functions formulas call: each family's results against the table of
// fixtures/functions.txt, in the engine and through ".xls" files written by
// Perl's Spreadsheet::WriteExcel and read back by python3-xlrd; unknown
// names; the clock and chance; and recalculation of formulas whose cells are
// named only as they run (OFFSET, INDIRECT).
#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "sheet/editor.h"
#include "sheet/xlsfile.h"
#include "scratch.h"

using namespace sheet;
namespace fs = std::filesystem;
using sheettest::TempDir;
using sheettest::RunCommand;

namespace {

const std::string kPeers = SHEET_TEST_DIR "/peers/";
const std::string kFixture = SHEET_TEST_DIR "/fixtures/functions.txt";

struct Case {
  std::string formula, shown;
  int line;
  std::string otherPeer;   // why LibreOffice shows another result; "" when it agrees
};

// The fixture: the cells of every book, and each book's cases (the first
// counts days from 1900, the second from 1904).
struct Table {
  std::vector<std::pair<std::string, std::string>> cells;
  std::vector<std::vector<Case>> books{1};
};

Table ReadTable() {
  Table t;
  std::ifstream in(kFixture);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    if (line == "@1904") {
      t.books.emplace_back();
      continue;
    }
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      ADD_FAILURE() << "line " << n << " has no tab: " << line;
      continue;
    }
    if (line[0] == '@') {
      t.cells.emplace_back(line.substr(1, tab - 1), line.substr(tab + 1));
      continue;
    }
    size_t note = line.find('\t', tab + 1);
    t.books.back().push_back(Case{line.substr(0, tab), line.substr(tab + 1, note - tab - 1), n,
                                  note == std::string::npos ? "" : line.substr(note + 1)});
  }
  return t;
}

constexpr int kFirstRow = 19;   // row 20
constexpr int kCaseCol = 7;     // column H

Workbook BuildBook(const Table& t, size_t book) {
  Workbook wb;
  wb.sheets.push_back(Sheet{"Data Two", {}, {}, {}, {}, {}});
  wb.date1904 = book == 1;
  for (const auto& [where, input] : t.cells) {
    int sheet = 0;
    std::string name = where;
    if (size_t bang = where.find('!'); bang != std::string::npos) {
      sheet = wb.SheetIndex(where.substr(0, bang));
      name = where.substr(bang + 1);
    }
    auto cell = ParseCellName(name);
    EXPECT_TRUE(cell && sheet >= 0) << where;
    if (cell && sheet >= 0) wb.SetInput(sheet, cell->row, cell->col, input);
  }
  const auto& cases = t.books[book];
  for (size_t i = 0; i < cases.size(); ++i) wb.SetInput(0, kFirstRow + int(i), kCaseCol, cases[i].formula);
  wb.Recalculate();
  return wb;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

const Value& At(const Workbook& wb, int sheet, const char* name) {
  static const Value kEmpty;
  auto cell = ParseCellName(name);
  const Cell* c = wb.sheets[size_t(sheet)].Find(cell->row, cell->col);
  return c ? c->value : kEmpty;
}

}  // namespace

// Every case shows its result, and its formula prints back as written.
TEST(Functions, ResultsMatchTheTable) {
  Table t = ReadTable();
  ASSERT_EQ(t.books.size(), 2u);
  for (size_t b = 0; b < t.books.size(); ++b) {
    Workbook wb = BuildBook(t, b);
    for (size_t i = 0; i < t.books[b].size(); ++i) {
      const Case& c = t.books[b][i];
      const Cell* cell = wb.sheets[0].Find(kFirstRow + int(i), kCaseCol);
      ASSERT_TRUE(cell) << c.formula;
      EXPECT_EQ(DisplayText(cell->value), c.shown) << "line " << c.line << ": " << c.formula;
      ASSERT_TRUE(cell->tree) << "line " << c.line << ": " << c.formula << " does not parse";
      EXPECT_EQ(PrintFormula(*cell->tree, wb.Namer()), c.formula) << "line " << c.line;
    }
  }
}

// The cases as Spreadsheet::WriteExcel writes them: every formula reads
// (its function numbers and argument counts are the peer's), calculates to
// the table's result, and once saved decodes in python3-xlrd to what the
// peer's own tokens decode to, with our results as the cached values.
TEST(Functions, PeerWrittenFormulasCalculateAndSaveBack) {
  Table t = ReadTable();
  TempDir dir;
  const std::string written[] = {dir / "peer1900.xls", dir / "peer1904.xls"};
  const std::string saved[] = {dir / "ours1900.xls", dir / "ours1904.xls"};
  std::string refused = RunCommand("perl " + kPeers + "write_function_table.pl " + kFixture + " " + written[0] + " " + written[1]);
  ASSERT_EQ(refused.find("[exit"), std::string::npos) << refused;
  // Formulas the peer's own parser does not take (missing arguments, error
  // literals, "--") are left out there, and only there.
  std::set<std::string> skipped;
  for (const auto& l : Lines(refused)) skipped.insert(l);
  for (size_t b = 0; b < 2; ++b) {
    Workbook wb;
    FileResult r = LoadFile(written[b], wb);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "") << "every formula of the peer is understood";
    EXPECT_EQ(wb.date1904, b == 1);
    std::map<std::string, std::string> expected;   // H20 -> shown
    for (size_t i = 0; i < t.books[b].size(); ++i) {
      const Case& c = t.books[b][i];
      const int row = kFirstRow + int(i);
      const Cell* cell = wb.sheets[0].Find(row, kCaseCol);
      if (skipped.count(c.formula)) {
        EXPECT_FALSE(cell && cell->HasFormula()) << c.formula;
        continue;
      }
      ASSERT_TRUE(cell && cell->tree) << "line " << c.line << ": " << c.formula;
      EXPECT_EQ(wb.FormulaText(*cell), c.formula) << "line " << c.line;
      EXPECT_EQ(DisplayText(cell->value), c.shown) << "line " << c.line << ": " << c.formula;
      expected[CellName(row, kCaseCol)] = c.shown;
    }
    ASSERT_TRUE(SaveXls(wb, saved[b]).ok);
    auto theirs = Lines(RunCommand("/usr/bin/python3 " + kPeers + "formulas_xlrd.py " + written[b]));
    auto ours = Lines(RunCommand("/usr/bin/python3 " + kPeers + "formulas_xlrd.py " + saved[b]));
    ASSERT_EQ(theirs.size(), ours.size());
    size_t compared = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      auto field = [](const std::string& line, int k) {
        size_t from = 0;
        for (int j = 0; j < k; ++j) from = line.find('\t', from) + 1;
        return line.substr(from, line.find('\t', from) - from);
      };
      const std::string cell = field(ours[i], 0);
      if (!expected.count(cell)) continue;
      ++compared;
      EXPECT_EQ(field(ours[i], 1), field(theirs[i], 1)) << cell;
      EXPECT_EQ(field(ours[i], 2), expected[cell]) << cell << " " << field(ours[i], 1);
    }
    EXPECT_EQ(compared, expected.size());
  }
}

namespace {

// Whether LibreOffice's text for a result says what ours does: truth
// values are numbers there, numbers may be written in another form, and an
// error is the same error, but for its own codes ("Err:502"), which have
// no name among ours and stand for any.
bool SameResult(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  if (ours == "TRUE" || ours == "FALSE") return theirs == (ours == "TRUE" ? "1" : "0");
  const auto ourError = ErrorFromText(ours), theirError = ErrorFromText(theirs);
  if (theirs.rfind("Err:", 0) == 0) return ourError.has_value();
  if (ourError || theirError) return ourError == theirError;
  auto a = ParseNumber(ours), b = ParseNumber(theirs);
  return a && b && std::fabs(*a - *b) <= 1e-12 * std::max(1.0, std::fabs(*a));
}

}  // namespace

// LibreOffice, given the books as Spreadsheet::WriteExcel writes them (no
// results in them), calculates what the table says but where its own
// conventions differ, which the table names.
TEST(Functions, LibreOfficeCalculatesTheSame) {
  ASSERT_TRUE(sheettest::HaveLibreOffice()) << sheettest::kNoLibreOffice;
  Table t = ReadTable();
  TempDir dir;
  const std::string written[] = {dir / "b1900.xls", dir / "b1904.xls"};
  std::string refused = RunCommand("perl " + kPeers + "write_function_table.pl " + kFixture + " " + written[0] + " " + written[1]);
  std::set<std::string> skipped;
  for (const auto& l : Lines(refused)) skipped.insert(l);
  sheettest::LibreOfficeConvert(dir.path, sheettest::kLibreOfficeCsv, {"b1900.xls", "b1904.xls"});
  for (size_t b = 0; b < 2; ++b) {
    std::ifstream in(dir / (b ? "b1904.csv" : "b1900.csv"));
    ASSERT_TRUE(in);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    size_t compared = 0;
    for (size_t i = 0; i < t.books[b].size(); ++i) {
      const Case& c = t.books[b][i];
      if (skipped.count(c.formula) || !c.otherPeer.empty()) continue;
      const size_t row = size_t(kFirstRow) + i;
      ASSERT_LT(row, rows.size());
      auto fields = sheettest::CsvFields(rows[row]);
      const std::string theirs = fields.size() > size_t(kCaseCol) ? fields[kCaseCol] : "";
      EXPECT_TRUE(SameResult(c.shown, theirs)) << "line " << c.line << ": " << c.formula << " is " << c.shown
                                               << ", LibreOffice shows " << theirs.substr(0, 60);
      ++compared;
    }
    EXPECT_GT(compared, t.books[b].size() / 2);
  }
}

// LibreOffice writes its FLOOR and CEILING as calls of "_xlfn." names
// (functions newer than the file format's table): the engine calculates
// them (after an edit too) rather than show the results the file holds,
// and they go back through our save as they came.
TEST(Functions, NewerNamesOfFunctionsTheEngineHasAreCalculated) {
  ASSERT_TRUE(sheettest::HaveLibreOffice()) << sheettest::kNoLibreOffice;
  TempDir dir;
  struct Case {
    const char* odf;        // as LibreOffice's own file holds it
    const char* shown;      // as the engine prints it back
    const char* at75;       // its result with A1 = 7.5, A2 = 2
    const char* at95;       // with A1 = 9.5
  } cases[] = {
      {"FLOOR([.A1];2)", "=_xlfn.FLOOR.MATH(A1,2)", "6", "8"},
      {"CEILING([.A1];2)", "=_xlfn.CEILING.MATH(A1,2)", "8", "10"},
      {"FLOOR(-[.A1];2)", "=_xlfn.FLOOR.MATH(-A1,2)", "-8", "-10"},
      {"CEILING(-[.A1];2)", "=_xlfn.CEILING.MATH(-A1,2)", "-6", "-8"},
      {"FLOOR(-[.A1];2;1)", "=_xlfn.FLOOR.MATH(-A1,2,1)", "-6", "-8"},
      {"CEILING(-[.A1];2;1)", "=_xlfn.CEILING.MATH(-A1,2,1)", "-8", "-10"},
  };
  std::string fods = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="S">
  <table:table-row><table:table-cell office:value-type="float" office:value="7.5"/></table:table-row>
  <table:table-row><table:table-cell office:value-type="float" office:value="2"/></table:table-row>
)";
  for (const Case& c : cases)
    fods += "  <table:table-row><table:table-cell/><table:table-cell table:formula=\"of:=" + std::string(c.odf) +
            "\"/></table:table-row>\n";
  fods += " </table:table></office:spreadsheet></office:body>\n</office:document>\n";
  std::ofstream(dir / "newer.fods") << fods;
  sheettest::LibreOfficeConvert(dir.path, "xls", {"newer.fods"});
  Workbook wb;
  FileResult r = LoadFile(dir / "newer.xls", wb);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "") << "nothing is left showing the file's results";
  auto check = [&](const Workbook& book, const char* Case::*result, const char* when) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Cell* cell = book.sheets[0].Find(2 + int(i), 1);
      ASSERT_TRUE(cell && cell->tree) << cases[i].odf;
      EXPECT_EQ(book.InputText(0, 2 + int(i), 1), cases[i].shown);
      EXPECT_EQ(DisplayText(cell->value), cases[i].*result) << cases[i].shown << " " << when;
    }
  };
  check(wb, &Case::at75, "as read");
  wb.SetInput(0, 0, 0, "9.5");
  wb.Recalculate();
  check(wb, &Case::at95, "after A1 changed");
  // Saved, the formulas read the same here, and in LibreOffice.
  ASSERT_TRUE(SaveXls(wb, dir / "ours.xls").ok);
  Workbook back;
  ASSERT_TRUE(LoadFile(dir / "ours.xls", back).ok);
  check(back, &Case::at95, "saved");
  sheettest::LibreOfficeConvert(dir.path, sheettest::kLibreOfficeCsv, {"ours.xls"});
  std::ifstream in(dir / "ours.csv");
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 2 + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto fields = sheettest::CsvFields(rows[2 + i]);
    ASSERT_GE(fields.size(), 2u);
    EXPECT_TRUE(SameResult(cases[i].at95, fields[1])) << cases[i].shown << ": LibreOffice shows " << fields[1];
  }
}

// A name the engine does not know is #NAME? and the cell keeps the text
// typed, to be edited; so does a known function with too many arguments.
TEST(Functions, UnknownNamesShowNameErrorAndKeepTheirText) {
  Workbook wb;
  wb.SetInput(0, 0, 0, "2");
  const char* texts[] = {"=FOO(A1)+1", "=SUM(A1)+NOPE", "=ROUND(A1,1,2)", "=IFERROR(A1,0)"};
  for (int i = 0; i < 4; ++i) wb.SetInput(0, i, 1, texts[i]);
  wb.Recalculate();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(i, 1)->value), "#NAME?") << texts[i];
    EXPECT_EQ(wb.InputText(0, i, 1), texts[i]);
  }
}

// NOW and TODAY give the moment of the recalculation, in either day count;
// RAND a new number each time.
TEST(Functions, ClockAndChanceAreReadAtEachRecalculation) {
  for (bool date1904 : {false, true}) {
    Workbook wb;
    wb.date1904 = date1904;
    wb.SetInput(0, 0, 0, "=NOW()");
    wb.SetInput(0, 1, 0, "=TODAY()");
    wb.SetInput(0, 2, 0, "=RAND()");
    // The clock as a day count, in the 1900 system: 25569 is 1 January 1970.
    auto clock = [&] {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      std::tm tm{};
      localtime_r(&ts.tv_sec, &tm);
      return (double(ts.tv_sec) + double(tm.tm_gmtoff)) / 86400 + 25569 - (date1904 ? 1462 : 0);
    };
    const double before = clock();
    wb.Recalculate();
    const double after = clock();
    const double now = wb.sheets[0].Find(0, 0)->value.number;
    EXPECT_GE(now, before - 1.0 / 86400);
    EXPECT_LE(now, after + 1.0 / 86400);
    EXPECT_EQ(wb.sheets[0].Find(1, 0)->value.number, std::floor(now));
    std::set<double> rands;
    for (int i = 0; i < 5; ++i) {
      const double r = wb.sheets[0].Find(2, 0)->value.number;
      EXPECT_TRUE(r >= 0 && r < 1) << r;
      rands.insert(r);
      wb.Recalculate();
    }
    EXPECT_GT(rands.size(), 1u);
  }
}

// A formula reading cells through OFFSET or INDIRECT gets the results of
// the formulas there even when they come after it in the sheet, after any
// edit; a circle closed through them is #REF! like any other.
TEST(Functions, CellsNamedWhileCalculatingAreCalculatedFirst) {
  Workbook wb;
  SheetEditor ed(wb);
  struct Input {
    const char* cell;
    const char* text;
  };
  const Input inputs[] = {
      {"A1", "=INDIRECT(\"C\"&B1)*2"},      // C5, from B1
      {"B1", "5"},
      {"C5", "=D5+1"},
      {"D5", "=OFFSET(E1,B1-1,0)*10"},      // E5
      {"E5", "=SUM(INDIRECT(\"F1:F3\"))"},
      {"F1", "1"},
      {"F2", "=F1+1"},
      {"F3", "=F2+1"},
      {"A2", "=INDIRECT(\"A2\")"},           // itself
      {"A3", "=INDIRECT(\"B3\")+1"},         // A3 and B3 in a circle
      {"B3", "=A3"},
      {"A4", "=SUM(OFFSET(A1,0,0,1,1))"},
      {"G1", "=SUMIF(F1:F3,\">0\",H1)"},   // sums H1:H3
      {"H1", "7"},
      {"H2", "=F2*100"},
      {"H3", "=F3*100"},
  };
  for (const auto& in : inputs) {
    auto c = ParseCellName(in.cell);
    ed.SetInput(c->row, c->col, in.text);
  }
  auto shown = [&](const char* cell) { return DisplayText(At(wb, 0, cell)); };
  EXPECT_EQ(shown("E5"), "6");
  EXPECT_EQ(shown("D5"), "60");
  EXPECT_EQ(shown("C5"), "61");
  EXPECT_EQ(shown("A1"), "122");
  EXPECT_EQ(shown("A4"), "122");
  EXPECT_EQ(shown("A2"), "#REF!");
  EXPECT_EQ(shown("A3"), "#REF!");
  EXPECT_EQ(shown("B3"), "#REF!");
  EXPECT_EQ(shown("G1"), "507");
  ed.SetInput(0, 5, "2");   // F1
  EXPECT_EQ(shown("A1"), "182");
  EXPECT_EQ(shown("G1"), "707");
  ed.SetInput(0, 1, "4");   // B1: A1 reads C4 (empty), D5 reads E4 (empty)
  EXPECT_EQ(shown("A1"), "0");
  EXPECT_EQ(shown("C5"), "1");

  // Enough formulas for those reading no formula to be calculated in parts
  // at once: each row's INDIRECT reads a formula of the next row, and each
  // SUMIF sums a number and, past it, a formula.
  Workbook many;
  const int rows = 3000;
  for (int r = rows - 1; r >= 0; --r) {
    const std::string n = std::to_string(r + 1), next = std::to_string(r + 2);
    many.SetInput(0, r, 0, std::to_string(r));
    many.SetInput(0, r, 1, "=A" + n + "*2");
    many.SetInput(0, r, 2, r + 1 < rows ? "=INDIRECT(\"C" + next + "\")+B" + n : "=B" + n);
    many.SetInput(0, r, 3, r % 2 ? "=A" + n + "*3" : std::to_string(r));
    if (r % 2 == 0) many.SetInput(0, r, 4, "=SUMIF(A" + n + ":A" + next + ",\">=0\",D" + n + ")");
  }
  many.Recalculate();
  double sum = 0;
  for (int r = rows - 1; r >= 0; --r) {
    sum += 2.0 * r;
    ASSERT_EQ(many.sheets[0].Find(r, 2)->value, Value::Num(sum)) << r;
    if (r % 2 == 0) {
      ASSERT_EQ(many.sheets[0].Find(r, 4)->value, Value::Num(r + 3.0 * (r + 1))) << r;
    }
  }
}
