/*
 * Turns a dBASE table's rows into the tree and the records a tracker window shows, and writes
 * edited records back. Load hands out record numbers, by which a later call finds its row again.
 * Failures arrive on two channels: a DataSetError, caught here and shown through ShowNotice, and
 * the engine's error code, which Open resets and Failed reads. Both have to be watched, since a
 * call may return normally with the code set.
 */
#include "trackers/trackertable.h"

#include <algorithm>
#include <filesystem>

#include "base/cp1252.h"
#include "base/strings.h"

namespace trackers {
namespace {

// Closes the dataset on every way out of an operation.
struct Closer {
  dbase::TTzDbf& dbf;
  ~Closer() {
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
      dbf.Close();
    } catch (const std::exception&) {
    }
  }
};

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return base::LowerCase(a) < base::LowerCase(b);
}

std::string JoinedNotes(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

}  // namespace

// The table keeps references to the engine and the kind, so both must outlive it; the path is its
// own copy. Nothing is opened here.
TrackerTable::TrackerTable(dbase::Engine& engine, const TrackerKind& kind, std::string path)
    : engine_(engine), kind_(kind), path_(std::move(path)), dbf_(engine) {
  dbf_.name = "dbf";
  dbf_.dbfFields = kind.dbfFields;
  dbf_.tableLanguage = dbase::TTzTableLanguage::tlOem;
  dbf_.SetHideDeletedRecs(false);
  dbf_.createIndex = dbase::TCreateIndexType::ciNotFound;
  dbf_.readOnly = false;
}

bool TrackerTable::Exists() const {
  std::error_code ec;
  return std::filesystem::exists(path_, ec);
}

bool TrackerTable::Open() {
  // Clears what an earlier operation left behind; otherwise Failed would report that old error for
  // this one too.
  engine_.SetErrorCode(0);
  try {
    dbf_.SetDbfFileName(path_);
    dbf_.Open();
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return false;
  }
  return dbf_.Active() && engine_.ErrorCode() == 0;
}

void TrackerTable::Close() { dbf_.Close(); }

bool TrackerTable::Failed() { return engine_.ErrorCode() != 0; }

bool TrackerTable::Go(int32_t recNo) {
  dbf_.Go(recNo);
  return !Failed();
}

// A field missing from the map counts as empty but keeps its separator: with ", " between them,
// "Ann  " and a missing second field give "Ann, ".
std::string TrackerTable::NodeText(const TrackerKind& kind, const std::map<std::string, std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < kind.nodeFields.size(); ++i) {
    if (i) out += kind.nodeSeparator;
    auto it = fields.find(kind.nodeFields[i]);
    if (it != fields.end()) out += base::TrimRight(it->second);
  }
  return out;
}

// Needs two passes over the file: the first gathers the sorted categories, the second files each
// record under its own. An error midway is shown, and whatever was built so far is returned.
std::vector<TreeCategory> TrackerTable::Load() {
  std::vector<TreeCategory> tree;
  if (!Exists()) return tree;
  if (!Open()) return tree;
  Closer closer{dbf_};
  try {
    // A sorted list that ignores letter case and duplicates: the spelling
    // read first stands for all.
    std::vector<std::string> categories;
    for (dbf_.First(); !dbf_.Eof(); dbf_.Next()) {
      std::string cat = base::TrimRight(dbf_.GetField("cat"));
      // lower_bound gives both the place to insert and the only spot where an equal spelling could
      // sit. Rows Work, home, WORK leave home, Work: WORK lands on Work and is dropped.
      auto at = std::lower_bound(categories.begin(), categories.end(), cat, LessIgnoringCase);
      if (at == categories.end() || !base::SameText(*at, cat)) categories.insert(at, cat);
    }
    for (const std::string& c : categories) tree.push_back({c, {}});
    for (dbf_.First(); !dbf_.Eof(); dbf_.Next()) {
      std::string cat = base::TrimRight(dbf_.GetField("cat"));
      auto root = std::find_if(tree.begin(), tree.end(), [&](const TreeCategory& t) { return base::SameText(t.text, cat); });
      if (root == tree.end()) continue;
      std::map<std::string, std::string> fields;
      for (const std::string& f : kind_.nodeFields) fields[f] = dbf_.GetField(f);
      root->records.push_back({NodeText(kind_, fields), dbf_.RecNo()});
    }
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
  }
  return tree;
}

bool TrackerTable::Get(int32_t recNo, TrackerRecord& out) {
  out = TrackerRecord{};
  if (!Open()) return false;
  Closer closer{dbf_};
  try {
    if (!Go(recNo)) return false;
    out.category = base::TrimRight(dbf_.GetField("cat"));
    for (const EditDef& e : kind_.edits) out.fields[e.field] = base::TrimRight(dbf_.GetField(e.field));
    dbf_.GetMField("notes", out.notes);
    auto stream = dbf_.CreateBlobStreamByName("img", 0);
    if (stream && stream->Valid()) {
      int64_t size = stream->Size();
      if (size > 0) {
        out.picture.resize(size_t(size));
        stream->Seek(0, 0);
        // A short read trims the picture to the bytes received; the max turns a negative result
        // into 0 before the cast to size_t would make it huge.
        int64_t got = stream->Read(out.picture.data(), size);
        out.picture.resize(size_t(std::max<int64_t>(got, 0)));
      }
    }
    return !Failed();
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return false;
  }
}

// Rewrites the whole record: an edit's field absent from the map is stored as blank, so callers
// must pass a complete record, not just the changes. The row itself is written afterwards by
// Save's AppendRec or ReplaceRec.
void TrackerTable::Fill(const TrackerRecord& record) {
  dbf_.SetField("cat", record.category);
  for (const EditDef& e : kind_.edits) {
    auto it = record.fields.find(e.field);
    dbf_.SetField(e.field, it == record.fields.end() ? std::string() : it->second);
  }
  dbf_.SetMField("notes", record.notes);
  dbf_.ClearBlobField("img");
  if (!record.picture.empty()) {
    auto stream = dbf_.CreateBlobStreamByName("img", 1);
    if (stream && stream->Valid()) stream->Write(record.picture.data(), int64_t(record.picture.size()));
  }
}

SaveOutcome TrackerTable::Save(int32_t recNo, const TrackerRecord& record) {
  if (!Open()) return SaveOutcome::Failed;
  Closer closer{dbf_};
  try {
    if (recNo == -1) {
      dbf_.First();
      dbf_.ClearRecord();
      if (!dbf_.ALock()) {
        // Shown only when the engine set no error, which it would have announced itself; the
        // reader gets one notice, not two.
        if (!Failed()) engine_.ShowNotice("Lock failed [Insert]");
        return SaveOutcome::LockFailed;
      }
      Fill(record);
      if (Failed()) {
        dbf_.UnLock();
        return SaveOutcome::Failed;
      }
      dbf_.AppendRec();
    } else {
      if (!Go(recNo)) return SaveOutcome::Failed;
      if (!dbf_.RLock()) {
        if (!Failed()) engine_.ShowNotice("Lock failed [Post]");
        return SaveOutcome::LockFailed;
      }
      Fill(record);
      if (Failed()) {
        dbf_.UnLock();
        return SaveOutcome::Failed;
      }
      dbf_.ReplaceRec();
    }
    // Taken before UnLock so the outcome tells of the write, whatever unlocking does to the error
    // code.
    bool failed = Failed();
    dbf_.UnLock();
    return failed ? SaveOutcome::Failed : SaveOutcome::Saved;
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return SaveOutcome::Failed;
  }
}

bool TrackerTable::DeleteRecord(int32_t recNo) {
  try {
    dbf_.SetExclusive(true);
  } catch (const dbase::DataSetError&) {
  }
  if (!Open()) return false;
  Closer closer{dbf_};
  try {
    if (!Go(recNo)) return false;
    dbf_.DeleteRec();
    if (Failed()) return false;
    // Packing removes the marked row and renumbers those after it, so numbers from an earlier Load
    // no longer hold.
    dbf_.Pack();
    return !Failed();
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return false;
  }
}

bool TrackerTable::DeleteCategory(const std::string& category) {
  try {
    dbf_.SetExclusive(true);
  } catch (const dbase::DataSetError&) {
  }
  if (!Open()) return false;
  Closer closer{dbf_};
  try {
    // DeleteRec only marks rows; packing once after the loop keeps the numbering steady while Next
    // walks the file.
    for (dbf_.First(); !dbf_.Eof(); dbf_.Next()) {
      if (base::Trim(dbf_.GetField("cat")) == category) {
        dbf_.DeleteRec();
        if (Failed()) return false;
      }
    }
    dbf_.Pack();
    return !Failed();
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return false;
  }
}

bool TrackerTable::IsRecordMatch(int32_t recNo, const std::string& text) {
  if (!Open()) return false;
  Closer closer{dbf_};
  try {
    if (!Go(recNo)) return false;
    for (const std::string& f : kind_.searchFields)
      if (base::ContainsText(base::TrimRight(dbf_.GetField(f)), text)) return true;
    std::vector<std::string> notes;
    dbf_.GetMField("notes", notes);
    return base::ContainsText(JoinedNotes(notes), text);
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return false;
  }
}

SaveOutcome TrackerTable::UpdateCategory(int32_t recNo, const std::string& category) {
  if (!Open()) return SaveOutcome::Failed;
  Closer closer{dbf_};
  try {
    dbf_.First();
    if (!Go(recNo)) return SaveOutcome::Failed;
    if (!dbf_.RLock()) {
      if (!Failed()) engine_.ShowNotice("Lock failed [Post]");
      return SaveOutcome::LockFailed;
    }
    // Only the category changes in the row that Go fetched; the memos are left alone, where Fill
    // would rewrite them.
    dbf_.SetField("cat", category);
    dbf_.ReplaceRec();
    bool failed = Failed();
    dbf_.UnLock();
    return failed ? SaveOutcome::Failed : SaveOutcome::Saved;
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return SaveOutcome::Failed;
  }
}

}  // namespace trackers
