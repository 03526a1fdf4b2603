// LOCATE, CONTINUE, the multi-field search and raw field access.
#include "base/oem437.h"
#include "dbase/memo.h"
#include "dbase/utzfds.h"
#include "support.h"

namespace dbase::test {
namespace {

// Writes a four-record table, opens it in the first area and checks where each search leaves the
// record pointer. LocateField takes field and value as arguments and reports whether a record was
// found. The command form takes its text from SetLocateText and its options from the command
// string, and LocateScan follows it. Continue carries on from the last search until it runs off
// the end. Peek and Poke address a field of a given record directly. Failing calls are judged by
// ErrorCode and LastErrorText.
struct Locate : EngineFixture {
  void SetUp() override {
    engine.SetDispatchErrors(false);
    // The rows overlap on purpose: records 1 and 3 share the prefix "An", records 2 and 4 hold the
    // same city in different case, and records 1 and 4 have the same birth date.
    WriteFile(dir.File("p.dbf"),
              BuildTable(0x03, {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"BORN", 'D', 8, 0}, {"AGE", 'N', 3, 0}},
                         {"Anna      Berlin    19800101 40", "Bert      PARIS     19900202  7",
                          "Anja      Rome      20000303 40", "Carl      Paris     19800101 12"}));
    ASSERT_TRUE(engine.Use(dir.File("p.dbf") + " EXCLUSIVE"));
  }
};

TEST_F(Locate, PrefixExactAndContained) {
  int f = engine.Locate("name");
  ASSERT_EQ(f, 1);
  // The search text is set through LocateField; a prefix of two letters.
  EXPECT_TRUE(engine.LocateField("NAME", "An", false, false));
  EXPECT_EQ(engine.RecNo(), 1);
  engine.Continue();
  EXPECT_EQ(engine.RecNo(), 3);
  engine.Continue();
  EXPECT_TRUE(engine.dEOF());
  // Running off the end finishes the search, so one more Continue is refused as if no LOCATE had
  // been made.
  engine.Continue();
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nCall to CONTINUE not preceeded by call to LOCATE. [Continue]");
  // EXACT compares the whole stored text, trailing blanks included.
  EXPECT_FALSE(engine.LocateField("NAME", "Anna", false, true));
  // Four letters and six blanks fill the ten-character field, which is what an exact match needs.
  EXPECT_TRUE(engine.LocateField("NAME", "Anna      ", false, true));
  EXPECT_TRUE(engine.LocateField("CITY", "paris", true, false));
  EXPECT_EQ(engine.RecNo(), 2);
  // Without the no-case flag "paris" equals neither "PARIS" nor "Paris".
  EXPECT_FALSE(engine.LocateField("CITY", "paris", false, false));
}

TEST_F(Locate, ContainedNoCaseThroughTheCommand) {
  engine.SetLocateText("ari");
  ASSERT_EQ(engine.Locate("city nocase contained"), 2);
  // After the scan the pointer is on record 2, because "ari" lies inside "PARIS" once case is
  // ignored.
  engine.LocateScan(1, 2);
  EXPECT_EQ(engine.RecNo(), 2);
  engine.Continue();
  EXPECT_EQ(engine.RecNo(), 4);
  EXPECT_EQ(engine.Locate(""), 0);
  EXPECT_EQ(engine.ErrorCode(), 220);
  EXPECT_EQ(engine.Locate("nofield"), 0);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nUnrecognized field name [Locate/Count/Sum(NOFIELD)]");
}

TEST_F(Locate, TypedValuesAndFieldLists) {
  // The number is stored right-aligned as "  7", yet the exact search finds it from the bare
  // digit.
  EXPECT_TRUE(engine.LocateField("AGE", "7", false, true));
  EXPECT_EQ(engine.RecNo(), 2);
  EXPECT_TRUE(engine.LocateField("BORN", "01/01/1980", false, true));
  EXPECT_EQ(engine.RecNo(), 1);
  engine.Continue();
  EXPECT_EQ(engine.RecNo(), 4);
  // The first name that finds a record ends the search.
  engine.Go(2);
  // Names are tried in list order, not record order: "Carl" wins with record 4 although "Rome"
  // stands earlier, in record 3.
  EXPECT_TRUE(engine.LocateFields("NAME;CITY", {"Carl", "Rome"}, false, true, false));
  EXPECT_EQ(engine.RecNo(), 4);
  EXPECT_TRUE(engine.LocateFields("NAME;CITY", {"Zed", "Rome"}, false, true, false));
  EXPECT_EQ(engine.RecNo(), 3);
  engine.Go(2);
  EXPECT_FALSE(engine.LocateFields("NAME;CITY", {"Zed", "Oslo"}, false, true, false));
  EXPECT_EQ(engine.RecNo(), 2);  // back where it was
  // The fourth argument decides whether the pointer stays on the match; with false the call still
  // reports success.
  EXPECT_TRUE(engine.LocateFields("NAME", {"Carl"}, false, false, false));
  EXPECT_EQ(engine.RecNo(), 2);  // found, but not staying
}

// Dates, numbers and logicals are found by their whole stored text: an
// empty date finds the record without a date, ".T." a true one.
TEST_F(Locate, BlankDatesAndLogicalsByTheirWholeText) {
  WriteFile(dir.File("d.dbf"), BuildTable(0x03, {{"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"N", 'N', 5, 1}},
                                          {"19800101F 12.5", "        T -3.0", "20000303t  7.0"}));
  // The second area keeps p.dbf open in the first.
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("d.dbf") + " EXCLUSIVE"));
  struct Case {
    const char* field;
    const char* value;
    int32_t record;  // 0: not found
  } cases[] = {
      {"BORN", "", 2},    {"BORN", "03/03/2000", 3}, {"BORN", "02/02/1999", 0}, {"OK", ".T.", 2},
      {"OK", "T", 2},     {"OK", ".F.", 1},          {"OK", "true", 2},         {"N", "-3", 2},
      {"N", "7", 3},      {"N", "12.45", 1},         {"N", "1", 0},
  };
  // A value is brought to the field's stored form first: "-3" becomes " -3.0", and "12.45" rounds
  // to " 12.5". "1" finds nothing, since it is no prefix match for 12.5 even with the exact flag
  // off.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    EXPECT_EQ(engine.LocateField(c.field, c.value, false, false), c.record != 0);
    if (c.record != 0) {
      EXPECT_EQ(engine.RecNo(), c.record);
    }
  }
}

// An OEM table's names and memos are found by the ANSI text the reader
// types, with and without letter case: the search text and its upper case
// go into the table's code page. The dataset's Locate does the same.
TEST_F(Locate, AccentedNamesInTheTablesCodePage) {
  ASSERT_TRUE(CreateDbf(engine, dir.File("um.dbf"), {{"NAME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}}));
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("um.dbf") + " EXCLUSIVE"));
  for (const char* name : {"M\xFCller", "Mueller", "\xC4rger"}) {
    engine.ClearRecord();
    SetUserText(engine.FieldAddress(1), name, 20);
    int32_t block = 0;
    // The memo text is converted by hand here, while NAME is handed over as ANSI. The memo must be
    // written before Append, because the record stores its block number.
    ASSERT_TRUE(WriteMemoText(engine, block, base::AnsiToOem(std::string("Viele Gr\xFC\xDF" "e von ") + name)));
    SetUserValue<int32_t>(engine.FieldAddress(2), block);
    engine.Append();
  }
  ASSERT_EQ(engine.Peek(1, 1), "M\x81ller" + std::string(14, ' '));  // stored in OEM
  struct Case {
    const char* field;
    const char* value;
    bool noCase;
    int32_t record;  // 0: not found
  } cases[] = {
      {"NAME", "M\xFCller", false, 1},   {"NAME", "m\xFCller", true, 1},  {"NAME", "M\xDCLLER", true, 1},
      {"NAME", "m\xFCller", false, 0},   {"NAME", "\xC4rger", false, 3},  {"NAME", "\xE4RGER", true, 3},
      {"NAME", "M\xFC", false, 1},       {"NOTE", "Gr\xFC\xDF" "e", false, 1}, {"NOTE", "GR\xDC\xDF" "E VON \xC4", true, 3},
      {"NOTE", "gr\xFC\xDF" "e", false, 0},
  };
  // Memo fields match anywhere in the text: "Gr\xFC\xDFe" is found although each memo begins with
  // "Viele".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    EXPECT_EQ(engine.LocateField(c.field, c.value, c.noCase, false), c.record != 0);
    if (c.record != 0) {
      EXPECT_EQ(engine.RecNo(), c.record);
    }
  }
  // The exclusive area has to close first, or the dataset could not open the same table.
  engine.CloseArea();

  TTzDbf d(engine);
  d.name = "um";
  d.SetDbfFileName(dir.File("um.dbf"));
  d.Open();
  EXPECT_TRUE(d.Locate("NAME", {"\xC4rger"}, {}));
  EXPECT_EQ(d.RecNo(), 3);
  EXPECT_TRUE(d.Locate("NAME", {"m\xFCl"}, LocateOptions{true, true}));
  EXPECT_EQ(d.RecNo(), 1);
  // Lookup hands back ANSI text without the trailing blanks, not the twenty stored OEM bytes.
  EXPECT_EQ(d.Lookup("NAME", {"\xC4rger"}, "NAME"), (std::vector<std::string>{"\xC4rger"}));
  d.Close();
}

TEST_F(Locate, SkipsHiddenRecordsOnlyThroughLocateField) {
  engine.Go(1);
  engine.DeleteRec();
  // With deleted records hidden, the search passes over record 1 and stops at the next "An",
  // record 3.
  engine.SetIgnoreDel(true);
  EXPECT_TRUE(engine.LocateField("NAME", "An", false, false));
  EXPECT_EQ(engine.RecNo(), 3);
}

TEST_F(Locate, PeekAndPoke) {
  // Field 0 is the deletion mark: a blank for a live record, "*" for a deleted one.
  EXPECT_EQ(engine.Peek(0, 1), " ");
  EXPECT_EQ(engine.Peek(2, 2), "PARIS     ");
  // A record past the last or a field number the table lacks gives an empty text.
  EXPECT_EQ(engine.Peek(1, 5), "");
  EXPECT_EQ(engine.Peek(9, 1), "");
  engine.Poke("ABCDEFGHIJKL", 1, 2);
  EXPECT_EQ(engine.Peek(1, 2), "ABCDEFGHIJ");
  EXPECT_EQ(engine.Peek(2, 2), "PARIS     ");  // the next field is untouched
  engine.Poke("*", 0, 3);
  EXPECT_EQ(engine.Peek(0, 3), "*");
  engine.CloseArea();
  // Reopened shared, the table takes a Poke only while the record is locked.
  ASSERT_TRUE(engine.Use(dir.File("p.dbf")));
  engine.Poke("x", 1, 1);
  EXPECT_EQ(engine.ErrorCode(), 1200);
  EXPECT_EQ(engine.LastErrorText(), "Error # 1200 (Record not locked)\r\nRecord not locked [Poke(x,1,1)]");
  engine.Go(1);
  ASSERT_TRUE(engine.RLock());
  engine.Poke("Zora", 1, 1);
  EXPECT_EQ(engine.Peek(1, 1), "Zora      ");
}

}  // namespace
}  // namespace dbase::test
