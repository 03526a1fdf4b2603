// The dataset base's hooks over the record-cursor operations.
#include "dbase/tzprimds.h"

#include <cstring>

namespace dbase {

// The begin and end codes throw here like the others, so a caller for which running off either end
// is normal must sort them out first, as GetRecord does. Code 1404 lies just past the numbered
// range and has its own text; codes outside 1401 to 1404 get theirs from TziGetErrorText.
void TTzPrimDataset::CheckError(int code) {
  if (code == dscode::kOk) return;
  if (code == dscode::kNoFileName) throw DataSetError("Missing DbfFilename property");
  if (code >= dscode::kOpenFailed && code <= dscode::kAtEnd) throw DataSetError("Dataset error: " + std::to_string(code));
  throw DataSetError("Dataset error: " + TziGetErrorText(code));
}

// A buffer too short to hold the number gives 0, so a buffer not yet sized reads as record 0.
int32_t TTzPrimDataset::RecordNumberOf(const std::vector<uint8_t>& buffer) const {
  int32_t n = 0;
  if (buffer.size() >= size_t(recordSize_) + 4) std::memcpy(&n, buffer.data() + recordSize_, 4);
  return n;
}

void TTzPrimDataset::OpenCursor() {
  CheckError(TziOpen());
  cursorOpen_ = true;
  // BufferSize and the info offsets depend on this value. With a size of 100 a buffer is 110
  // bytes: number at 100, flag at 105, bookmark at 106.
  recordSize_ = TziGetRecordSize();
  TziGetCursorKind();
  InternalInitFieldDefs();
}

void TTzPrimDataset::CloseCursor() {
  TziClose();
  cursorOpen_ = false;
}

// The buffer must already have BufferSize bytes, because the info and bookmark are written past
// the data without a size check. Reaching an end is a result, not an error; other codes throw only
// when check is set.
GetResult TTzPrimDataset::GetRecord(std::vector<uint8_t>& buffer, GetMode mode, bool check) {
  int32_t recNo = 0;
  int code = 0;
  switch (mode) {
    case GetMode::kCurrent: code = TziGetRecord(&buffer, recNo); break;
    case GetMode::kNext: code = TziGetNextRecord(&buffer, recNo); break;
    case GetMode::kPrior: code = TziGetPriorRecord(&buffer, recNo); break;
  }
  if (code == dscode::kOk) {
    std::memcpy(buffer.data() + recordSize_, &recNo, 4);
    buffer[size_t(recordSize_) + 5] = 0;  // current
    int32_t bookmark = 0;
    // The bookmark is passed by reference and stored as it comes back. InternalSetToRecord later
    // reads it from the same offset to return the cursor to this record.
    CheckError(TziSetToBookmark(bookmark));
    std::memcpy(buffer.data() + recordSize_ + 6, &bookmark, 4);
    Fire(onCalcFields);
    return GetResult::kOk;
  }
  if (code == dscode::kAtBegin) return GetResult::kBof;
  if (code == dscode::kAtEnd) return GetResult::kEof;
  if (check) CheckError(code);
  return GetResult::kError;
}

// Editing starts from a fresh read of the table, not from the data shown so far. The record number
// is saved before the read and put back after it, so the buffer keeps its identity.
void TTzPrimDataset::InternalEdit() {
  int32_t recNo = 0;
  const int32_t keep = RecordNumberOf(active_);
  CheckError(TziGetRecord(&active_, recNo));
  std::memcpy(active_.data() + recordSize_, &keep, 4);
}

void TTzPrimDataset::InternalInitRecord(std::vector<uint8_t>& buffer) {
  std::fill(buffer.begin(), buffer.end(), 0);
  TziInitRecord(buffer);
}

void TTzPrimDataset::InternalPost() {
  if (state_ == DataSetState::kEdit) CheckError(TziReplaceRecord(active_));
  else CheckError(TziInsertRecord(active_));
}

// A buffer without room for a bookmark sends 0 to TziGotoBookmark, and a refusal throws.
void TTzPrimDataset::InternalSetToRecord(const std::vector<uint8_t>& buffer) {
  int32_t bookmark = 0;
  if (buffer.size() >= size_t(recordSize_) + 10) std::memcpy(&bookmark, buffer.data() + recordSize_ + 6, 4);
  CheckError(TziGotoBookmark(bookmark));
}

bool TTzPrimDataset::FindRecord(bool restart, bool forward) {
  CheckBrowse();
  Fire(beforeScroll);
  // The cursor may stand elsewhere than the active record, so it is put back first; next and prior
  // then count from what the user sees.
  if (!IsEmpty()) InternalSetToRecord(active_);
  if (restart) CheckError(forward ? TziSetToBegin() : TziSetToEnd());
  // Reading into a separate buffer leaves the active record and the bof and eof flags as they were
  // when nothing is found.
  std::vector<uint8_t> buf(BufferSize(), 0);
  const bool found = GetRecord(buf, forward ? GetMode::kNext : GetMode::kPrior, true) == GetResult::kOk;
  if (found) {
    active_ = std::move(buf);
    bof_ = eof_ = false;
    DoAfterScroll();
  }
  return found;
}

bool TTzPrimDataset::GetCurrentRecord(std::vector<uint8_t>& buffer) {
  if (!Active() || IsEmpty() || active_.size() < size_t(recordSize_) + 6 || active_[size_t(recordSize_) + 5] != 0)
    return false;
  InternalSetToRecord(active_);
  buffer.assign(BufferSize(), 0);
  int32_t recNo = 0;
  return TziGetRecord(&buffer, recNo) == dscode::kOk;
}

int32_t TTzPrimDataset::GetRecNo() const { return Active() ? RecordNumberOf(active_) : 0; }

void TTzPrimDataset::DoSetRecNo(int32_t n) {
  CheckBrowse();
  if (n == GetRecNo()) return;
  Fire(beforeScroll);
  if (TziSetRecNo(n) == 0) {
    Resync();
    DoAfterScroll();
  }
}

int32_t TTzPrimDataset::GetRecordCount() {
  CheckActive();
  return TziGetRecordCount();
}

void TTzPrimDataset::DoOnNewRecord() {
  if (GetRecordCount() < 1) std::fill(active_.begin(), active_.end(), 0);
  DataSet::DoOnNewRecord();
}

// False means either that the state offers no record to read or that the field is blank.
bool TTzPrimDataset::GetFieldData(const Field& field, FieldValue& value) {
  const bool hasBuffer = state_ == DataSetState::kEdit || state_ == DataSetState::kInsert ||
                         (state_ == DataSetState::kBrowse && !IsEmpty());
  if (!hasBuffer) return false;
  bool blank = true;
  CheckError(TziGetFieldData(field, active_, blank, value));
  return !blank;
}

void TTzPrimDataset::SetFieldData(const Field& field, const FieldValue* value) {
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert && state_ != DataSetState::kSetKey) {
    throw DataSetError("Dataset not in edit or insert mode");
  }
  CheckError(TziSetFieldData(field, active_, value));
  modified_ = true;
}

// A missing bookmark sorts after a present one, and two missing ones are equal. With the cursor
// closed, present bookmarks compare equal too; otherwise 3 against 7 gives -1.
int TTzPrimDataset::CompareBookmarks(const int32_t* a, const int32_t* b) {
  if (!a && !b) return 0;
  if (!b) return -1;
  if (!a) return 1;
  if (!cursorOpen_) return 0;
  return *a < *b ? -1 : *a > *b ? 1 : 0;
}

bool TTzPrimDataset::BookmarkValid(int32_t bookmark) {
  if (!cursorOpen_) return false;
  int32_t recNo = 0;
  // The test moves the cursor to the bookmark and reads there without a buffer, so the next line
  // must bring it back to the active record.
  const bool valid = TziGotoBookmark(bookmark) == 0 && TziGetRecord(nullptr, recNo) == 0;
  InternalSetToRecord(active_);
  return valid;
}

std::vector<std::string> TTzPrimDataset::Lookup(const std::string& keyFields, const std::vector<std::string>& values,
                                                const std::string& resultFields) {
  std::vector<std::string> result;
  TziLookup(keyFields, values, result, resultFields);
  return result;
}

}  // namespace dbase
