// ".xls" and ".csv" files: sheets written by Perl's Spreadsheet::WriteExcel
// read as a reader would see them; sheets we save read back in
// Spreadsheet::ParseExcel and python3-xlrd; damaged files give a message,
// never a crash or a hang; a failed save keeps the earlier file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dump.h"
#include "sheet/biff8.h"
#include "sheet/editor.h"
#include "sheet/xlsfile.h"
#include "scratch.h"

using namespace sheet;
namespace fs = std::filesystem;
using sheettest::TempDir;
using sheettest::RunCommand;
using sheettest::ReadAll;

namespace {

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

const std::string kPeers = SHEET_TEST_DIR "/peers/";

}  // namespace

TEST(XlsPeers, SheetWrittenByWriteExcelDumpsItsValuesFormulasFontsAndMerges) {
  TempDir dir;
  std::string file = dir / "peer.xls";
  ASSERT_EQ(RunCommand("perl " + kPeers + "make_book.pl " + file), "");
  EXPECT_EQ(RunCommand(std::string(SHEETTOOL_PATH) + " dump " + file),
            "sheet 1 \"Data\"\n"
            "A1 n 1.5\n"
            "B1 n 7 formula=\"=A1*2+A2^2\" font=\"Arial\" size=10 underline strike\n"
            "C1 s \"ünïcödé €\"\n"
            "D1 s \"merged\"\n"
            "A2 n 2\n"
            "B2 s \"big\" formula=\"=IF(A1>1,\\\"big\\\",\\\"small\\\")\"\n"
            "A3 s \"say \\\"hi\\\" \\\\ there\" font=\"Times New Roman\" size=12 bold italic colour=2\n"
            "B3 n 1.75 formula=\"=AVERAGE(A1:A2)\"\n"
            "A4 n 3.5 formula=\"=SUM(A1:A2)\"\n"
            "B4 n 42 formula=\"=Other!A1+1\"\n"
            "merge D1:E2\n"
            "sheet 2 \"Other\"\n"
            "A1 n 41\n"
            "A2 s \"3x\" formula=\"=LEN(\\\"abc\\\")&\\\"x\\\"\"\n");
  Workbook wb;
  ASSERT_TRUE(LoadFile(file, wb).ok);
  EXPECT_EQ(wb.sheets[0].colWidths.at(0), 20 * 256 + 182);   // WriteExcel's own padding
}

TEST(XlsPeers, SavedSheetReadsBackInParseExcelAndXlrd) {
  TempDir dir;
  Workbook wb;
  SheetEditor ed(wb);
  ed.SetInput(0, 0, "10");
  ed.SetInput(1, 0, "32.5");
  ed.SetInput(2, 0, "=SUM(A1:A2)");
  ed.SetInput(0, 1, "naïve € \"quoted\"");
  ed.SetInput(1, 1, "=A1&\"-\"&B3");
  ed.SetInput(2, 1, "TRUE");
  ed.SetInput(3, 0, "=1/0");
  ed.SetInput(3, 1, "=Second!A1*2");
  ed.Format(Range{0, 1, 0, 1}, [](CellStyle& s) { s.font.bold = true; s.font.colour = 4; });
  ed.Merge(Range{4, 0, 5, 2});
  wb.sheets.push_back(Sheet{"Second", {}, {}, {}, {}, {}});
  wb.SetInput(1, 0, 0, "4");
  ed.SetInput(3, 1, "=Second!A1*2");
  // Enough text to split the shared strings over several records.
  for (int r = 10; r < 700; ++r) wb.SetInput(1, r, 1, std::string(40, char('a' + r % 26)) + std::to_string(r) + "é€");
  wb.Recalculate();
  std::string file = dir / "ours.xls";
  ASSERT_TRUE(SaveXls(wb, file).ok);

  std::string expected =
      "Sheet1!0,0 10 bold=0\n"
      "Sheet1!0,1 naïve € \"quoted\" bold=1\n"
      "Sheet1!1,0 32.5 bold=0\n"
      "Sheet1!1,1 10-TRUE bold=0\n"
      "Sheet1!2,0 42.5 bold=0\n"
      "Sheet1!2,1 TRUE bold=0\n"
      "Sheet1!3,0 #DIV/0! bold=0\n"
      "Sheet1!3,1 8 bold=0\n";
  std::string xlrd = RunCommand("/usr/bin/python3 " + kPeers + "read_xlrd.py " + file);
  std::string perl = RunCommand("perl " + kPeers + "read_parseexcel.pl " + file);
  for (const std::string* got : {&xlrd, &perl}) {
    EXPECT_EQ(got->substr(0, expected.size()), expected) << *got;
    EXPECT_NE(got->find("Second!0,0 4 bold=0\n"), std::string::npos);
    EXPECT_NE(got->find("Second!699,1 " + std::string(40, char('a' + 699 % 26)) + "699é€"), std::string::npos);
    EXPECT_NE(got->find("merge Sheet1 4,0,5,2"), std::string::npos);
  }
  // ParseExcel shows TRUE as 1 and the error as its text; both are what the file holds.

  Workbook back;
  ASSERT_TRUE(LoadFile(file, back).ok);
  EXPECT_TRUE(sheettool::Dump(back) == sheettool::Dump(wb));
  EXPECT_EQ(back.sheets[0].merges, wb.sheets[0].merges);
}

TEST(XlsFile, LayoutSurvivesARoundTrip) {
  Workbook wb;
  wb.sheets[0].colWidths[2] = 5000;
  wb.sheets[0].rowHeights[3] = 600;
  CellStyle s;
  s.align = HAlign::Right;
  s.left = Edge::Thin, s.top = Edge::Thick, s.right = Edge::Double, s.bottom = Edge::Thin;
  s.font = Font{"Courier New", 280, false, true, true, true, 55};
  s.fill = Fill{kThinCross, 10, 13};
  wb.SetInput(0, 0, 0, "x");
  wb.sheets[0].At(0, 0).style = wb.StyleIndex(s);
  // An empty cell with a fill of its own is a cell; one without is none.
  CellStyle solid;
  solid.fill = Fill{kSolid, 13, 65};
  wb.sheets[0].At(5, 5).style = wb.StyleIndex(solid);
  wb.sheets[0].At(6, 6);
  wb.palette[3] = 0x123456;
  // A formula whose text result is longer than one record holds.
  wb.SetInput(0, 1, 0, std::string(9000, 'w'));
  wb.SetInput(0, 1, 1, "=A2&\"!\"");
  wb.Recalculate();
  std::string bytes;
  ASSERT_TRUE(WriteXls(wb, bytes).ok);
  Workbook back;
  ASSERT_TRUE(ReadXls(bytes, back).ok);
  EXPECT_EQ(back.StyleOf(*back.sheets[0].Find(0, 0)), s);
  ASSERT_TRUE(back.sheets[0].Find(5, 5));
  EXPECT_EQ(back.StyleOf(*back.sheets[0].Find(5, 5)).fill, solid.fill);
  EXPECT_FALSE(back.sheets[0].Find(6, 6));
  EXPECT_EQ(back.sheets[0].colWidths, wb.sheets[0].colWidths);
  EXPECT_EQ(back.sheets[0].rowHeights, wb.sheets[0].rowHeights);
  EXPECT_EQ(back.palette[3], 0x123456u);
  EXPECT_EQ(back.sheets[0].Find(1, 0)->value.text.size(), 9000u);
  EXPECT_EQ(back.sheets[0].Find(1, 1)->value.text.size(), 9001u);   // recalculated on reading
}

namespace {

// Raw record streams for cases no writer makes: one worksheet "S" whose
// records are `cells`.
std::string RawRecord(uint16_t type, const std::string& data) {
  std::string r;
  biff::Put16(r, type);
  biff::Put16(r, uint16_t(data.size()));
  return r + data;
}
std::string RawBof(uint16_t kind) {
  std::string d;
  biff::Put16(d, 0x0600), biff::Put16(d, kind), biff::Put32(d, 0), biff::Put32(d, 0), biff::Put32(d, 0);
  return RawRecord(biff::kBof, d);
}
std::string RawSheet(const std::string& cells) {
  std::string globals = RawBof(5);
  std::string bound;
  biff::Put32(bound, 0), bound += std::string("\0\0", 2), bound += std::string("\x01\x00S", 3);
  globals += RawRecord(biff::kBoundSheet, bound) + RawRecord(biff::kEof, "");
  std::string s = globals + RawBof(0x10) + cells + RawRecord(biff::kEof, "");
  uint32_t at = uint32_t(globals.size());
  size_t pos = RawBof(5).size() + 4;
  for (int k = 0; k < 4; ++k) s[pos + k] = char(at >> (8 * k));
  return s;
}
std::string RawCell(uint16_t type, uint16_t row, uint16_t col, const std::string& rest) {
  std::string d;
  biff::Put16(d, row), biff::Put16(d, col), biff::Put16(d, 15);
  return RawRecord(type, d + rest);
}

}  // namespace

TEST(XlsFile, DamagedFilesGiveAMessage) {
  using namespace sheet::biff;
  auto rec = RawRecord;
  auto bof = RawBof;
  auto sheetStream = RawSheet;
  auto cell = RawCell;
  std::string num, nine;
  PutF64(num, 3);
  PutF64(nine, 9);
  std::string badFormula = num;
  Put16(badFormula, 0), Put32(badFormula, 0), Put16(badFormula, 3), badFormula += std::string("\x03\x03\x03", 3);
  std::string longFormula = num;
  Put16(longFormula, 0), Put32(longFormula, 0), Put16(longFormula, 400);
  for (int i = 0; i < 200; ++i) longFormula += "\x13";   // unary minus 200 times over nothing

  struct Case {
    const char* what;
    std::string stream;       // wrapped into a compound file unless raw
    bool raw;
    bool ok;
    const char* cell;         // expected A1 on success
  };
  std::string good;
  Workbook small;
  small.SetInput(0, 0, 0, "5");
  WriteXls(small, good);
  const Case cases[] = {
      {"empty", "", true, false, ""},
      {"not a compound file", std::string(2000, 'x'), true, false, ""},
      {"truncated compound file", good.substr(0, good.size() / 2), true, false, ""},
      {"no BOF", rec(kEof, ""), false, false, ""},
      {"record longer than the stream", sheetStream(cell(kNumber, 0, 0, num)).substr(0, 62), false, true, ""},
      {"cell record cut short", sheetStream(cell(kNumber, 0, 0, "\x01\x02")), false, true, ""},
      {"cells out of order, one written twice",
       sheetStream(cell(kNumber, 2, 0, num) + cell(kNumber, 0, 0, num) + cell(kNumber, 0, 0, nine)), false, true, "9"},
      {"column far beyond the grid", sheetStream(cell(kNumber, 0, 60000, num) + cell(kNumber, 0, 0, num)), false, true, "3"},
      {"formula that does not parse", sheetStream(cell(kFormula, 0, 0, badFormula)), false, true, "3"},
      {"formula claiming more tokens than it has", sheetStream(cell(kFormula, 0, 0, longFormula)), false, true, ""},
      {"shared string out of range", sheetStream(cell(kLabelSst, 0, 0, std::string("\xFF\xFF\xFF\x7F", 4))), false, true, ""},
      {"sheet offset outside the stream", [&] {
         std::string s = sheetStream("");
         s[bof(5).size() + 7] = '\x7F';
         return s;
       }(), false, true, ""},
  };
  for (const auto& c : cases) {
    std::string bytes = c.stream;
    if (!c.raw) {
      ASSERT_TRUE(WrapWorkbookStream(c.stream, bytes).ok);
    }
    Workbook wb;
    wb.SetInput(0, 5, 5, "before");
    FileResult r = ReadXls(bytes, wb);
    EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.message;
    if (!r.ok) {
      EXPECT_FALSE(r.message.empty()) << c.what;
      EXPECT_EQ(wb.InputText(0, 5, 5), "before") << c.what;   // a failed read leaves the sheet
    } else {
      EXPECT_EQ(wb.InputText(0, 0, 0), c.cell) << c.what;
      EXPECT_EQ(wb.InputText(0, 5, 5), "") << c.what;
    }
  }
}

// A large sheet is read in parts at once; whatever the cuts, the workbook
// and the notes are those of one reading from first record to last. Every
// third record is a formula whose text result waits in the STRING record
// after it (tokens this reader does not know, so the result read is the one
// shown), so cuts fall next to such pairs; the cells go out of order where
// a cut may fall, one cell is written twice far apart, and widths and
// merges said twice keep what was said last. Formulas read are calculated.
TEST(XlsFile, SheetReadInPartsIsTheSheetReadWhole) {
  using namespace sheet::biff;
  std::string cells;
  auto number = [](double d) {
    std::string s;
    PutF64(s, d);
    return s;
  };
  auto colInfo = [](uint16_t col, uint16_t width) {
    std::string d;
    Put16(d, col), Put16(d, col), Put16(d, width), Put16(d, 15), Put16(d, 0), Put16(d, 0);
    return RawRecord(kColInfo, d);
  };
  auto merge = [](uint16_t r1, uint16_t r2) {
    std::string d;
    Put16(d, 1), Put16(d, r1), Put16(d, r2), Put16(d, 0), Put16(d, 1);
    return RawRecord(kMergedCells, d);
  };
  // A cell written twice, and a record cut short that adds no cell.
  cells += RawCell(kNumber, 2, 0, number(7)) + RawCell(kNumber, 5, 5, number(-1)) + RawCell(kNumber, 0, 1, "\x01");
  cells += colInfo(2, 3000);
  // Rows 25 to 39 come first, then rows 10 to 24: each half in order, the
  // halves not.
  auto rowRecords = [&](uint16_t row) {
    std::string result = "r" + std::to_string(row);
    std::string f = std::string("\0\0\0\0\0\0\xFF\xFF", 8);
    Put16(f, 0), Put32(f, 0), Put16(f, 3), f += "\x03\x03\x03";
    std::string str;
    Put16(str, uint16_t(result.size())), str += '\0', str += result;
    std::string out = RawCell(kFormula, row, 0, f) + RawRecord(kString, str);
    out += RawCell(kNumber, row, 1, number(row));
    std::string mulRk;
    Put16(mulRk, row), Put16(mulRk, 2);
    for (uint32_t v : {row * 4u + 2u, row * 4u + 6u}) Put16(mulRk, 15), Put32(mulRk, v);   // whole numbers row and row + 1
    Put16(mulRk, 3);
    out += RawRecord(kMulRk, mulRk);
    // =B<row>*2 with a stale result: calculated on reading.
    std::string g;
    PutF64(g, 0), Put16(g, 0), Put32(g, 0), Put16(g, 9);
    g += '\x24', Put16(g, row), Put16(g, 0xC001), g += '\x1E', Put16(g, 2), g += '\x05';
    return out + RawCell(kFormula, row, 4, g);
  };
  std::string rowsInOrder;
  for (int i = 0; i < 30; ++i) {
    const uint16_t row = uint16_t(i < 15 ? 25 + i : i - 5);
    if (row == 10) cells += RawCell(kNumber, 5, 5, number(-2));
    cells += rowRecords(row);
    rowsInOrder += rowRecords(uint16_t(10 + i));
    if (row == 20) cells += colInfo(2, 4000) + merge(1, 2) + RawCell(kNumber, 0, 600, number(1));
  }
  cells += merge(3, 4);
  std::string stream = RawSheet(cells);

  Workbook whole;
  FileResult one = ReadWorkbookStream(stream, whole, 1 << 20);
  ASSERT_TRUE(one.ok);
  const std::string expected = sheettool::Dump(whole);
  // The reading whole is itself right.
  EXPECT_NE(expected.find("A11 s \"r10\"\n"), std::string::npos) << expected;
  EXPECT_NE(expected.find("A40 s \"r39\"\n"), std::string::npos);
  EXPECT_NE(expected.find("E11 n 20 formula=\"=B11*2\"\n"), std::string::npos);
  EXPECT_NE(expected.find("E40 n 78 formula=\"=B40*2\"\n"), std::string::npos);
  EXPECT_EQ(expected.rfind("sheet 1 \"S\"\nA3 n 7\nF6 n -2\nA11 s \"r10\"\n", 0), 0u) << expected;
  EXPECT_EQ(whole.sheets[0].colWidths.at(2), 4000);
  EXPECT_EQ(whole.sheets[0].merges.size(), 2u);
  EXPECT_NE(one.message.find("beyond column IV"), std::string::npos);
  EXPECT_NE(one.message.find("damaged"), std::string::npos);
  for (size_t partCells = 1; partCells <= 60; ++partCells) {
    Workbook parts;
    FileResult r = ReadWorkbookStream(stream, parts, partCells);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(sheettool::Dump(parts), expected) << partCells;
    EXPECT_EQ(r.message, one.message) << partCells;
    EXPECT_EQ(parts.sheets[0].colWidths, whole.sheets[0].colWidths) << partCells;
    EXPECT_EQ(parts.sheets[0].merges, whole.sheets[0].merges) << partCells;
    // Read in order, the parts say where their formulas are.
    Workbook ordered;
    ASSERT_TRUE(ReadWorkbookStream(RawSheet(rowsInOrder), ordered, partCells).ok);
    for (int row = 10; row < 40; ++row) ASSERT_EQ(ordered.sheets[0].Find(row, 4)->value, Value::Num(2.0 * row)) << partCells;
  }
}

// Thousands of cells naming a few shared strings, read in many parts: each
// text is right, and a copy taken from one cell lives on after the sheet
// and its string table are gone, as do the texts of a second reading.
TEST(XlsFile, SharedStringsReadInPartsOutliveTheSheet) {
  const char* words[] = {"alpha", "beta", "gamma", "délta", "epsilon", "zeta", "eta"};
  Workbook wb;
  for (int r = 0; r < 4000; ++r)
    for (int c = 0; c < 3; ++c) wb.SetInput(0, r, c, words[(r * 3 + c) % 7]);
  std::string bytes;
  ASSERT_TRUE(WriteXls(wb, bytes).ok);
  Value kept;
  {
    Workbook first, second;
    ASSERT_TRUE(ReadXls(bytes, first).ok);
    ASSERT_TRUE(ReadXls(bytes, second).ok);
    for (int r = 0; r < 4000; ++r)
      for (int c = 0; c < 3; ++c) {
        const Cell* cell = first.sheets[0].Find(r, c);
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->value, Value::Str(words[(r * 3 + c) % 7])) << r << "," << c;
      }
    kept = first.sheets[0].Find(1234, 1)->value;
    // Cells let go one by one (edits), then all at once.
    for (int r = 0; r < 4000; r += 2) first.SetInput(0, r, 1, "");
    first = Workbook();
    EXPECT_EQ(second.sheets[0].Find(3999, 2)->value, Value::Str(words[(3999 * 3 + 2) % 7]));
  }
  EXPECT_EQ(kept, Value::Str(words[(1234 * 3 + 1) % 7]));
}

TEST(XlsFile, SectorChainThatLoopsEnds) {
  Workbook wb;
  for (int r = 0; r < 400; ++r) wb.SetInput(0, r, 0, std::to_string(r));
  std::string bytes;
  ASSERT_TRUE(WriteXls(wb, bytes).ok);
  // Point every FAT entry at itself: every chain loops.
  uint32_t fatSector;
  std::memcpy(&fatSector, bytes.data() + 0x4C, 4);
  size_t fat = 512 * (size_t(fatSector) + 1);
  ASSERT_LE(fat + 512, bytes.size());
  for (uint32_t i = 0; i < 128; ++i) {
    if (i == fatSector) continue;
    std::memcpy(bytes.data() + fat + 4 * i, &i, 4);
  }
  Workbook back;
  FileResult r = ReadXls(bytes, back);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.empty());
}

TEST(CsvFile, LinesFillRowsAndFieldsAreTypedValues) {
  Workbook wb;
  std::string csv = "name,amount\r\n\"Smith, J\",12.5\r\n\r\ncaf\xE9,=B2*2\n\"a \"\"q\"\"\",TRUE,";
  ASSERT_TRUE(ReadCsv(csv, wb).ok);
  EXPECT_EQ(sheettool::Dump(wb),
            "sheet 1 \"Sheet1\"\n"
            "A1 s \"name\"\n"
            "B1 s \"amount\"\n"
            "A2 s \"Smith, J\"\n"
            "B2 n 12.5\n"
            "A4 s \"café\"\n"
            "B4 n 25 formula=\"=B2*2\"\n"
            "A5 s \"a \\\"\\\"q\\\"\\\"\"\n"
            "B5 b TRUE\n");
  std::string wide(300, ',');
  FileResult r = ReadCsv("x" + wide + "y\n", wb);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.message.empty());   // columns past IV are left out, and said so
}

TEST(CsvFile, LinesBreakAsTextFilesDoAndRepeatedTextsAreOneText) {
  struct Case {
    std::string csv;
    const char* dump;
  } cases[] = {
      {"a\rb\r\nc\n\nd", "A1 s \"a\"\nA2 s \"b\"\nA3 s \"c\"\nA5 s \"d\"\n"},
      {"a\r\n\r\n", "A1 s \"a\"\n"},
      {"\n\nx,y", "A3 s \"x\"\nB3 s \"y\"\n"},
      {"", ""},
  };
  for (const auto& k : cases) {
    Workbook wb;
    ASSERT_TRUE(ReadCsv(k.csv, wb).ok);
    EXPECT_EQ(sheettool::Dump(wb), std::string("sheet 1 \"Sheet1\"\n") + k.dump) << k.csv;
  }
  // Lines past the grid's last row are left out, and said so.
  std::string many;
  for (int i = 0; i < 65540; ++i) many += "tea,green\n";
  Workbook wb;
  FileResult r = ReadCsv(many, wb);
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.message.find("65536 lines"), std::string::npos);
  EXPECT_EQ(wb.sheets[0].cells.size(), 2u * 65536);
  // The same text in many cells is one text.
  const Cell* first = wb.sheets[0].Find(0, 1);
  const Cell* last = wb.sheets[0].Find(65535, 1);
  ASSERT_TRUE(first && last);
  EXPECT_EQ(last->value.text.str(), "green");
  EXPECT_EQ(first->value.text.data(), last->value.text.data());
}

TEST(XlsFile, FailedSaveKeepsTheEarlierFile) {
  TempDir dir;
  Workbook wb;
  wb.SetInput(0, 0, 0, "first");
  std::string file = dir / "book.xls";
  ASSERT_TRUE(SaveXls(wb, file).ok);
  std::string before = ReadAll(file);
  // A save that cannot finish: the target is a folder with something in it.
  std::string folder = dir / "folder.xls";
  fs::create_directory(folder);
  WriteAll(folder + "/keep", "x");
  FileResult r = SaveXls(wb, folder);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(ReadAll(folder + "/keep"), "x");
  EXPECT_FALSE(SaveXls(wb, dir / "missing/book.xls").ok);
  wb.SetInput(0, 0, 0, "second");
  ASSERT_TRUE(SaveXls(wb, file).ok);
  EXPECT_NE(ReadAll(file), before);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 2u);   // no temporary file left behind
}

TEST(XlsPeers, NumberFormatsShowAsWrittenAndSurviveOurSave) {
  TempDir dir;
  std::string file = dir / "formats.xls";
  ASSERT_EQ(RunCommand("perl " + kPeers + "make_formats.pl " + file), "");
  struct Case {
    const char* code;
    const char* shown;
    bool parseExcelAgrees;   // its own formatter shows the same text
    const char* parseExcelCode = nullptr;   // its own code for a built-in number
  } cases[] = {
      {"yyyy-mm-dd", "2024-03-05", true},
      {"d-mmm-yy h:mm AM/PM", "5-Mar-24 6:00 PM", false},
      {"0.0%", "25.6%", true},
      {"#,##0.00_);[Red](#,##0.00)", "(1,234.50)", false},
      {"\"$\"#,##0.00", "$1,234.50", true},
      {"0.000", "3.142", true},
      {"#,##0", "1,234,567", true},
      {"m/d/yy", "1/0/00", false, "yyyy-mm-dd"},   // built-in 14, as each program's locale has it
      {"[h]:mm:ss", "30:00:00", true},
      {"0.00E+00", "1.23E+04", true},
      {"[$\xE2\x82\xAC-407] #,##0.00", "\xE2\x82\xAC 1,234.50", true},
      {"dddd d mmmm yyyy", "Wednesday 6 March 2024", false},
  };
  auto check = [&](const Workbook& wb, const char* what) {
    SCOPED_TRACE(what);
    for (size_t r = 0; r < std::size(cases); ++r) {
      const Cell* c = wb.sheets[0].Find(int(r), 0);
      ASSERT_TRUE(c) << r;
      EXPECT_EQ(wb.StyleOf(*c).format, cases[r].code) << r;
      EXPECT_EQ(wb.Shown(*c).text, cases[r].shown) << r;
    }
    EXPECT_EQ(wb.Shown(*wb.sheets[0].Find(3, 0)).colour, 0xFF0000);
  };
  Workbook wb;
  ASSERT_TRUE(LoadFile(file, wb).ok);
  check(wb, "written by WriteExcel");

  std::string saved = dir / "saved.xls";
  ASSERT_TRUE(SaveXls(wb, saved).ok);
  Workbook back;
  ASSERT_TRUE(LoadFile(saved, back).ok);
  check(back, "saved and read again");

  std::string xlrd = RunCommand("/usr/bin/python3 " + kPeers + "formats_xlrd.py " + saved);
  std::string perl = RunCommand("perl " + kPeers + "formats_parseexcel.pl " + saved);
  std::string wantXlrd = "datemode 0\n";
  for (size_t r = 0; r < std::size(cases); ++r) {
    wantXlrd += std::to_string(r) + ",0 " + cases[r].code + "\n";
    std::string line = std::to_string(r) + ",0 " + (cases[r].parseExcelCode ? cases[r].parseExcelCode : cases[r].code) + " | ";
    size_t at = perl.find(line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << perl;
    if (at != std::string::npos && cases[r].parseExcelAgrees) {
      EXPECT_EQ(perl.substr(at + line.size(), perl.find('\n', at) - at - line.size()), cases[r].shown);
    }
  }
  EXPECT_EQ(xlrd, wantXlrd);
}

TEST(XlsFile, DayCountingAndReferenceStyleSurviveARoundTrip) {
  TempDir dir;
  for (bool mac : {false, true}) {
    Workbook wb;
    wb.date1904 = mac;
    wb.refStyle = mac ? RefStyle::R1C1 : RefStyle::A1;
    wb.SetInput(0, 0, 0, "1");
    CellStyle s;
    s.format = "yyyy-mm-dd";
    wb.sheets[0].At(0, 0).style = wb.StyleIndex(s);
    std::string file = dir / "days.xls";
    ASSERT_TRUE(SaveXls(wb, file).ok);
    Workbook back;
    ASSERT_TRUE(LoadFile(file, back).ok);
    EXPECT_EQ(back.date1904, mac);
    EXPECT_EQ(back.refStyle, wb.refStyle);
    EXPECT_EQ(back.Shown(*back.sheets[0].Find(0, 0)).text, mac ? "1904-01-02" : "1900-01-01");
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + kPeers + "formats_xlrd.py " + file),
              std::string("datemode ") + (mac ? "1" : "0") + "\n0,0 yyyy-mm-dd\n");
  }
}

// Files write a formula filled down a column once per cell; read, such
// formulas share one tree. Every cell must still name its own cells, through
// calculation, printing, saving and every edit.
TEST(XlsPeers, FormulasFilledDownKeepTheirOwnCellsThroughEditsAndSaving) {
  TempDir dir;
  std::string file = dir / "filled.xls";
  ASSERT_EQ(RunCommand("perl " + kPeers + "make_filled.pl " + file), "");
  Workbook wb;
  ASSERT_TRUE(LoadFile(file, wb).ok);
  const std::string read =
      "sheet 1 \"Data\"\n"
      "A1 n 1\nB1 n 10\nC1 n 11 formula=\"=A1+B1\"\nD1 n 10 formula=\"=A1*$B$1\"\nE1 n 1 formula=\"=SUM(A$1:A1)\"\n"
      "A2 n 2\nB2 n 20\nC2 n 22 formula=\"=A2+B2\"\nD2 n 20 formula=\"=A2*$B$1\"\nE2 n 3 formula=\"=SUM(A$1:A2)\"\n"
      "A3 n 3\nB3 n 30\nC3 n 33 formula=\"=A3+B3\"\nD3 n 30 formula=\"=A3*$B$1\"\nE3 n 6 formula=\"=SUM(A$1:A3)\"\n"
      "A4 n 4\nB4 n 40\nC4 n 44 formula=\"=A4+B4\"\nD4 n 40 formula=\"=A4*$B$1\"\nE4 n 10 formula=\"=SUM(A$1:A4)\"\n"
      "F4 n 50 formula=\"=D4+E4\"\n";
  EXPECT_EQ(sheettool::Dump(wb), read);
  // Calculated again from the trees, not only the results the file holds.
  wb.SetInput(0, 0, 0, "5");
  wb.Recalculate();
  EXPECT_EQ(wb.sheets[0].Find(0, 2)->value, Value::Num(15));
  EXPECT_EQ(wb.sheets[0].Find(1, 3)->value, Value::Num(20));
  EXPECT_EQ(wb.sheets[0].Find(3, 5)->value, Value::Num(40 + 14));
  wb.SetInput(0, 0, 0, "1");
  wb.Recalculate();
  EXPECT_EQ(wb.InputText(0, 2, 2), "=A3+B3");
  wb.refStyle = RefStyle::R1C1;
  EXPECT_EQ(wb.InputText(0, 2, 2), "=RC[-2]+RC[-1]");
  EXPECT_EQ(wb.InputText(0, 3, 5), "=RC[-2]+RC[-1]");
  wb.refStyle = RefStyle::A1;

  // Saved and read again: the same sheet.
  std::string saved = dir / "saved.xls";
  ASSERT_TRUE(SaveXls(wb, saved).ok);
  Workbook back;
  ASSERT_TRUE(LoadFile(saved, back).ok);
  EXPECT_EQ(sheettool::Dump(back), read);

  SheetEditor ed(wb);
  // One cell typed over: the others keep their formulas.
  ASSERT_TRUE(ed.SetInput(1, 2, "=A2*100"));
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(0, 2)), "=A1+B1");
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(2, 2)), "=A3+B3");
  EXPECT_EQ(wb.sheets[0].Find(1, 2)->value, Value::Num(200));
  ASSERT_TRUE(ed.Undo());

  // A row inserted above row 3: the formulas below move with their cells.
  ASSERT_TRUE(ed.Insert(Range{2, 0, 2, 0}, ShiftKind::EntireRow));
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(0, 2)), "=A1+B1");
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(3, 2)), "=A4+B4");
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(4, 3)), "=A5*$B$1");
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(4, 4)), "=SUM(A$1:A5)");
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(4, 5)), "=D5+E5");
  EXPECT_EQ(wb.sheets[0].Find(4, 5)->value, Value::Num(50));
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(sheettool::Dump(wb), read);

  // Sorted by the first column, largest first: each formula travels with
  // its row as if copied there.
  ASSERT_TRUE(ed.Sort(Range{0, 0, 3, 2}, false));
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(0, 2)), "=A1+B1");
  EXPECT_EQ(wb.sheets[0].Find(0, 0)->value, Value::Num(4));
  EXPECT_EQ(wb.sheets[0].Find(0, 2)->value, Value::Num(44));
  EXPECT_EQ(wb.FormulaText(*wb.sheets[0].Find(3, 2)), "=A4+B4");
  EXPECT_EQ(wb.sheets[0].Find(3, 2)->value, Value::Num(11));
}
