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
  const Case cases[] = {
      {"deleted: a new round", nullptr, 1, "2\r\n3\r\n"},
      {"not a number: a new round", "2\r\nthree\r\n", 1, "2\r\n3\r\n"},
      {"a blank line: a new round", "2\r\n\r\n3\r\n", 1, "2\r\n3\r\n"},
      {"past the end: skipped", "7\r\n3\r\n1\r\n", 3, "1\r\n"},
      {"only past the end: a new round", "9\r\n", 1, "2\r\n3\r\n"},
      {"empty: a new round", "", 1, "2\r\n3\r\n"},
  };
  const std::string seq = table.substr(0, table.size() - 4) + ".seq";
  for (const Case& c : cases) {
    std::filesystem::remove(seq);
    if (c.file) Write(".seq", c.file);
    EXPECT_EQ(Open("").first, c.shown) << c.what;
    EXPECT_EQ(File(".seq"), c.after) << c.what;
  }
  // Written whole: no temporary file is left beside the table.
  for (const auto& entry : std::filesystem::directory_iterator(folder.dir.path().toStdString()))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(TextDay, ATableWithoutRecordsShowsNothingAndStops) {
  MakeTable({});
  EXPECT_EQ(Open(""), (std::pair<int32_t, std::string>{0, ""}));
  EXPECT_EQ(Open("RANDOM"), (std::pair<int32_t, std::string>{0, ""}));
  EXPECT_TRUE(host.gui.halts.empty());
}

}  // namespace
}  // namespace trackers::test
