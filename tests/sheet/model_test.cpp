// The cell model without files or windows: references, the CSV line rules,
// what a typed text becomes, formulas parsed and printed, and calculation.
#include <gtest/gtest.h>

#include "sheet/CSVStringInfo.h"
#include "sheet/cellref.h"
#include "sheet/workbook.h"
#include "sheet/xlsoptions.h"

using namespace sheet;

TEST(CellRef, NamesAndParsing) {
  EXPECT_EQ(ColumnName(0), "A");
  EXPECT_EQ(ColumnName(25), "Z");
  EXPECT_EQ(ColumnName(26), "AA");
  EXPECT_EQ(ColumnName(255), "IV");
  EXPECT_EQ(RangeName(Range{0, 0, 0, 0}), "A1");
  EXPECT_EQ(RangeName(Range{1, 0, 4, 2}), "A2:C5");
  EXPECT_EQ(RangeName(Range{1, 0, 4, 2}, RefStyle::R1C1), "R2C1:R5C3");
  EXPECT_EQ(ParseCellName("$b$12")->row, 11);
  EXPECT_EQ(ParseCellName("IV65536")->col, 255);
  for (const char* bad : {"", "A", "1", "A0", "IW1", "A65537", "A1B", "$$A1"}) EXPECT_FALSE(ParseCellName(bad)) << bad;
}

TEST(CsvStringInfo, LinesCutAsTheRulesSay) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,b,", {"a", "b"}},                          // a final comma adds no empty field
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"\"x,y\",z", {"x,y", "z"}},                   // a quoted comma stays in its field
      {"\"say \"\"hi\"\"\",2", {"say \"\"hi\"\"", "2"}},   // doubled quotes stay doubled
      {"\"end\"", {"end"}},
      {"\"open,field", {"open,field"}},              // no closing quote: to the end of the line
      {"\"\",x", {"", "x"}},
      {"a\"b,c", {"a\"b", "c"}},                     // a quote inside a plain field is text
      {"\"q\"x,y", {"q\"x,y"}},                     // a quote not before a comma does not close
      {",", {""}},
  };
  for (const auto& c : cases) {
    TCSVStringInfo csv;
    csv.SetSourceString(c.line);
    EXPECT_FALSE(csv.Error()) << c.line;
    EXPECT_EQ(csv.FieldList(), c.fields) << c.line;
  }
  TCSVStringInfo csv;
  EXPECT_TRUE(csv.Error());   // before any line
  csv.SetSourceString("a,b");
  csv.SetSourceString("");
  EXPECT_TRUE(csv.Error());
  EXPECT_TRUE(csv.FieldList().empty());
  csv.SetError(false);
  csv.SetFieldList({"x"});
  EXPECT_TRUE(csv.Error());
  EXPECT_TRUE(csv.FieldList().empty());
}

TEST(CsvStringInfo, MegabyteLineIsLinear) {
  std::string line;
  for (int i = 0; i < 200000; ++i) line += "\"ab\"c,";   // quotes that never close a field
  TCSVStringInfo csv;
  csv.SetSourceString(line);
  EXPECT_EQ(csv.FieldList().size(), 1u);
  line.assign(2'000'000, 'x');
  csv.SetSourceString(line);
  EXPECT_EQ(csv.FieldList().size(), 1u);
}

TEST(Workbook, TypedTextBecomesAValue) {
  Workbook wb;
  struct Case {
    const char* typed;
    Value::Kind kind;
    std::string shown;
  };
  const Case cases[] = {
      {"12", Value::Kind::Number, "12"},          {"-1.5e3", Value::Kind::Number, "-1500"},
      {" 7 ", Value::Kind::Number, "7"},          {"1,5", Value::Kind::Text, "1,5"},
      {"TRUE", Value::Kind::Bool, "TRUE"},        {"false", Value::Kind::Bool, "FALSE"},
      {"#DIV/0!", Value::Kind::Error, "#DIV/0!"}, {"hello", Value::Kind::Text, "hello"},
      {"=", Value::Kind::Text, "="},              {"inf", Value::Kind::Text, "inf"},
      {"=2*3", Value::Kind::Number, "6"},         {"=1+", Value::Kind::Error, "#NAME?"},
  };
  for (const auto& c : cases) {
    wb.SetInput(0, 0, 0, c.typed);
    wb.Recalculate();
    const Cell* cell = wb.sheets[0].Find(0, 0);
    ASSERT_NE(cell, nullptr) << c.typed;
    EXPECT_EQ(cell->value.kind, c.kind) << c.typed;
    EXPECT_EQ(DisplayText(cell->value), c.shown) << c.typed;
  }
  wb.SetInput(0, 0, 0, "=1+");
  EXPECT_EQ(wb.InputText(0, 0, 0), "=1+");   // a bad formula keeps its text for mending
  wb.SetInput(0, 0, 0, "");
  EXPECT_EQ(wb.sheets[0].Find(0, 0), nullptr);
}

// The search that starts near a place finds what the plain one finds, from
// every starting place, for keys before, between, on and after the cells.
TEST(CellMap, SearchFromANearPlaceFindsTheSameCell) {
  for (size_t size : {0, 1, 2, 7, 40}) {
    CellMap cells;
    CellMap::Storage all;
    for (size_t i = 0; i < size; ++i) all.emplace_back(uint32_t(10 + 3 * i), Cell{});
    cells.AssignInOrder(std::move(all));
    const CellMap& view = cells;
    for (size_t near = 0; near <= size + 1; ++near)
      for (uint32_t key = 0; key < 20 + 3 * size; ++key)
        ASSERT_EQ(view.lower_bound(key, near) - view.begin(), view.lower_bound(key) - view.begin())
            << "size " << size << " near " << near << " key " << key;
  }
}

TEST(Formula, TypedInR1C1CountFromTheirOwnCell) {
  // Typed into C3 of a book that shows R1C1 references; A1 = 1, A2 = 2,
  // A3 = 3, B2 = 10, C4 = 100, Sheet2!A1 = 7.
  struct Case {
    const char* typed;
    const char* kept;    // as files and the dump hold it
    const char* shown;
    const char* again;   // as the cell bar shows it back; nullptr: as typed
  } cases[] = {
      {"=R1C1+R[1]C", "=$A$1+C4", "101", nullptr},
      {"=RC[-2]", "=A3", "3", nullptr},
      {"=R[-1]C[-1]*2", "=B2*2", "20", nullptr},
      {"=R[+1]C", "=C4", "100", "=R[1]C"},
      {"=r1c1", "=$A$1", "1", "=R1C1"},
      {"=R1C[-2]+R[-2]C1", "=A$1+$A1", "2", nullptr},
      {"=SUM(R1C1:R2C1)", "=SUM($A$1:$A$2)", "3", nullptr},
      {"=SUM(R[-1]C[-2]:R[-2]C[-2])", "=SUM(A1:A2)", "3", "=SUM(R[-2]C[-2]:R[-1]C[-2])"},
      {"=ROUND(R[-1]C[-1]/3,1)", "=ROUND(B2/3,1)", "3.3", nullptr},
      {"=COUNT(RC[-2]:R[1]C[-2])", "=COUNT(A3:A4)", "1", nullptr},
      {"=Sheet2!R1C1*2", "=Sheet2!$A$1*2", "14", nullptr},
      // Not references in this style: names, outside the sheet, whole rows.
      {"=A1", "=A1", "#NAME?", nullptr},
      {"=R[-3]C", "=R[-3]C", "#NAME?", nullptr},
      {"=R0C1", "=R0C1", "#NAME?", nullptr},
      {"=R1", "=R1", "#NAME?", nullptr},
      {"=R1C1:", "=R1C1:", "#NAME?", nullptr},
      {"=R[1.5]C", "=R[1.5]C", "#NAME?", nullptr},
      {"=RC[-3]", "=RC[-3]", "#NAME?", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    Workbook wb;
    wb.sheets.push_back(Sheet{"Sheet2", {}, {}, {}, {}, {}});
    wb.refStyle = RefStyle::R1C1;
    for (auto [a1, v] : {std::pair{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"B2", "10"}, {"C4", "100"}}) {
      auto p = ParseCellName(a1);
      wb.SetInput(0, p->row, p->col, v);
    }
    wb.SetInput(1, 0, 0, "7");
    wb.SetInput(0, 2, 2, k.typed);
    wb.Recalculate();
    const Cell* c = wb.sheets[0].Find(2, 2);
    EXPECT_EQ(wb.FormulaText(*c), k.kept);
    EXPECT_EQ(DisplayText(c->value), k.shown);
    EXPECT_EQ(wb.InputText(0, 2, 2), k.again ? k.again : k.typed);
    wb.refStyle = RefStyle::A1;
    EXPECT_EQ(wb.InputText(0, 2, 2), k.kept);
  }
}

TEST(Formula, SheetNamesThatReadAsCellsAreQuoted) {
  struct Case {
    const char* name;
    const char* quoted;
  } cases[] = {{"Data", "Data"}, {"B2", "'B2'"}, {"R1C1", "'R1C1'"}, {"RC", "'RC'"}, {"R2D2", "R2D2"},
               {"Cost", "Cost"}, {"My Sheet", "'My Sheet'"}, {"it's", "'it''s'"}};
  for (const auto& k : cases) EXPECT_EQ(QuoteSheetName(k.name), k.quoted) << k.name;
}

TEST(Formula, PrintsAsTyped) {
  Workbook wb;
  wb.sheets.push_back(Sheet{"My Sheet", {}, {}, {}, {}, {}});
  const char* texts[] = {
      "=SUM(A1:B3)",        "=$A$1+A$2*$B3",      "=-A1^2",
      "=(1+2)*3",           "=\"a\"\"b\"&C1",     "=IF(A1>=2,TRUE,FALSE)",
      "=1.5E+20-0.25",      "='My Sheet'!A1+1",   "=IF(A1,,2)",
      "=5%",                "=A1<>B1",            "=#N/A",
      "=COUNT()",           "=ROUND(PI(),2)",     "=CONCATENATE(\"x\",LEN(\"yz\"))",
  };
  for (const char* t : texts) {
    auto r = ParseFormula(std::string_view(t).substr(1), wb.Lookup());
    ASSERT_TRUE(r.tree) << t << ": " << r.error;
    std::string printed = PrintFormula(*r.tree, wb.Namer());
    std::string expected = t;
    if (expected == "=1.5E+20-0.25") expected = "=1.5e+20-0.25";
    EXPECT_EQ(printed, expected);
  }
  const char* bad[] = {"1+", "FOO(1)", "SUM(1", "\"open", "A1:", "Nope!A1", "ROUND(1)", "IW1", "1 2", "#BAD!", "A1;B1"};
  for (const char* t : bad) EXPECT_FALSE(ParseFormula(t, wb.Lookup()).tree) << t;
  std::string deep(150, '(');
  EXPECT_FALSE(ParseFormula(deep + "1" + std::string(150, ')'), wb.Lookup()).tree);
}

TEST(Formula, Calculates) {
  Workbook wb;
  wb.sheets.push_back(Sheet{"Two", {}, {}, {}, {}, {}});
  wb.SetInput(0, 0, 0, "1");      // A1
  wb.SetInput(0, 1, 0, "2.5");    // A2
  wb.SetInput(0, 2, 0, "text");   // A3
  wb.SetInput(0, 3, 0, "TRUE");   // A4
  wb.SetInput(1, 0, 0, "21");     // Two!A1
  struct Case {
    const char* formula;
    std::string shown;
  };
  const Case cases[] = {
      {"=SUM(A1:A4)", "3.5"},           {"=AVERAGE(A1:A4)", "1.75"},     {"=COUNT(A1:A4)", "2"},
      {"=COUNTA(A1:A4)", "4"},          {"=MAX(A1:A4)", "2.5"},          {"=MIN(A1:A4)", "1"},
      {"=MAX(C1:C9)", "0"},             {"=AVERAGE(C1:C9)", "#DIV/0!"},  {"=A1/0", "#DIV/0!"},
      {"=A3+1", "#VALUE!"},             {"=A4+1", "2"},                  {"=\"x\"&A2", "x2.5"},
      {"=IF(A1>0,\"yes\",\"no\")", "yes"}, {"=Two!A1*2", "42"},          {"=-2^2", "4"},
      {"=2+3*4", "14"},                 {"=(2+3)*4", "20"},              {"=50%", "0.5"},
      {"=ROUND(2.675,2)", "2.68"},      {"=ROUND(-2.5,0)", "-3"},        {"=MOD(-7,3)", "2"},
      {"=AND(1,0)", "FALSE"},           {"=OR(A1:A2)", "TRUE"},          {"=NOT(0)", "TRUE"},
      {"=SQRT(-1)", "#NUM!"},           {"=LEN(\"héllo\")", "5"},        {"=MID(\"abcdef\",2,3)", "bcd"},
      {"=LEFT(\"abc\")", "a"},          {"=RIGHT(\"abc\",5)", "abc"},    {"=UPPER(\"ab\")", "AB"},
      {"=\"a\"=\"A\"", "TRUE"},         {"=1<\"a\"", "TRUE"},            {"=C1=0", "TRUE"},
      {"=SUM(A1,#N/A)", "#N/A"},        {"=ISNA(NA())", "TRUE"},         {"=PRODUCT(A1:A2,4)", "10"},
      {"=10^400", "#NUM!"},             {"=C1", "0"},
      // A range read as one value: the cell in the formula's own row or column.
      {"=A1:A4", "1"},                  {"=A2:A4", "#VALUE!"},           {"=Two!A1:G1", "0"},
      {"=A1:B4", "#VALUE!"},            {"=Two!A1:A9*2", "42"},
  };
  for (const auto& c : cases) {
    wb.SetInput(0, 0, 5, c.formula);   // F1
    wb.Recalculate();
    EXPECT_EQ(DisplayText(wb.sheets[0].Find(0, 5)->value), c.shown) << c.formula;
  }
}

TEST(Formula, RecalculationFollowsEditsAndCirclesGiveErrors) {
  Workbook wb;
  wb.SetInput(0, 0, 0, "1");
  wb.SetInput(0, 0, 1, "=A1+1");     // B1
  wb.SetInput(0, 0, 2, "=B1*10");    // C1
  wb.Recalculate();
  EXPECT_EQ(wb.sheets[0].Find(0, 2)->value.number, 20);
  wb.SetInput(0, 0, 0, "5");
  wb.Recalculate();
  EXPECT_EQ(wb.sheets[0].Find(0, 2)->value.number, 60);

  wb.SetInput(0, 1, 0, "=B2");       // A2 <-> B2
  wb.SetInput(0, 1, 1, "=A2+1");
  wb.SetInput(0, 1, 2, "=B2*2");     // C2 reads the circle
  wb.SetInput(0, 2, 0, "=A3");       // A3 reads itself
  wb.Recalculate();
  for (int col : {0, 1, 2}) EXPECT_EQ(DisplayText(wb.sheets[0].Find(1, col)->value), "#REF!") << col;
  EXPECT_EQ(DisplayText(wb.sheets[0].Find(2, 0)->value), "#REF!");
  EXPECT_EQ(wb.sheets[0].Find(0, 2)->value.number, 60);   // the rest calculates

  // A long chain needs no deep recursion.
  Workbook chain;
  chain.SetInput(0, 0, 0, "1");
  for (int r = 1; r < 20000; ++r) chain.SetInput(0, r, 0, "=A" + std::to_string(r) + "+1");
  chain.Recalculate();
  EXPECT_EQ(chain.sheets[0].Find(19999, 0)->value.number, 20000);
}

// Enough formulas that those reading no formula are calculated in parts at
// once: the others still see their results, circles still close, and each
// row's results are its own whatever part it fell in.
TEST(Formula, ManyFormulasCalculateAsOneAfterAnother) {
  Workbook wb;
  const int rows = 6000;
  for (int r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    wb.SetInput(0, r, 0, std::to_string(r));
    wb.SetInput(0, r, 1, "=A" + n + "*2");                      // reads no formula
    wb.SetInput(0, r, 2, "=B" + std::to_string(r + 2) + "+1");  // reads one calculated after it
    wb.SetInput(0, r, 3, r % 7 ? "=SUM(A" + n + ":A" + n + ")/(A" + n + "-3)" : "=E" + n);
    if (r % 7 == 0) wb.SetInput(0, r, 4, "=D" + n);             // a circle of two
  }
  wb.Recalculate();
  const Sheet& s = wb.sheets[0];
  for (int r = 0; r < rows; ++r) {
    ASSERT_EQ(s.Find(r, 1)->value, Value::Num(2.0 * r)) << r;
    ASSERT_EQ(s.Find(r, 2)->value, Value::Num(r + 1 < rows ? 2.0 * (r + 1) + 1 : 1)) << r;
    if (r % 7 == 0) {
      ASSERT_EQ(DisplayText(s.Find(r, 3)->value), "#REF!") << r;
      ASSERT_EQ(DisplayText(s.Find(r, 4)->value), "#REF!") << r;
    } else {
      ASSERT_EQ(DisplayText(s.Find(r, 3)->value), r == 3 ? "#DIV/0!" : FormatNumber(double(r) / (r - 3))) << r;
    }
  }
}

TEST(XlsOptions, PartsCountByPosition) {
  struct Case {
    const char* options;
    XlsOptions want;   // print, edit, save
  };
  const Case cases[] = {
      {"PRINT=YES|EDIT=YES|SAVE=YES", {true, true, true}},
      {"PRINT=YES|EDIT=YES|", {true, true, false}},
      {"|EDIT=YES|SAVE=YES", {false, true, true}},
      {"EDIT=YES|PRINT=YES|SAVE=YES", {false, false, true}},   // by position, not by name
      {"SAVE=YES", {false, false, true}},                      // no "|": the earlier parts are empty
      {"PRINT=YES", {false, false, false}},
      {"PRINT=YES|EDIT=YES", {true, false, false}},
      {"print=yes|edit=yes|save=yes", {false, false, false}},  // exact letters
      {"PRINT=YES |EDIT=YES|SAVE=YES ", {false, true, false}}, // exact text
      {"PRINT=YES|EDIT=YES|SAVE=YES|X", {true, true, false}},  // the rest is one part
      {"", {false, false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseXlsOptions(c.options), c.want) << c.options;
}
