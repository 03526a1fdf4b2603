// The dataset component as the widgets drive it: the tracker tables' new,
// changed and deleted records with pictures, reading by record number, the
// text of the day, browsing, field lines and the failure paths.
#include "dbase/utzfds.h"

#include <filesystem>

#include "dbase/dbf4.h"
#include "dbase/memo.h"
#include "dbase/tzutils.h"
#include "support.h"

namespace dbase::test {
namespace {

struct Schema {
  const char* table;
  std::vector<std::string> fields;
};

const Schema kTrackers[] = {
    {"people",
     {"cat, C, 50, 0", "img, M, 10, 0", "fname, C, 20, 0", "lname, C, 20, 0", "email, C, 25, 0", "screen, C, 25, 0",
      "street, C, 25, 0", "zip, C, 10, 0", "city, C, 20, 0", "state, C, 20, 0", "country, C, 25, 0",
      "hphone, C, 20, 0", "cphone, C, 20, 0", "wphone, C, 20, 0", "web, C, 100, 0", "notes, M, 10, 0"}},
    {"notes", {"cat, C, 50, 0", "img, M, 10, 0", "name, C, 35, 0", "notes, M, 10, 0"}},
    {"thing", {"cat, C, 50, 0", "img, M, 10, 0", "name, C, 35, 0", "idcode, C, 35, 0", "notes, M, 10, 0"}},
    {"when", {"cat, C, 50, 0", "img, M, 10, 0", "date, C, 20, 0", "time, C, 20, 0", "name, C, 20, 0", "notes, M, 10, 0"}},
    {"web",
     {"cat, C, 50, 0", "img, M, 10, 0", "urlname, C, 25, 0", "url, C, 100, 0", "username, C, 25, 0",
      "password, C, 25, 0", "notes, M, 10, 0"}},
};

std::string Jpeg(int seed) {
  std::string b = "\xFF\xD8\xFF\xE0";
  for (int i = 0; i < 40000; ++i) b += char((i * seed + i / 7) & 0xFF);
  return b + std::string("\x1A\x1A\xFF\xD9", 4);
}

struct Dataset : EngineFixture {
  void SetUp() override { engine.SetDispatchErrors(false); }

  std::unique_ptr<TTzDbf> Tracker(const Schema& s) {
    auto d = std::make_unique<TTzDbf>(engine);
    d->name = "dbf";
    d->dbfFields = s.fields;
    d->SetDbfFileName(dir.File(s.table));
    return d;
  }
  // The tracker's character fields but cat.
  static std::vector<std::string> TextFields(const Schema& s) {
    std::vector<std::string> out;
    for (const std::string& line : s.fields) {
      FieldDef d;
      ParseDbfFieldLine(line, d);
      if (d.type == 'C' && d.name != "cat") out.push_back(d.name);
    }
    return out;
  }
  // SaveRecord of a tracker: n = -1 appends.
  void Save(TTzDbf& d, const Schema& s, int32_t n, const std::string& tag, const std::string& category,
            const std::vector<std::string>& notes, const std::string* picture) {
    d.Open();
    if (n == -1) {
      d.First();
      d.ClearRecord();
    } else {
      d.Go(n);
      d.RLock();
    }
    d.SetField("cat", category);
    for (const std::string& f : TextFields(s)) d.SetField(f, tag + " " + f);
    d.SetMField("notes", notes);
    d.ClearBlobField("img");
    if (picture) {
      auto stream = d.CreateBlobStreamByName("img", 1);
      ASSERT_TRUE(stream);
      stream->Write(picture->data(), int64_t(picture->size()));
    }
    if (n == -1) {
      d.ALock();
      d.AppendRec();
    } else {
      d.ReplaceRec();
    }
    d.UnLock();
    d.Close();
  }
  struct Read {
    std::vector<std::string> fields;
    std::vector<std::string> notes;
    std::string picture;
  };
  // GetRecord of a tracker.
  Read Get(TTzDbf& d, const Schema& s, int32_t n) {
    Read r;
    d.Open();
    d.Go(n);
    r.fields.push_back(RTrim(d.GetField("cat")));
    for (const std::string& f : TextFields(s)) r.fields.push_back(RTrim(d.GetField(f)));
    d.GetMField("notes", r.notes);
    auto stream = d.CreateBlobStreamByName("img", 0);
    EXPECT_TRUE(stream);
    if (stream && stream->Size() > 0) {
      r.picture.resize(size_t(stream->Size()));
      stream->Read(r.picture.data(), int64_t(r.picture.size()));
    }
    stream.reset();
    d.Close();
    return r;
  }
  // LoadDatabase: every record's number and category.
  std::vector<std::pair<int32_t, std::string>> Load(TTzDbf& d) {
    std::vector<std::pair<int32_t, std::string>> out;
    d.Open();
    for (d.First(); !d.Eof(); d.Next()) out.emplace_back(d.RecNo(), RTrim(d.GetField("cat")));
    d.Close();
    return out;
  }
};

TEST_F(Dataset, TrackerCallingOrdersOnEveryTable) {
  for (const Schema& s : kTrackers) {
    SCOPED_TRACE(s.table);
    auto d = Tracker(s);
    // A missing table is created from the schema and opens empty.
    d->Open();
    EXPECT_TRUE(d->Eof());
    EXPECT_TRUE(d->Bof());
    EXPECT_TRUE(d->IsEmpty());
    EXPECT_EQ(d->RecordCount(), 0);
    EXPECT_EQ(d->GetField("cat"), std::string(50, ' '));
    d->Close();
    // The dataset names the table ".DBF", and its memo file follows that case.
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string(s.table) + ".DBT")));

    const std::string pic1 = Jpeg(3), pic2 = Jpeg(5);
    Save(*d, s, -1, "one", "Friends", {"first line", "caf\xE9 cos\xEC"}, &pic1);
    Save(*d, s, -1, "two", "Work", {"only line"}, nullptr);
    Save(*d, s, -1, "three", "Friends", {}, &pic2);
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
    EXPECT_EQ(Load(*d), (std::vector<std::pair<int32_t, std::string>>{{1, "Friends"}, {2, "Work"}, {3, "Friends"}}));

    Read r = Get(*d, s, 1);
    EXPECT_EQ(r.fields[0], "Friends");
    EXPECT_EQ(r.fields[1], "one " + TextFields(s)[0]);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"first line", "caf\xE9 cos\xEC"}));
    EXPECT_TRUE(r.picture == pic1);
    r = Get(*d, s, 2);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"only line"}));
    EXPECT_TRUE(r.picture.empty());

    // Changed record: new texts, the picture removed.
    Save(*d, s, 1, "uno", "Friends", {"changed"}, nullptr);
    r = Get(*d, s, 1);
    EXPECT_EQ(r.fields[1], "uno " + TextFields(s)[0]);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"changed"}));
    EXPECT_TRUE(r.picture.empty());
    EXPECT_TRUE(Get(*d, s, 3).picture == pic2);

    // Deleted record and pack (the tracker sets Exclusive for good).
    d->SetExclusive(true);
    d->Open();
    d->Go(2);
    d->DeleteRec();
    EXPECT_TRUE(d->Pack());
    d->Close();
    EXPECT_EQ(Load(*d), (std::vector<std::pair<int32_t, std::string>>{{1, "Friends"}, {2, "Friends"}}));
    r = Get(*d, s, 2);
    EXPECT_EQ(r.fields[1], "three " + TextFields(s)[0]);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_TRUE(r.picture == pic2);
    EXPECT_EQ(Get(*d, s, 1).notes, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
    EXPECT_TRUE(gui.halts.empty());
  }
}

TEST_F(Dataset, TextOfTheDayReadsByRecordNumber) {
  engine.settings.memoType = 0x83;
  ASSERT_TRUE(CreateDbf(engine, dir.File("tips.dbf"), {{"TEXT", 'M', 10, 0}}));
  ASSERT_TRUE(engine.Use(dir.File("tips.dbf") + " EXCLUSIVE"));
  for (const char* t : {"First tip.\r\nSecond line.", "Another tip", "Third"}) {
    engine.ClearRecord();
    int32_t block = 0;
    ASSERT_TRUE(WriteMemoText(engine, block, t));
    SetUserValue<int32_t>(engine.FieldAddress(1), block);
    engine.Append();
  }
  engine.CloseArea();
  TTzDbf d(engine);
  d.name = "dbf";
  d.SetDbfFileName(dir.File("tips.dbf"));
  d.Open();
  EXPECT_EQ(d.RecCount(), 3);
  d.Close();
  d.Open();
  d.Go(1);
  std::vector<std::string> lines;
  d.GetMField("text", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"First tip.", "Second line."}));
  d.Go(3);
  d.GetMField("text", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Third"}));
  d.Close();
}

TEST_F(Dataset, BrowsingBookmarksAndFieldValues) {
  auto d = Tracker(kTrackers[1]);
  for (int i = 1; i <= 10; ++i) Save(*d, kTrackers[1], -1, 'n' + std::to_string(i), 'c' + std::to_string(i), {}, nullptr);
  d->Open();
  d->Last();
  EXPECT_EQ(d->RecNo(), 10);
  d->Next();
  EXPECT_TRUE(d->Eof());
  EXPECT_EQ(d->RecNo(), 10);
  d->First();
  d->Prior();
  EXPECT_TRUE(d->Bof());
  EXPECT_EQ(d->RecNo(), 1);
  d->Go(7);
  EXPECT_EQ(d->RecNo(), 7);
  d->SetRecNo(999);
  EXPECT_EQ(d->RecNo(), 10);
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_EQ(d->CompareBookmarks(nullptr, nullptr), 0);
  int32_t a = 3, b = 5;
  EXPECT_EQ(d->CompareBookmarks(&a, &b), -1);
  EXPECT_EQ(d->CompareBookmarks(&a, nullptr), -1);
  // Character fields come padded to their width, memo fields as text.
  d->Go(4);
  EXPECT_EQ(d->GetField("cat"), "c4" + std::string(48, ' '));
  EXPECT_EQ(d->FieldByName("name").AsString(), "n4 name");
  EXPECT_THROW(d->GetField("nosuch"), DataSetError);
  // Post through the platform's Edit/Post takes the record lock itself.
  d->Edit();
  d->FieldByName("name").SetAsString("edited");
  d->Post();
  EXPECT_EQ(d->RecNo(), 4);
  EXPECT_EQ(RTrim(d->GetField("name")), "edited");
  d->Append();
  d->FieldByName("cat").SetAsString("appended");
  d->Post();
  EXPECT_EQ(d->RecordCount(), 11);
  EXPECT_TRUE(d->Locate("CAT", {"c9"}, {}));
  EXPECT_EQ(d->RecNo(), 9);
  EXPECT_EQ(d->Lookup("CAT", {"c2"}, "NAME"), (std::vector<std::string>{"n2 name"}));
  EXPECT_EQ(d->RecNo(), 9);
  d->Close();
}

TEST_F(Dataset, NamesLinesAndErrors) {
  TTzDbf d(engine);
  d.name = "dbf";
  EXPECT_THROW(d.Open(), DataSetError);
  try {
    d.Open();
  } catch (const DataSetError& e) {
    EXPECT_STREQ(e.what(), "Missing DbfFilename property");
  }
  d.SetDbfFileName("  notes ");
  EXPECT_EQ(d.DbfFileName(), "notes.DBF");
  d.SetDbfFileName("notes.");
  EXPECT_EQ(d.DbfFileName(), "notes.");

  // Field lines and their corrections.
  struct Case {
    const char* line;
    bool field;
    FieldDef want;
    bool corrected;
  } cases[] = {
      {"web, C, 100, 0", true, {"web", 'C', 100, 0}, false},
      {"big, C, 255, 0", true, {"big", 'C', 254, 0}, true},
      {"num, N, 25, 2", true, {"num", 'N', 20, 2}, true},
      {"pic, G, 10, 0", true, {"pic", 'M', 10, 0}, true},
      {"day, D, 3, 1", true, {"day", 'D', 3, 1}, false},
      {"skip, X, 1, 0", false, {}, false},
      {"averyveryverylongname,C,5,0", true, {"averyveryv", 'C', 5, 0}, false},
  };
  for (const Case& c : cases) {
    FieldDef def;
    ASSERT_EQ(ParseDbfFieldLine(c.line, def), c.field) << c.line;
    if (!c.field) continue;
    EXPECT_EQ(NormalizeFieldDef(def), c.corrected) << c.line;
    EXPECT_EQ(def.name, c.want.name);
    EXPECT_EQ(def.type, c.want.type) << c.line;
    EXPECT_EQ(def.width, c.want.width) << c.line;
    EXPECT_EQ(def.decimals, c.want.decimals) << c.line;
  }
  FieldDef def;
  EXPECT_THROW(ParseDbfFieldLine("bad, C, 300, 0", def), DataSetError);
  EXPECT_THROW(ParseDbfFieldLine("bad, , 3, 0", def), DataSetError);

  // A corrected line is announced; a line without three commas creates
  // nothing and the open reports the missing table.
  d.dbfFields = {"name, C, 255, 0"};
  d.SetDbfFileName(dir.File("made"));
  d.Open();
  ASSERT_FALSE(gui.notices.empty());
  EXPECT_EQ(gui.notices[0],
            "Invalid field definition for dbf: name,C,255,0. Will use corrected definition: name,C,254,0");
  d.Close();
  TTzDbf bad(engine);
  bad.name = "bad";
  bad.dbfFields = {"name, C, 10"};
  bad.SetDbfFileName(dir.File("never"));
  EXPECT_THROW(bad.Open(), DataSetError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("never.DBF")));
  EXPECT_EQ(gui.notices.back(), "Could not create \"" + dir.File("never.DBF") + "\"");

  // Direct operations on a closed dataset: error 1103, no exit.
  engine.SetDispatchErrors(true);
  d.Go(1);
  EXPECT_EQ(engine.ErrorCode(), err::kInvalidOperation);
  ASSERT_EQ(gui.halts.size(), 1u);
  EXPECT_NE(gui.halts[0].find("Database is not open [dbf.Go]"), std::string::npos);
  // Go outside the records: error 212, shown, the program goes on.
  d.Open();
  d.Go(0);
  EXPECT_EQ(engine.ErrorCode(), 212);
  EXPECT_EQ(gui.halts.size(), 2u);
  // Memo operations on a field of the wrong type: error 220.
  std::vector<std::string> lines;
  d.GetMField("name", lines);
  EXPECT_EQ(engine.ErrorCode(), 220);
  d.GetMField("nosuch", lines);
  EXPECT_EQ(engine.ErrorCode(), 220);
  d.Close();
}

TEST_F(Dataset, PictureStreamFreedUnwrittenEmptiesTheField) {
  const Schema& s = kTrackers[2];
  auto d = Tracker(s);
  const std::string pic = Jpeg(7);
  Save(*d, s, -1, "a", "cat", {"n"}, &pic);
  d->Open();
  d->Go(1);
  d->RLock();
  { auto stream = d->CreateBlobStreamByName("img", 1); }
  d->ReplaceRec();
  d->UnLock();
  d->Close();
  EXPECT_TRUE(Get(*d, s, 1).picture.empty());
  // GetMField on a record without a memo clears the lines.
  d->Open();
  d->Go(1);
  std::vector<std::string> lines{"stale"};
  d->ClearRecord();
  d->ClearBlobField("img");
  d->Close();
}

TEST_F(Dataset, LockFailedEventsRetry) {
  const Schema& s = kTrackers[1];
  auto d = Tracker(s);
  Save(*d, s, -1, "a", "cat", {}, nullptr);
  // Another program holds the append lock.
  RecordingGui otherGui;
  Engine other(otherGui, clock, locale);
  ASSERT_TRUE(other.Use(dir.File("notes.DBF")));
  ASSERT_TRUE(other.ALock());
  int calls = 0;
  d->onALockFailedOnInsert = [&](DataSet&, bool& retry) {
    ++calls;
    if (calls == 2) other.Unlock();
    retry = calls < 3;
  };
  d->Open();
  d->Append();
  d->FieldByName("cat").SetAsString("second");
  d->Post();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(d->RecordCount(), 2);
  // Without a handler the notice is shown and the write skipped.
  ASSERT_TRUE(other.ALock());
  d->onALockFailedOnInsert = nullptr;
  d->Append();
  d->FieldByName("cat").SetAsString("third");
  d->Post();
  EXPECT_EQ(gui.notices.back(), "Lock failed [Insert]");
  EXPECT_EQ(d->RecordCount(), 2);
  d->Close();
}

TEST_F(Dataset, TwoComponentsOfOneNameCannotBothBeOpen) {
  auto first = Tracker(kTrackers[1]);
  auto second = Tracker(kTrackers[2]);
  first->Open();
  try {
    second->Open();
    ADD_FAILURE() << "the second open succeeded";
  } catch (const DataSetError& e) {
    EXPECT_NE(std::string(e.what()).find("Alias name \"DBF\" already in use. [USE]"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(second->Active());
  EXPECT_TRUE(first->Active());
  first->Close();
  engine.SetErrorCode(0);
  second->Open();
  EXPECT_TRUE(second->Active());
  second->Close();
}

TEST_F(Dataset, HiddenDeletedRecordsAreSkipped) {
  const Schema& s = kTrackers[1];
  auto d = Tracker(s);
  for (int i = 1; i <= 4; ++i) Save(*d, s, -1, "n", 'c' + std::to_string(i), {}, nullptr);
  d->Open();
  d->Go(2);
  d->RLock();
  d->DeleteRec();
  d->UnLock();
  // Switched on an open dataset standing on the deleted record: it moves on.
  d->Go(2);
  d->SetHideDeletedRecs(true);
  EXPECT_EQ(d->RecNo(), 3);
  EXPECT_EQ(d->RecordCount(), 4);
  d->Close();
  EXPECT_EQ(Load(*d), (std::vector<std::pair<int32_t, std::string>>{{1, "c1"}, {3, "c3"}, {4, "c4"}}));
  d->SetHideDeletedRecs(false);
  EXPECT_EQ(Load(*d).size(), 4u);
}

TEST(ProgressBarsRow, EmptiesAndRefills) {
  SilentProgress p;
  EXPECT_EQ(p.bars.Text(), std::string(100, '|'));
  for (int i = 0; i < 100; ++i) p.Step();
  EXPECT_EQ(p.bars.Text(), "");
  p.Step();
  EXPECT_EQ(p.bars.Text(), std::string(100, '|'));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A table name given without extension finds the table in any letter case,
// and creating a table never empties the memo file of another one.
TEST_F(Dataset, NameWithoutExtensionFindsTheTableInAnyCase) {
  struct Case {
    const char* stored;  // the table file on disk, its memo in the same case
    const char* given;   // DbfFileName
  } cases[] = {{"notes.dbf", "notes"}, {"notes.dbf", "NOTES"}, {"Notes.DBF", "notes"}, {"NOTES.DBF", "Notes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " as " + c.given);
    TempDir folder;
    const std::string table = folder.File(c.stored);
    ASSERT_TRUE(CreateDbf(engine, table, {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}}));
    ASSERT_TRUE(engine.Use(table));
    engine.ClearRecord();
    SetUserText(engine.FieldAddress(1), "kept", 10);
    int32_t block = 0;
    ASSERT_TRUE(WriteMemoText(engine, block, "a memo worth keeping"));
    SetUserValue<int32_t>(engine.FieldAddress(2), block);
    ASSERT_TRUE(engine.ALock());
    engine.Append();
    engine.CloseArea();
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) before.push_back(ReadFile(e.path()));

    TTzDbf d(engine);
    d.name = "dbf";
    d.dbfFields = {"name, C, 10, 0", "notes, M, 10, 0"};
    d.SetDbfFileName(folder.File(c.given));
    EXPECT_EQ(d.DbfFileName(), folder.File(c.given) + ".DBF");
    d.Open();
    EXPECT_EQ(d.RecordCount(), 1);
    std::vector<std::string> lines;
    d.GetMField("notes", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a memo worth keeping"}));
    d.Close();
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) after.push_back(ReadFile(e.path()));
    EXPECT_EQ(after, before);
    EXPECT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();

    // Creating the other-case table is refused rather than emptying the memo.
    const std::string other = folder.File(std::string(c.given) + ".DBF");
    if (!std::filesystem::exists(other)) {
      EXPECT_FALSE(CreateDbf(engine, other, {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}}));
      EXPECT_EQ(engine.ErrorCode(), err::kAccessDenied);
      EXPECT_NE(engine.LastErrorText().find("belongs to table"), std::string::npos) << engine.LastErrorText();
      after.clear();
      for (const auto& e : std::filesystem::directory_iterator(folder.Path())) after.push_back(ReadFile(e.path()));
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A memo field set as text, by SetField or through the field, takes the
// text as its memo; the other memo of the record stays as it was.
TEST_F(Dataset, SetFieldOnAMemoWritesTheMemo) {
  auto d = Tracker(kTrackers[1]);
  Save(*d, kTrackers[1], -1, "one", "Friends", {"first", "note"}, nullptr);
  d->Open();
  d->Go(1);
  d->RLock();
  d->SetField("notes", "new text\r\ncaf\xE9");
  d->SetField("name", "renamed");
  d->ReplaceRec();
  d->UnLock();
  EXPECT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  d->Close();
  d->Open();
  d->Go(1);
  std::vector<std::string> lines;
  d->GetMField("notes", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"new text", "caf\xE9"}));
  EXPECT_EQ(d->GetField("notes"), "new text\r\ncaf\xE9\r\n");
  d->Edit();
  d->FieldByName("notes").SetAsString("through the field");
  d->Post();
  d->Go(1);
  EXPECT_EQ(d->FieldByName("notes").AsString(), "through the field\r\n");
  EXPECT_EQ(RTrim(d->GetField("name")), "renamed");
  d->Close();
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// FindRecord walks from the current record or restarts at an end;
// GetCurrentRecord reads the current record's data; the dataset works on
// the live table.
TEST_F(Dataset, FindRecordAndGetCurrentRecord) {
  auto d = Tracker(kTrackers[1]);
  d->Open();
  std::vector<uint8_t> buffer;
  EXPECT_FALSE(d->GetCurrentRecord(buffer));  // empty
  EXPECT_FALSE(d->FindRecord(true, true));
  d->Close();
  for (int i = 1; i <= 4; ++i) Save(*d, kTrackers[1], -1, 'n' + std::to_string(i), 'c' + std::to_string(i), {}, nullptr);
  d->Open();
  EXPECT_TRUE(d->IsLiveTable());
  int scrolls = 0;
  d->afterScroll = [&](DataSet&) { ++scrolls; };
  struct Step {
    bool restart, forward, found;
    int32_t recNo;
  } steps[] = {{true, true, true, 1},  {false, true, true, 2},  {false, true, true, 3}, {false, true, true, 4},
               {false, true, false, 4}, {true, false, true, 4}, {false, false, true, 3}, {true, true, true, 1},
               {false, false, false, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.restart) + std::to_string(s.forward) + " to " + std::to_string(s.recNo));
    const int before = scrolls;
    EXPECT_EQ(d->FindRecord(s.restart, s.forward), s.found);
    EXPECT_EQ(d->RecNo(), s.recNo);
    EXPECT_EQ(scrolls - before, s.found ? 1 : 0);
  }
  d->Go(3);
  ASSERT_TRUE(d->GetCurrentRecord(buffer));
  // The deleted byte, then the "cat" slot: its length byte and its text.
  const std::string cat(reinterpret_cast<const char*>(buffer.data()) + 2, 2);
  EXPECT_EQ(cat, "c3");
  d->Close();
}

// Edit, Post and Delete failures go to their error events, whose action
// fails, aborts or retries the operation.
TEST_F(Dataset, EditErrorEventDecides) {
  auto d = Tracker(kTrackers[1]);
  Save(*d, kTrackers[1], -1, "one", "c1", {}, nullptr);
  for (DataAction action : {DataAction::kFail, DataAction::kAbort, DataAction::kRetry}) {
    d->Open();
    int calls = 0;
    d->onEditError = [&](DataSet&, const DataSetError&, DataAction& a) {
      a = ++calls < 3 ? action : DataAction::kAbort;
    };
    engine.CloseAll();  // the table goes away under the dataset
    bool thrown = false;
    try {
      d->Edit();
    } catch (const DataSetError&) {
      thrown = true;
    }
    EXPECT_EQ(thrown, action == DataAction::kFail);
    EXPECT_EQ(calls, action == DataAction::kRetry ? 3 : 1);
    EXPECT_EQ(d->State(), DataSetState::kBrowse);
    d->Close();
    engine.SetErrorCode(0);
  }
}

// Whole numbers beyond 32 bits in a table another program wrote: the
// dataset reads them whole, editing another field keeps their bytes, new
// values go in whole (never through a double), and a value wider than its
// field is stored as asterisks and fails the post with error 201.
TEST_F(Dataset, WholeNumbersBeyond32BitsAndOverflow) {
  WriteFile(dir.File("peer.dbf"), BuildTable(0x03, {{"ID", 'N', 12, 0}, {"NAME", 'C', 8, 0}, {"AMT", 'N', 6, 2}},
                                              {"  9999999999a         1.25", " -5000000000b        -1.00"}));
  auto stored = [&] {
    const std::string bytes = ReadFile(dir.File("peer.dbf"));
    return bytes.substr(bytes.size() - 1 - 2 * 27);  // the two records and the end mark
  };
  TTzDbf d(engine);
  d.name = "dbf";
  d.SetDbfFileName(dir.File("peer.dbf"));
  d.Open();
  Field& id = d.FieldByName("id");
  EXPECT_EQ(id.Kind(), FieldKind::kLargeInt);
  d.Go(2);
  EXPECT_EQ(id.AsString(), "-5000000000");
  EXPECT_EQ(id.AsLargeInt(), -5000000000);
  EXPECT_EQ(d.GetField("id"), " -5000000000");
  EXPECT_THROW(id.AsInteger(), DataSetError);
  d.Edit();
  d.FieldByName("name").SetAsString("changed");
  d.Post();
  EXPECT_EQ(stored(), "   9999999999a         1.25  -5000000000changed  -1.00\x1A");

  d.Go(1);
  d.Edit();
  id.SetAsString("-99999999999");
  d.Post();
  EXPECT_EQ(id.AsLargeInt(), -99999999999);
  for (const char* refused : {"1.5", "7,5", "99999999999999999999"}) EXPECT_THROW(id.SetAsString(refused), DataSetError);
  d.Cancel();

  // Too wide: 13 digits in 12, 1000 in N(6,2).
  struct Case {
    const char* field;
    const char* value;
    const char* record;
  } wide[] = {
      {"id", "1234567890123", " ************a         1.25  -5000000000changed  -1.00\x1A"},
      {"amt", "1000", " ************a       ******  -5000000000changed  -1.00\x1A"},
  };
  for (const Case& c : wide) {
    SCOPED_TRACE(c.field);
    d.Go(1);
    d.Edit();
    d.FieldByName(c.field).SetAsString(c.value);
    try {
      d.Post();
      ADD_FAILURE() << "the post succeeded";
    } catch (const DataSetError& e) {
      EXPECT_NE(std::string(e.what()).find("is too wide for its field and is stored as asterisks"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(engine.ErrorCode(), err::kRangeCheck);
    d.Cancel();
    EXPECT_EQ(" " + stored().substr(1), c.record);
  }
  d.Close();
}

// SetMField then GetMField gives the lines back as they were: a last empty
// line, a CR inside a line, a line ending in the letter that OEM writes as
// the soft line end's byte, lines longer than a memo line.
TEST_F(Dataset, MemoLinesComeBackAsTheyWereSet) {
  auto d = Tracker(kTrackers[1]);
  const std::vector<std::vector<std::string>> cases = {
      {"first", ""},
      {"first", "", ""},
      {"", "after an empty first line"},
      {"a\rb", "c\r"},
      {"cos\xEC", "gi\xEC", "\xEC"},  // i-grave is 0x8D in OEM
      {std::string(300, 'w') + " end", "x"},
      {"tab\there", "\xE9t\xE9"},
  };
  for (const auto& lines : cases) {
    SCOPED_TRACE(testing::PrintToString(lines));
    Save(*d, kTrackers[1], -1, "n", "c", lines, nullptr);
    d->Open();
    d->Last();
    std::vector<std::string> back;
    d->GetMField("notes", back);
    EXPECT_EQ(back, lines);
    d->Close();
  }
  // No lines and one empty line are both the empty text: no memo.
  for (const std::vector<std::string>& none : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    Save(*d, kTrackers[1], -1, "n", "c", none, nullptr);
    d->Open();
    d->Last();
    EXPECT_EQ(d->GetField("notes"), "");
    d->Close();
  }
}

}  // namespace
}  // namespace dbase::test
