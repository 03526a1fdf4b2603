// What an ".xls" file holds beyond what this engine reads goes through a
// save as the file had it: formulas it cannot calculate keep their tokens
// and results (their references follow cells that move), shared and array
// formulas are read, a reference to a sheet that is not there shows #REF!,
// and records placed by cell are left out, and said so, once cells move
// under them. What the format cannot hold is changed and listed in one
// message.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "biffbuild.h"
#include "scratch.h"
#include "sheet/biff8.h"
#include "sheet/editor.h"
#include "sheet/xlsfile.h"

using namespace sheet;
using namespace sheet::biff;
using namespace sheettest;

namespace {

// Two worksheets "S" and "T" and a chart sheet "Graph" between them, with
// links: SUPBOOK 0 this workbook, 1 another book "prices.xls" with sheet
// "Tea", 2 add-in functions with "EOMONTH"; EXTERNSHEET 0 = S, 1 = Tea of
// prices.xls, 2 = the add-ins, 3 = S to T, 4 = T, 5 = a deleted sheet,
// 6 = the chart; the defined name "Qty".
std::string Book(const std::string& s, const std::string& t = "") {
  std::string g = Bof(5);
  std::vector<size_t> bound;
  auto sheet = [&](const char* name, uint8_t type) {
    bound.push_back(g.size() + 4);
    std::string d;
    Put32(d, 0), d += char(0), d += char(type);
    d += char(std::string(name).size()), d += char(0), d += name;
    g += Rec(kBoundSheet, d);
  };
  sheet("S", 0), sheet("Graph", 2), sheet("T", 0);
  g += Rec(kSupBook, U16(3) + U16(0x0401));
  std::string other = U16(1) + U16(10) + Bytes({0}) + "prices.xls" + U16(3) + Bytes({0}) + "Tea";
  g += Rec(kSupBook, other);
  g += Rec(kSupBook, U16(1) + U16(0x3A01));
  g += Rec(kExternName, U16(0) + U16(0) + U16(0) + Bytes({7, 0}) + "EOMONTH" + U16(2) + Bytes({0x1C, 0x17}));
  std::string ext = U16(7);
  for (auto [b, f, l] : {std::array<int, 3>{0, 0, 0}, {1, 0, 0}, {2, 0xFFFE, 0xFFFE}, {0, 0, 2}, {0, 2, 2}, {0, 0xFFFE, 0xFFFE}, {0, 1, 1}})
    ext += U16(uint16_t(b)) + U16(uint16_t(f)) + U16(uint16_t(l));
  g += Rec(kExternSheet, ext);
  // "Qty" = S!$C$2:$C$5
  std::string name = U16(0) + Bytes({0, 3}) + U16(11) + U16(0) + U16(0) + Bytes({0, 0, 0, 0}) + Bytes({0}) + "Qty";
  name += Bytes({0x3B}) + U16(0) + U16(1) + U16(4) + U16(2) + U16(2);
  g += Rec(kName, name);
  g += Rec(kEof, "");
  std::string stream = g;
  auto place = [&](size_t i, const std::string& records) {
    uint32_t at = uint32_t(stream.size());
    for (int k = 0; k < 4; ++k) stream[bound[i] + size_t(k)] = char(at >> (8 * k));
    stream += records;
  };
  place(0, Bof(0x10) + s + Rec(kEof, ""));
  place(1, Bof(0x20) + Rec(0x1060, std::string(10, '\x01')) + Rec(kEof, ""));   // a chart's own records
  place(2, Bof(0x10) + t + Rec(kEof, ""));
  return stream;
}

std::string Saved(const Workbook& wb, FileResult* result = nullptr) {
  std::string bytes;
  FileResult r = WriteXls(wb, bytes);
  EXPECT_TRUE(r.ok) << r.message;
  if (result) *result = r;
  return bytes;
}

const Node* KeptRoot(const Workbook& wb, int sheet, int row, int col) {
  const Cell* c = wb.sheets[size_t(sheet)].Find(row, col);
  return c && c->tree && c->tree->kind == Node::Kind::Kept ? c->tree.get() : nullptr;
}

}  // namespace

TEST(KeptFormulas, ShowTheirResultsAndGoBackTokenForToken) {
  const std::string sum1 = Bytes({0x22, 1, 4, 0});
  struct Case {
    const char* what;
    std::string tokens, extra;
    const char* shown;
  } cases[] = {
      {"defined name", Bytes({0x23, 1, 0, 0, 0}) + sum1, "", "=SUM(Qty)"},
      {"add-in function", Bytes({0x39, 2, 0, 1, 0, 0, 0, 0x1E, 1, 0, 0x22, 2, 0xFF, 0}), "", "=EOMONTH(1)"},
      {"array constant", Bytes({0x60, 0, 0, 0, 0, 0, 0, 0}) + sum1,
       Bytes({2, 0, 0}) + Bytes({1}) + Num(1) + Bytes({1}) + Num(2) + Bytes({2, 1, 0, 0, 'a'}), "=SUM({1,2,\"a\"})"},
      {"union of areas",
       Bytes({0x25, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0, 0x25, 0, 0, 1, 0, 2, 0xC0, 2, 0xC0, 0x10, 0x15}) + sum1, "",
       "=SUM((A1:A2,C1:C2))"},
      {"another workbook", Bytes({0x5A, 1, 0, 0, 0, 0, 0xC0, 0x1E, 1, 0, 0x03}), "", "=[prices.xls]Tea!A1+1"},
      {"a span of sheets", Bytes({0x3B, 3, 0, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0}) + sum1, "", "=SUM(S:T!A1:B2)"},
      {"a function this file format numbers but no table here names", Bytes({0x1E, 1, 0, 0x22, 1, 0x7C, 1}), "",
       "=FUNCTION380(1)"},
      // Tokens without an argument count: the count by the function's number,
      // from the engine's functions (ROUND) or the file's (TRANSPOSE).
      {"functions of fixed form", Bytes({0x23, 1, 0, 0, 0, 0x61, 83, 0, 0x1E, 1, 0, 0x41, 27, 0}), "",
       "=ROUND(TRANSPOSE(Qty),1)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string bytes;
    ASSERT_TRUE(WrapWorkbookStream(Book(Formula(0, 0, 42, k.tokens, k.extra) + Number(1, 0, 5)), bytes).ok);
    Workbook wb;
    FileResult r = ReadXls(bytes, wb);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.message.find("saved as they are"), std::string::npos) << r.message;
    const Node* kept = KeptRoot(wb, 0, 0, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(0, 0)->value), "42");   // the file's result, not calculated
    EXPECT_EQ(wb.InputText(0, 0, 0), k.shown);
    // Saved and read again: the same tokens and extra data, the same result.
    Workbook back;
    FileResult saved;
    ASSERT_TRUE(ReadXls(Saved(wb, &saved), back).ok);
    EXPECT_EQ(saved.message, "");
    const Node* again = KeptRoot(back, 0, 0, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, kept->text);
    EXPECT_EQ(back.InputText(0, 0, 0), k.shown);
    EXPECT_EQ(DisplayText(back.sheets[0].Find(0, 0)->value), "42");
    // What the engine cannot read back stays when its own text is given again.
    wb.SetInput(0, 0, 0, k.shown);
    ASSERT_TRUE(KeptRoot(wb, 0, 0, 0));
    EXPECT_EQ(KeptRoot(wb, 0, 0, 0)->text, kept->text);
  }
}

// Calls of functions newer than the file format's table name them by a
// defined name "_xlfn." + their name and function 255: those the engine
// has under another name, or nearly (FLOOR.MATH), are calculated from the
// cells they read, and saved as the file had them.
TEST(KeptFormulas, NewerNamesOfFunctionsTheEngineHasAreCalculated) {
  struct Case {
    const char* name;
    std::string args;   // tokens; A1 holds 7.5, then 9.5; A2 holds 2
    int argc;
    const char* shown;
    const char* at75;
    const char* at95;
  };
  const std::string a1 = Bytes({0x44, 0, 0, 0, 0xC0}), a2 = Bytes({0x44, 1, 0, 0, 0xC0});
  const std::string two = Bytes({0x1E, 2, 0}), one = Bytes({0x1E, 1, 0}), neg = Bytes({0x13});
  const Case cases[] = {
      {"FLOOR.MATH", a1 + two, 2, "=_xlfn.FLOOR.MATH(A1,2)", "6", "8"},
      {"CEILING.MATH", a1 + neg + two + one, 3, "=_xlfn.CEILING.MATH(-A1,2,1)", "-8", "-10"},
      {"STDEV.S", a1 + one + a2, 3, "=_xlfn.STDEV.S(A1,1,A2)", "3.5", "4.64578662158878"},
      {"STDEV.P", a1 + one, 2, "=_xlfn.STDEV.P(A1,1)", "3.25", "4.25"},
      {"VAR.S", a1 + one, 2, "=_xlfn.VAR.S(A1,1)", "21.125", "36.125"},
      {"VAR.P", a1 + one, 2, "=_xlfn.VAR.P(A1,1)", "10.5625", "18.0625"},
      {"MODE.SNGL", a2 + a2 + one, 3, "=_xlfn.MODE.SNGL(A2,A2,1)", "2", "2"},
      {"RANK.EQ", a2 + Bytes({0x25, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0}), 2, "=_xlfn.RANK.EQ(A2,A1:A2)", "2", "2"},
  };
  std::string names, records = Number(0, 0, 7.5) + Number(1, 0, 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = std::string("_xlfn.") + cases[i].name;
    names += Rec(kName, U16(0x000B) + Bytes({0, int(name.size())}) + U16(2) + U16(0) + U16(0) + Bytes({0, 0, 0, 0, 0}) +
                            name + Bytes({0x1C, 0x1D}));
    const std::string call = Bytes({0x23}) + U16(uint16_t(i + 1)) + U16(0) + cases[i].args +
                             Bytes({0x42, cases[i].argc + 1}) + U16(255);
    records += Formula(uint16_t(i), 1, 99, call);
  }
  std::string bytes;
  ASSERT_TRUE(WrapWorkbookStream(OneSheetStream(records, names), bytes).ok);
  Workbook wb;
  FileResult r = ReadXls(bytes, wb);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.message, "") << "nothing shows the file's results";
  auto check = [&](const Workbook& book, const char* Case::*result) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      ASSERT_TRUE(KeptRoot(book, 0, int(i), 1));
      EXPECT_EQ(book.InputText(0, int(i), 1), cases[i].shown);
      EXPECT_EQ(DisplayText(book.sheets[0].Find(int(i), 1)->value), cases[i].*result);
    }
  };
  check(wb, &Case::at75);
  wb.SetInput(0, 0, 0, "9.5");
  wb.Recalculate();
  check(wb, &Case::at95);
  // Saved token for token, and calculated again when read.
  Workbook back;
  ASSERT_TRUE(ReadXls(Saved(wb), back).ok);
  check(back, &Case::at95);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(KeptRoot(back, 0, int(i), 1)->text, KeptRoot(wb, 0, int(i), 1)->text) << cases[i].name;
}

TEST(KeptFormulas, ReferencesFollowMovedCellsAndTheRestStaysAsWritten) {
  // =Qty+A3+T!B1 read for A1 of S: a name the engine cannot use, a cell of
  // its own sheet, a cell of the other sheet.
  const std::string tokens = Bytes({0x43, 1, 0, 0, 0, 0x24, 2, 0, 0, 0xC0, 0x03, 0x3A, 4, 0, 0, 0, 1, 0xC0, 0x03});
  std::string bytes;
  ASSERT_TRUE(WrapWorkbookStream(Book(Formula(0, 0, 7, tokens) + Number(2, 0, 1), Number(0, 1, 2)), bytes).ok);
  Workbook wb;
  ASSERT_TRUE(ReadXls(bytes, wb).ok);
  SheetEditor ed(wb);
  EXPECT_EQ(wb.InputText(0, 0, 0), "=Qty+A3+T!B1");
  // Rows inserted above A3: its reference moves, the rest is the file's.
  ASSERT_TRUE(ed.Insert(Range{1, 0, 2, 0}, ShiftKind::EntireRow));
  EXPECT_EQ(wb.InputText(0, 0, 0), "=Qty+A5+T!B1");
  struct Step {
    std::function<void()> change;
    const char* shown;
    std::string tokens;   // as saved
  } steps[] = {
      {[] {}, "=Qty+A5+T!B1", Bytes({0x43, 1, 0, 0, 0, 0x24, 4, 0, 0, 0xC0, 0x03, 0x3A, 4, 0, 0, 0, 1, 0xC0, 0x03})},
      // The cell it reads deleted: the reference is #REF!, as the file writes one.
      {[&] { ed.Delete(Range{4, 0, 4, 0}, ShiftKind::EntireRow); }, "=Qty+#REF!+T!B1",
       Bytes({0x43, 1, 0, 0, 0, 0x2A, 0, 0, 0, 0, 0x03, 0x3A, 4, 0, 0, 0, 1, 0xC0, 0x03})},
      // Undone: as it was.
      {[&] { ed.Undo(); }, "=Qty+A5+T!B1",
       Bytes({0x43, 1, 0, 0, 0, 0x24, 4, 0, 0, 0xC0, 0x03, 0x3A, 4, 0, 0, 0, 1, 0xC0, 0x03})},
      // Columns inserted in T move the reference into it.
      {[&] {
         ed.active = 1;
         ed.Insert(Range{0, 0, 0, 0}, ShiftKind::EntireColumn);
         ed.active = 0;
       },
       "=Qty+A5+T!C1", Bytes({0x43, 1, 0, 0, 0, 0x24, 4, 0, 0, 0xC0, 0x03, 0x3A, 4, 0, 0, 0, 2, 0xC0, 0x03})},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.shown);
    s.change();
    EXPECT_EQ(wb.InputText(0, 0, 0), s.shown);
    Workbook back;
    ASSERT_TRUE(ReadXls(Saved(wb), back).ok);
    const Node* kept = KeptRoot(back, 0, 0, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text.substr(3, s.tokens.size()), s.tokens);
    EXPECT_EQ(back.InputText(0, 0, 0), s.shown);
    EXPECT_EQ(DisplayText(back.sheets[0].Find(0, 0)->value), "7");
  }
  // Typed over, it is the reader's own formula.
  ed.SetInput(0, 0, "=A5*2");
  EXPECT_FALSE(KeptRoot(wb, 0, 0, 0));
  EXPECT_EQ(DisplayText(wb.sheets[0].Find(0, 0)->value), "2");
}

TEST(KeptFormulas, SharedArrayAndTableFormulasAreReadFromTheirOwnRecords) {
  // B1:B3 share =A1*10 (0x2C: A of this row); C1:C2 is an array formula
  // {=SUM(A1:A3*2)} kept as written; D1 belongs to a what-if table.
  std::string s;
  for (uint16_t r = 0; r < 3; ++r) s += Number(r, 0, r + 1);
  const std::string exp = Bytes({0x01, 0, 0, 1, 0});
  std::string shared = U16(0) + U16(2) + Bytes({1, 1, 0, 3});
  const std::string sharedTokens = Bytes({0x4C, 0, 0, 0xFF, 0xC0, 0x1E, 10, 0, 0x05});
  shared += U16(uint16_t(sharedTokens.size())) + sharedTokens;
  s += Formula(0, 1, 0, exp) + Rec(kShrFmla, shared);
  s += Formula(1, 1, 0, exp) + Formula(2, 1, 0, exp);
  const std::string arrayTokens = Bytes({0x65, 0, 0, 2, 0, 0, 0xC0, 0, 0xC0, 0x1E, 2, 0, 0x05, 0x42, 1, 4, 0});
  const std::string array = U16(0) + U16(1) + Bytes({2, 2}) + U16(0) + U16(0) + U16(0) + U16(uint16_t(arrayTokens.size())) + arrayTokens;
  s += Formula(0, 2, 12, Bytes({0x01, 0, 0, 2, 0})) + Rec(kArray, array);
  s += Formula(0, 3, 99, Bytes({0x02, 0, 0, 3, 0})) + Rec(kTable, std::string(16, '\0'));
  s += Formula(1, 2, 12, Bytes({0x01, 0, 0, 2, 0}));
  std::string bytes;
  ASSERT_TRUE(WrapWorkbookStream(Book(s), bytes).ok);
  Workbook wb;
  FileResult r = ReadXls(bytes, wb);
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.message.find("what-if"), std::string::npos) << r.message;
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(wb.InputText(0, row, 1), "=A" + std::to_string(row + 1) + "*10");
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(row, 1)->value), std::to_string(10 * (row + 1)));   // calculated
  }
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(wb.InputText(0, row, 2), "=SUM(A1:A3*2)");
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(row, 2)->value), "12");
  }
  EXPECT_EQ(wb.InputText(0, 0, 3), "99");
  // Saved: the array formula goes back with its ARRAY record, the shared one
  // as each cell's own formula.
  Workbook back;
  FileResult saved;
  ASSERT_TRUE(ReadXls(Saved(wb, &saved), back).ok);
  EXPECT_EQ(saved.message, "");
  ASSERT_TRUE(KeptRoot(back, 0, 0, 2));
  EXPECT_EQ(KeptRoot(back, 0, 0, 2)->text, KeptRoot(wb, 0, 0, 2)->text);
  EXPECT_EQ(KeptRoot(back, 0, 1, 2), KeptRoot(back, 0, 0, 2));
  EXPECT_EQ(back.InputText(0, 2, 1), "=A3*10");
  // Moved whole, it stays one, reading the cells that moved under it.
  SheetEditor ed(wb);
  ASSERT_TRUE(ed.Insert(Range{0, 0, 0, 0}, ShiftKind::EntireRow));
  EXPECT_EQ(wb.InputText(0, 2, 2), "=SUM(A2:A4*2)");
  ASSERT_TRUE(ReadXls(Saved(wb, &saved), back).ok);
  EXPECT_EQ(saved.message, "");
  for (int row = 1; row < 3; ++row) {
    ASSERT_TRUE(KeptRoot(back, 0, row, 2)) << row;
    EXPECT_EQ(back.InputText(0, row, 2), "=SUM(A2:A4*2)");
    EXPECT_EQ(DisplayText(back.sheets[0].Find(row, 2)->value), "12");
  }
  EXPECT_FALSE(back.sheets[0].Find(0, 2));
  // A row through it parts its cells: it cannot stay one. Its values are
  // saved, and said so.
  ASSERT_TRUE(ed.Undo());
  ASSERT_TRUE(ed.Insert(Range{1, 0, 1, 0}, ShiftKind::EntireRow));
  ASSERT_TRUE(ReadXls(Saved(wb, &saved), back).ok);
  EXPECT_EQ(saved.message, "Array formulas whose cells were moved were saved as their values in S!C1, S!C3.");
  for (int row : {0, 2}) {
    EXPECT_FALSE(KeptRoot(back, 0, row, 2));
    EXPECT_EQ(DisplayText(back.sheets[0].Find(row, 2)->value), "12");
  }
}

// A reference into another workbook names the same cell whatever is done
// to this one, even with places counted from its cell: formulas holding one
// keep their own tokens, written out in each cell or shared, through moves
// and saves.
TEST(KeptFormulas, ReferencesIntoAnotherWorkbookNameTheirCellsWhereverTheFormulasGo) {
  // B1:B3 each =[prices.xls]Tea!A<row>+1: written in full (0x5A, the cell
  // itself, relative), or shared (0x5A, this row, a column to the left).
  const std::string shared = U16(0) + U16(2) + Bytes({1, 1, 0, 3});
  const std::string sharedTokens = Bytes({0x5A, 1, 0, 0, 0, 0xFF, 0xC0, 0x1E, 1, 0, 0x03});
  std::string full, filled = Formula(0, 1, 0, Bytes({0x01, 0, 0, 1, 0})) +
                             Rec(kShrFmla, shared + U16(uint16_t(sharedTokens.size())) + sharedTokens);
  for (uint16_t r = 0; r < 3; ++r) {
    full += Formula(r, 1, 0, Bytes({0x5A, 1, 0}) + U16(r) + Bytes({0, 0xC0, 0x1E, 1, 0, 0x03}));
    if (r > 0) filled += Formula(r, 1, 0, Bytes({0x01, 0, 0, 1, 0}));
  }
  for (const std::string& records : {full, filled}) {
    SCOPED_TRACE(&records == &full ? "in full" : "shared");
    std::string bytes;
    ASSERT_TRUE(WrapWorkbookStream(Book(records), bytes).ok);
    Workbook wb;
    ASSERT_TRUE(ReadXls(bytes, wb).ok);
    SheetEditor ed(wb);
    ASSERT_TRUE(ed.Insert(Range{0, 0, 0, 0}, ShiftKind::EntireRow));
    Workbook back;
    ASSERT_TRUE(ReadXls(Saved(wb), back).ok);
    for (int r = 0; r < 3; ++r) {
      const std::string want = "=[prices.xls]Tea!A" + std::to_string(r + 1) + "+1";
      EXPECT_EQ(wb.InputText(0, r + 1, 1), want);
      EXPECT_EQ(back.InputText(0, r + 1, 1), want);
    }
  }
}

TEST(KeptFormulas, AReferenceToASheetThatIsNotThereShowsRef) {
  // EXTERNSHEET 5 names a deleted sheet; 9 is past the table's end.
  for (uint8_t ixti : {5, 9}) {
    SCOPED_TRACE(int(ixti));
    std::string bytes;
    ASSERT_TRUE(WrapWorkbookStream(Book(Formula(0, 0, 0, Bytes({0x3A, ixti, 0, 0, 0, 0, 0xC0, 0x1E, 1, 0, 0x03}))), bytes).ok);
    Workbook wb;
    ASSERT_TRUE(ReadXls(bytes, wb).ok);
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(0, 0)->value), "#REF!");
    EXPECT_EQ(wb.InputText(0, 0, 0), "=#REF!+1");
    Workbook back;
    ASSERT_TRUE(ReadXls(Saved(wb), back).ok);
    EXPECT_EQ(DisplayText(back.sheets[0].Find(0, 0)->value), "#REF!");
  }
}

namespace {

// A record whose data goes on in CONTINUE records, cut every 8224 bytes
// whatever it holds.
std::string Continued(uint16_t type, const std::string& data) {
  std::string out;
  for (size_t at = 0; at < data.size() || at == 0; at += kMaxRecordData) {
    out += Rec(at == 0 ? type : uint16_t(kContinue), data.substr(at, kMaxRecordData));
    if (data.empty()) break;
  }
  return out;
}

// "Sheet1" and "Sheet2", numbers 2 to 5 in Sheet2!A2:B3, and in Sheet1!A1
// =SUM((X!A2:A3,X!B2:B3)) with X the EXTERNSHEET entry `ixti`, cached 42.
// The table holds `entries` entries: entry 0 is Sheet1, the last Sheet2
// when `lastIsSheet2`, the others Sheet1 again.
std::string TwoSheets(uint16_t ixti, size_t entries, bool lastIsSheet2) {
  std::string g = Bof(5);
  std::vector<size_t> bound;
  for (const char* name : {"Sheet1", "Sheet2"}) {
    bound.push_back(g.size() + 4);
    g += Rec(kBoundSheet, U16(0) + U16(0) + Bytes({0, 0, 6, 0}) + name);
  }
  g += Rec(kSupBook, U16(2) + U16(0x0401));
  std::string ext = U16(uint16_t(entries));
  for (size_t i = 0; i < entries; ++i) {
    const uint16_t sheet = lastIsSheet2 && i + 1 == entries ? 1 : 0;
    ext += U16(0) + U16(sheet) + U16(sheet);
  }
  g += Continued(kExternSheet, ext) + Rec(kEof, "");
  auto area3d = [&](uint16_t col) { return Bytes({0x3B}) + U16(ixti) + U16(1) + U16(2) + U16(col | 0xC000) + U16(col | 0xC000); };
  const std::string tokens = area3d(0) + area3d(1) + Bytes({0x10, 0x15, 0x22, 1, 4, 0});
  std::string stream = g;
  auto place = [&](size_t i, const std::string& records) {
    const uint32_t at = uint32_t(stream.size());
    for (int k = 0; k < 4; ++k) stream[bound[i] + size_t(k)] = char(at >> (8 * k));
    stream += Bof(0x10) + records + Rec(kEof, "");
  };
  place(0, Formula(0, 0, 42, tokens));
  place(1, Number(1, 0, 2) + Number(1, 1, 3) + Number(2, 0, 4) + Number(2, 1, 5));
  std::string bytes;
  EXPECT_TRUE(WrapWorkbookStream(stream, bytes).ok);
  return bytes;
}

}  // namespace

// A kept formula naming an EXTERNSHEET entry the file lacks reads #REF!,
// and still does after our save, though the save's own table has an entry
// for Sheet2 at that place; every entry of a table continued over CONTINUE
// records is read and written back. LibreOffice reads both saves as we do.
TEST(KeptFormulas, DanglingReferencesStayErrorsAndLongLinkTablesAreReadWhole) {
  struct Case {
    const char* name;
    uint16_t ixti;
    size_t entries, savedEntries;   // the save adds one for Sheet2 and one for no sheet
    const char* shown;
    const char* calculated;         // by LibreOffice, from our save
  } cases[] = {
      {"dangling", 1, 1, 3, "=SUM((#REF!,#REF!))", "#REF!"},
      {"last of 65535 entries", 65534, 65535, 65535, "=SUM((Sheet2!A2:A3,Sheet2!B2:B3))", "14"},
  };
  ASSERT_TRUE(sheettest::HaveLibreOffice()) << sheettest::kNoLibreOffice;
  sheettest::TempDir dir;
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook wb;
    ASSERT_TRUE(ReadXls(TwoSheets(c.ixti, c.entries, c.entries > 1), wb).ok);
    ASSERT_TRUE(KeptRoot(wb, 0, 0, 0));
    EXPECT_EQ(wb.InputText(0, 0, 0), c.shown);
    EXPECT_EQ(wb.kept.externSheets.size(), c.entries);
    const std::string ours = std::string(c.name[0] == 'd' ? "dangling" : "long") + ".xls";
    ASSERT_TRUE(SaveXls(wb, dir / ours.c_str()).ok);
    saved.push_back(ours);
    Workbook back;
    ASSERT_TRUE(LoadFile(dir / ours.c_str(), back).ok);
    EXPECT_EQ(back.InputText(0, 0, 0), c.shown);
    EXPECT_EQ(back.kept.externSheets.size(), c.savedEntries);
  }
  sheettest::LibreOfficeConvert(dir.path, sheettest::kLibreOfficeCsv, saved);
  for (size_t i = 0; i < saved.size(); ++i) {
    const std::string csv = sheettest::ReadAll(dir / (saved[i].substr(0, saved[i].size() - 3) + "csv").c_str());
    ASSERT_FALSE(csv.empty()) << saved[i];
    EXPECT_EQ(sheettest::CsvFields(csv.substr(0, csv.find('\n')))[0], cases[i].calculated) << cases[i].name;
  }
}

TEST(KeptRecords, PlacedRecordsLeaveWithMovedCellsAndTheSaveSaysSo) {
  // S: a comment (NOTE with its drawing), a data validation after the
  // window, the sheet's protection before its cells; the chart sheet and
  // the name between.
  const std::string protect = Rec(0x0012, U16(1));
  const std::string drawing = Rec(0x00EC, std::string(8, '\x0F')) + Rec(0x005D, std::string(8, '\0')) +
                              Rec(0x01B6, std::string(18, '\0')) + Rec(kContinue, std::string(4, 'x'));
  const std::string note = Rec(0x001C, U16(0) + U16(0) + U16(0) + U16(1) + U16(1) + Bytes({0, 'p', 0}));
  std::string window = U16(0x06B6) + std::string(16, '\0');
  const std::string validation = Rec(0x01B2, std::string(18, '\0')) + Rec(0x01BE, std::string(24, '\0'));
  const std::string zoom = Rec(0x00A0, U16(3) + U16(4));
  const std::string s = protect + Number(0, 0, 1) + drawing + note + Rec(kWindow2, window) + zoom + validation;
  std::string bytes;
  ASSERT_TRUE(WrapWorkbookStream(Book(s), bytes).ok);
  Workbook wb;
  ASSERT_TRUE(ReadXls(bytes, wb).ok);
  const SheetKept& k = wb.sheets[0].kept;
  ASSERT_TRUE(k.settings && k.objects && k.window && k.features);
  EXPECT_EQ(*k.settings, protect);
  EXPECT_EQ(*k.objects, drawing + note);
  EXPECT_EQ(*k.window, Rec(kWindow2, window) + zoom);
  EXPECT_EQ(*k.features, validation);
  ASSERT_EQ(wb.kept.otherSheets.size(), 1u);
  // Saved untouched: every kept record is where it was.
  Workbook back;
  FileResult saved;
  ASSERT_TRUE(ReadXls(Saved(wb, &saved), back).ok);
  EXPECT_EQ(saved.message, "");
  EXPECT_EQ(*back.sheets[0].kept.objects, drawing + note);
  EXPECT_EQ(*back.sheets[0].kept.features, validation);
  EXPECT_EQ(*back.sheets[0].kept.settings, protect);
  ASSERT_TRUE(back.kept.names);
  EXPECT_EQ(*back.kept.names, *wb.kept.names);
  ASSERT_EQ(back.kept.otherSheets.size(), 1u);
  EXPECT_EQ(back.kept.otherSheets[0].records, wb.kept.otherSheets[0].records);
  EXPECT_EQ(back.sheets.size(), 2u);
  EXPECT_EQ(back.sheets[1].name, "T");
  // Rows inserted: the comment and the validation would name other cells;
  // they are left out, and the save says which. Undo brings them back.
  SheetEditor ed(wb);
  ASSERT_TRUE(ed.Insert(Range{0, 0, 0, 0}, ShiftKind::EntireRow));
  ASSERT_TRUE(ReadXls(Saved(wb, &saved), back).ok);
  EXPECT_EQ(saved.message, "The drawings, comments, data validation of sheet \"S\" were left out: cells were inserted or "
                           "deleted under them.");
  EXPECT_FALSE(back.sheets[0].kept.objects);
  EXPECT_FALSE(back.sheets[0].kept.features);
  EXPECT_EQ(*back.sheets[0].kept.settings, protect);
  ASSERT_TRUE(ed.Undo());
  ASSERT_TRUE(ReadXls(Saved(wb, &saved), back).ok);
  EXPECT_EQ(saved.message, "");
  EXPECT_TRUE(back.sheets[0].kept.objects);
}

TEST(SaveMessage, ListsEveryCellTheFormatCannotHoldInOneMessage) {
  Workbook wb;
  SheetEditor ed(wb);
  std::string longText(40000, 'x');
  longText += "\xE2\x82\xAC";   // past the cut: the cut never splits a character
  ed.SetInput(0, 0, longText);
  std::string chain = "=B1";
  for (int i = 2; i <= 700; ++i) chain += "+B" + std::to_string(i);
  ed.SetInput(1, 0, chain);
  for (int r = 0; r < 12; ++r) ed.SetInput(2 + r, 0, std::string(33000, char('a' + r)));
  FileResult r;
  std::string bytes = Saved(wb, &r);
  EXPECT_EQ(r.message,
            "Text longer than the 32,767 characters a cell holds was cut in Sheet1!A1, Sheet1!A3, Sheet1!A4, "
            "Sheet1!A5, Sheet1!A6, Sheet1!A7, Sheet1!A8, Sheet1!A9, Sheet1!A10, Sheet1!A11 and 3 more.\n"
            "Formulas the file cannot hold (too long, too deeply nested, or not understood) were saved as their "
            "values in Sheet1!A2.");
  Workbook back;
  ASSERT_TRUE(ReadXls(bytes, back).ok);
  EXPECT_EQ(back.sheets[0].Find(0, 0)->value.text.str(), std::string(32767, 'x'));
  EXPECT_FALSE(back.sheets[0].Find(1, 0)->HasFormula());
  // Nothing to change: no message.
  Workbook plain;
  plain.SetInput(0, 0, 0, "=1+2");
  Saved(plain, &r);
  EXPECT_EQ(r.message, "");
}
