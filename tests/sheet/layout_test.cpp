// How a sheet file's rows and cell edges come in and go out: row heights as
// the file stores them, set by hand or made by a tall font (as LibreOffice
// writes its title rows), and every line style of a cell's edges, read from
// a Perl Spreadsheet::WriteExcel file and read back by python3-xlrd.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sheet/xlsfile.h"
#include "scratch.h"

using namespace sheet;
namespace fs = std::filesystem;
using sheettest::TempDir;
using sheettest::RunCommand;
using sheettest::ReadAll;

namespace {

const std::string kPeers = SHEET_TEST_DIR "/peers/";

void Put16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = char(v & 0xFF);
  bytes[at + 1] = char(v >> 8);
}

}  // namespace

// A ROW record's height counts whether or not its flag says it was set by
// hand; only a height marked as the default one is left to the grid.
TEST(SheetLayout, RowHeightsAreTakenAsStored) {
  struct Case {
    int row, twips;
    uint16_t flags;     // 0x40: set by hand
    bool markedDefault;
    int want;           // -1: the grid's own height
  } cases[] = {
      {1, 600, 0x0140, false, 600},   // set by hand
      {2, 583, 0x0100, false, 583},   // made by a tall font
      {3, 700, 0x0100, true, -1},     // marked as the default height
      {4, 255, 0x0100, false, -1},    // the grid's own height anyway
      {5, 90, 0x0140, false, 90},     // a low row set by hand
  };
  Workbook wb;
  for (const Case& c : cases) {
    wb.SetInput(0, c.row, 0, "row " + std::to_string(c.row));
    wb.sheets[0].rowHeights[c.row] = c.twips;
  }
  std::string bytes;
  ASSERT_TRUE(WriteXls(wb, bytes).ok);
  // Our writer marks every height it writes as set by hand; the cases'
  // flags and marks go into its ROW records.
  for (const Case& c : cases) {
    std::string record("\x08\x02\x10\x00", 4);
    record += char(c.row), record += '\0';
    const size_t at = bytes.find(record);
    ASSERT_NE(at, std::string::npos) << "row " << c.row;
    Put16(bytes, at + 10, uint16_t(c.twips | (c.markedDefault ? 0x8000 : 0)));
    Put16(bytes, at + 16, c.flags);
  }
  Workbook back;
  ASSERT_TRUE(ReadXls(bytes, back).ok);
  for (const Case& c : cases) {
    auto it = back.sheets[0].rowHeights.find(c.row);
    EXPECT_EQ(it == back.sheets[0].rowHeights.end() ? -1 : it->second, c.want) << "row " << c.row;
  }
}

// LibreOffice writes a row made taller by its font without the flag.
TEST(SheetLayout, LibreOfficeTitleRowKeepsItsHeight) {
  ASSERT_TRUE(sheettest::HaveLibreOffice()) << sheettest::kNoLibreOffice;
  TempDir dir;
  std::ofstream(dir / "title.fods") << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="ro1" style:family="table-row">
   <style:table-row-properties style:use-optimal-row-height="true"/></style:style>
  <style:style style:name="ce1" style:family="table-cell">
   <style:text-properties fo:font-size="24pt" fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Prices">
  <table:table-row table:style-name="ro1"><table:table-cell table:style-name="ce1" office:value-type="string">
   <text:p>Price list</text:p></table:table-cell></table:table-row>
  <table:table-row table:style-name="ro1"><table:table-cell office:value-type="string">
   <text:p>Tea</text:p></table:table-cell></table:table-row>
 </table:table></office:spreadsheet></office:body>
</office:document>
)";
  sheettest::LibreOfficeConvert(dir.path, "xls", {"title.fods"});
  const std::string file = dir / "title.xls";
  ASSERT_TRUE(fs::exists(file));
  // The file holds the title row's height without the flag.
  const std::string bytes = ReadAll(file);
  const size_t at = bytes.find(std::string("\x08\x02\x10\x00\x00\x00", 6));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(uint8_t(bytes[at + 16]) & 0x40, 0);
  Workbook wb;
  ASSERT_TRUE(ReadXls(bytes, wb).ok);
  ASSERT_TRUE(wb.sheets[0].rowHeights.count(0));
  // 24 points of bold text: well over the grid's 255 twips.
  EXPECT_GT(wb.sheets[0].rowHeights[0], 24 * 20);
  EXPECT_EQ(DisplayText(wb.sheets[0].Find(0, 0)->value), "Price list");
}

// Every line style a cell's edge may have, and each edge's colour, is read
// as it is stored, kept, and written back as it was: a peer reads the same
// styles and colours from our file.
TEST(SheetLayout, EveryEdgeStyleAndColourIsReadAndWrittenAsStored) {
  TempDir dir;
  const std::string theirs = dir / "theirs.xls", ours = dir / "ours.xls";
  ASSERT_EQ(RunCommand("perl " + kPeers + "make_borders.pl " + theirs), "");
  Workbook wb;
  ASSERT_TRUE(LoadFile(theirs, wb).ok);
  std::string want;
  for (int style = 1; style <= 13; ++style) {
    const Cell* c = wb.sheets[0].Find(style - 1, 1);
    ASSERT_NE(c, nullptr) << style;
    const CellStyle& s = wb.StyleOf(*c);
    for (Edge e : {s.left, s.top, s.right, s.bottom}) EXPECT_EQ(int(e), style);
    const int colours[4] = {8 + style, 21 + style, 34 + style, 50 + style};   // left, top, right, bottom
    EXPECT_EQ(s.leftColour, colours[0]) << style;
    EXPECT_EQ(s.topColour, colours[1]) << style;
    EXPECT_EQ(s.rightColour, colours[2]) << style;
    EXPECT_EQ(s.bottomColour, colours[3]) << style;
    want += std::to_string(style - 1) + ",1";
    for (int colour : colours) want += " " + std::to_string(style) + "/" + std::to_string(colour);
    want += "\n";
  }
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + kPeers + "borders_xlrd.py " + theirs), want);
  ASSERT_TRUE(SaveXls(wb, ours).ok);
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + kPeers + "borders_xlrd.py " + ours), want);
}
