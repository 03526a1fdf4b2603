// A tracker's table operations, free of windows: every operation points the
// dataset at the table, opens it, works and closes it again, so that no table
// stays open between operations and other programs may use it meanwhile.
//
// Writes and their locks, in order:
//   1. New record: open, First, ClearRecord, take the append lock, fill the
//      fields, the notes memo and the picture memo, AppendRec, UnLock, close.
//   2. Changed record: open, Go n, take the record lock, fill, ReplaceRec,
//      UnLock, close.
//   3. Deleting (a record or a whole category) opens the table exclusively,
//      because it packs; the dataset stays exclusive from then on.
// A lock that cannot be had stops the write before anything reaches the
// files: the reader is told "Lock failed [Insert]" / "Lock failed [Post]"
// and the caller keeps the reader's edits. The append lock is taken before
// the memos are written, so a refused save leaves no orphaned memo blocks.
//
// Engine errors have been shown by the engine when an operation returns
// false; the operation has closed the table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbase/utzfds.h"
#include "trackers/trackerkinds.h"

namespace trackers {

// One record as the window shows it: text in Windows-1252, the picture as
// the bytes of a JPEG file (empty for none), stored unchanged.
struct TrackerRecord {
  std::string category;
  std::map<std::string, std::string> fields;  // by field name
  std::vector<std::string> notes;
  std::string picture;
};

struct TreeRecord {
  std::string text;
  int32_t recNo = 0;
};
struct TreeCategory {
  std::string text;
  std::vector<TreeRecord> records;
};

enum class SaveOutcome { Saved, LockFailed, Failed };

class TrackerTable {
 public:
  TrackerTable(dbase::Engine& engine, const TrackerKind& kind, std::string path);

  const std::string& Path() const { return path_; }
  bool Exists() const;

  // The tree: one category per spelling read first (letter case ignored),
  // sorted ignoring case; under each, its records in file order. A missing
  // table gives no categories.
  std::vector<TreeCategory> Load();
  bool Get(int32_t recNo, TrackerRecord& out);
  // recNo -1 appends.
  SaveOutcome Save(int32_t recNo, const TrackerRecord& record);
  bool DeleteRecord(int32_t recNo);
  // Deletes every record whose category, blanks removed at both ends,
  // equals `category` exactly (letter case counts), then packs.
  bool DeleteCategory(const std::string& category);
  // A search field (trailing blanks removed) or the notes memo (lines
  // joined by line breaks) contains `text`, ignoring letter case.
  bool IsRecordMatch(int32_t recNo, const std::string& text);
  // The notes tracker's Update: the record's category becomes `category`.
  SaveOutcome UpdateCategory(int32_t recNo, const std::string& category);

  // The text of a record's tree node from its fields.
  static std::string NodeText(const TrackerKind& kind, const std::map<std::string, std::string>& fields);

  dbase::TTzDbf& Dataset() { return dbf_; }

 private:
  bool Open();
  void Close();
  bool Failed();
  bool Go(int32_t recNo);
  void Fill(const TrackerRecord& record);

  dbase::Engine& engine_;
  const TrackerKind& kind_;
  std::string path_;
  dbase::TTzDbf dbf_;
};

}  // namespace trackers
