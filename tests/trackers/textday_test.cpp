// The text of the day over a real table: the round in table and random
// order, kept in its order file between openings (a new window each time,
// as every TEXTDAY= click makes one).
#include <filesystem>

#include "base/strings.h"
#include "dbase/utzfds.h"
#include "support.h"
#include "support/qt/recording_dialogs.h"
#include "trackers/textday.h"

namespace trackers::test {
namespace {

// Opens text-of-the-day windows over a real table and checks which record each one shows and what
// it leaves in the order file beside the table. MakeTable() must run first; after it each Open()
// builds a new window, so a round can go on only through the disk, in .seq for table order and
// .rnd for RANDOM. File() and Write() read or plant those order files directly. RandomRound() is
// also tested alone, without a table.
struct TextDay : ::testing::Test {
  void SetUp() override { table = folder.File("quotes.dbf"); }

  void MakeTable(const std::vector<std::string>& texts) {
    dbase::TTzDbf dbf(host.engine);
    dbf.dbfFields = {"text, M, 10, 0", "id, C, 5, 0"};
    dbf.SetDbfFileName(table);
    dbf.Open();
    for (const std::string& t : texts) {
      dbf.First();
      dbf.ClearRecord();
      // The id field is five characters wide, so the text is cut to fit: "one\nline two" is stored
      // as "one\nl".
      dbf.SetField("id", t.substr(0, 5));
      dbf.SetMField("text", base::SplitLines(t));
      dbf.ALock();
      dbf.AppendRec();
      dbf.UnLock();
    }
    dbf.Close();
  }
  // One opening: the record shown and the text in the memo.
  std::pair<int32_t, std::string> Open(const std::string& order) {
    Ttextdayfrm w(host.engine);
    w.FormInit("Quote", table, 4, "BLUE", order);
    EXPECT_EQ(w.windowTitle(), "Quote");
    return {w.ShownRecord(), w.Memo1->toPlainText().toStdString()};
  }
  // Swaps the table's four-character ".dbf" for `ext`. The outcome of the read is dropped, so a
  // test that must tell a missing file from an empty one asks FileExists() instead.
  std::string File(const char* ext) {
    std::string bytes;
    base::ReadWholeFile(table.substr(0, table.size() - 4) + ext, bytes);
    return bytes;
  }
  void Write(const char* ext, const std::string& bytes) {
    base::WriteWholeFile(table.substr(0, table.size() - 4) + ext, bytes);
  }

  testsupport::RecordingDialogs dialogs;
  EngineHost host;
  Folder folder;
  std::string table;
};

TEST_F(TextDay, TableOrderGoesRoundAndKeepsTheRestInTheSeqFile) {
  MakeTable({"one\nline two", "two", "three"});
  EXPECT_EQ(Open("SEQUENTIAL"), (std::pair<int32_t, std::string>{1, "one\nline two"}));
  EXPECT_EQ(File(".seq"), "2\r\n3\r\n");
  std::vector<int32_t> shown;
  for (int i = 0; i < 5; ++i) shown.push_back(Open("").first);
  // The file held 2 and 3, so two openings use it up; the third starts a new round at 1, and the
  // last two show 2 and 3 again.
  EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 1, 2, 3}));
  EXPECT_TRUE(File(".rnd").empty());
  // The lower-case word is not RANDOM: table order still.
  EXPECT_EQ(Open("random").first, 1);
  EXPECT_EQ(File(".seq"), "2\r\n3\r\n");
  EXPECT_FALSE(base::FileExists(table.substr(0, table.size() - 4) + ".rnd"));
}

TEST_F(TextDay, RandomOrderShowsEachTextOncePerRoundInTheFilesOrder) {
  MakeTable({"a", "b", "c", "d", "e"});
  for (int round = 0; round < 2; ++round) {
    std::vector<int32_t> shown = {Open("RANDOM").first};
    // Read once, after the round's first opening. The next four openings must follow these lines
    // exactly, which shows that the order is drawn once per round and not again at each opening.
    std::vector<std::string> rest = base::SplitLines(File(".rnd"));
    ASSERT_EQ(rest.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      shown.push_back(Open("RANDOM").first);
      EXPECT_EQ(std::to_string(shown.back()), rest[size_t(i)]);
    }
    std::vector<int32_t> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  }
  // Each order keeps its own round.
  EXPECT_EQ(Open("SEQ").first, 1);
  // Uses up a line of .rnd only. The SEQ opening after it still moves on from 1 to 2, because its
  // place is kept in .seq.
  Open("RANDOM");
  EXPECT_EQ(Open("SEQ").first, 2);
}

TEST_F(TextDay, OrderFilesThatAreGoneDamagedOrTooLong) {
  MakeTable({"a", "b", "c"});
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
    int32_t shown;
    const char* after;
  };
  // Each case plants `file`, opens once and compares the record shown and the bytes left. With
  // three records, "7, 3, 1" drops 7, shows 3 and leaves 1. Lines not yet reached keep their own
  // bytes, line ends included.
  const Case cases[] = {
      {"deleted: a new round", nullptr, 1, "2\r\n3\r\n"},
      {"not a number first: record 1, the rest stays", "three\r\n2\r\n", 1, "2\r\n"},
      {"not a number later: it waits its turn", "2\r\nthree\r\n", 2, "three\r\n"},
      {"a blank line first: record 1", "\r\n3\r\n", 1, "3\r\n"},
      {"zero first: record 1", "0\r\n3\r\n", 1, "3\r\n"},
      {"a long line of text: record 1", "one two three four five six seven eight nine ten\r\n3\r\n", 1, "3\r\n"},
      {"line feeds alone", "3\n1\n", 3, "1\n"},
      {"carriage returns alone", "3\r2\r", 3, "2\r"},
      {"no line end at the end", "2\r\n3", 2, "3"},
      {"blanks around a number", " 2 \r\n1\r\n", 2, "1\r\n"},
      {"past the end: skipped", "7\r\n3\r\n1\r\n", 3, "1\r\n"},
      {"only past the end: a new round", "9\r\n", 1, "2\r\n3\r\n"},
      {"empty: a new round", "", 1, "2\r\n3\r\n"},
  };
  const std::string seq = table.substr(0, table.size() - 4) + ".seq";
  for (const Case& c : cases) {
    // Clears what the case before left behind, so that the nullptr case really starts without a
    // file.
    std::filesystem::remove(seq);
    if (c.file) Write(".seq", c.file);
    EXPECT_EQ(Open("").first, c.shown) << c.what;
    EXPECT_EQ(File(".seq"), c.after) << c.what;
  }
  // Written whole: no temporary file is left beside the table.
  for (const auto& entry : std::filesystem::directory_iterator(folder.dir.path().toStdString())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.rfind("quotes.", 0) == 0 && name.find("saving") == std::string::npos) << name;
  }
}

TEST_F(TextDay, TheRoundAfterAWordGoesOnWhereItWas) {
  MakeTable({"a", "b", "c"});
  Write(".seq", "2\r\nthree\r\n3\r\n");
  std::vector<int32_t> shown;
  for (int i = 0; i < 5; ++i) shown.push_back(Open("").first);
  // "three" cannot be read as a number and stands for record 1, so the planted lines give 2, 1, 3.
  // The file is then used up and a new round gives 1, 2.
  EXPECT_EQ(shown, (std::vector<int32_t>{2, 1, 3, 1, 2}));
}

// A table whose header claims `count` records; all but the first are holes
// in a sparse file (zeros: blank records with no memo).
void ClaimRecords(const std::string& table, uint32_t count) {
  std::string bytes;
  ASSERT_TRUE(base::ReadWholeFile(table, bytes));
  // The dBASE header holds the record count in bytes 4 to 7, its own length in 8 and 9 and the
  // record length in 10 and 11, low byte first. The uint8_t casts keep bytes above 7F from turning
  // negative where char is signed.
  const uint32_t header = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
  const uint32_t record = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
  std::string head = bytes.substr(0, header + record);
  // Writes the count low byte first: 20000000 is 01312D00 in hex, stored as 00 2D 31 01.
  for (int i = 0; i < 4; ++i) head[size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
  ASSERT_TRUE(base::WriteWholeFile(table, head));
  std::filesystem::resize_file(table, uint64_t(header) + uint64_t(record) * count);
}

TEST_F(TextDay, ATableOfMillionsIsRefusedWithTheLimitAndNothingIsWritten) {
  MakeTable({"the first"});
  ClaimRecords(table, 20000000);
  for (const char* order : {"", "RANDOM"}) {
    // Emptied for each order, so that the single box expected below belongs to this opening.
    dialogs.boxes.clear();
    EXPECT_EQ(Open(order), (std::pair<int32_t, std::string>{0, ""}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.toStdString(), "The table " + table +
                                                       " holds 20000000 texts. The text of the day takes tables "
                                                       "of up to 1000000 texts.");
  }
  EXPECT_FALSE(base::FileExists(table.substr(0, table.size() - 4) + ".seq"));
  EXPECT_FALSE(base::FileExists(table.substr(0, table.size() - 4) + ".rnd"));
}

TEST_F(TextDay, ATableAtTheLimitGoesRoundInBothOrders) {
  MakeTable({"the first"});
  ClaimRecords(table, kMaxTextDayRecords);
  EXPECT_EQ(Open(""), (std::pair<int32_t, std::string>{1, "the first"}));
  EXPECT_TRUE(dialogs.boxes.empty());
  // 2 to 1000000, each with CR LF: 999,999 lines.
  uint64_t digits = 0;
  // Each line costs its digits and two bytes for CR LF. For 2 to 1000000 that is 5888895 digits
  // and 1999998 bytes of line ends, 7888893 in all.
  for (int32_t n = 2; n <= kMaxTextDayRecords; ++n) digits += std::to_string(n).size() + 2;
  EXPECT_EQ(std::filesystem::file_size(table.substr(0, table.size() - 4) + ".seq"), digits);
  EXPECT_EQ(File(".seq").substr(0, 8), "2\r\n3\r\n4\r");
  // A random round holds the same lines in another order, less the one shown.
  const int32_t shown = Open("RANDOM").first;
  EXPECT_GE(shown, 1);
  // Adding back the line of the record shown gives the size of a full round. The extra 3 is the
  // line "1\r\n", which `digits` leaves out because it starts at 2.
  EXPECT_EQ(std::filesystem::file_size(table.substr(0, table.size() - 4) + ".rnd") + std::to_string(shown).size() + 2,
            digits + 3);
}

TEST(TextDayRound, RandomRoundsArePermutationsWhateverTheirSize) {
  // A fixed seed, so a failure can be repeated.
  std::mt19937 rng(7);
  // The counts on both sides of kShuffledInMemory take in the change at that size.
  for (int32_t count : {1, 2, 3, 5, kShuffledInMemory, kShuffledInMemory + 1, 1000003, kMaxTextDayRecords}) {
    SCOPED_TRACE(count);
    std::vector<bool> seen(size_t(count) + 1);
    int32_t taken = 0, inPlace = 0;
    bool outside = false;
    RandomRound(count, rng, [&](int32_t n) {
      ++taken;
      // The range tests come first, because `seen` must not be indexed with a number outside 0 to
      // count.
      if (n < 1 || n > count || seen[size_t(n)]) outside = true;
      else seen[size_t(n)] = true;
      inPlace += n == taken;
    });
    EXPECT_EQ(taken, count);
    EXPECT_FALSE(outside);
    // A shuffle leaves about one number in its place, whatever the count.
    if (count > 100) {
      // Numbers handed out simply as 1, 2, 3 would pass the checks above; here they would give
      // inPlace equal to count and fail.
      EXPECT_LT(inPlace, 20);
    }
  }
}

TEST_F(TextDay, ATableWithoutRecordsShowsNothingAndStops) {
  MakeTable({});
  EXPECT_EQ(Open(""), (std::pair<int32_t, std::string>{0, ""}));
  EXPECT_EQ(Open("RANDOM"), (std::pair<int32_t, std::string>{0, ""}));
  EXPECT_TRUE(host.gui.halts.empty());
}

}  // namespace
}  // namespace trackers::test
