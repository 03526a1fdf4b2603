// TTzFileDataSet and TTzDbf: the dataset over a table file. Opening
// (creating a missing table from DbfFields, exclusive use, alias, read-only,
// index preparation), the lock-and-write operations behind Post, Append and
// Delete, memo lines and blobs by field name, and TTzBlobStream, a stream
// over one memo field of the current record.
//
// Locks: Post takes the record lock, Append the append lock, each for the
// one write; a lock that fails calls the matching lock-failed event, whose
// Retry repeats the operation, or shows "Lock failed [...]" and skips it.
//
// One blob stream per table at a time: the table has one blob descriptor.
// Free a stream before the next memo or blob operation on the table.
//
// The index itself (tags, seek, build, order) is reached through IndexHooks,
// set to the engine's multi-tag index by default; with the hooks cleared,
// an index list only marks the table's production index flag and
// Find/FindExact find nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbase/tzmsgwin.h"
#include "dbase/utzcds.h"

namespace dbase {

enum class TCreateIndexType { ciNotFound, ciAlways, ciVerifyHeader, ciNever };
using TTzLockFailedEvent = std::function<void(DataSet& sender, bool& retry)>;
using TBeforeMakeIndexEvent = std::function<void(const std::string& indexFile, bool& canMake)>;
using TAfterMakeIndexEvent = std::function<void(const std::string& indexFile)>;

// What the dataset needs of the multi-tag index layer.
struct IndexHooks {
  // Opens the index file for the current area; false with the engine error.
  std::function<bool(Engine&, const std::string& indexFile)> setIndexTo;
  // Builds the index file from IndexList lines, stepping the progress window.
  std::function<bool(Engine&, const std::string& indexFile, const std::vector<std::string>& indexList,
                     TTzProgress100* progress)>
      makeIndex;
  // The tag definitions stored in an index file, in IndexList form.
  std::function<std::vector<std::string>(Engine&, const std::string& indexFile)> readTagList;
  // Seeks a key in the active tag; the engine's EXACT switch as given.
  std::function<bool(Engine&, const std::string& key, bool exact)> seek;
  std::function<bool(Engine&)> orderActive;
  // Makes the tag of that name (a prefix will do) the controlling order;
  // an empty name is the natural order.
  std::function<bool(Engine&, const std::string& tagName)> setOrder;
  // The controlling tag's name; empty for the natural order.
  std::function<std::string(Engine&)> orderName;
};

// The hooks over this engine's multi-tag index, which every new file
// dataset starts with (dsindex.cpp).
IndexHooks DefaultIndexHooks();

class TTzFileDataSet;

class TTzBlobStream {
 public:
  enum Mode { kRead = 0, kWrite = 1 };
  TTzBlobStream(TTzFileDataSet& dataset, int fieldNo, Mode mode);
  ~TTzBlobStream();
  TTzBlobStream(const TTzBlobStream&) = delete;
  TTzBlobStream& operator=(const TTzBlobStream&) = delete;

  bool Valid() const { return valid_; }
  int64_t Read(void* buffer, int64_t count);
  int64_t Write(const void* buffer, int64_t count);
  int64_t Seek(int64_t offset, int origin);
  int64_t Size();

 private:
  TTzFileDataSet& ds_;
  int fieldNo_;
  Mode mode_;
  bool valid_ = false;
  bool open_ = false;  // a descriptor is open (a read of block 0 has none)
  bool changed_ = false;
  bool written_ = false;
};

class TTzFileDataSet : public TTzCDataSet {
 public:
  explicit TTzFileDataSet(Engine& engine) : TTzCDataSet(engine) {}
  ~TTzFileDataSet() override;

  bool autoFixRecCount = false;
  TCreateIndexType createIndex = TCreateIndexType::ciNotFound;
  bool createIfNotFound = true;
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool on);
  std::vector<std::string> indexList;
  TBeforeMakeIndexEvent onBeforeMakeIndex;
  TAfterMakeIndexEvent onAfterMakeIndex;
  TTzLockFailedEvent onALockFailedOnInsert, onRLockFailedOnDelete, onRLockFailedOnPost, onRLockFailedOnRestore;
  IndexHooks indexHooks = DefaultIndexHooks();
  MessageWindows* windows = nullptr;  // for the indexing progress window

  bool ALock();
  bool RLock();
  void UnLock();
  // Lines of the memo (ANSI for an OEM table); no lines for no memo.
  void GetMField(const std::string& fieldName, std::vector<std::string>& lines);
  // The lines, each ended by CR LF, as the field's new memo: GetMField gives
  // the same lines back (an empty last line, a CR inside a line too). No
  // lines, or one empty line, leave the field without memo.
  void SetMField(const std::string& fieldName, const std::vector<std::string>& lines);
  // The bytes, unchanged, as the field's memo; no bytes empties it.
  void SetBlobField(const std::string& fieldName, const void* data, int64_t length);
  void ClearBlobField(const std::string& fieldName) { SetBlobField(fieldName, nullptr, 0); }
  std::unique_ptr<TTzBlobStream> CreateBlobStreamByName(const std::string& fieldName, int mode);
  std::unique_ptr<TTzBlobStream> CreateBlobStream(Field& field, int mode);
  bool Find(const std::string& key);
  bool FindExact(const std::string& key);
  // Walks, Find and FindExact follow the named tag from here on (empty:
  // record order); the dataset moves to the first record of the new order.
  bool SetOrder(const std::string& tagName);
  std::string Order();
  // The field number, or 0 with engine error 220.
  int CheckField(const std::string& operation, const std::string& fieldName, char type);
  bool Locate(const std::string& keyFields, const std::vector<std::string>& values, LocateOptions options) override;
  bool IsSequenced();

 protected:
  friend class TTzBlobStream;
  bool OpenTable(const std::string& fileName) override;
  void s_AppendWithLock() override;
  void s_DeleteWithLock() override;
  void s_RestoreWithLock() override;
  void s_ReplaceWithLock() override;
  void PrepareIndex();
  // Runs `write` under `lock` until no handler asks for a retry.
  void WithLock(const char* operation, const char* noticeName, bool append, const TTzLockFailedEvent& failed,
                const std::function<void()>& write, bool alwaysUnlock);
  // Keeps the active buffer's edits while entering the edit state.
  void EnsureEditKeeping();
  int32_t BlockOf(int fieldNo) const;
  void SetBlockOf(int fieldNo, int32_t block);

  bool RefuseChange(const char* operation) override;
  // Notes the pending engine error as the reason the index is missing.
  void NoteIndexFailure(const std::string& indexFile);

  bool exclusive_ = false;
  std::string tableFile_;  // the file the open found for DbfFileName
  // Why the index the table keeps could not be opened ("" when it was):
  // writing without it would leave its keys stale for every other program.
  std::string indexFailure_;
};

// The component the widgets place: a TTzFileDataSet under its own name.
class TTzDbf : public TTzFileDataSet {
 public:
  explicit TTzDbf(Engine& engine) : TTzFileDataSet(engine) {}
};

}  // namespace dbase
