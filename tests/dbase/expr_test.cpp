// Key expressions: compiling (types, lengths, errors with their context)
// and evaluating (operators, functions, dates, SOUNDEX).
#include "dbase/tzparser.h"

#include <cmath>

#include "dbase/tzutils.h"
#include "dbase/utzfds.h"
#include "support.h"

namespace dbase::test {
namespace {

// Each test gets a fresh one-record table opened as CUST, and runs expression text through
// AssignExpr and Evaluate against that record. The helpers return one member of the resulting
// Value, so a test has to pick the one that fits the expression's type. Failures are read back
// from the engine's error code and detail.
struct Expr : EngineFixture {
  void SetUp() override {
    // With dispatch on, the halt box would take the detail and the tests that compare it would
    // find it empty.
    engine.SetDispatchErrors(false);
    // The record text must fill the field widths exactly: 20 + 8 + 10 + 35 + 10 + 1 + 5 = 89
    // characters. A piece of the wrong length shifts every field after it.
    WriteFile(dir.File("people.dbf"),
              BuildTable(0x03,
                         {{"NAME", 'C', 20, 0}, {"BIRTH", 'D', 8, 0}, {"AMOUNT", 'N', 10, 3},
                          {"CNAME", 'C', 35, 0}, {"NOTES", 'M', 10, 0}, {"FLAG", 'L', 1, 0},
                          {"UPPER", 'C', 5, 0}},
                         {std::string("Smith") + std::string(15, ' ') + "20000229" + "    12.500" +
                              std::string(35, ' ') + std::string(10, ' ') + "T" + "upper"}));
    ASSERT_TRUE(engine.Use(dir.File("people.dbf") + " ALIAS CUST"));
  }
  std::unique_ptr<CompiledExpression> Compile(const std::string& text) { return AssignExpr(engine, text); }
  Value Eval(const std::string& text) {
    auto e = Compile(text);
    EXPECT_TRUE(e) << text << "\n" << engine.LastErrorText();
    // A failed compile has no expression to evaluate, so the failure is reported above and an
    // empty value lets the test go on.
    if (!e) return {};
    return Evaluate(engine, *e);
  }
  std::string Text(const std::string& text) { return Eval(text).text; }
  double Number(const std::string& text) { return Eval(text).number; }
  bool Logical(const std::string& text) {
    Value v = Eval(text);
    // Text and Number read their member unchecked; here the type is verified, so that a number or
    // string cannot pass for a false result.
    EXPECT_EQ(v.type, 'L') << text;
    return v.logical != 0;
  }
};

// Pool sizes follow from the parts: a character field or literal needs its length plus one, so
// UPPER(NAME) + DTOS(BIRTH) takes 21 + 9 = 30. Memos and STR reserve 256. For arithmetic the
// expected width is the right operand's: 13 for the constant in AMOUNT * 2, but 10 for the field
// in 2 * AMOUNT. Character results built by joining or cutting report length 0.
TEST_F(Expr, TypesLengthsAndPool) {
  struct Case {
    const char* text;
    char type;
    int length, decimals, pool;
  } cases[] = {
      {"UPPER(NAME) + DTOS(BIRTH)", 'C', 0, 2, 30},
      {"CNAME", 'C', 35, 2, 36},
      {"UPPER(CNAME)", 'C', 35, 2, 36},
      {"TRIM(NAME)", 'C', 20, 2, 21},
      {"AMOUNT", 'N', 10, 3, 0},
      {"AMOUNT * 2", 'N', 13, 2, 0},
      {"2 * AMOUNT", 'N', 10, 2, 0},
      {"BIRTH", 'D', 8, 2, 0},
      {"BIRTH + 1", 'D', 8, 2, 0},
      {"BIRTH - BIRTH", 'N', 8, 2, 0},
      {"FLAG .AND. .T.", 'L', 1, 2, 0},
      {"NOTES", 'M', 0, 2, 256},
      {"(NOTES)", 'M', 0, 2, 256},
      {"'ab' + \"cd\"", 'C', 0, 2, 6},
      {"CUST->NAME", 'C', 20, 2, 21},
      {"STR(AMOUNT, 8, 2)", 'C', 0, 2, 256},
      {"SUBS(NAME, 1, 3)", 'C', 0, 2, 21},
      {"MAX(BIRTH, BIRTH)", 'D', 8, 2, 0},
      {"MIN(1, 2)", 'N', 13, 2, 0},
      {"UPPER(UPPER)", 'C', 5, 2, 6},  // a field named like a function
  };
  for (const auto& c : cases) {
    auto e = Compile(c.text);
    ASSERT_TRUE(e) << c.text << "\n" << engine.LastErrorText();
    EXPECT_EQ(e->resultType, c.type) << c.text;
    EXPECT_EQ(e->resultLength, c.length) << c.text;
    // Decimals are compared for numeric results only; the 2 in the other rows is not checked.
    if (c.type == 'N') {
      EXPECT_EQ(e->decimals, c.decimals) << c.text;
    }
    EXPECT_EQ(e->poolSize, c.pool) << c.text;
  }
}

// A type mismatch names the operator or function at fault, while unknown names, missing arguments
// and stray tokens give a plain syntax error. FLAG.AND.FLAG fails for want of blanks around the
// operator, which is why NormalizeStoredExpression has to keep them.
TEST_F(Expr, CompileErrorsAndTheirContext) {
  struct Case {
    const char* text;
    const char* detail;
  } cases[] = {
      {"IIF(AMOUNT > 1, 2, 3)",
       "Error in expression : PARSER:Type mismatch in function \"IIF\"\r\n[IIF(AMOUNT > 1, 2, 3)]\r\n [AssignExpr]"},
      {"NAME + 1", "Error in expression : PARSER:Type mismatch in expression \"+\"\r\n[NAME + 1]\r\n [AssignExpr]"},
      {"NOTES + 'x'",
       "Error in expression : PARSER:Type mismatch in expression \"+\"\r\n[NOTES + 'x']\r\n [AssignExpr]"},
      {"UPPER(NOTES)",
       "Error in expression : PARSER:Type mismatch in function \"UPPER\"\r\n[UPPER(NOTES)]\r\n [AssignExpr]"},
      {"-NAME", "Error in expression : PARSER:Type mismatch in expression \"Unary -\"\r\n[-NAME]\r\n [AssignExpr]"},
      {".NOT. 1", "Error in expression : PARSER:Type mismatch in expression \".NOT.\"\r\n[.NOT. 1]\r\n [AssignExpr]"},
      {"2 ** 'a'",
       "Error in expression : PARSER:Type mismatch in expression \"** or ^\"\r\n[2 ** 'a']\r\n [AssignExpr]"},
      {"FLAG.AND.FLAG", "Error in expression : Syntax error\r\n[FLAG.AND.FLAG]\r\n [AssignExpr]"},
      {"NOSUCH", "Error in expression : Syntax error\r\n[NOSUCH]\r\n [AssignExpr]"},
      {"OTHER->NAME", "Error in expression : Syntax error\r\n[OTHER->NAME]\r\n [AssignExpr]"},
      {"CUST->NOSUCH", "Error in expression : Syntax error\r\n[CUST->NOSUCH]\r\n [AssignExpr]"},
      {"'open", "Error in expression : Syntax error\r\n['open]\r\n [AssignExpr]"},
      {"LEFT(NAME)", "Error in expression : Syntax error\r\n[LEFT(NAME)]\r\n [AssignExpr]"},
      {"NAME NAME", "Error in expression : Syntax error\r\n[NAME NAME]\r\n [AssignExpr]"},
      {"1 ; 2", "Error in expression : Syntax error\r\n[1 ; 2]\r\n [AssignExpr]"},
      {"- -2", "Error in expression : Syntax error\r\n[- -2]\r\n [AssignExpr]"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Compile(c.text)) << c.text;
    EXPECT_EQ(engine.ErrorCode(), 351) << c.text;
    // Taking the detail also empties it, so each row is compared with its own message.
    EXPECT_EQ(engine.TakeErrorDetail(), c.detail) << c.text;
  }
  // Past 50 characters the window starts 51 characters before the stop.
  std::string longText = "NAME = '" + std::string(60, 'x') + "' + 1 + NAME";
  EXPECT_FALSE(Compile(longText));
  std::string detail = engine.TakeErrorDetail();
  // The mismatch shows once the token after the right operand was read.
  size_t stop = longText.find("+ 1 +") + 5;
  std::string window = longText.substr(stop - 51);
  EXPECT_EQ(detail, "Error in expression : PARSER:Type mismatch in expression \"+\"\r\n[..." +
                        window.substr(0, 51) + "...]\r\n [AssignExpr]");
  // A text beyond the engine's buffer is refused outright.
  EXPECT_FALSE(Compile(std::string(256, '1')));
  EXPECT_EQ(engine.ErrorCode(), 351);
  // A compile clears an earlier expression error.
  EXPECT_TRUE(Compile("NAME"));
  // The code was still 351 from the refused text above; a successful compile resets it to 0.
  EXPECT_EQ(engine.ErrorCode(), 0);
}

TEST_F(Expr, DeepNestingIsBounded) {
  std::string open, close;
  while (open.size() + close.size() + 1 <= 253) open += '(', close += ')';
  // The loop ends with 127 pairs, so with the digit the text is 255 characters long: the deepest
  // balanced nesting that fits.
  EXPECT_TRUE(Compile(open + "1" + close));
  std::string calls;
  while (calls.size() + 10 < 255) calls = "ABS(" + calls;
  std::string text = calls + "1" + std::string(std::count(calls.begin(), calls.end(), '('), ')');
  if (text.size() <= 255) {
    EXPECT_TRUE(Compile(text)) << engine.LastErrorText();
  }
  // Unclosed parentheses must end in an ordinary expression error, however deep the parser has
  // gone by then.
  EXPECT_FALSE(Compile(std::string(200, '(')));
  EXPECT_EQ(engine.ErrorCode(), 351);
}

// With true as the last argument the text is checked as a key, which may be neither logical nor
// memo (361). With false it is checked as a condition, which must be logical (362). Blank text
// gives 359 and 221 characters give 360, while trailing blanks do no harm.
TEST_F(Expr, ChecksBeforeStoring) {
  EXPECT_EQ(CheckExpression(engine, "   ", true), 359);
  EXPECT_EQ(CheckExpression(engine, std::string(221, 'A'), true), 360);
  EXPECT_EQ(CheckExpression(engine, "FLAG", true), 361);
  EXPECT_EQ(CheckExpression(engine, "NOTES", true), 361);
  EXPECT_EQ(CheckExpression(engine, "AMOUNT", false), 362);
  EXPECT_EQ(CheckExpression(engine, "AMOUNT > 1", false), 0);
  EXPECT_EQ(CheckExpression(engine, "NAME + DTOS(BIRTH)  ", true), 0);
  EXPECT_EQ(CheckExpression(engine, "NAME +", true), 351);
  // The 351 from the line before was handed back as the result and not left behind as the engine's
  // current error.
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_TRUE(gui.halts.empty());
}

TEST_F(Expr, PrecedenceAndGrouping) {
  // Unary minus binds tighter than the power operator, so this is (-2)^2 and not -(2^2).
  EXPECT_EQ(Number("-2^2"), 4);
  // Grouped from the right it would be 2^9 = 512.
  EXPECT_EQ(Number("2^3^2"), 64);  // left to right
  EXPECT_EQ(Number("1 + 2 * 3"), 7);
  EXPECT_EQ(Number("10 - 4 - 3"), 3);
  EXPECT_TRUE(Logical("1 + 2 < 4"));
  EXPECT_TRUE(Logical("AMOUNT = 12.5 .AND. FLAG"));
  // The containment test is done first and its logical result is compared with .T.; the other
  // grouping would compare a string with a logical.
  EXPECT_TRUE(Logical("'a' $ 'abc' = .T."));
  EXPECT_TRUE(Logical(".NOT. .F. .AND. .T."));
  EXPECT_TRUE(Logical(".F. .OR. .T. .AND. .T."));
  EXPECT_EQ(Number("2 ** 3"), 8);
  EXPECT_EQ(Number("+5"), 5);
}

TEST_F(Expr, CharacterOperators) {
  // A single = compares only as far as the right operand reaches, so the order of the operands
  // matters; == wants both strings equal in full.
  EXPECT_TRUE(Logical("'ABC' = 'AB'"));
  EXPECT_FALSE(Logical("'AB' = 'ABC'"));
  EXPECT_FALSE(Logical("'ABC' == 'AB'"));
  EXPECT_TRUE(Logical("'ABC' == 'ABC'"));
  // An empty right operand is the exception to the prefix rule and does not match everything.
  EXPECT_FALSE(Logical("'ABC' = ''"));
  EXPECT_TRUE(Logical("'B' > 'ABC'"));
  EXPECT_TRUE(Logical("'AB' < 'ABC'"));
  // Not the negation of =: both 'ABC' = 'AB' and 'ABC' <> 'AB' are true, because <> and # compare
  // the whole strings.
  EXPECT_TRUE(Logical("'ABC' <> 'AB'"));
  EXPECT_TRUE(Logical("'ABC' # 'AB'"));
  EXPECT_FALSE(Logical("'' $ 'ABC'"));
  // Minus moves the left operand's trailing blanks to the end of the result, so the total length
  // is the same as with plus.
  EXPECT_EQ(Text("'AB  ' - 'CD'"), "ABCD  ");
  EXPECT_EQ(Text("'   ' - 'CD'"), "CD   ");
  EXPECT_EQ(Text("NAME + '|'"), "Smith               |");
  EXPECT_EQ(Text("CUST->NAME - '|'"), "Smith|               ");
}

// Most rows probe arguments at or past the edges. CHR takes its code modulo 256, so 322 gives 66,
// a 'B', and CHR(0) adds nothing. A negative count gives an empty string in LEFT but the whole
// string in RIGHT. STUFF at position 0 inserts in front without deleting, and past the end it
// appends. STR fills the width with asterisks when the number does not fit.
TEST_F(Expr, Functions) {
  struct Case {
    const char* text;
    const char* expected;
  } texts[] = {
      {"CHR(65) + CHR(0) + CHR(322)", "AB"},
      {"LEFT('abc', 2) + LEFT('abc', 9) + LEFT('abc', 0) + LEFT('abc', -1)", "ababc"},
      {"RIGHT('abc', 2) + '|' + RIGHT('abc', 9) + '|' + RIGHT('abc', 0) + '|' + RIGHT('abc', -1)", "bc|abc||abc"},
      {"LOWER('AbC') + UPPER('xY')", "abcXY"},
      {"LTRIM('  a ') + '|' + RTRIM(' a  ') + '|' + TRIM(' b ')", "a | a| b"},
      {"REPLICATE('ab', 3) + REPLICATE('x', 0) + REPLICATE('x', -2)", "ababab"},
      {"SPACE(3) + '|' + SPACE(-1)", "   |"},
      {"STR(3.14159, 6, 2)", "  3.14"},
      {"STR(123456, 3)", "***"},
      {"STR(42)", "        42"},
      {"STR(2.5, 5)", "    3"},  // half away from zero, as fields store it
      {"STUFF('abcdef', 2, 3, 'XY')", "aXYef"},
      {"STUFF('abc', 2, 9, 'X')", "aX"},
      {"STUFF('abc', 0, 1, 'X')", "Xabc"},
      {"STUFF('abc', 9, 1, 'X')", "abcX"},
      {"SUBSTR('abcdef', 2, 3) + SUBSTR('abc', 0, 2) + SUBSTR('abc', 9, 1) + SUBSTR('abc', 1, -1)", "bcdab"},
      {"IIF(FLAG, 'yes', 'no') + IIF(.F., 'yes', 'no')", "yesno"},
      {"DTOS(BIRTH) + DTOS(BIRTH - 1) + DTOS(CTOD('03/01/2000') - 1)", "200002292000022820000229"},
  };
  for (const auto& c : texts) EXPECT_EQ(Text(c.text), c.expected) << c.text;
  // MOD takes the sign of the dividend, so MOD(-7, 2) is -1. ROUND and INT cut toward zero: 2.789
  // at two decimals gives 2.78, not 2.79. VAL reads the leading number and ignores what follows.
  struct NumberCase {
    const char* text;
    double expected;
  } numbers[] = {
      {"ABS(-2.5)", 2.5}, {"ASC('A')", 65}, {"ASC('')", 0}, {"AT('c', 'abcabc')", 3}, {"AT('', 'abc')", 0},
      {"INT(-2.7)", -2}, {"LEN(NAME)", 20}, {"MAX(2, 3) + MIN(2, 3)", 5}, {"MOD(-7, 2)", -1}, {"MOD(7, -2)", 1},
      {"ROUND(2.789, 2)", 2.78}, {"ROUND(-2.789, 1)", -2.7}, {"ROUND(2.78, 2)", 2.78}, {"ROUND(2.7, 0)", 2},
      {"VAL('  12.5  ')", 12.5}, {"VAL('7abc')", 7}, {"VAL('abc')", 0}, {"RECNO()", 1}, {"AMOUNT", 12.5},
      {"BIRTH - CTOD('01/01/2000')", 59},
  };
  for (const auto& c : numbers) EXPECT_NEAR(Number(c.text), c.expected, 1e-9) << c.text;
  EXPECT_FALSE(Logical("DELETED()"));
  EXPECT_EQ(Eval("DATE()").number, JulianOf(2026, 1, 15));
}

// One decimal rule everywhere: ROUND cuts in decimal, so its result is the
// very number it should equal (no binary hair below or above it); a field
// stores a value as STR shows it, rounded half away from zero.
TEST_F(Expr, RoundingIsDecimal) {
  // The comparison runs inside the engine and without the tolerance used for the number table
  // above. Cutting in binary would fail it: 0.29 * 100 comes out just under 29 and would be cut to
  // 0.28.
  for (const char* text : {"ROUND(2.789, 2) = 2.78", "ROUND(-2.789, 1) = -2.7", "ROUND(0.29, 2) = 0.29",
                           "ROUND(1.15, 2) = 1.15", "ROUND(1.005, 2) = 1", "ROUND(8.2, 1) = 8.2",
                           "ROUND(-0.5, 0) = 0", "ROUND(123.456, 5) = 123.456"})
    EXPECT_TRUE(Logical(text)) << text;
  // Rounding works on the decimal digits: 1.005 becomes 1.01 although its binary value lies
  // slightly below. A negative value that rounds to zero loses its sign. 9.995 just fits as 10.00,
  // but 99.995 would need six characters in a field of five.
  struct Case {
    const char* value;
    int width, decimals;
    const char* stored;
  } cases[] = {
      {"2.5", 8, 0, "       3"},     {"-2.5", 8, 0, "      -3"},  {"0.25", 8, 1, "     0.3"},
      {"0.15", 8, 1, "     0.2"},    {"1.005", 8, 2, "    1.01"},  {"2.675", 8, 2, "    2.68"},
      {"-0.001", 8, 2, "    0.00"},  {"9.995", 5, 2, "10.00"},    {"99.995", 5, 2, "*****"},
      {"1234567.5", 12, 0, "     1234568"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The row's index in the array makes the file name, so each case starts with a table of its
    // own.
    const std::string name = dir.File("r" + std::to_string(&c - cases) + ".dbf");
    TTzDbf d(engine);
    d.name = "r";
    d.dbfFields = {"n, N, " + std::to_string(c.width) + ", " + std::to_string(c.decimals)};
    d.SetDbfFileName(name);
    d.Open();
    d.ClearRecord();
    d.FieldByName("n").SetAsFloat(TextToDouble(c.value));
    d.ALock();
    d.AppendRec();
    // A value too wide for its field raises the range error, yet the record is still written, with
    // asterisks in the field.
    EXPECT_EQ(engine.ErrorCode(), c.stored[0] == '*' ? err::kRangeCheck : 0);
    d.UnLock();
    d.Close();
    const std::string bytes = ReadFile(name);
    // The file ends with the only record's only field and one end mark, so the stored text is the
    // last c.width bytes before the final byte.
    EXPECT_EQ(bytes.substr(bytes.size() - 1 - size_t(c.width), size_t(c.width)), c.stored);
    // STR must give the same characters as the stored field, so this pair of checks catches a
    // change made to one of the two roundings alone.
    EXPECT_EQ(Text("STR(" + std::string(c.value) + ", " + std::to_string(c.width) + ", " + std::to_string(c.decimals) +
                   ")"),
              c.stored);
  }
}

TEST_F(Expr, DivisionByZeroAndPoolOverflow) {
  EXPECT_EQ(Number("1 / 0"), 1e250);
  EXPECT_EQ(engine.ErrorCode(), 358);
  EXPECT_EQ(engine.TakeErrorDetail(), "Error during evaluation: Divide by 0 [Evaluate/Engine]");
  // Character values are capped at 255 characters.
  EXPECT_EQ(Text("REPLICATE('abc', 200)").size(), 255u);
}

TEST_F(Expr, DatesByDateType) {
  const double y2k = 2451545;
  auto dtoc = [&](int type, bool four, double d) {
    // These settings belong to the engine and outlast the call, so the checks further down set the
    // type and the year digits again before relying on them.
    engine.dates.SetDateType(type);
    engine.dates.SetFourDigitYears(four);
    return JulianToSetDate(engine.dates, d);
  };
  EXPECT_EQ(dtoc(0, true, y2k), "01/01/2000");
  EXPECT_EQ(dtoc(1, true, y2k), "2000.01.01");
  EXPECT_EQ(dtoc(2, false, y2k), "01/01/00");
  EXPECT_EQ(dtoc(8, false, y2k), "01/01/00");
  EXPECT_EQ(dtoc(3, false, y2k), "01-01-00");
  EXPECT_EQ(dtoc(4, false, y2k), "01.01.00");
  // 1e100 is the number of a blank date. It prints as blanks between the separators of the current
  // type, with the year as wide as the setting asks.
  EXPECT_EQ(dtoc(4, false, 1e100), "  .  .  ");
  EXPECT_EQ(dtoc(1, true, 1e100), "    .  .  ");
  EXPECT_EQ(dtoc(3, true, 1e100), "  -  -    ");
  // One day before the first valid day number, 1721426, and so shown as blank too.
  EXPECT_EQ(dtoc(0, false, 1721425), "  /  /  ");
  // A date type without a format gives an empty string, not a blank date.
  EXPECT_EQ(dtoc(7, true, y2k), "");
  engine.dates.SetDateType(4);
  engine.dates.SetFourDigitYears(false);
  // BIRTH is 59 days after the first of January, so BIRTH - 59 is the y2k day used above.
  EXPECT_EQ(Text("DTOC(BIRTH - 59)"), "01.01.00");
  // YEAR follows the year-digits setting and returns 0 for 2000 when that is off, while DTOS
  // writes four digits either way.
  EXPECT_EQ(Number("YEAR(BIRTH - 59)"), 0);
  EXPECT_EQ(Text("DTOS(BIRTH - 59)"), "20000101");
  engine.dates.SetFourDigitYears(true);
  EXPECT_EQ(Number("YEAR(BIRTH - 59)"), 2000);
  // Month 2 times 100 plus day 29 gives 229, which checks both parts at once.
  EXPECT_EQ(Number("MONTH(BIRTH) * 100 + DAY(BIRTH)"), 229);
  EXPECT_EQ(Number("DOW(BIRTH - 59)"), 7);  // a Saturday
  // CTOD reads its text by the current date type, so the month-first type must be back before the
  // slashed dates below are parsed.
  engine.dates.SetDateType(0);
  // A day that does not exist becomes the blank date and is not carried over into March; DTOS then
  // writes eight blanks.
  EXPECT_EQ(Text("DTOS(CTOD('02/30/2001'))"), "        ");
  EXPECT_EQ(Eval("CTOD('02/30/2001')").number, 1e100);
  EXPECT_EQ(Eval("CTOD('01/01/2000')").number, y2k);
  EXPECT_EQ(Text("CMONTH(BIRTH)"), "February");
  EXPECT_EQ(Text("CDOW(BIRTH)"), "Tuesday");
}

TEST_F(Expr, JulianDayNumbers) {
  EXPECT_EQ(JulianOf(1, 1, 1), 1721426);
  EXPECT_EQ(JulianOf(2000, 1, 1), 2451545);
  EXPECT_EQ(JulianOf(9999, 12, 31), 5373484);
  EXPECT_EQ(DateTextToJulian("20000101"), 2451545);
  EXPECT_EQ(DateTextToJulian("        "), 1e100);
  // A century year is a leap year only when 400 divides it, so 1900 has no 29 February although
  // 2000 has.
  EXPECT_EQ(DateTextToJulian("19000229"), 1e100);
  EXPECT_EQ(DateTextToJulian("20001301"), 1e100);
  EXPECT_EQ(DateTextToJulian("20000431"), 1e100);
  EXPECT_EQ(DateTextToJulian("2000010x"), 1e100);
  EXPECT_EQ(JulianToDateText(2451545 + 59), "20000229");
  // One day past the last valid number, 5373484; both ends of the range turn to blanks instead of
  // wrapping.
  EXPECT_EQ(JulianToDateText(5373485), "        ");
  EXPECT_EQ(JulianToDateText(1721425), "        ");
  EXPECT_EQ(JulianToDateText(1721426), "00010101");
  // Samples 3,664 days across the whole range. The step is a prime, so the samples fall on varying
  // days and months.
  for (double j = 1721426; j < 5373484; j += 997.0) EXPECT_EQ(DateTextToJulian(JulianToDateText(j)), j);
}

// Neighbouring letters with the same code count once, the first letter included: in Pfister the f
// shares P's code and is dropped, leaving s, t and r as 236. A vowel between them separates equal
// codes, so in TYMCZAK C and Z give one 2 and K another. A leading digit is kept as it stands,
// short results are filled with zeros, and empty input stays empty.
TEST_F(Expr, SoundexCodes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"ROBERT", "R163"}, {"TYMCZAK", "T522"}, {"A", "A000"}, {"", ""}, {"robert", "R163"},
               {"Pfister", "P236"}, {"1abc", "1120"}, {"O'Hara", "O600"}, {"Lloyd", "L300"}};
  for (const auto& c : cases) EXPECT_EQ(Soundex(c.in), c.out) << c.in;
  EXPECT_EQ(Text("SOUNDEX('Robert')"), "R163");
}

TEST_F(Expr, StoredExpressionsReopen) {
  // Blanks outside quotes are dropped and letters there raised to capitals, while the quoted text
  // keeps both its blank and its case. The single quotes come back as double ones.
  EXPECT_EQ(NormalizeStoredExpression("upper( name ) + 'a b'"), "UPPER(NAME)+\"a b\"");
  // The dotted operators keep the blanks around them, unlike > and +.
  EXPECT_EQ(NormalizeStoredExpression("flag .and. amount > 1"), "FLAG .AND. AMOUNT>1");
  EXPECT_EQ(NormalizeStoredExpression(".not. flag .or. .f."), ".NOT. FLAG .OR. .F.");
  for (const char* text : {"FLAG .AND. AMOUNT > 1", ".NOT. FLAG .OR. AMOUNT = 2", "upper(name) = 'Sm ith'"}) {
    // The shortened form must still be accepted by the parser, or an expression stored that way
    // could not be compiled again.
    EXPECT_TRUE(Compile(NormalizeStoredExpression(text))) << text;
  }
}

}  // namespace
}  // namespace dbase::test
