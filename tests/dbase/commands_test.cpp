// Work areas and table commands.
#include "dbase/dbf4.h"

#include "support.h"

namespace dbase::test {
namespace {

// Each test starts with a table of five records and an empty one. With dispatching off, an error
// is kept in the engine for the test to read and opens no box.
struct Commands : EngineFixture {
  void SetUp() override {
    engine.SetDispatchErrors(false);
    std::vector<std::string> rows;
    for (int i = 1; i <= 5; ++i) rows.push_back("row" + std::to_string(i));
    WriteFile(dir.File("five.dbf"), BuildTable(0x03, {{"NAME", 'C', 6, 0}, {"Age", 'N', 3, 0}}, rows));
    WriteFile(dir.File("empty.dbf"), BuildTable(0x03, {{"NAME", 'C', 6, 0}}, {}));
  }
  // This reads the record buffer and not the file. The field is six characters wide, so the first
  // record gives "row1" with two blanks behind it.
  std::string Name() { return UserText(engine.FieldAddress(1)); }
};

TEST_F(Commands, SelectRules) {
  engine.Select(34);
  EXPECT_EQ(engine.ErrorCode(), 220);
  EXPECT_EQ(engine.LastErrorText(), "Error # 220 (Invalid parameter)\r\nInvalid workarea selected = [Select(34)]");
  // Areas 1 to 33 are all filled. Each needs an alias of its own, because the default one comes
  // from the file name and would clash from the second area on.
  for (int i = 1; i <= 33; ++i) {
    engine.Select(i);
    ASSERT_TRUE(engine.Use(dir.File("five.dbf") + " ALIAS A" + std::to_string(i))) << i;
  }
  engine.Select(0);
  EXPECT_EQ(engine.LastErrorText(), "Error # 220 (Invalid parameter)\r\nNo free workarea available [Select(0)]");
  engine.Select(7);
  engine.CloseArea();
  // Selecting 0 looks for a free area. With all 33 in use it fails above, and here area 7 is the
  // one left.
  engine.Select(0);
  EXPECT_EQ(engine.CurrentArea(), 7);
  engine.CloseAll();
  EXPECT_EQ(engine.CurrentArea(), 1);
  EXPECT_EQ(engine.FieldCount(), 0);
}

TEST_F(Commands, UseNamesAliasAndDuplicates) {
  // The bare name "five" is resolved against the working directory, yet the engine reports the
  // full path. The last line leaves the folder again before it is removed.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  ASSERT_TRUE(engine.Use("five"));
  EXPECT_EQ(engine.AliasOf(), "FIVE");
  EXPECT_EQ(engine.AreaFileName(), dir.File("five.dbf"));
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_EQ(engine.RecCount(), 5);
  engine.Select(2);
  // Area 1 already holds the alias FIVE, so the same file needs another alias here. The refused
  // call leaves the area empty.
  EXPECT_FALSE(engine.Use(dir.File("five.dbf")));
  EXPECT_EQ(engine.LastErrorText(), "Error # 220 (Invalid parameter)\r\nAlias name \"FIVE\" already in use. [USE]");
  EXPECT_EQ(engine.FieldCount(), 0);
  ASSERT_TRUE(engine.Use(dir.File("five.dbf") + " alias second"));
  EXPECT_EQ(engine.AliasOf(), "SECOND");
  EXPECT_FALSE(engine.Use("mem LINKED LIST"));
  EXPECT_EQ(engine.ErrorCode(), 1101);
  uint8_t buf[4];
  EXPECT_FALSE(engine.Use(dir.File("five.dbf"), buf, 0));
  EXPECT_EQ(engine.ErrorCode(), 220);
  EXPECT_FALSE(engine.Use(dir.File("five.dbf") + " ALIAS X", buf, 4));
  EXPECT_EQ(engine.ErrorCode(), 266);
  EXPECT_EQ(engine.FieldCount(), 0);
  // The caller's buffer needs 12 bytes: one for the delete flag, seven for six characters and
  // their terminator, four for the number held as a 32-bit integer. This differs from the 10 bytes
  // of a record on disk. A length of 0 and one that is too short give different errors above.
  uint8_t exact[1 + 7 + 4];
  ASSERT_TRUE(engine.Use(dir.File("five.dbf") + " ALIAS X", exact, sizeof exact));
  EXPECT_EQ(UserText(exact + 1), "row1  ");
  EXPECT_FALSE(engine.Use(dir.File("missing.dbf")));
  EXPECT_EQ(engine.ErrorCode(), 2);
  ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(Commands, UseKeepsTheCaseOfThePath) {
  WriteFile(dir.File("MixedCase.dbf"), ReadFile(dir.File("five.dbf")));
  // Keywords and alias ignore letter case, but the path must keep it, or the file would not be
  // found on a file system that tells cases apart.
  ASSERT_TRUE(engine.Use(dir.File("MixedCase.dbf") + " EXCLUSIVE"));
  EXPECT_EQ(engine.AreaFileName(), dir.File("MixedCase.dbf"));
  EXPECT_TRUE(engine.Area()->exclusive);
  EXPECT_EQ(engine.AliasOf(), "MIXEDCASE");
}

TEST_F(Commands, FieldInformation) {
  WriteFile(dir.File("d.dbf"), BuildTable(0x03, {{"WHEN", 'D', 8, 0}, {"PAY", 'N', 8, 2}}, {}));
  ASSERT_TRUE(engine.Use(dir.File("d.dbf")));
  EXPECT_EQ(engine.FieldLen(1), 10);
  // A date is 8 characters on disk, but its reported length follows the year setting: 10 with four
  // digits, 8 with two.
  engine.dates.SetFourDigitYears(false);
  EXPECT_EQ(engine.FieldLen(1), 8);
  EXPECT_EQ(engine.FieldDec(2), 2);
  EXPECT_EQ(engine.FieldType(2), 'N');
  EXPECT_EQ(engine.FieldType(7), ' ');
  EXPECT_EQ(engine.LastErrorText(), "Error # 220 (Invalid parameter)\r\nInvalid field number. [FieldType(7)]");
  EXPECT_EQ(engine.FieldNo("pay  "), 2);
  EXPECT_EQ(engine.FieldNo("when"), 1);
  EXPECT_EQ(engine.FieldNo("nope"), 0);
  // The second field starts after the flag byte and an 11-byte date slot, ten characters and a
  // terminator. Two-digit years are set at this point, so the setting changes the reported length
  // and not the layout of the buffer.
  EXPECT_EQ(engine.FieldAddress(2) - engine.FieldAddress(0), 1 + 11);
  EXPECT_EQ(engine.Field(2), "PAY");
}

TEST_F(Commands, GoAndSkip) {
  ASSERT_TRUE(engine.Use(dir.File("five.dbf")));
  engine.Go(3);
  EXPECT_EQ(Name(), "row3  ");
  // A number below or above the range ends in the same place, one past the last record, which is 6
  // for five records.
  for (int n : {0, 6}) {
    engine.Go(n);
    EXPECT_EQ(engine.ErrorCode(), 212);
    EXPECT_EQ(engine.RecNo(), 6);
    EXPECT_TRUE(engine.dEOF());
  }
  EXPECT_NE(engine.LastErrorText().find("Invalid record number = 6 Database \"" + dir.File("five.dbf") + "\" [GO]"),
            std::string::npos);
  engine.GoTop();
  engine.Skip(2);
  EXPECT_EQ(engine.RecNo(), 3);
  // A skip beyond the last record stops at position 6 with a blank buffer. Skipping on from there
  // gives error 212.
  engine.Skip(10);
  EXPECT_TRUE(engine.dEOF());
  EXPECT_EQ(engine.RecNo(), 6);
  EXPECT_EQ(Name(), "      ");
  engine.Skip(1);
  EXPECT_EQ(engine.ErrorCode(), 212);
  engine.GoBottom();
  EXPECT_EQ(engine.RecNo(), 5);
  engine.Go(1);
  engine.Skip(-1);
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_TRUE(engine.dBOF());
  engine.Skip(-1);  // at begin of file: nothing
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_TRUE(engine.GoIfValid(4));
  // An invalid number leaves the position at 4, whereas Go would have moved to the end.
  EXPECT_FALSE(engine.GoIfValid(9));
  EXPECT_EQ(engine.RecNo(), 4);
}

TEST_F(Commands, EmptyTable) {
  ASSERT_TRUE(engine.Use(dir.File("empty.dbf")));
  EXPECT_TRUE(engine.dEOF());
  EXPECT_TRUE(engine.dBOF());
  engine.GoTop();
  engine.GoBottom();
  EXPECT_EQ(engine.ErrorCode(), 0);
  // An empty table is at both ends at once and reports record 0, not 1 as one past the last record
  // would suggest.
  EXPECT_EQ(engine.RecNo(), 0);
  engine.Skip(0);
  EXPECT_EQ(engine.ErrorCode(), 0);
  engine.Skip(1);
  EXPECT_EQ(engine.ErrorCode(), 212);
  engine.Replace();
  EXPECT_EQ(engine.ErrorCode(), 212);
}

TEST_F(Commands, NoTableInArea) {
  engine.Select(4);
  engine.Go(1);
  EXPECT_EQ(engine.LastErrorText(), "Error # 215 (No database in use)\r\nNo database in use [GO]  WorkArea = 4");
  EXPECT_TRUE(engine.dEOF());
  EXPECT_FALSE(engine.ALock());
  EXPECT_TRUE(engine.UnlockRec(3));
}

TEST_F(Commands, AppendReplaceDeleteRecallNeedLocks) {
  ASSERT_TRUE(engine.Use(dir.File("five.dbf")));
  engine.ClearRecord();
  SetUserText(engine.FieldAddress(1), "new", 6);
  // In a shared area appending needs the lock taken by ALock. That lock does not cover changes to
  // a record, so DeleteRec and Replace are still refused after the append succeeds.
  engine.Append();
  EXPECT_EQ(engine.ErrorCode(), 5);
  ASSERT_TRUE(engine.ALock());
  engine.Append();
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_EQ(engine.RecNo(), 6);
  engine.DeleteRec();
  EXPECT_EQ(engine.ErrorCode(), 1200);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1200 (Record not locked)\r\n" + dir.File("five.dbf") + " Record not locked [DeleteRec]");
  engine.Replace();
  EXPECT_EQ(engine.ErrorCode(), 1200);
  engine.Unlock();
  engine.Go(2);
  ASSERT_TRUE(engine.RLock());
  SetUserText(engine.FieldAddress(1), "two", 6);
  SetUserValue<int32_t>(engine.FieldAddress(2), 42);
  engine.Replace();
  EXPECT_EQ(engine.ErrorCode(), 0);
  engine.DeleteRec();
  EXPECT_EQ(engine.FieldAddress(0)[0], 1);
  engine.Unlock();
  engine.CloseArea();
  std::string bytes = ReadFile(dir.File("five.dbf"));
  // The header has 32 bytes, two field descriptors of 32 each and one closing byte, 97 in all. A
  // record is the flag, six characters and three digits. Record 2 therefore starts at byte 107 and
  // record 6 at 147.
  const size_t hl = 32 + 64 + 1, rl = 10;
  EXPECT_EQ(bytes.substr(hl + rl, rl), "*two    42");
  EXPECT_EQ(bytes.substr(hl + 5 * rl, rl), " new     0");
  EXPECT_EQ(bytes[4], 6);
  // Six records give 97 + 60 bytes, and the end mark makes 158.
  EXPECT_EQ(bytes.size(), hl + 6 * rl + 1);
  // Recall in an exclusive area needs no lock.
  ASSERT_TRUE(engine.Use(dir.File("five.dbf") + " EXCLUSIVE"));
  engine.Go(2);
  engine.RecallRec();
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_EQ(engine.Peek(0, 2), " ");
  engine.Go(6);
  // Record 6 exists since the append, so 7 is now the position past the end, where there is
  // nothing to recall.
  engine.Go(7);
  engine.RecallRec();
  EXPECT_EQ(engine.ErrorCode(), 1103);
}

TEST_F(Commands, HiddenDeletedRecords) {
  ASSERT_TRUE(engine.Use(dir.File("five.dbf") + " EXCLUSIVE"));
  for (int n : {1, 3}) {
    engine.Go(n);
    engine.DeleteRec();
  }
  // Records 1 and 3 are now passed over when moving, so the top is 2 and the next one 4.
  engine.SetIgnoreDel(true);
  engine.GoTop();
  EXPECT_EQ(engine.RecNo(), 2);
  engine.Skip(1);
  EXPECT_EQ(engine.RecNo(), 4);
  engine.Go(3);  // GO ignores visibility
  EXPECT_EQ(engine.RecNo(), 3);
  EXPECT_TRUE(engine.EnsureVisible());
  EXPECT_EQ(engine.RecNo(), 4);
  engine.Go(2);
  // The one record before 2 is hidden, so the position stays and the beginning of the file is
  // reported.
  engine.Skip(-1);
  EXPECT_EQ(engine.RecNo(), 2);
  EXPECT_TRUE(engine.dBOF());
}

TEST_F(Commands, PackKeepsOrderAndEndsTheFile) {
  ASSERT_TRUE(engine.Use(dir.File("five.dbf")));
  for (int n : {2, 4}) {
    engine.Go(n);
    ASSERT_TRUE(engine.RLock());
    engine.DeleteRec();
    engine.Unlock();
  }
  // The table was opened shared and Pack is called without any lock held.
  ASSERT_TRUE(engine.Pack());
  EXPECT_FALSE(engine.Area()->exclusive);  // shared again
  EXPECT_EQ(engine.RecCount(), 3);
  EXPECT_EQ(engine.RecNo(), 1);
  std::vector<std::string> names;
  for (engine.GoTop(); !engine.dEOF(); engine.Skip(1)) names.push_back(Name());
  EXPECT_EQ(names, (std::vector<std::string>{"row1  ", "row3  ", "row5  "}));
  engine.CloseArea();
  std::string bytes = ReadFile(dir.File("five.dbf"));
  EXPECT_EQ(bytes.size(), size_t(97 + 3 * 10 + 1));
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes[4], 3);
}

TEST_F(Commands, PackOfAllDeleted) {
  ASSERT_TRUE(engine.Use(dir.File("five.dbf") + " EXCLUSIVE"));
  for (int n = 1; n <= 5; ++n) {
    engine.Go(n);
    engine.DeleteRec();
  }
  ASSERT_TRUE(engine.Pack());
  EXPECT_EQ(engine.RecCount(), 0);
  EXPECT_EQ(engine.RecNo(), 0);
  EXPECT_TRUE(engine.dEOF());
  EXPECT_TRUE(engine.dBOF());
  engine.CloseArea();
  std::string bytes = ReadFile(dir.File("five.dbf"));
  // With no record left, the file is the 97-byte header and the end mark.
  EXPECT_EQ(bytes.size(), 98u);
  EXPECT_EQ(bytes.back(), '\x1A');
}

// The header's record count disagrees with the records in the file (a
// crash between the two writes): PACK keeps every record the file holds,
// each once, and the count becomes what is left.
TEST_F(Commands, PackGoesByTheRecordsTheFileHolds) {
  struct Case {
    const char* what;
    uint8_t headerCount;
    std::vector<std::string> kept;
  } cases[] = {
      {"count above the records", 8, {"row1  ", "row3  ", "row5  "}},
      {"count below the records", 4, {"row1  ", "row3  ", "row5  "}},
      {"count 0", 0, {"row1  ", "row3  ", "row5  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = ReadFile(dir.File("five.dbf"));
    // Byte 4 is the low byte of the header's record count. The file holds five records in each
    // case, so the claimed counts of 8, 4 and 0 are all wrong. Trusting 4 would lose row5.
    bytes[4] = char(c.headerCount);
    bytes[32 + 32 + 32 + 1 + 10] = '*';  // record 2 deleted
    bytes[32 + 32 + 32 + 1 + 30] = '*';  // record 4 deleted
    WriteFile(dir.File("crash.dbf"), bytes);
    ASSERT_TRUE(engine.Use(dir.File("crash.dbf") + " EXCLUSIVE"));
    ASSERT_TRUE(engine.Pack()) << engine.LastErrorText();
    EXPECT_EQ(engine.RecCount(), 3);
    std::vector<std::string> names;
    for (engine.GoTop(); !engine.dEOF(); engine.Skip(1)) names.push_back(Name());
    EXPECT_EQ(names, c.kept);
    engine.CloseArea();
    bytes = ReadFile(dir.File("crash.dbf"));
    EXPECT_EQ(bytes.size(), size_t(97 + 3 * 10 + 1));
    EXPECT_EQ(bytes[4], 3);
    // The age column stays blank, as the rows were built without one. Pack keeps the record's text
    // as it was, unlike the append above, which wrote an empty number as 0.
    EXPECT_EQ(bytes.substr(97, 30), std::string(" row1     ") + " row3     " + " row5     ");
  }
}

TEST_F(Commands, DispatchedErrorShowsBoxAndCommandStops) {
  // With dispatching on, the failure reaches the recording window as title and text joined by a
  // bar, and Use still returns false.
  engine.SetDispatchErrors(true);
  EXPECT_FALSE(engine.Use(dir.File("nothere.dbf")));
  ASSERT_EQ(gui.halts.size(), 1u);
  EXPECT_EQ(gui.halts[0], "Program halted.|Error # 2 (File not found)\r\nFailure to open " + dir.File("nothere.dbf") +
                              " [USE/OpenDbf]");
  EXPECT_EQ(engine.FieldCount(), 0);
  // In exception mode the same failure raises, and the area stays empty.
  engine.SetRaiseErrors(true);
  EXPECT_THROW(engine.Use(dir.File("nothere.dbf")), EDevivError);
  EXPECT_EQ(engine.FieldCount(), 0);
}

}  // namespace
}  // namespace dbase::test
