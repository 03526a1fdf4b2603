// The file dataset: opening, locks around writes, memo lines and blobs.
#include "dbase/utzfds.h"

#include <cstring>
#include <filesystem>

#include "base/oem437.h"
#include "dbase/memo.h"
#include "dbase/tzmsg.h"
#include "dbase/tzsema.h"
#include "dbase/tzutils.h"

namespace dbase {

namespace {
// The error code RefuseChange sets when a change is refused because the index could not be opened
// or built.
constexpr uint16_t kIndexNotOpen = 221;
}  // namespace

// Closing may raise a DataSetError, and an exception leaving a destructor would end the program,
// so it is dropped here.
TTzFileDataSet::~TTzFileDataSet() {
  try {
    Close();
  } catch (const DataSetError&) {
  }
}

// The flag only takes effect when OpenTable puts it into the Use command, so an active dataset is
// closed and opened again. Setting the value it already has does nothing and spares that
// reopening.
void TTzFileDataSet::SetExclusive(bool on) {
  if (on == exclusive_) return;
  exclusive_ = on;
  if (Active()) {
    Close();
    Open();
  }
}

namespace {
// The table file a name stands for: the name itself, else a file of that name
// in the case of its extension, then in any case ("notes.DBF" finds
// "notes.dbf"); the name itself when there is none.
std::string ExistingTableFile(const std::string& fileName) {
  if (FileExistsShort(fileName)) return fileName;
  const std::string ext = FSplit(fileName).ext;
  // The extension counts with its dot, so fewer than two characters means there is no extension to
  // vary. For "notes.DBF" the search below gets "DBF".
  if (ext.size() < 2) return fileName;
  const std::string sibling = FindSibling(fileName, ext.substr(1));
  return FileExistsShort(sibling) ? sibling : fileName;
}
}  // namespace

// Returns false only when the table itself cannot be used. An index that fails leaves the table
// open and is remembered in indexFailure_, which RefuseChange checks before a write.
bool TTzFileDataSet::OpenTable(const std::string& givenName) {
  const std::string fileName = ExistingTableFile(givenName);
  if (createIfNotFound && !FileExistsShort(fileName)) {
    // A failed creation is only announced; the Use below still runs and decides whether the open
    // succeeds.
    if (!CreateTableFromDbfFields()) engine_.ShowNotice("Could not create \"" + dbfFileName_ + "\"");
  }
  tableFile_ = fileName;
  // Cleared before each open, or a failure from an earlier open would go on blocking changes.
  indexFailure_.clear();
  // The options are appended as words: "notes.dbf" opened exclusively under the name "N" gives
  // "notes.dbf EXCLUSIVE ALIAS N".
  std::string command = fileName;
  if (exclusive_) command += " EXCLUSIVE";
  if (!Trim(name).empty()) command += " ALIAS " + Trim(name);
  // These settings belong to the engine, not to this dataset, so they are changed for this one Use
  // and then put back for whatever the engine opens next.
  const bool savedFix = engine_.settings.fixRecordCount;
  const uint16_t savedOverride = engine_.settings.openModeOverride;
  engine_.settings.fixRecordCount = autoFixRecCount;
  if (readOnly) engine_.settings.openModeOverride = exclusive_ ? 0 : 64;
  const bool used = engine_.Use(command);
  engine_.settings.fixRecordCount = savedFix;
  engine_.settings.openModeOverride = savedOverride;
  if (!used || engine_.ErrorCode() != 0) return false;
  PrepareIndex();
  return true;
}

// Settles on one of three outcomes: open the index as it is, build it anew, or go without. The
// mode starts from createIndex and is narrowed step by step, until ciNotFound means "just open"
// and ciAlways means "build".
void TTzFileDataSet::PrepareIndex() {
  // Each tag takes two entries of indexList, so 4 entries are 2 tags, and a single entry counts as
  // none.
  const size_t tags = indexList.size() / 2;
  if (tags > 255) throw DataSetError("Range check error");
  TCreateIndexType mode = TCreateIndexType::ciNever;
  if (tags >= 1) {
    // A list with tags marks the table as having a production index, even before the file exists.
    // Without tags the mode stays ciNever, and an index the table already has is opened but not
    // rebuilt.
    engine_.SetProductionIndexFlag(true);
    mode = createIndex;
  } else if (!engine_.HasProductionIndex()) {
    return;
  }
  // The index beside the table that is open, in whatever case it was
  // written; a new one in the case of the table's extension.
  const std::string indexFile = FindSibling(tableFile_, "MDX");
  // Without the index layer there is nothing to open or build.
  if (!indexHooks.setIndexTo) return;
  if (mode == TCreateIndexType::ciNever) {
    if (!indexHooks.setIndexTo(engine_, indexFile)) NoteIndexFailure(indexFile);
    return;
  }
  // Attempts below may fail in ways that only lead to a rebuild, so dispatching is off while the
  // codes are examined here. The previous setting is restored before the handlers and the build
  // run.
  const bool dispatch = engine_.SetDispatchErrors(false);
  if (!FileExistsShort(indexFile)) {
    // With no file there is nothing to verify or open, so every mode that gets this far turns into
    // a build.
    mode = TCreateIndexType::ciAlways;
  } else if (mode == TCreateIndexType::ciAlways || mode == TCreateIndexType::ciVerifyHeader) {
    // A semaphore file written today means another program has the index
    // open: it cannot be rebuilt under that program, so it is only opened.
    // One from an earlier day was left behind and goes.
    const std::string semaphore = Semaphore::FileNameFor(tableFile_);
    // The order matters: a semaphore dated today satisfies the test before EraseFile is reached,
    // so it is not deleted. An older one that cannot be erased counts as in use too, and the error
    // of that attempt is cleared below so it isn't taken for an index failure.
    if (FileExistsShort(semaphore) && (engine_.FileDateIsToday(semaphore) || engine_.EraseFile(semaphore) != 0)) {
      mode = TCreateIndexType::ciNotFound;
      engine_.SetErrorCode(0);
      engine_.TakeErrorDetail();
    }
  }
  // Verifying ends in one of the two other modes: matching definitions only open the file,
  // differing ones rebuild it. Without a readTagList hook the stored list is empty, which cannot
  // match a list holding at least one tag, so the index is rebuilt.
  if (mode == TCreateIndexType::ciVerifyHeader) {
    mode = TCreateIndexType::ciNotFound;
    std::vector<std::string> stored = indexHooks.readTagList ? indexHooks.readTagList(engine_, indexFile)
                                                             : std::vector<std::string>{};
    bool same = stored.size() == indexList.size();
    // Entries are compared in order and without regard to case, so the same tags in another order
    // also cause a rebuild.
    for (size_t i = 0; same && i < stored.size(); ++i) same = UpperCaseText(stored[i]) == UpperCaseText(indexList[i]);
    if (!same) mode = TCreateIndexType::ciAlways;
  }
  if (mode == TCreateIndexType::ciNotFound && !indexHooks.setIndexTo(engine_, indexFile)) {
    const uint16_t code = engine_.ErrorCode();
    // Only these codes turn a failed open into a rebuild. With any other code the mode stays
    // ciNotFound, the file is left alone and the error is noted below.
    if (code == 2 || code == 222 || code == 223) {
      engine_.SetErrorCode(0);
      engine_.TakeErrorDetail();
      mode = TCreateIndexType::ciAlways;
    }
  }
  engine_.SetDispatchErrors(dispatch);
  if (mode != TCreateIndexType::ciAlways) {
    // Also reached after a successful open; NoteIndexFailure does nothing while the error code is
    // 0.
    if (mode == TCreateIndexType::ciNotFound) NoteIndexFailure(indexFile);
    return;
  }
  bool canMake = true;
  if (onBeforeMakeIndex) onBeforeMakeIndex(indexFile, canMake);
  // A handler's veto takes back the production flag and notes no failure, so RefuseChange does not
  // block changes to the table.
  if (!canMake) {
    engine_.SetProductionIndexFlag(false);
    return;
  }
  std::unique_ptr<TTzProgress100> progress;
  if (showProgress && windows) progress = windows->CreateProgress("Indexing " + indexFile + "...");
  if (indexHooks.makeIndex) indexHooks.makeIndex(engine_, indexFile, indexList, progress.get());
  // Destroys the progress window before onAfterMakeIndex runs. That handler is called even when
  // the build failed.
  progress.reset();
  if (onAfterMakeIndex) onAfterMakeIndex(indexFile);
  // The build's outcome is read from the engine's error code, not from the hook's result. The call
  // after this one notes a failure of either the build or this opening.
  if (engine_.ErrorCode() == 0) indexHooks.setIndexTo(engine_, indexFile);
  NoteIndexFailure(indexFile);
}

// Reads the pending engine error without clearing it. The text stays until the next OpenTable.
void TTzFileDataSet::NoteIndexFailure(const std::string& indexFile) {
  const uint16_t code = engine_.ErrorCode();
  if (code == 0) return;
  indexFailure_ = "The index " + indexFile + " could not be opened or built (" + ErrorCodeText(code) +
                  "); the table takes no changes until it is opened again with its index";
}

// True means the change must not go ahead, and the engine then holds the reason, ending in the
// dataset's name and the operation, as in "[Notes.s_ReplaceWithLock]".
bool TTzFileDataSet::RefuseChange(const char* operation) {
  if (indexFailure_.empty()) return false;
  engine_.SetError(kIndexNotOpen, indexFailure_ + " [" + name + "." + operation + "]");
  return true;
}

bool TTzFileDataSet::ALock() {
  if (!SelectWorkArea("ALock")) return false;
  return engine_.ALock();
}

bool TTzFileDataSet::RLock() {
  if (!SelectWorkArea("RLock")) return false;
  // The lock is meant for the record the dataset shows, so the engine is brought there first. This
  // is limited to browse state for the reason given in CheckField.
  if (state_ == DataSetState::kBrowse && !IsEmpty()) SyncCursor();
  return engine_.RLock();
}

void TTzFileDataSet::UnLock() {
  if (!SelectWorkArea("UnLock")) return;
  engine_.Unlock();
}

// Besides checking, this selects the work area and, in browse state, syncs the engine to the
// current record, so callers can use the field straight after. 'N' and 'R' both accept N and F
// fields and differ in the decimals: a field with 2 decimals passes as 'R' and fails as 'N'. An
// unlisted type letter accepts any field.
int TTzFileDataSet::CheckField(const std::string& operation, const std::string& fieldName, char type) {
  if (!SelectWorkArea(operation)) return 0;
  // Only the first ten characters count, so "CUSTOMERNAME" is looked up as "CUSTOMERNA".
  const std::string cut = fieldName.substr(0, 10);
  const int n = engine_.FieldNo(cut);
  if (n == 0) {
    engine_.SetError(err::kInvalidParameter, base::OemToAnsi("Field \"" + cut + "\" not in \"" + engine_.AreaFileName() +
                                                            "\"") + " [" + operation + "]");
    return 0;
  }
  // In an edit state the user record buffer holds the edit: moving the
  // engine would read the stored record over it.
  if (state_ == DataSetState::kBrowse && !IsEmpty()) SyncCursor();
  const TDTField& f = props_->Item(n);
  bool ok = true;
  switch (type) {
    case 'C': case 'D': case 'L': case 'M': ok = f.type == type; break;
    case 'N': ok = (f.type == 'N' || f.type == 'F') && f.decimals == 0; break;
    case 'R': ok = (f.type == 'N' || f.type == 'F') && f.decimals > 0; break;
    default: break;
  }
  if (ok) return n;
  auto expected = [](char t) -> std::string {
    switch (t) {
      case 'C': return "character";
      case 'D': return "date";
      case 'L': return "logical";
      case 'M': return "memo";
      case 'N': return "numeric, without decimals";
      default: return "numeric, with decimals";
    }
  };
  std::string actual;
  switch (f.type) {
    case 'C': actual = "Character"; break;
    case 'D': actual = "Date"; break;
    case 'L': actual = "Logical"; break;
    case 'M': actual = "Memo"; break;
    default:
      actual = "Numeric, width: " + std::to_string(f.width) + " decimals: " + std::to_string(f.decimals);
  }
  engine_.SetError(err::kInvalidParameter,
                   base::OemToAnsi("\"" + operation + "()\" expects field \"" + cut + "\" to be of type:\r\n\"" +
                                   expected(type) + "\".\"" + cut + "\" actually is: \"" + actual + "\""));
  return 0;
}

// Reads the memo's block number from the field's address in the record; 0 means no memo. The bytes
// are copied because the address need not be aligned for an int32_t.
int32_t TTzFileDataSet::BlockOf(int fieldNo) const {
  int32_t block = 0;
  std::memcpy(&block, props_->Address(fieldNo), 4);
  return block;
}

void TTzFileDataSet::SetBlockOf(int fieldNo, int32_t block) { std::memcpy(props_->Address(fieldNo), &block, 4); }

// The list is emptied first, so an unknown field, an empty memo and a failed read all give no
// lines.
void TTzFileDataSet::GetMField(const std::string& fieldName, std::vector<std::string>& lines) {
  lines.clear();
  const int n = CheckField("GetMField", fieldName, 'M');
  if (n == 0) return;
  int32_t block = 0;
  // Taken from the active buffer, not through BlockOf, which reads the address props_ gives.
  std::memcpy(&block, active_.data() + props_->Item(n).slot, 4);
  if (block == 0) return;
  std::string text;
  if (!ReadMemoText(engine_, block, text)) return;
  if (tableLanguage == TTzTableLanguage::tlOem) text = base::OemToAnsi(text);
  size_t start = 0;
  // A closing CR LF ends the last line and does not start another: "a", CR LF, CR LF gives "a" and
  // an empty line, while text after the last CR LF becomes a line of its own.
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

void TTzFileDataSet::SetMField(const std::string& fieldName, const std::vector<std::string>& lines) {
  if (!SelectWorkArea("SetMField")) return;
  BeginFieldWrite();
  const int n = CheckField("SetMField", fieldName, 'M');
  if (n == 0) return;
  // Every line ends with CR LF, the last one too: a last empty line is a
  // line like any other and comes back from GetMField. One empty line alone
  // is the empty text, which is no memo.
  std::string text;
  if (!(lines.size() == 1 && lines[0].empty()))
    for (const std::string& line : lines)
      text += (tableLanguage == TTzTableLanguage::tlOem ? base::AnsiToOem(line) : line) + "\r\n";
  // The old block number goes in and the number to store comes back in the same variable. It
  // reaches the field only if the write succeeded, so a failure leaves the field pointing at its
  // old memo.
  int32_t block = BlockOf(n);
  if (WriteMemoText(engine_, block, text)) SetBlockOf(n, block);
  EndFieldWrite();
}

void TTzFileDataSet::SetBlobField(const std::string& fieldName, const void* data, int64_t length) {
  if (!SelectWorkArea("SetBlobField")) return;
  BeginFieldWrite();
  const int n = CheckField("SetBlobField", fieldName, 'M');
  if (n == 0) return;
  // Null data counts as no bytes whatever the length says; ClearBlobField relies on this.
  const int64_t size = data ? length : 0;
  const int32_t block = StoreBlob(engine_, BlockOf(n), data, size);
  // 0 answers both "no data" and a failure, which keeps the old memo.
  if (block != 0 || size <= 0) SetBlockOf(n, block);
  EndFieldWrite();
}

// Mode 1 opens for writing, any other value for reading. The result is null when the field is not
// a memo or the stream could not be set up.
std::unique_ptr<TTzBlobStream> TTzFileDataSet::CreateBlobStreamByName(const std::string& fieldName, int mode) {
  const int n = CheckField("CreateBlobStreamByName", fieldName, 'M');
  if (n == 0) return nullptr;
  auto stream = std::make_unique<TTzBlobStream>(*this, n, mode == 1 ? TTzBlobStream::kWrite : TTzBlobStream::kRead);
  return stream->Valid() ? std::move(stream) : nullptr;
}

// Uses the field's number as it is, without the type check of CreateBlobStreamByName, so the
// caller must pass a memo field.
std::unique_ptr<TTzBlobStream> TTzFileDataSet::CreateBlobStream(Field& field, int mode) {
  auto stream =
      std::make_unique<TTzBlobStream>(*this, field.FieldNo(), mode == 1 ? TTzBlobStream::kWrite : TTzBlobStream::kRead);
  return stream->Valid() ? std::move(stream) : nullptr;
}

// Edit() may load the stored record into the active buffer, so the buffer is copied first and put
// back once the edit state is reached. If Edit() did not get there, the buffer stays as Edit()
// left it.
void TTzFileDataSet::EnsureEditKeeping() {
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert || state_ == DataSetState::kSetKey) return;
  const std::vector<uint8_t> keep = active_;
  Edit();
  if (state_ == DataSetState::kEdit) active_ = keep;
}

bool TTzFileDataSet::Find(const std::string& key) {
  if (!SelectWorkArea("Find")) return false;
  if (!indexHooks.seek) return false;
  const bool found = indexHooks.seek(engine_, key.substr(0, 100), false);
  // Runs whether or not the key was found, so the dataset follows the engine to wherever the seek
  // left it. At most 100 characters of the key are sought.
  ShowFoundRecord();
  return found;
}

bool TTzFileDataSet::FindExact(const std::string& key) {
  if (!SelectWorkArea("FindExact")) return false;
  if (!indexHooks.seek) return false;
  const bool found = indexHooks.seek(engine_, key.substr(0, 100), true);
  ShowFoundRecord();
  return found;
}

bool TTzFileDataSet::SetOrder(const std::string& tagName) {
  if (!SelectWorkArea("SetOrder")) return false;
  if (!indexHooks.setOrder) return false;
  const bool done = indexHooks.setOrder(engine_, tagName);
  // Moves to the first record even when the hook refused the tag; only the result tells the two
  // apart.
  First();
  return done;
}

std::string TTzFileDataSet::Order() {
  if (!SelectWorkArea("Order")) return std::string();
  return indexHooks.orderName ? indexHooks.orderName(engine_) : std::string();
}

bool TTzFileDataSet::Locate(const std::string& keyFields, const std::vector<std::string>& values,
                            LocateOptions options) {
  if (!SelectWorkArea("Locate")) return false;
  // With a tag in control the first value is sought as its key, and keyFields and the other values
  // play no part. Without one, or with no values, the base class does the search.
  if (indexHooks.orderActive && indexHooks.orderActive(engine_) && !values.empty()) {
    return options.partialKey ? Find(values[0]) : FindExact(values[0]);
  }
  return DataSet::Locate(keyFields, values, options);
}

bool TTzFileDataSet::IsSequenced() {
  if (!SelectWorkArea("IsSequenced")) return false;
  // Record order counts as sequenced, and so does a missing orderActive hook.
  return !(indexHooks.orderActive && indexHooks.orderActive(engine_));
}

// The common path of append, delete, post and restore. It ends without writing when changes are
// not allowed, the work area cannot be selected or the index is missing. Each retry repeats the
// last two checks, because a handler has run in between.
void TTzFileDataSet::WithLock(const char* operation, const char* noticeName, bool append,
                              const TTzLockFailedEvent& failed, const std::function<void()>& write, bool alwaysUnlock) {
  if (!CanModify()) return;
  for (;;) {
    if (!SelectWorkArea(operation) || RefuseChange(operation)) return;
    bool retry = false;
    if (append ? engine_.ALock() : engine_.RLock()) {
      write();
      // Unlocking starts afresh: the write's failure stays the answer.
      const uint16_t failed = engine_.ErrorCode();
      if (alwaysUnlock) {
        engine_.Unlock();
      } else {
        // EnsureVisible may move the engine to another record. Unlock is called here only if it
        // still stands on the record just written.
        const int32_t at = engine_.RecNo();
        engine_.EnsureVisible();
        if (engine_.RecNo() == at) engine_.Unlock();
      }
      // The write's error is put back only if the steps after it left none, so a newer error is
      // not overwritten.
      if (failed != 0 && engine_.ErrorCode() == 0) engine_.SetErrorCode(failed);
    } else if (failed) {
      // Retry starts as false on every pass, so a handler has to ask again each time or the
      // operation is dropped.
      failed(*this, retry);
    } else {
      engine_.ShowNotice(std::string("Lock failed [") + noticeName + "]");
    }
    if (!retry) return;
  }
}

void TTzFileDataSet::s_AppendWithLock() {
  WithLock("s_AppendWithLock", "Insert", true, onALockFailedOnInsert, [this] { engine_.Append(); }, false);
}

void TTzFileDataSet::s_DeleteWithLock() {
  WithLock("s_DeleteWithLock", "Delete", false, onRLockFailedOnDelete, [this] { engine_.DeleteRec(); }, false);
}

void TTzFileDataSet::s_ReplaceWithLock() {
  WithLock("s_ReplaceWithLock", "Post", false, onRLockFailedOnPost, [this] { engine_.Replace(); }, false);
}

// The only one of the four that unlocks unconditionally, skipping the EnsureVisible step.
void TTzFileDataSet::s_RestoreWithLock() {
  WithLock("s_RestoreWithLock", "Restore", false, onRLockFailedOnRestore, [this] { engine_.RecallRec(); }, true);
}

// ---- TTzBlobStream

TTzBlobStream::TTzBlobStream(TTzFileDataSet& dataset, int fieldNo, Mode mode)
    : ds_(dataset), fieldNo_(fieldNo), mode_(mode) {
  // Each early return leaves valid_ false. The factory methods then return null, and the
  // destructor does nothing.
  Engine& e = ds_.engine_;
  if (!ds_.Active()) {
    e.SetError(err::kInvalidOperation, "DataSet must be active. " + ds_.name);
    return;
  }
  if (!ds_.SelectWorkArea("CreateBlobStream")) return;
  const bool oem = ds_.tableLanguage == TTzTableLanguage::tlOem;
  uint8_t* slot = ds_.active_.data() + ds_.props_->Item(fieldNo_).slot;
  int32_t block = 0;
  std::memcpy(&block, slot, 4);
  if (mode_ == kRead) {
    // No memo: an empty stream, not an error.
    if (block != 0) {
      if (CreateBlobDescriptor(e, block, BlobMode::kRead, 0, oem) == 0) return;
      open_ = true;
    }
  } else {
    ds_.EnsureEditKeeping();
    // Entering the edit state may replace the active buffer's storage, so the pointer is taken
    // afresh before it is written through.
    slot = ds_.active_.data() + ds_.props_->Item(fieldNo_).slot;
    const int32_t placed = CreateBlobDescriptor(e, block, BlobMode::kWrite, 0, oem);
    if (placed == 0) return;
    open_ = true;
    // The result can be negative, and the field stores its magnitude: -12 is stored as 12.
    // INT32_MIN has no positive counterpart in 32 bits, so it is caught before std::abs and stored
    // as 0.
    const int32_t stored = (placed == INT32_MIN ? 0 : std::abs(placed));
    std::memcpy(slot, &stored, 4);
  }
  valid_ = true;
}

// A write stream completes its work here, so it must be destroyed while the dataset still exists.
// If the dataset is closed by then, nothing is carried over to the record.
TTzBlobStream::~TTzBlobStream() {
  if (!valid_) return;
  Engine& e = ds_.engine_;
  if (!ds_.Active() || !ds_.SelectWorkArea("DestroyBlobStream")) return;
  if (mode_ == kWrite) {
    uint8_t* slot = ds_.active_.data() + ds_.props_->Item(fieldNo_).slot;
    int32_t block = 0;
    std::memcpy(&block, slot, 4);
    // The constructor already stored a block number. If no bytes followed, it is reset to 0, so
    // opening for writing and writing nothing empties the memo.
    if (!written_ && block != 0) {
      block = 0;
      std::memcpy(slot, &block, 4);
      changed_ = true;
    }
    // The dataset may have left the edit state since the stream was opened, so it is entered again
    // before the buffer, with the new block number, goes to the record.
    ds_.EnsureEditKeeping();
    ds_.BufferToRecord(ds_.active_);
  }
  if (open_) DestroyBlobDescriptor(e);
}

int64_t TTzBlobStream::Read(void* buffer, int64_t count) {
  // A read stream on an empty memo is valid but has no descriptor, so it reads as 0 bytes.
  if (!open_ || mode_ != kRead || !ds_.SelectWorkArea("ReadBlobStream")) return 0;
  return ReadBlobStream(ds_.engine_, buffer, count);
}

int64_t TTzBlobStream::Write(const void* buffer, int64_t count) {
  if (!open_ || mode_ != kWrite || !ds_.SelectWorkArea("WriteBlobStream")) return 0;
  // The stream may translate its first chunk in place; the caller's bytes
  // stay as they are.
  std::string copy(static_cast<const char*>(buffer), size_t(std::max<int64_t>(count, 0)));
  const int64_t n = WriteBlobStream(ds_.engine_, copy.data(), count);
  // A single successful byte is enough to keep the memo when the stream is destroyed.
  if (n >= 1) written_ = changed_ = true;
  return n;
}

int64_t TTzBlobStream::Seek(int64_t offset, int origin) {
  if (!open_ || !ds_.SelectWorkArea("SeekBlobStream")) return 0;
  return SeekBlobStream(ds_.engine_, offset, origin);
}

// Measured by seeking: note the position, go to the end, return. At position 10 of 50 bytes it
// gives 50 and leaves the stream at 10.
int64_t TTzBlobStream::Size() {
  if (!open_) return 0;
  const int64_t at = Seek(0, 1);
  const int64_t size = Seek(0, 2);
  Seek(at, 0);
  return size;
}

}  // namespace dbase
