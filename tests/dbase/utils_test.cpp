// Text, number-text and file-name helpers.
#include "dbase/tzutils.h"

#include "base/oem437.h"
#include "support.h"

namespace dbase::test {
namespace {

// Pins the exact results of the text, number, code page and file helpers, mostly through tables of
// inputs and expected outputs. The plain tests call free functions, and several of them also check
// what a refused input leaves in the output variable. The FileHelpers tests go through the
// fixture's engine and a temporary folder, so they also depend on engine state such as the last
// error code and the open table. Bytes above 0x7F are written as escapes because their meaning
// depends on whether a text is ANSI or OEM.
TEST(Utils, NumberTexts) {
  EXPECT_EQ(StrToInt16("+1,234", '.'), 1234);
  EXPECT_EQ(StrToInt16("12 apples", '.'), 12);
  EXPECT_EQ(StrToInt16("99999", '.'), 32767);
  EXPECT_EQ(StrToInt16("-99999", '.'), -32768);
  EXPECT_EQ(StrToInt16("", '.'), 0);
  EXPECT_EQ(StrToInt16("$42", '.'), 42);
  EXPECT_EQ(StrToInt16("1.234", ','), 1234);
  struct Case {
    const char* in;
    char sep;
    const char* out;
  } cases[] = {
      {"$1,234.50", '.', "1234.50"}, {" +-- .5", '.', "-0.5"}, {"12.", '.', "12"},
      {"1.234,5", ',', "1234.5"},    {"3-4", '.', "3"},       {"7 8", '.', "7"},
      {".25", '.', "0.25"},
  };
  for (const auto& c : cases) {
    // NormalizeNumberText rewrites its argument in place, so each case works on its own copy and
    // c.in stays intact for the failure message.
    std::string t = c.in;
    NormalizeNumberText(t, c.sep);
    EXPECT_EQ(t, c.out) << c.in;
  }
  EXPECT_EQ(StrToIntPart("1,234.99", '.'), 1234);
  // The width counts the whole text: six blanks plus "3,14" make 10. Width 0 in the next check
  // adds no padding.
  EXPECT_EQ(FloatToStrDec(10, 2, 3.14159, ','), "      3,14");
  EXPECT_EQ(FloatToStrDec(0, 1, 2.25, '.'), "2.3");  // decimal, half away from zero
  EXPECT_EQ(IntToStrWidth(42, 5), "   42");
}

// Decimal rounding of number texts: half away from zero at the decimals,
// carries through every digit, exponents, no sign on zero; and whole numbers
// taken from their digits alone.
TEST(Utils, DecimalRoundingOfNumberTexts) {
  struct Case {
    const char* text;
    int decimals;
    const char* rounded;
  } cases[] = {
      {"2.5", 0, "3"},         {"-2.5", 0, "-3"},      {"0.05", 1, "0.1"},    {"0.049", 1, "0.0"},
      {"-0.004", 2, "0.00"},   {"9.995", 2, "10.00"},  {"999.5", 0, "1000"},  {"1e3", 2, "1000.00"},
      {"1.25E-1", 2, "0.13"},  {" +7 ", 1, "7.0"},      {".5", 0, "1"},        {"12345678901234567890", 0, "12345678901234567890"},
      {"0", 3, "0.000"},       {"abc", 2, ""},         {"1,5", 1, ""},
  };
  // A text that is not one whole number gives an empty result, not "0". The 20-digit case exceeds
  // int64_t and the precision of a double, so it passes only if the digits themselves are kept.
  for (const Case& c : cases) EXPECT_EQ(RoundedNumberText(c.text, c.decimals), c.rounded) << c.text;
  // A double counts as its shortest text: 1.005 is "1.005", not 1.00499...
  EXPECT_EQ(FixedText(1.005, 2, 6), "  1.01");
  // In binary 0.29 * 100 is just below 29, so scaling and cutting the double would give 0.28.
  EXPECT_EQ(TruncatedValue(0.29, 2), 0.29);
  // Cutting goes toward zero; rounding down would give -2.8.
  EXPECT_EQ(TruncatedValue(-2.789, 1), -2.7);
  int64_t whole = 0;
  // The lowest int64_t has no positive counterpart, so reading the digits as a positive value and
  // negating afterwards would overflow. Blanks around the number are accepted.
  EXPECT_TRUE(WholeNumberOfText(" -9223372036854775808 ", whole));
  EXPECT_EQ(whole, INT64_MIN);
  // The first text is one above INT64_MAX. "1.0" and "1e3" are whole in value but refused, since
  // just a sign and digits count here.
  for (const char* refused : {"9223372036854775808", "1.0", "1e3", "", "+-1", "12 3"})
    EXPECT_FALSE(WholeNumberOfText(refused, whole)) << refused;
}

// Letter case in an OEM table: the OEM letters of the ANSI upper case,
// where code page 437 has them.
TEST(Utils, UpperCaseInTheTablesCodePage) {
  // The literals are split before "a" and "A" because a hex escape takes every hex digit that
  // follows, so "\x87a" would be read as one character.
  EXPECT_EQ(UpperCaseIn("m\x81ller \x84rger \x87" "a", true), "M\x9ALLER \x8ERGER \x80" "A");
  // No upper case in 437 (a-grave): the letter stays; a box corner is no letter.
  EXPECT_EQ(UpperCaseIn("\x85\xDA", true), "\x85\xDA");
  // With false the bytes count as ANSI, where the small u-umlaut is FC and its capital DC.
  EXPECT_EQ(UpperCaseIn("m\xFCller", false), "M\xDCLLER");
}

// A text gives a number only when all of it is one number, in the engine's
// notation whatever the locale.
TEST(Utils, TextIsANumberOnlyWhenAllOfItIsOne) {
  struct Case {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"1234.56", true, 1234.56}, {" -12.5 ", true, -12.5}, {"+7", true, 7},     {".5", true, 0.5},
      {"-.25", true, -0.25},      {"5.", true, 5},          {"1e3", true, 1000}, {"0", true, 0},
      {"1234,56", false, 0},      {"1,234.56", false, 0},   {"12abc", false, 0}, {"", false, 0},
      {"   ", false, 0},          {"-", false, 0},          {".", false, 0},     {"+-5", false, 0},
      {"1.2.3", false, 0},        {"inf", false, 0},        {"nan", false, 0},   {"0x1A", false, 0},
      {"1e999", false, 0},        {"$5", false, 0},         {"5 6", false, 0},
  };
  for (const Case& c : cases) {
    // The -99 shows that a refused text leaves the output untouched: the check below expects it
    // back whenever number is false.
    double v = -99;
    EXPECT_EQ(NumberOfText(c.text, v), c.number) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(v, c.number ? c.value : -99) << '"' << c.text << '"';
  }
}

TEST(Utils, TextHelpers) {
  EXPECT_EQ(Occurs("a", "banana"), 3);
  // Occurs continues after the end of a match, so "ana" counts once in "banana", while
  // AtOccurrence below also finds the one starting inside the first.
  EXPECT_EQ(Occurs("ana", "banana"), 1);
  EXPECT_EQ(Occurs("", "banana"), 0);
  EXPECT_EQ(AtOccurrence(2, "ana", "banana"), 4);  // overlapping occurrences count
  EXPECT_EQ(AtOccurrence(1, "a", "banana"), 2);
  // Positions count from 1 and 0 means not found. A negative occurrence counts from the end, so -1
  // is the last "a", at 6.
  EXPECT_EQ(AtOccurrence(-1, "a", "banana"), 6);
  EXPECT_EQ(AtOccurrence(-1, "an", "banana"), 4);
  EXPECT_EQ(AtOccurrence(4, "a", "banana"), 0);
  EXPECT_EQ(Replicate('\xB3', 100), std::string(100, '\xB3'));
  EXPECT_EQ(Replicate('x', -1), "");
  // Control characters are trimmed like blanks at both ends; the blank inside stays.
  EXPECT_EQ(Trim("\t a b \x01"), "a b");
  std::string t = "people EXCLUSIVE ALIAS x";
  EXPECT_TRUE(RemoveKeyword(" EXCLUSIVE", t));
  EXPECT_EQ(t, "PEOPLE ALIAS X");
  // The keyword must end at a word boundary, so EXCLUSIVEX is no match. The text is still turned
  // to upper case although the call returns false.
  t = "people EXCLUSIVEX";
  EXPECT_FALSE(RemoveKeyword(" EXCLUSIVE", t));
  EXPECT_EQ(t, "PEOPLE EXCLUSIVEX");
  // The lower-case keyword is found too, and the blanks left at the ends are removed with it.
  t = "  a exclusive";
  EXPECT_TRUE(RemoveKeyword(" EXCLUSIVE", t));
  EXPECT_EQ(t, "A");
  EXPECT_TRUE(IsAlphaFirst("\xE9t\xE9"));
  EXPECT_FALSE(IsAlphaFirst("1a"));
  EXPECT_FALSE(IsAlphaFirst(""));
}

TEST(Utils, FileNames) {
  EXPECT_EQ(DefaultExtension("/data/NOTES", "DBF"), "/data/NOTES.DBF");
  EXPECT_EQ(DefaultExtension("/data/NOTES.dat", "DBF"), "/data/NOTES.dat");
  // A dot in a folder name is not taken for an extension.
  EXPECT_EQ(DefaultExtension("/da.ta/NOTES", "DBF"), "/da.ta/NOTES.DBF");
  EXPECT_EQ(ForceExtension("/d/people.dbf", "dbt"), "/d/people.dbt");
  EXPECT_EQ(StripExtension("/d/people.dbf"), "/d/people");
  // The folder keeps its trailing slash and the extension its dot, so joining dir, name and ext
  // gives the path back.
  SplitPath p = FSplit("/d/x/people.dbf");
  EXPECT_EQ(p.dir, "/d/x/");
  EXPECT_EQ(p.name, "people");
  EXPECT_EQ(p.ext, ".dbf");
  EXPECT_EQ(NameWithExt("/d/x/people.dbf"), "people.dbf");
  EXPECT_EQ(SwapBytes32(0x01020304u), 0x04030201u);
  EXPECT_EQ(SwapBytes16(0x0102), 0x0201);
}

TEST(Utils, SiblingFilesByCasePatternThenAnyCase) {
  TempDir dir;
  // The lower-case dbf suggests "People.dbt", which does not exist, so the match has to come from
  // the search in any case.
  WriteFile(dir.File("People.DbT"), "x");
  EXPECT_EQ(FindSibling(dir.File("People.dbf"), "DBT"), dir.File("People.DbT"));
  // Both spellings exist now, and the one following the capitals of DBF must win. This needs a
  // file system that tells case apart.
  WriteFile(dir.File("NOTES.DBT"), "x");
  WriteFile(dir.File("NOTES.dbt"), "x");
  EXPECT_EQ(FindSibling(dir.File("NOTES.DBF"), "DBT"), dir.File("NOTES.DBT"));
  EXPECT_EQ(FindSibling(dir.File("web.dbf"), "DBT"), dir.File("web.dbt"));  // none: the case pattern
}

TEST(Oem437, ConversionBothWays) {
  // Letters both code pages share survive a round trip.
  std::string ansi = "\xC7\xFC\xE9\xE2\xE4\xE0\xE5\xE7\xC4\xD6\xDC\xDF\xF1\xD1\xA3\xB0";
  std::string oem = base::AnsiToOem(ansi);
  EXPECT_EQ(oem, "\x80\x81\x82\x83\x84\x85\x86\x87\x8E\x99\x9A\xE1\xA4\xA5\x9C\xF8");
  EXPECT_EQ(base::OemToAnsi(oem), ansi);
  EXPECT_EQ(base::AnsiToOem("plain ASCII 123"), "plain ASCII 123");
  // Without a counterpart: the nearest likeness, else "?".
  EXPECT_EQ(base::AnsiToOem("\xC0\xC8\x80"), "AE?");
  EXPECT_EQ(base::OemToAnsi("\xC4\xB3\xDA\xE3"), "-|+?");
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

struct FileHelpers : EngineFixture {
  // With dispatching off, the tests read failures from return values, ErrorCode and LastErrorText.
  void SetUp() override { engine.SetDispatchErrors(false); }
};

TEST_F(FileHelpers, EraseFilesByMaskAndRefusalWhileOpen) {
  for (const char* name : {"a.tmp", "B.TMP", "c.dbf"}) WriteFile(dir.File(name), "x");
  // The mask matches in any letter case, so "*.tmp" also removes B.TMP.
  engine.EraseFiles(dir.File("*.tmp"));
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.tmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("B.TMP")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("c.dbf")));
  // A table another area holds open is not erased.
  WriteFile(dir.File("t.dbf"), BuildTable(0x03, {{"A", 'C', 1, 0}}, {}));
  ASSERT_TRUE(engine.Use(dir.File("t.dbf")));
  EXPECT_EQ(engine.EraseFile(dir.File("t.dbf")), 32);
  // "?.dbf" matches both c.dbf and the open t.dbf; the message counts the files that could not be
  // erased, here 1, not the matches.
  engine.EraseFiles(dir.File("?.dbf"));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 5 (File access denied)\r\nCould not erase 1 files like " + dir.File("?.dbf"));
  engine.CloseArea();
  // A name that matches nothing is an error with code 2, unlike a mask whose files were all
  // erased, which leaves 0.
  engine.EraseFiles(dir.File("missing.txt"));
  EXPECT_EQ(engine.ErrorCode(), 2);
}

TEST_F(FileHelpers, UniqueNamesAndDates) {
  std::string a = engine.UniqueFilename(), b = engine.UniqueFilename();
  EXPECT_NE(a, b);
  EXPECT_EQ(NameWithExt(a).substr(0, 3), "TZP");
  // UniqueFilename creates the file as well as naming it, so both files must be removed below.
  EXPECT_TRUE(FileExistsShort(a));
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  WriteFile(dir.File("d.txt"), "x");
  EXPECT_FALSE(engine.FileDateIsToday(dir.File("d.txt")));  // the engine's clock says 2026-01-15
  // A second engine on the system clock sees the file just written as today's, which the fixture's
  // fixed clock cannot.
  SystemClock real;
  Engine now(gui, real, locale);
  EXPECT_TRUE(now.FileDateIsToday(dir.File("d.txt")));
  EXPECT_FALSE(now.FileDateIsToday(dir.File("none.txt")));
  // A missing file gives stamp 0, and the reason is read separately from SearchResult.
  EXPECT_EQ(engine.FileDateStamp(dir.File("none.txt")), 0u);
  EXPECT_EQ(engine.SearchResult(), 2);
  EXPECT_EQ(ShortPathName(dir.File("d.txt")), dir.File("d.txt"));
  EXPECT_EQ(ShortPathName(dir.File("none.txt")), "");
  EXPECT_GT(DiskFreeKB(dir.Path()), 0);
}

// Notices are engine text (OEM) shown in ANSI.
TEST_F(FileHelpers, NoticeText) {
  engine.ShowNotice("Lock failed [M\x81ller]");
  // ASSERT stops the test here if no notice arrived, so the index below stays in range.
  ASSERT_EQ(gui.notices.size(), 1u);
  EXPECT_EQ(gui.notices[0], "Lock failed [M\xFCller]");
  EXPECT_THROW(engine.RaiseDevivError("index"), EDevivError);
}

}  // namespace
}  // namespace dbase::test
