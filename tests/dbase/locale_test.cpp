// Numbers under locales whose decimal point is a comma. The program calls
// setlocale(LC_ALL, "") (Qt does it for us), so every conversion of the
// engine must ignore LC_NUMERIC: tables, expressions, index keys, LOCATE,
// the dataset and dbftool give the same bytes as under "C".
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "dbase/dbf4.h"
#include "dbase/tzndx.h"
#include "dbase/tzndxlow.h"
#include "dbase/tzparser.h"
#include "dbase/tzutils.h"
#include "dbase/utzfds.h"
#include "peers.h"
#include "support.h"

namespace dbase::test {
namespace {

// The first two letters of each entry become its test-name suffix, so they must differ between
// entries. The last test picks entries 0 and 1 by index, so the list needs at least two, and a
// third would not be covered there.
const char* const kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};

// Tries the locale and puts the earlier one back, so asking has no lasting effect. The name from
// the querying call is copied into a string because a later setlocale may overwrite the buffer it
// points to.
bool LocaleExists(const char* name) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const bool ok = std::setlocale(LC_ALL, name) != nullptr;
  std::setlocale(LC_ALL, before.c_str());
  return ok;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  // Reading the bytes as unsigned char keeps values above 7F from being sign-extended into eight
  // hex digits. The buffer fits exactly two digits, the space and the terminator.
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  // Drops the space after the last byte; empty input has none, and pop_back on an empty string is
  // undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// The process takes its locale from the environment, as the program does.
struct CommaLocale : EngineFixture, ::testing::WithParamInterface<const char*> {
  void SetUp() override {
    engine.SetDispatchErrors(false);
    // The skip returns from SetUp before the environment is touched.
    if (!LocaleExists(GetParam()))
      GTEST_SKIP() << GetParam() << " is not generated here (scripts/install-deps.sh makes it with localedef)";
    ::setenv("LC_ALL", GetParam(), 1);
    // The empty name makes setlocale read the environment, so LC_ALL has to be set before this
    // call.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    // Without a decimal comma in force, the tests below would pass without proving anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  // Locale and environment belong to the whole process, and child programs inherit the latter, so
  // both are reset for the tests that follow. This runs after a skipped SetUp too.
  void TearDown() override {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C");
  }
};

TEST_P(CommaLocale, ExpressionsKeysAndLocate) {
  // Each row is 16 bytes, six for NAME and ten for AMOUNT, with the number right-aligned.
  WriteFile(dir.File("money.dbf"),
            BuildTable(0x03, {{"NAME", 'C', 6, 0}, {"AMOUNT", 'N', 10, 2}}, {"first      12.50", "second      3.14"}));
  ASSERT_TRUE(engine.Use(dir.File("money.dbf")));
  engine.Go(1);
  struct Case {
    const char* text;
    // The AMOUNT cases use record 1, so 12.50 * 2 is 25. The last case sends the number out to
    // text and back, 12.50 + 0.25 = 12.75, so a comma on either side would show.
    double number;
  } numbers[] = {{"1.5 + 1", 2.5}, {"VAL(\"2.75\")", 2.75}, {"AMOUNT * 2", 25}, {"VAL(STR(AMOUNT, 8, 2)) + 0.25", 12.75}};
  for (const Case& c : numbers) {
    auto e = AssignExpr(engine, c.text);
    ASSERT_TRUE(e) << c.text << " " << engine.LastErrorText();
    EXPECT_DOUBLE_EQ(Evaluate(engine, *e).number, c.number) << c.text;
  }
  auto str = AssignExpr(engine, "STR(AMOUNT, 8, 2)");
  ASSERT_TRUE(str);
  EXPECT_EQ(Evaluate(engine, *str).text, "   12.50");

  EXPECT_EQ(Hex(mdx::NumericKeyOf(5.5, 2).substr(0, 3)), "35 0D 55");
  EXPECT_EQ(FixedText(-1234.5, 2, 10), "  -1234.50");
  EXPECT_DOUBLE_EQ(TextToDouble(" 3.14"), 3.14);
  // The double nearest to 2.675 lies slightly below it and would round to 2.67; the expected 2.68
  // needs rounding on the decimal digits. The next check cuts 2.789 to 2.78 instead of rounding
  // it.
  EXPECT_EQ(RoundedNumberText("2.675", 2), "2.68");
  EXPECT_EQ(TruncatedValue(2.789, 2), 2.78);
  int64_t whole = 0;
  // The value does not fit in 32 bits, so this covers the 64-bit path as well as the sign.
  EXPECT_TRUE(WholeNumberOfText("-5000000000", whole));
  EXPECT_EQ(whole, -5000000000);
  ASSERT_TRUE(engine.LocateField("AMOUNT", "3.14", false, false)) << engine.LastErrorText();
  EXPECT_EQ(engine.RecNo(), 2);
}

TEST_P(CommaLocale, DatasetStoresAndIndexesPointNumbers) {
  TTzDbf d(engine);
  d.name = "dbf";
  d.dbfFields = {"name, C, 6, 0", "amount, N, 10, 2"};
  d.indexList = {"AMOUNT,F,F,AMOUNT", ""};
  d.SetDbfFileName(dir.File("money"));
  // The directory holds no such table yet, so opening has to create it from dbfFields and
  // indexList.
  d.Open();
  for (const char* amount : {"3.14", "12.5", "-0.75"}) {
    d.ClearRecord();
    d.SetField("name", "n");
    d.SetField("amount", amount);
    d.ALock();
    d.AppendRec();
    d.UnLock();
  }
  ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  EXPECT_EQ(CheckIndexes(engine), "");
  d.SetOrder("");
  d.Go(1);
  // GetField returns the number padded to the field's ten characters, while AsString below gives
  // it without the padding.
  EXPECT_EQ(d.GetField("amount"), "      3.14");
  EXPECT_EQ(d.FieldByName("amount").AsString(), "3.14");
  EXPECT_DOUBLE_EQ(d.FieldByName("amount").AsFloat(), 3.14);
  d.Close();
  std::string bytes;
  // The name was given without an extension, so the file is looked up regardless of letter case.
  // If none matches, bytes stays empty and the checks below fail.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (UpperCaseText(entry.path().filename().string()) == "MONEY.DBF") bytes = ReadFile(entry.path().string());
  // NAME is "n" padded to six bytes and AMOUNT follows directly, so searching for both together
  // also proves the number's alignment within its field.
  for (const char* stored : {"      3.14", "     12.50", "     -0.75"})
    EXPECT_NE(bytes.find(std::string("n     ") + stored), std::string::npos) << stored;
}

// A number is taken from text only when all of the text is one number in
// the engine's notation: a decimal comma is refused, not dropped, and the
// record keeps its value.
TEST_P(CommaLocale, DatasetRefusesADecimalComma) {
  TTzDbf d(engine);
  d.name = "dbf";
  d.dbfFields = {"name, C, 6, 0", "amount, N, 12, 2", "count, N, 5, 0"};
  d.SetDbfFileName(dir.File("money"));
  d.Open();
  d.ClearRecord();
  // These valid values are what must survive the six refused assignments below.
  d.SetField("amount", "1234.56");
  d.SetField("count", "42");
  struct Case {
    const char* field;
    const char* text;
  } refused[] = {{"amount", "1234,56"}, {"amount", "1,234.56"}, {"amount", "12abc"},
                 {"count", "7,5"},      {"count", "12.5"},      {"count", "x"}};
  // A comma is refused both as decimal point and as thousands separator. "12.5" is a valid number
  // but is refused for count, which has no decimals.
  for (const Case& c : refused) {
    EXPECT_THROW(d.SetField(c.field, c.text), DataSetError) << c.text;
  }
  EXPECT_EQ(d.GetField("amount"), "     1234.56");
  EXPECT_EQ(d.GetField("count"), "   42");
  // Appending and reading the record back shows that the refused texts did not reach the file
  // either.
  d.ALock();
  d.AppendRec();
  d.UnLock();
  d.Go(1);
  EXPECT_EQ(d.GetField("amount"), "     1234.56");
  d.Close();
}

// Test names allow only letters, digits and underscores, so "de_DE.UTF-8" is shortened to "de".
INSTANTIATE_TEST_SUITE_P(Locales, CommaLocale, ::testing::ValuesIn(kCommaLocales),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

// The same dbftool session under each locale: every output and every file
// byte equal to the "C" run.
TEST(DbftoolLocales, SameBytesUnderEveryLocale) {
  const std::string tool = DBFTOOL_PATH;
  const char* const files[] = {"money.dbf", "money.dbt", "money.mdx"};
  struct Run {
    std::string out;
    std::vector<std::string> files;
  };
  // Runs the commands in order on a fresh table and collects outputs, exit codes and final files.
  // Order matters: the replace sets record 1 to 5.5 before the index is built, and the later seek
  // looks for that key.
  auto session = [&](const std::string& locale) {
    TempDir dir;
    const std::string t = Quote(dir.File("money.dbf"));
    Run run;
    for (const std::string& args :
         {"create " + t + " 'NAME,C,8,0' 'AMOUNT,N,10,2' 'RATE,F,12,5' 'NOTES,M,10,0' 'BIG,N,14,0'",
          "append " + t + " NAME=first AMOUNT=3.14 RATE=0.125 'NOTES=one and a half' BIG=-9999999999999",
          "append " + t + " NAME=second AMOUNT=-12.5 RATE=1000 NOTES=x BIG=12345678901234",
          "replace " + t + " 1 AMOUNT=5.5",
          "index " + t + " 'AMT,F,F,AMOUNT'",
          "dump " + t,
          "eval " + t + " 1 'STR(AMOUNT * 1.5, 10, 3) + STR(VAL(\"2.75\"), 6, 2)'",
          "eval " + t + " 2 'STR(2.5, 3) + STR(ROUND(2.789, 2), 6, 3) + STR(BIG, 15)'",
          "eval " + t + " 1 'ROUND(2.789, 2) = 2.78'",
          "seek " + t + " AMT 5.5",
          "locate " + t + " AMOUNT -12.5",
          "locate " + t + " BIG 12345678901234"}) {
      // The locale is set for the child command only, so this process keeps its own.
      PeerResult r = RunPeer("LC_ALL=" + locale + " " + tool + " " + args);
      std::string out = r.out;
      // Each session has its own temporary directory; its path is replaced by a fixed word so that
      // outputs can be compared.
      for (size_t at; (at = out.find(dir.Path())) != std::string::npos;) out.replace(at, dir.Path().size(), "DIR");
      run.out += args.substr(0, args.find(' ')) + " -> " + std::to_string(r.rc) + "\n" + out;
    }
    for (const char* file : files) {
      EXPECT_TRUE(std::filesystem::exists(dir.File(file))) << file;
      // The files must be read here, before dir goes out of scope at the end of the session.
      run.files.push_back(ReadFile(dir.File(file)));
    }
    return run;
  };
  const Run reference = session("C");
  // The C run is checked against literal text, so an error common to all locales is caught too. In
  // the first eval 5.5 * 1.5 prints as 8.250; in the second STR turns 2.5 into 3, while ROUND cuts
  // 2.789 to 2.78.
  EXPECT_EQ(reference.out,
            "create -> 0\nappend -> 0\n1\nappend -> 0\n2\nreplace -> 0\nindex -> 0\n"
            "dump -> 0\n1\t \tfirst\t5.5\t0.125\tone and a half\\n\t-9999999999999\n"
            "2\t \tsecond\t-12.5\t1000\tx\\n\t12345678901234\n"
            "eval -> 0\n     8.250  2.75\neval -> 0\n  3 2.780 12345678901234\neval -> 0\n.T.\n"
            "seek -> 0\n1\nlocate -> 0\n2\nlocate -> 0\n2\n");
  for (const char* locale : kCommaLocales) {
    // GTEST_SKIP would leave the whole test, so a missing locale is only reported and the next one
    // still runs.
    if (!LocaleExists(locale)) {
      std::printf("%s is not generated here: skipped\n", locale);
      continue;
    }
    const Run got = session(locale);
    EXPECT_EQ(got.out, reference.out) << locale;
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
    for (size_t i = 0; i < std::size(files); ++i)
      EXPECT_TRUE(got.files[i] == reference.files[i]) << locale << ": " << files[i] << " differs from the C run";
  }
}

// dbftool under every locale: "1234,56" ends the command with the engine's
// error and leaves the table as it was; "1234.56" is stored as 1234.56.
TEST(DbftoolLocales, ADecimalCommaIsRefusedUnderEveryLocale) {
  const std::string tool = DBFTOOL_PATH;
  for (const char* locale : {"C", kCommaLocales[0], kCommaLocales[1]}) {
    if (!LocaleExists(locale)) continue;
    SCOPED_TRACE(locale);
    TempDir dir;
    const std::string t = Quote(dir.File("t.dbf")), run = "LC_ALL=" + std::string(locale) + " " + tool + " ";
    ASSERT_EQ(RunPeer(run + "create " + t + " 'AMT,N,12,2'").rc, 0);
    // Snapshot of the table without records, compared byte for byte after the refused append.
    const std::string empty = ReadFile(dir.File("t.dbf"));
    PeerResult r = RunPeer(run + "append " + t + " AMT=1234,56");
    EXPECT_EQ(r.rc, 106) << r.out;
    EXPECT_NE(r.out.find("Invalid numeric format"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir.File("t.dbf")), empty);
    // The answer 1 is the new record's number, so the refused append before it added no record.
    ASSERT_EQ(RunPeer(run + "append " + t + " AMT=1234.56").out, "1\n");
    const std::string one = ReadFile(dir.File("t.dbf"));
    EXPECT_EQ(RunPeer(run + "replace " + t + " 1 AMT=99,5").rc, 106);
    EXPECT_EQ(ReadFile(dir.File("t.dbf")), one);
    EXPECT_EQ(RunPeer(run + "dump " + t).out, "1\t \t1234.56\n");
  }
}

}  // namespace
}  // namespace dbase::test
