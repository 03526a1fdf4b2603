// The dataset over the multi-tag index: an IndexList built on open, Find
// and FindExact, order selection, appends and edits keeping the tags in
// order, Pack reindexing, reopening, and memo texts in key expressions.
#include <filesystem>

#include "dbase/tzndx.h"
#include "dbase/tzparser.h"
#include "dbase/tzutils.h"
#include "dbase/utzfds.h"
#include "support.h"

namespace dbase::test {
namespace {

const std::vector<std::string> kFields = {"name, C, 20, 0", "born, D, 8, 0", "notes, M, 10, 0"};
const std::vector<std::string> kTags = {"NAME,F,F,UPPER(NAME)", "", "BORN,F,F,BORN", ""};

// Progress windows that count their steps.
struct CountingWindows : MessageWindows {
  struct Progress : TTzProgress100 {
    explicit Progress(int& steps) : steps_(steps) {}
    void Step() override { ++steps_; }
    int& steps_;
  };
  std::unique_ptr<TTzMsg> CreateMessage() override { return nullptr; }
  std::unique_ptr<TTzProgress100> CreateProgress(const std::string& caption) override {
    captions.push_back(caption);
    return std::make_unique<Progress>(steps);
  }
  std::vector<std::string> captions;
  int steps = 0;
};

struct DatasetIndex : EngineFixture {
  void SetUp() override { engine.SetDispatchErrors(false); }

  std::unique_ptr<TTzDbf> Make(const std::vector<std::string>& tags = kTags) {
    auto d = std::make_unique<TTzDbf>(engine);
    d->name = "dbf";
    d->dbfFields = kFields;
    d->indexList = tags;
    d->onBeforeMakeIndex = [this](const std::string&, bool&) { ++builds; };
    d->SetDbfFileName(dir.File("people"));
    return d;
  }
  static void Add(TTzDbf& d, const std::string& name, const std::string& born, const std::string& notes) {
    d.ClearRecord();
    d.SetField("name", name);
    d.SetField("born", born);
    d.SetMField("notes", {notes});
    d.ALock();
    d.AppendRec();
    d.UnLock();
  }
  static std::string Walk(TTzDbf& d) {
    std::string out;
    for (d.First(); !d.Eof(); d.Next()) {
      if (!out.empty()) out += ' ';
      out += RTrim(d.GetField("name"));
    }
    return out;
  }
  std::string Checked() { return CheckIndexes(engine); }
  int builds = 0;
};

TEST_F(DatasetIndex, TagsBuiltOnOpenServeFindOrderAndUpkeep) {
  auto d = Make();
  d->Open();
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("PEOPLE.MDX")) || std::filesystem::exists(dir.File("people.MDX")));
  EXPECT_EQ(TagCount(engine), 2);
  Add(*d, "delta", "3/1/2020", "fourth note");
  Add(*d, "alpha", "1/5/2021", "first note");
  Add(*d, "charlie", "7/4/2019", "third note");
  Add(*d, "bravo", "12/25/2022", "second note");
  ASSERT_EQ(engine.ErrorCode(), 0);

  // Opening the index makes its first tag the controlling order.
  EXPECT_EQ(d->Order(), "NAME");
  EXPECT_FALSE(d->IsSequenced());
  EXPECT_TRUE(d->SetOrder(""));
  EXPECT_EQ(d->Order(), "");
  EXPECT_TRUE(d->IsSequenced());
  EXPECT_EQ(Walk(*d), "delta alpha charlie bravo");
  EXPECT_FALSE(d->Find("ALPHA"));  // no seek without a controlling tag

  EXPECT_TRUE(d->SetOrder("NAME"));
  EXPECT_EQ(d->Order(), "NAME");
  EXPECT_FALSE(d->IsSequenced());
  EXPECT_EQ(RTrim(d->GetField("name")), "alpha");  // moved to the first of the new order
  EXPECT_EQ(Walk(*d), "alpha bravo charlie delta");

  struct Seek {
    const char* key;
    bool exact;
    bool found;
    const char* name;  // the record shown after the seek
  };
  const Seek seeks[] = {
      {"CH", false, true, "charlie"},   {"CHARLIE", true, true, "charlie"}, {"CH", true, false, "delta"},
      {"ZULU", false, false, "delta"},  {"B", false, true, "bravo"},        {"DELTA", false, true, "delta"},
  };
  for (const Seek& s : seeks) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(s.exact ? d->FindExact(s.key) : d->Find(s.key), s.found);
    EXPECT_EQ(RTrim(d->GetField("name")), s.name);  // not found: the last record of the order
  }
  // Locate goes through the active tag.
  EXPECT_TRUE(d->Locate("name", {"BRAVO"}, LocateOptions{}));
  EXPECT_EQ(d->RecNo(), 4);

  EXPECT_TRUE(d->SetOrder("born"));  // letter case does not matter
  EXPECT_EQ(Walk(*d), "charlie delta alpha bravo");
  EXPECT_TRUE(d->FindExact("1/5/2021"));
  EXPECT_EQ(RTrim(d->GetField("name")), "alpha");
  EXPECT_FALSE(d->FindExact("1/6/2021"));

  // A replaced record moves in both tags.
  d->Go(2);
  d->RLock();
  d->SetField("name", "echo");
  d->SetField("born", "1/1/2018");
  d->ReplaceRec();
  d->UnLock();
  EXPECT_EQ(Walk(*d), "echo charlie delta bravo");
  EXPECT_TRUE(d->SetOrder("NAME"));
  EXPECT_EQ(Walk(*d), "bravo charlie delta echo");
  EXPECT_FALSE(d->Find("ALPHA"));
  EXPECT_TRUE(d->FindExact("ECHO"));
  EXPECT_EQ(d->RecNo(), 2);

  // The platform's append and edit paths keep the tags too.
  d->Append();
  d->FieldByName("name").SetAsString("aaron");
  d->FieldByName("born").SetAsString("6/6/2024");
  d->Post();
  d->First();
  d->Edit();
  d->FieldByName("name").SetAsString("zed");
  d->Post();
  EXPECT_EQ(Walk(*d), "bravo charlie delta echo zed");
  EXPECT_EQ(Checked(), "");

  EXPECT_TRUE(d->SetOrder(""));
  EXPECT_TRUE(d->IsSequenced());
  EXPECT_EQ(Walk(*d), "delta echo charlie bravo zed");
  EXPECT_FALSE(d->SetOrder("NOSUCH"));
  engine.SetErrorCode(0);
  d->Close();
  EXPECT_EQ(builds, 1);
}

TEST_F(DatasetIndex, PackReindexesAndReopenFindsTheSameTags) {
  {
    auto d = Make();
    d->Open();
    for (const char* n : {"kilo", "golf", "india", "hotel", "juliet"}) Add(*d, n, "2/2/2020", n);
    d->Close();
  }
  {
    auto d = Make();
    d->SetExclusive(true);
    d->Open();
    EXPECT_EQ(builds, 1);  // the index file was found: not built again
    d->Go(2);
    d->DeleteRec();  // golf
    d->Go(5);
    d->DeleteRec();  // juliet
    EXPECT_TRUE(d->Pack());
    EXPECT_EQ(d->RecCount(), 3);
    EXPECT_TRUE(d->SetOrder("NAME"));
    EXPECT_EQ(Walk(*d), "hotel india kilo");
    const auto entries = TagEntries(engine, 1);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].second, 3);  // hotel is record 3 after the pack
    EXPECT_EQ(TagEntries(engine, 2).size(), 3u);
    EXPECT_EQ(Checked(), "");
    d->Close();
  }
  // A dataset without an index list still opens the table's production
  // index, and a list in another order is found, not rebuilt.
  for (const auto& tags : {std::vector<std::string>{}, std::vector<std::string>{kTags[2], kTags[3], kTags[0], kTags[1]}}) {
    auto d = Make(tags);
    d->Open();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(TagCount(engine), 2);
    EXPECT_EQ(TagName(engine, 1), "NAME");
    EXPECT_TRUE(d->SetOrder("NAME"));
    EXPECT_EQ(Walk(*d), "hotel india kilo");
    EXPECT_TRUE(d->Find("IN"));
    EXPECT_EQ(RTrim(d->GetField("name")), "india");
    d->Close();
  }
  // Verifying the header rebuilds for a different list.
  auto d = Make({"NAME,T,F,UPPER(NAME)", ""});
  d->createIndex = TCreateIndexType::ciVerifyHeader;
  CountingWindows windows;
  d->windows = &windows;
  d->Open();
  EXPECT_EQ(builds, 2);
  ASSERT_EQ(windows.captions.size(), 1u);
  EXPECT_EQ(windows.captions[0].substr(0, 9), "Indexing ");
  EXPECT_EQ(windows.steps, 1);  // a step per hundred keys, at least one per tag
  EXPECT_EQ(TagCount(engine), 1);
  EXPECT_TRUE(d->SetOrder("NAME"));
  EXPECT_EQ(Walk(*d), "kilo india hotel");
  d->Close();
}

TEST_F(DatasetIndex, MemoFieldsEvaluateAsTheirText) {
  auto d = Make({});
  d->Open();
  Add(*d, "one", "1/1/2020", "zebra stripes");
  Add(*d, "two", "1/1/2020", "");
  Add(*d, "three", "1/1/2020", std::string(300, 'x'));
  auto notes = AssignExpr(engine, "NOTES");
  ASSERT_TRUE(notes);
  const std::string expected[] = {"zebra stripes\r\n", "", std::string(255, 'x')};  // the longest text
  for (int32_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    d->Go(n);
    const Value& v = Evaluate(engine, *notes);
    EXPECT_EQ(v.type, 'M');
    EXPECT_EQ(v.text, expected[n - 1]);
    EXPECT_EQ(engine.ErrorCode(), 0);
  }
  // A memo is still no key of its own.
  EXPECT_NE(CheckExpression(engine, "NOTES", true), 0);
  d->Close();
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A second program opening a table whose index the first one has open: the
// index is opened, not rebuilt under the first program, and kept up to date.
TEST_F(DatasetIndex, IndexInUseByAnotherProgramIsOpenedNotRebuilt) {
  auto first = Make();
  first->Open();
  Add(*first, "alpha", "1/5/2021", "a");
  ASSERT_EQ(builds, 1);
  for (TCreateIndexType mode : {TCreateIndexType::ciAlways, TCreateIndexType::ciVerifyHeader}) {
    RecordingGui otherGui;
    Engine other(otherGui, clock, locale);
    other.SetDispatchErrors(false);
    TTzDbf second(other);
    second.name = "dbf";
    second.dbfFields = kFields;
    second.indexList = kTags;
    second.indexList[0] = "NAME,T,F,UPPER(NAME)";  // differs from the file: would be rebuilt
    second.createIndex = mode;
    second.onBeforeMakeIndex = [this](const std::string&, bool&) { ++builds; };
    second.SetDbfFileName(dir.File("people"));
    second.Open();
    EXPECT_EQ(other.ErrorCode(), 0) << other.LastErrorText();
    EXPECT_EQ(builds, 1);
    const std::string name = mode == TCreateIndexType::ciAlways ? "zulu" : "yankee";
    Add(second, name, "2/2/2022", "z");
    EXPECT_EQ(other.ErrorCode(), 0) << other.LastErrorText();
    EXPECT_TRUE(second.FindExact(UpperCaseText(name)));
    EXPECT_EQ(RTrim(second.GetField("name")), name);
    second.Close();
  }
  first->Close();
  first->Open();
  EXPECT_TRUE(first->FindExact("ZULU"));
  EXPECT_EQ(Checked(), "");
  first->Close();
}

// An index that can be neither opened nor built leaves the table readable
// but refuses every change with a clear error, instead of letting the keys
// go stale.
TEST_F(DatasetIndex, TableWhoseIndexFailedRefusesChanges) {
  {
    auto d = Make();
    d->Open();
    Add(*d, "alpha", "1/5/2021", "a");
    d->Close();
  }
  std::string mdx;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (UpperCaseText(e.path().extension().string()) == ".MDX") mdx = e.path().string();
  ASSERT_FALSE(mdx.empty());
  WriteFile(mdx, std::string(2048, 'x'));
  // Another program has the table open, so the index cannot be rebuilt.
  RecordingGui otherGui;
  Engine other(otherGui, clock, locale);
  other.SetDispatchErrors(false);
  ASSERT_TRUE(other.Use(dir.File("people.DBF")));
  const int32_t size = int32_t(std::filesystem::file_size(dir.File("people.DBF")));

  auto d = Make();
  d->Open();
  ASSERT_TRUE(d->Active());
  EXPECT_EQ(d->RecordCount(), 1);
  engine.SetErrorCode(0);
  struct Change {
    const char* name;
    std::function<void()> run;
  } changes[] = {
      {"AppendRec", [&] { d->ClearRecord(); d->SetField("name", "bravo"); d->ALock(); d->AppendRec(); }},
      {"ReplaceRec", [&] { d->Go(1); d->RLock(); d->SetField("name", "changed"); d->ReplaceRec(); }},
      {"DeleteRec", [&] { d->Go(1); d->RLock(); d->DeleteRec(); }},
      {"s_AppendWithLock", [&] { d->Append(); d->FieldByName("name").SetAsString("posted"); d->Post(); }},
  };
  // The refusal goes through the engine's error dispatch, as every error does.
  engine.SetDispatchErrors(true);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    gui.halts.clear();
    try {
      c.run();
    } catch (const DataSetError&) {
    }
    ASSERT_EQ(gui.halts.size(), 1u);
    const std::string& text = gui.halts[0];
    EXPECT_NE(text.find("Error # 221"), std::string::npos) << text;
    EXPECT_NE(text.find("could not be opened or built"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("[dbf.") + c.name + "]"), std::string::npos) << text;
    if (d->State() != DataSetState::kBrowse) d->Cancel();
    d->UnLock();
  }
  engine.SetDispatchErrors(false);
  d->Go(1);
  EXPECT_EQ(RTrim(d->GetField("name")), "alpha");
  // The refused Post and Delete reach their error events: an aborted Post
  // keeps the new record in the buffer, a failed Delete raises.
  std::vector<std::string> seen;
  d->onPostError = [&](DataSet&, const DataSetError& e, DataAction& a) {
    seen.push_back(std::string("post: ") + e.what());
    a = DataAction::kAbort;
  };
  d->onDeleteError = [&](DataSet&, const DataSetError& e, DataAction&) { seen.push_back(std::string("delete: ") + e.what()); };
  d->Append();
  d->FieldByName("name").SetAsString("posted");
  EXPECT_NO_THROW(d->Post());
  EXPECT_EQ(d->State(), DataSetState::kInsert);
  d->Cancel();
  d->Go(1);
  EXPECT_THROW(d->Delete(), DataSetError);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("could not be opened or built"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1].rfind("delete: Dataset error: ", 0), 0u) << seen[1];
  d->Close();
  other.CloseArea();
  EXPECT_EQ(int32_t(std::filesystem::file_size(dir.File("people.DBF"))), size);
  // Alone again, the open rebuilds the index and changes are taken.
  engine.SetErrorCode(0);
  d->Open();
  Add(*d, "bravo", "1/6/2021", "b");
  EXPECT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  EXPECT_EQ(d->RecordCount(), 2);
  d->Close();
}

}  // namespace
}  // namespace dbase::test
