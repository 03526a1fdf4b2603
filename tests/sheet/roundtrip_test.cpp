// Workbooks other programs write go through the engine's save and come out
// holding what they held for those programs: workbooks written by Perl's
// Spreadsheet::WriteExcel and by LibreOffice (from a flat ODS file) are opened, saved, and read before and after by
// python3-xlrd, Spreadsheet::ParseExcel and LibreOffice; formulas, fills,
// coloured edges, names, comments, links, validation and conditional
// formats must read the same. Only the results of formulas may differ: the engine calculates
// what the writer left uncalculated.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "dump.h"
#include "sheet/xlsfile.h"
#include "scratch.h"

using namespace sheet;
namespace fs = std::filesystem;
using sheettest::TempDir;
using sheettest::RunCommand;

namespace {

const std::string kPeers = SHEET_TEST_DIR "/peers/";

// A peer's listing with the values of formula cells left out: lines
// "<row>,<col> ... value=..." under "sheet <name>" lines, counted in order.
std::string WithoutFormulaResults(const std::string& listing, const Workbook& wb) {
  std::istringstream in(listing);
  std::string line, out;
  int sheet = -1;
  while (std::getline(in, line)) {
    if (line.rfind("sheet ", 0) == 0) ++sheet;
    int row, col;
    if (sheet >= 0 && size_t(sheet) < wb.sheets.size() && std::sscanf(line.c_str(), "%d,%d", &row, &col) == 2) {
      const Cell* c = wb.sheets[size_t(sheet)].Find(row, col);
      size_t value = line.rfind(" value=");
      if (c && c->HasFormula() && value != std::string::npos) line.resize(value);
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

TEST(XlsPeers, PeerWorkbooksKeepTheirFormulasFillsAndRecordsThroughOurSave) {
  TempDir dir;
  ASSERT_EQ(RunCommand("perl " + kPeers + "make_functions.pl " + (dir.path / "writeexcel.xls").string()), "");
  ASSERT_TRUE(sheettest::HaveLibreOffice()) << sheettest::kNoLibreOffice;
  fs::copy_file(kPeers + "lo_book.fods", dir.path / "libreoffice.fods");
  sheettest::LibreOfficeConvert(dir.path, "xls", {"libreoffice.fods"});
  ASSERT_TRUE(fs::exists(dir.path / "libreoffice.xls"));
  const std::vector<std::string> books = {"writeexcel", "libreoffice"};
  // What each peer must find in the originals, so that the comparison
  // below compares something.
  struct Seen {
    const char* book;
    const char* peer;
    const char* line;
  } seen[] = {
      {"writeexcel", "xlrd", "name Prices scope=-1 tokens=3b00000100040001000100"},
      {"writeexcel", "xlrd", "comment 1,0 : Green or black"},
      {"writeexcel", "xlrd", "link 0,4 http://127.0.0.1/price-list"},
      {"writeexcel", "xlrd", "sheet Prices visible=0 frozen=1,1,0"},
      {"writeexcel", "xlrd", "2,0 fill=5/0000ff/ffffff"},
      {"writeexcel", "parseexcel", "1,2 fill=2/808080/c0c0c0"},
      {"writeexcel", "xlrd", "0,0 fill=1/ffff00/auto edges=0/- 1/0000ff 0/- 2/ff0000 "},
      {"writeexcel", "parseexcel", "1,1 fill=1/00ff00/auto edges=1/008000 0/- 4/ff00ff 0/- "},
      {"writeexcel", "libreoffice", "validation of:cell-content-is-whole-number() and cell-content-is-between(1,100)"},
      {"writeexcel", "libreoffice", "formula Calc!0,0 of:=SUMPRODUCT([$Prices.B2:.B5];[$Prices.C2:.C5])"},
      {"writeexcel", "libreoffice", "formula Calc!9,0 of:=ROUND(SUM(Prices);1)"},
      {"libreoffice", "xlrd", "0,0 fill=1/ffff00/"},
      {"libreoffice", "libreoffice", "conditional Prices.B2:Prices.B5 >3 fill=#ff9900"},
      {"libreoffice", "libreoffice", "name Qty $Prices.$C$2:.$C$5"},
      {"libreoffice", "libreoffice", "formula Calc!6,0 of:=SUM([$Prices.B2:.B5]*[$Prices.C2:.C5])"},
      {"libreoffice", "libreoffice", "formula Calc!7,0 of:=SUM({1;2;3})"},
      {"libreoffice", "libreoffice", "formula Prices!4,3 of:=[.B5]*[.C5]"},
  };
  std::vector<std::string> toConvert;
  for (const auto& b : books) {
    SCOPED_TRACE(b);
    const std::string orig = (dir.path / (b + ".xls")).string(), ours = (dir.path / (b + "-ours.xls")).string();
    Workbook wb;
    FileResult r = LoadFile(orig, wb);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message.find("damaged"), std::string::npos) << r.message;
    FileResult saved = SaveXls(wb, ours);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.message, "");   // nothing the file held had to change
    // The engine reads back what it saved, kept formulas token for token.
    Workbook back;
    ASSERT_TRUE(LoadFile(ours, back).ok);
    EXPECT_EQ(sheettool::Dump(back), sheettool::Dump(wb));
    size_t kept = 0;
    for (size_t s = 0; s < wb.sheets.size(); ++s)
      for (const auto& [key, cell] : wb.sheets[s].cells) {
        if (!cell.tree || cell.tree->kind != Node::Kind::Kept) continue;
        ++kept;
        const Cell* again = back.sheets[s].Find(KeyRow(key), KeyCol(key));
        ASSERT_TRUE(again && again->tree && again->tree->kind == Node::Kind::Kept) << CellName(KeyRow(key), KeyCol(key));
        EXPECT_EQ(again->tree->text, cell.tree->text) << CellName(KeyRow(key), KeyCol(key));
      }
    EXPECT_GT(kept, 0u);
    // The peers read the same in both, but for what the engine calculated.
    for (const auto& [peer, command] : {std::pair<std::string, std::string>{"xlrd", "/usr/bin/python3 " + kPeers + "look_xlrd.py "},
                                        {"parseexcel", "perl " + kPeers + "look_parseexcel.pl "}}) {
      const std::string before = RunCommand(command + orig), after = RunCommand(command + ours);
      EXPECT_EQ(WithoutFormulaResults(after, wb), WithoutFormulaResults(before, wb)) << peer;
      for (const auto& s : seen) {
        if (b == s.book && peer == s.peer) {
          EXPECT_NE(before.find(s.line), std::string::npos) << peer << ": " << s.line;
        }
      }
    }
    toConvert.push_back(b + ".xls");
    toConvert.push_back(b + "-ours.xls");
  }
  sheettest::LibreOfficeConvert(dir.path, "fods", toConvert);
  for (const auto& b : books) {
    SCOPED_TRACE(b);
    const std::string command = "/usr/bin/python3 " + kPeers + "look_libreoffice.py ";
    const std::string before = RunCommand(command + (dir.path / (b + ".fods")).string());
    const std::string after = RunCommand(command + (dir.path / (b + "-ours.fods")).string());
    EXPECT_EQ(after, before);
    for (const auto& s : seen) {
      if (b == s.book && std::string(s.peer) == "libreoffice") {
        EXPECT_NE(before.find(s.line), std::string::npos) << s.line;
      }
    }
  }
}
