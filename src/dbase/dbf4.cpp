// Work areas and the table commands USE, GO, SKIP, APPEND, REPLACE,
// DELETE, RECALL and PACK. See dbf4.h for the write order.
#include "dbase/dbf4.h"
#include "dbase/tzndx.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "base/cp1252.h"
#include "dbase/memo.h"
#include "dbase/tzutils.h"

namespace dbase {

// Runs the table commands against one current area, found in areas_ at index current_ - 1. A
// command clears errorCode_, makes sure a table is in use, then moves or changes that area's
// Table; callers test the code afterwards. Record bytes and the user buffer are two copies of one
// record: reads pass through RecordToUser, writes through UserToRecord. The movement commands
// share recNo, atBegin and atEnd, and hand over to indexhook when a tag controls the order. In a
// shared area on a network the caller must hold the right lock before a change, and Append and
// Replace bracket theirs with BeginUpdate and EndUpdate so that index and table change together.
bool Engine::CheckInUse(const std::string& operation) {
  if (Area()) return false;
  SetError(err::kNoDatabase, "No database in use [" + operation + "]  WorkArea = " + std::to_string(current_));
  return true;
}

// Zero asks for the lowest free area: with 1 and 2 open, Select(0) makes 3 current. Whenever an
// error is reported, the former area stays current.
void Engine::Select(int area) {
  errorCode_ = 0;
  if (area >= 1 && area <= kSelectableAreas) {
    current_ = area;
    return;
  }
  if (area == 0) {
    for (int i = 1; i <= kSelectableAreas; ++i) {
      if (!areas_[i - 1]) {
        current_ = i;
        return;
      }
    }
    SetError(err::kInvalidParameter, "No free workarea available [Select(0)]");
    return;
  }
  SetError(err::kInvalidParameter, "Invalid workarea selected = [Select(" + std::to_string(area) + ")]");
}

// The area in use is closed before anything is checked, so bad arguments or a failed open leave
// the current area empty. A blank command is therefore a plain close and succeeds.
bool Engine::Use(const std::string& command, uint8_t* buffer, uint16_t size) {
  errorCode_ = 0;
  CloseArea();
  std::string text = Trim(command);
  if (text.empty()) return true;
  std::string upper = base::UpperCase(text);
  const std::string sizeText = std::to_string(size);
  if (upper.find("LINKED LIST") != std::string::npos || upper.find("VIRTUAL FILE") != std::string::npos) {
    SetError(err::kVirtualFile, "[USE(" + text + ",<@Buffer>," + sizeText + ")]");
    return false;
  }
  // Buffer and size go together: both given, or both left out, in which case the area allocates
  // its own buffer. One without the other is refused.
  if ((buffer == nullptr) != (size == 0)) {
    SetError(err::kInvalidParameter, "Buffer is NIL or size is zero, attempting to open " + text + " [USE]");
    return false;
  }
  // Options are found in upper case; the path keeps its own case (Linux
  // file names are case-sensitive).
  bool exclusive = false;
  // Both strings are cut at the same place, so an offset found in upper still fits text. A match
  // followed by a letter, digit, underscore or backslash belongs to a file or folder name and is
  // passed over: "DATA EXCLUSIVE2" keeps its name. After a cut pos stays put, because the text
  // that follows has moved there.
  for (size_t pos = 0; (pos = upper.find(" EXCLUSIVE", pos)) != std::string::npos;) {
    size_t after = pos + 10;
    char next = after < upper.size() ? upper[after] : ' ';
    if (after < upper.size() && ((next >= '0' && next <= '9') || next == '_' || next == '\\' ||
                                 IsAlphaFirst(std::string(1, next)))) {
      ++pos;
      continue;
    }
    upper.erase(pos, 10);
    text.erase(pos, 10);
    exclusive = true;
  }
  std::string alias;
  size_t aliasAt = upper.find(" ALIAS ");
  // The alias runs to the next space and whatever follows it is dropped. EXCLUSIVE has been cut
  // out already, so it may stand on either side: "cust ALIAS c EXCLUSIVE" gives the path cust and
  // the alias c.
  if (aliasAt != std::string::npos) {
    std::string rest = LTrim(text.substr(aliasAt + 7));
    alias = rest.substr(0, rest.find(' '));
    text.resize(aliasAt);
  }
  std::string path = FExpand(Trim(text));
  // Without an extension the table is name.dbf in the name's case pattern,
  // or any case of it that exists.
  if (FSplit(path).ext.empty()) path = FindSibling(path, "DBF");
  if (alias.empty()) alias = FSplit(path).name;
  // Upper case and the limit of 64 characters are applied before storing, since the duplicate test
  // further down is a plain string comparison.
  alias = base::UpperCase(alias).substr(0, 64);

  if (settings.sharedOpenMode == openmode::kExclusive) exclusive = true;
  uint16_t mode = exclusive ? openmode::kExclusive : settings.sharedOpenMode;
  if (!settings.network) {
    mode = openmode::kExclusive;
    exclusive = true;
  }
  // An override changes just the mode the file is opened with. The area's exclusive flag, which
  // decides about locks and recounting, stays as worked out above.
  if (settings.openModeOverride != 0xFFFF) mode = settings.openModeOverride;

  auto area = std::make_unique<WorkArea>();
  area->table.fileName = path;
  area->table.oem = !settings.ansi;
  // The open mode travels through settings, so the caller's value is put back straight after
  // OpenDbf, before its result is tested.
  const uint16_t savedMode = settings.fileOpenMode;
  settings.fileOpenMode = mode;
  bool opened = OpenDbf(*this, area->table);
  settings.fileOpenMode = savedMode;
  if (!opened) return false;
  area->alias = alias;
  area->exclusive = exclusive;
  const uint16_t userSize = area->table.UserRecordSize();
  if (buffer == nullptr) {
    area->ownedUser.assign(userSize, 0);
    area->user = area->ownedUser.data();
  } else {
    area->user = buffer;
  }
  // The area goes into its slot before the remaining checks because CloseArea, ClearRecord and
  // GoTop all work on the current slot. Moving the pointer does not move the WorkArea, so the
  // reference taken next stays good until CloseArea.
  areas_[current_ - 1] = std::move(area);
  WorkArea& a = *areas_[current_ - 1];
  // The record size is known only once the table is open, hence the late test. The area is closed
  // before SetError, which may throw in exception mode and would otherwise leave the table open.
  if (buffer != nullptr && size != userSize) {
    CloseArea();
    SetError(err::kInvalidSize, "Database record/buffer size mismatch: " + text + " [USE()]\n\rRecord Size=" +
                                    std::to_string(userSize) + ", Buffer Size=" + sizeText);
    return false;
  }
  for (int i = 1; i <= kSelectableAreas; ++i) {
    if (i != current_ && areas_[i - 1] && areas_[i - 1]->alias == a.alias) {
      // A copy is needed: CloseArea destroys the WorkArea that a refers to, and the message still
      // uses the alias.
      std::string taken = a.alias;
      CloseArea();
      SetError(err::kInvalidParameter, "Alias name \"" + taken + "\" already in use. [USE]");
      return false;
    }
  }
  // An empty table is at its beginning and at its end at once, so a loop in either direction stops
  // before it reads anything.
  if (a.table.recordCount <= 0) {
    std::memset(a.user, 0, userSize);
    ClearRecord();
    a.table.atBegin = a.table.atEnd = true;
  } else {
    GoTop();
  }
  a.swap.assign(userSize, 0);
  if (a.table.hasMemo) {
    // The memo layer opens it; here it is only found beside the table.
    a.memoFileName = FindSibling(a.table.fileName, a.table.Version() == 0xF5 ? "FPT" : "DBT");
    // One report for the failed USE: the memo layer's own is folded in.
    const bool dispatch = SetDispatchErrors(false), raise = SetRaiseErrors(false);
    const bool opened = OpenMemofile(*this, a, a.memoFileName);
    SetDispatchErrors(dispatch);
    SetRaiseErrors(raise);
    if (!opened) {
      // The code is saved first because closing the area may change errorCode_. Error dispatch is
      // back on by now, so the SetError below gives the one report.
      const uint16_t code = errorCode_;
      TakeErrorDetail();
      CloseArea();
      SetError(code, "Problem opening memo file [USE(" + text + ",<@Buffer>," + sizeText + ")]");
      return false;
    }
  }
  // An error left by positioning on the first record also gives false here, and then the table is
  // still open in the area. False alone does not prove that the area is empty.
  return errorCode_ == 0;
}

void Engine::CloseArea() {
  WorkArea* a = Area();
  if (!a) return;
  RefreshRecordCount(*a);
  // The area's own locks go first. The append lock tried below is taken directly on the file and
  // is not entered in lockState, so Unlock would know nothing of it.
  Unlock();
  a->swap.clear();
  // A shared area that changed the table writes the header count (and the
  // end mark) under the append lock, with the count taken from the file
  // size then: no other area can append between the count and the write.
  if (a->table.file && !a->exclusive && settings.network && a->table.state != HeaderState::kUnchanged) {
    // Another area holds the append lock only for one append; wait up to
    // two seconds for it rather than give up the header.
    // When it does not come, the count and end mark are not ours to write:
    // the other area is appending past them and writes its own at close.
    const int64_t appendByte = settings.lockBase + 1;
    bool locked = false;
    // The lock is tried before the limit is tested, so a limit of 0 still gives one attempt. The
    // counter counts sleeps of at least a millisecond, not clock time, so the real wait can run
    // longer than closeLockWaitMs.
    for (int waited = 0;; ++waited) {
      if (a->table.file->LockRange(false, appendByte, 1) == 0) {
        locked = true;
        break;
      }
      if (waited >= settings.closeLockWaitMs) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (locked) RefreshRecordCount(*a);
    else a->table.state = HeaderState::kUnchanged;
  }
  a->index.reset();  // logs out of the semaphore while the table is open
  CloseMemofile(*this, *a);
  CloseDbf(*this, a->table);  // closing the file releases the lock
  // The WorkArea dies here, and its own user buffer with it. Pointers obtained from Area or
  // FieldAddress must not be used afterwards, unless the buffer was the caller's.
  areas_[current_ - 1].reset();
}

// CloseArea knows only the current area, so current_ is walked over the slots. Area 1 is current
// afterwards, whatever was selected before.
void Engine::CloseAll() {
  for (int i = 1; i <= kSelectableAreas; ++i) {
    current_ = i;
    CloseArea();
  }
  current_ = 1;
}

std::string Engine::AliasOf() {
  WorkArea* a = Area();
  return a ? a->alias : std::string();
}

std::string Engine::AreaFileName() {
  WorkArea* a = Area();
  return a ? a->table.fileName : std::string();
}

// The operation text brings its own opening bracket, so field 7 asked through FieldType is
// reported as "[FieldType(7)]". The error is raised here, and callers just return their neutral
// value.
bool Engine::ValidField(int n, const std::string& operation) {
  if (CheckInUse(operation)) return false;
  if (n < 1 || n > static_cast<int>(Area()->table.fields.size())) {
    SetError(err::kInvalidParameter, "Invalid field number. [" + operation + std::to_string(n) + ")]");
    return false;
  }
  return true;
}

char Engine::FieldType(int n) {
  return ValidField(n, "FieldType(") ? Area()->table.fields[size_t(n - 1)].type : ' ';
}

// A date answers with its width as text, not the width in the table: 10 with four-digit years, as
// in 31.12.1999, or 8 with two.
int Engine::FieldLen(int n) {
  if (!ValidField(n, "FieldLen(")) return 0;
  const FieldInfo& f = Area()->table.fields[size_t(n - 1)];
  if (f.type == 'D') return dates.FourDigitYears() ? 10 : 8;
  return f.width;
}

int Engine::FieldDec(int n) {
  return ValidField(n, "FieldDec(") ? Area()->table.fields[size_t(n - 1)].decimals : 0;
}

// Field 0 stands for the whole user record, whose first byte is the delete flag set by DeleteRec
// and RecallRec. Fields proper start at 1.
uint8_t* Engine::FieldAddress(int n) {
  if (n == 0) {
    if (CheckInUse("FieldAddress(")) return nullptr;
    return Area()->user;
  }
  if (!ValidField(n, "FieldAddress(")) return nullptr;
  return Area()->user + Area()->table.fields[size_t(n - 1)].userOffset;
}

std::string Engine::Field(int n) {
  return ValidField(n, "Field(") ? Area()->table.fields[size_t(n - 1)].name : std::string();
}

// Only the first ten characters count, so "CUSTOMERNAME" finds a field called CUSTOMERNA. An
// unknown name or an area without a table gives 0 with no error, unlike the lookups by number.
int Engine::FieldNo(const std::string& name) {
  WorkArea* a = Area();
  if (!a) return 0;
  std::string wanted = base::UpperCase(RTrim(name.substr(0, 10)));
  for (size_t i = 0; i < a->table.fields.size(); ++i)
    if (a->table.fields[i].name == wanted) return static_cast<int>(i) + 1;
  return 0;
}

int Engine::FieldCount() {
  WorkArea* a = Area();
  return a ? static_cast<int>(a->table.fields.size()) : 0;
}

// The blanks also cover the delete flag, so a cleared record counts as not deleted and IsVisible
// accepts it. Position and end flags are left for the caller to set.
void Engine::ClearRecord() {
  WorkArea* a = Area();
  if (!a) return;
  std::fill(a->table.record.begin(), a->table.record.end(), ' ');
  RecordToUser(*this, a->table, a->user);
}

// An exclusive area trusts its own count, since nobody else can append. Otherwise whole records
// are counted and a remainder is dropped: a header of 97, records of 20 and a size of 138 leave 41
// bytes, thus 2 records and the end mark. If the size cannot be read, the old count stands.
void Engine::RefreshRecordCount(WorkArea& a) {
  if (a.exclusive || !a.table.file || a.table.recordLength == 0) return;
  int64_t size = 0;
  if (a.table.file->Size(size) != 0) return;
  int64_t count = size > a.table.headerLength ? (size - a.table.headerLength) / a.table.recordLength : 0;
  a.table.recordCount = static_cast<int32_t>(std::min<int64_t>(count, dbf::kMaxRecords));
}

int32_t Engine::RecCount() {
  WorkArea* a = Area();
  if (!a) return 0;
  RefreshRecordCount(*a);
  return a->table.recordCount;
}

int32_t Engine::RecNo() {
  WorkArea* a = Area();
  return a ? a->table.recNo : 0;
}

int Engine::RecSize() {
  WorkArea* a = Area();
  return a ? a->table.recordLength : 0;
}

// Without a table the answer is true, which ends a loop that runs to the end of file. On success
// errorCode_ is not cleared, so the result of the last move can still be tested.
bool Engine::dEOF() {
  if (CheckInUse("dEOF")) return true;
  WorkArea& a = *Area();
  // Tables only grow while we have them open (packing needs them alone),
  // so a record inside the known count needs no fresh count.
  if (a.table.recNo > a.table.recordCount) RefreshRecordCount(a);
  if (a.table.recNo > a.table.recordCount) a.table.atEnd = true;
  return a.table.atEnd;
}

bool Engine::dBOF() {
  if (CheckInUse("dBOF")) return true;
  return Area()->table.atBegin;
}

// The judgement rests on the record bytes in memory, so the record must have been read first. A
// deleted record is hidden only while hideDeleted is on.
bool Engine::IsVisible() {
  WorkArea* a = Area();
  return a && (!a->table.hideDeleted || a->table.record.empty() || a->table.record[0] != '*');
}

bool Engine::ReadRecord(WorkArea& a, int32_t n, bool sequential) {
  if (!GetDbfRecord(*this, a.table, n, sequential)) return false;
  RecordToUser(*this, a.table, a.user);
  return true;
}

// Used when a walk finds no visible record at all, hence both flags. The area passed in must be
// the current one, because ClearRecord works on that.
void Engine::GoEof(WorkArea& a) {
  ClearRecord();
  a.table.recNo = a.table.recordCount + 1;
  a.table.atBegin = a.table.atEnd = true;
}

// In record order the walk passes over hidden records: with 1 and 2 deleted and hideDeleted on, it
// stops at 3. An empty table returns at once with position, flags and buffer untouched.
void Engine::GoTop() {
  errorCode_ = 0;
  if (CheckInUse("GoTop")) return;
  WorkArea& a = *Area();
  if (a.table.recordCount <= 0) return;
  if (indexhook::Controls(*this)) return indexhook::GoTop(*this);  // tag order
  if (!ReadRecord(a, 1)) return;
  while (!IsVisible() && errorCode_ == 0) {
    int32_t next = a.table.recNo + 1;
    if (next > a.table.recordCount) {
      GoEof(a);
      return;
    }
    if (!ReadRecord(a, next)) return;
  }
}

// The fresh count makes a record just appended by another process the starting point. From there
// the walk goes backwards over hidden records.
void Engine::GoBottom() {
  errorCode_ = 0;
  if (CheckInUse("GoBottom")) return;
  WorkArea& a = *Area();
  RefreshRecordCount(a);
  if (a.table.recordCount <= 0) return;
  if (indexhook::Controls(*this)) return indexhook::GoBottom(*this);  // tag order
  if (!ReadRecord(a, a.table.recordCount)) return;
  while (!IsVisible() && errorCode_ == 0) {
    int32_t prev = a.table.recNo - 1;
    if (prev < 1) {
      GoEof(a);
      return;
    }
    if (!ReadRecord(a, prev)) return;
  }
}

// Goes by physical number, whatever the index order or the delete flag. A number past the known
// count is no error here, unlike in Go: the record is blanked and the position becomes end of
// file.
void Engine::Dbf4RawGo(int32_t n) {
  errorCode_ = 0;
  if (CheckInUse("Dbf4RawGo")) return;
  WorkArea& a = *Area();
  if (n > a.table.recordCount) {
    ClearRecord();
    a.table.recNo = a.table.recordCount + 1;
    a.table.atEnd = true;
    return;
  }
  if (n <= 0) {
    SetError(err::kBeyondRange, " [Dbf4RawGo]");
    return;
  }
  if (!GetDbfRecord(*this, a.table, n)) {
    // GetDbfRecord has reported; the command's own name goes with it.
    return;
  }
  RecordToUser(*this, a.table, a.user);
}

// The record is read even when it is deleted and hidden. Numbers out of range on either side end
// at end of file with an error: with 10 records, Go(0) and Go(15) both leave recNo at 11 and atEnd
// set. The user buffer then keeps what it held.
void Engine::Go(int32_t n) {
  errorCode_ = 0;
  if (CheckInUse("GO")) return;
  WorkArea& a = *Area();
  if (n > a.table.recordCount) RefreshRecordCount(a);
  const std::string detail =
      "Invalid record number = " + std::to_string(n) + " Database \"" + a.table.fileName + "\" [GO]";
  if (a.table.recordCount <= 0) {
    a.table.atBegin = a.table.atEnd = true;
    ClearRecord();
    SetError(err::kBeyondRange, detail);
    return;
  }
  a.table.atBegin = a.table.atEnd = false;
  if (n >= 1 && n <= a.table.recordCount) {
    ReadRecord(a, n);
    return;
  }
  a.table.recNo = a.table.recordCount + 1;
  a.table.atEnd = true;
  SetError(err::kBeyondRange, detail);
}

bool Engine::GoIfValid(int32_t n) {
  if (n < 1 || n > RecCount()) return false;
  Go(n);
  return true;
}

// Moves off a hidden record, first forwards and, if that ends at end of file, backwards from the
// old place. Locks are released first because the record they were taken for is being left. True
// means that a move was tried; with every record hidden there is still none to show.
bool Engine::EnsureVisible() {
  if (!Area() || IsVisible()) return false;
  int32_t former = RecNo();
  Unlock();
  Skip(1);
  if (dEOF()) {
    GoIfValid(former);
    Skip(-1);
  }
  return true;
}

// Skip(0) reads the current record again but does not leave it, even if it has just become hidden;
// EnsureVisible does that. The former setting is returned so that a caller can restore it.
bool Engine::SetIgnoreDel(bool flag) {
  WorkArea* a = Area();
  if (!a) return false;
  bool previous = std::exchange(a->table.hideDeleted, flag);
  Skip(0);
  return previous;
}

void Engine::Skip(int32_t n) {
  errorCode_ = 0;
  if (CheckInUse("SKIP")) return;
  WorkArea& a = *Area();
  Table& t = a.table;
  const std::string name = "Database \"" + t.fileName + "\"";
  if (n == 0) {
    if (t.recordCount < 1 || t.atEnd) ClearRecord();
    else ReadRecord(a, t.recNo);
    return;
  }
  // Only the forward direction is an error here. From end of file with 10 records recNo is 11, so
  // Skip(-1) steps to 10 and reads the last record.
  if (n > 0 && t.atEnd) {
    SetError(err::kBeyondRange, name + " is past EOF. [SKIP]");
    return;
  }
  if (t.recordCount <= 0) {
    RefreshRecordCount(a);
    if (t.recordCount <= 0) {
      t.atBegin = t.atEnd = true;
      SetError(err::kBeyondRange, name + " is empty. [SKIP]");
      return;
    }
  }
  // Already at the beginning, a backward skip does nothing and reports nothing. After GoEof both
  // flags are set, so Skip moves in neither direction.
  if (n < 0 && t.atBegin) return;
  t.atBegin = t.atEnd = false;
  if (indexhook::Controls(*this)) return indexhook::Skip(*this, n);  // tag order
  const int32_t step = n > 0 ? 1 : -1;
  // Widened before the sign is changed, because the most negative 32-bit number has no positive
  // counterpart in 32 bits.
  int64_t left = n > 0 ? int64_t(n) : -int64_t(n);
  bool boundary = false;
  // Hidden records are read but not counted. From record 3 with record 4 deleted and hidden,
  // Skip(2) reads 4, 5 and 6 and stops at 6.
  while (left > 0) {
    int32_t next = t.recNo + step;
    // The file size is asked for only when the step would pass the known end, which spares a long
    // walk one size query per record.
    if (step > 0 && next > t.recordCount) RefreshRecordCount(a);
    if (next < 1 || next > t.recordCount) {
      boundary = true;
      break;
    }
    if (!ReadRecord(a, next, true)) return;
    if (IsVisible()) --left;
  }
  if (!boundary) return;
  if (step > 0) {
    t.recNo = t.recordCount + 1;
    t.atEnd = true;
    ClearRecord();
  } else {
    // Running off the front ends on the first visible record with atBegin set, while running off
    // the end leaves a blank record. If no record is visible, GoTop ends at end of file.
    GoTop();
    t.atBegin = true;
    if (t.atEnd) ClearRecord();
  }
}

void Engine::Append() {
  errorCode_ = 0;
  if (CheckInUse("APPEND")) return;
  WorkArea& a = *Area();
  if (!a.exclusive && settings.network && a.lockState != LockState::kAppend) {
    SetError(err::kAccessDenied, "File must be locked to append: " + a.table.fileName + " [APPEND]");
    return;
  }
  // Other programs wait with their index updates until the keys of this
  // record are in.
  if (!indexhook::BeginUpdate(*this)) return;
  // Counted while the append lock is held, so the new record goes behind the last one any other
  // process has added.
  RefreshRecordCount(a);
  const std::string overflow = UserToRecord(*this, a.table, a.user);
  // Once BeginUpdate has succeeded, each return must pass through EndUpdate, or other programs
  // would go on waiting with their index updates.
  if (!AppendDbfRecord(*this, a.table)) return indexhook::EndUpdate(*this);
  // The record is converted back after the write so that the user buffer shows what was stored,
  // including values changed by the conversion.
  RecordToUser(*this, a.table, a.user);
  a.table.atBegin = a.table.atEnd = false;
  indexhook::AfterAppend(*this);  // the new record's keys
  indexhook::EndUpdate(*this);
  ReportOverflow(a, overflow, "APPEND");
}

// A value wider than its field is on disk as asterisks, as the format
// wants it, and the record with its keys is complete; the command still
// failed to store that value, and says so.
void Engine::ReportOverflow(WorkArea& a, const std::string& field, const char* operation) {
  // An error already set, for example by the index step, is kept and this report is left out.
  if (field.empty() || errorCode_ != 0) return;
  SetError(err::kRangeCheck, "The value of " + field + " is too wide for its field and is stored as asterisks: record " +
                                 std::to_string(a.table.recNo) + " of " + a.table.fileName + " [" + operation + "]");
}

void Engine::Replace() {
  errorCode_ = 0;
  if (CheckInUse("REPLACE")) return;
  WorkArea& a = *Area();
  const std::string name = "Database \"" + a.table.fileName + "\"";
  if (a.table.recNo < 1) {
    SetError(err::kBeyondRange, name + " is empty. [REPLACE]");
    return;
  }
  if (a.table.recNo > a.table.recordCount) {
    SetError(err::kBeyondRange, name + " is at EOF. [REPLACE]");
    return;
  }
  if (!a.exclusive && settings.network && !IsLocked(a.table.recNo)) {
    SetError(err::kRecordNotLocked,
             "Record #" + std::to_string(a.table.recNo) + " in " + a.table.fileName + " [REPLACE]");
    return;
  }
  if (!indexhook::BeginUpdate(*this)) return;
  // Taken while the table's record bytes still hold the old values; UserToRecord overwrites them
  // two lines on. AfterReplace gets the result so that it can tell old keys from new. Failure
  // shows in errorCode_, not in the returned pointer.
  std::shared_ptr<void> oldKeys = indexhook::BeforeReplace(*this);
  if (errorCode_ != 0) return indexhook::EndUpdate(*this);
  const std::string overflow = UserToRecord(*this, a.table, a.user);
  if (!PutDbfRecord(*this, a.table, a.table.recNo)) return indexhook::EndUpdate(*this);
  RecordToUser(*this, a.table, a.user);
  indexhook::AfterReplace(*this, oldKeys);
  indexhook::EndUpdate(*this);
  ReportOverflow(a, overflow, "REPLACE");
}

// The record is only marked; it keeps its number and its place in the file until Pack. A position
// outside the table is passed over in silence, whereas RecallRec reports it.
void Engine::DeleteRec() {
  errorCode_ = 0;
  if (CheckInUse("DeleteRec")) return;
  WorkArea& a = *Area();
  if (!a.exclusive && settings.network && !IsLocked(a.table.recNo)) {
    SetError(err::kRecordNotLocked, a.table.fileName + " Record not locked [DeleteRec]");
    return;
  }
  if (a.table.recNo < 1 || a.table.recNo > a.table.recordCount) return;
  // The flag has two forms that must agree: '*' or blank in the record bytes, 1 or 0 in the user
  // buffer. Just the flag is written, so unsaved edits in the user buffer do not reach the disk.
  a.table.record[0] = '*';
  a.user[0] = 1;
  PutDeleteFlag(*this, a.table, a.table.recNo);
}

void Engine::RecallRec() {
  errorCode_ = 0;
  if (CheckInUse("RecallRec")) return;
  WorkArea& a = *Area();
  if (!a.exclusive && settings.network && !IsLocked(a.table.recNo)) {
    SetError(err::kRecordNotLocked, a.table.fileName + " Record not locked [RecallRec]");
    return;
  }
  RefreshRecordCount(a);
  if (a.table.recNo < 1 || a.table.recNo > a.table.recordCount) {
    SetError(err::kInvalidOperation, a.table.fileName + " at EOF [RecallRec]");
    return;
  }
  a.table.record[0] = ' ';
  a.user[0] = 0;
  PutDeleteFlag(*this, a.table, a.table.recNo);
}

bool Engine::Pack() {
  errorCode_ = 0;
  if (CheckInUse("Pack")) return false;
  WorkArea& a = *Area();
  Table& t = a.table;
  // The records the file holds decide, not the header's count: a count
  // above them (the records never reached the disk) would read past the
  // end midway and leave a moved record in the file twice; a count below
  // them (the header update was lost) would drop a whole record.
  int64_t size = 0;
  if (t.recordLength > 0 && t.file->Size(size) == 0)
    t.recordCount = int32_t(std::clamp<int64_t>((size - t.headerLength) / t.recordLength, 0, dbf::kMaxRecords));
  if (t.recordCount <= 0) return true;
  bool reopened = false;
  bool result = false;
  if (!a.exclusive) {
    uint16_t code = ReopenTable(true);
    if (code != 0) {
      // SetErrorCode stores the code without a report, so a table that cannot be had alone gives
      // false and a code to test, but no message.
      SetErrorCode(code);
      return false;
    }
    reopened = true;
  }
  // The confirmation question is never asked in this system.
  {
    // Flushing after each moved record is switched off for the walk. The setting is put back
    // before the failure test, so both outcomes restore it.
    const bool savedFlush = std::exchange(settings.flushAfterWrite, false);
    int32_t kept = 0, vacant = 0;
    bool failed = false;
    // Kept records slide down over deleted ones in their old order. With 2 and 4 deleted out of
    // five, vacant starts at 2, record 3 goes to 2, record 5 goes to 3, and kept ends at 3.
    // Because vacant stays below n, a record is not overwritten before it has been read.
    for (int32_t n = 1; n <= t.recordCount; ++n) {
      if (!GetDbfRecord(*this, t, n)) {
        failed = true;
        break;
      }
      if (t.record[0] == '*') {
        if (vacant == 0) vacant = n;
        continue;
      }
      ++kept;
      if (vacant != 0) {
        if (!PutDbfRecord(*this, t, vacant)) {
          failed = true;
          break;
        }
        ++vacant;
      }
    }
    settings.flushAfterWrite = savedFlush;
    if (failed) return false;  // the table stays exclusive
    t.state = HeaderState::kAppended;
    t.window.Clear();
    // The place where a record after the last kept one would begin is the new end of the data. The
    // file is cut there and the end mark fills that one byte.
    const int64_t end = t.RecordOffset(kept + 1);
    uint16_t code = t.file->Truncate(end);
    if (code == 0) {
      const uint8_t eof = dbf::kEofByte;
      code = t.file->WriteAt(end, &eof, 1);
    }
    if (code != 0) {
      SetError(code, "Error packing " + t.fileName);
    } else {
      // The count is lowered only after the cut has succeeded, and before FlushDbf, which writes
      // it to the header.
      t.recordCount = kept;
      FlushDbf(*this, t);
      if (kept == 0) {
        ClearRecord();
        t.atBegin = t.atEnd = true;
        // Record number 0 makes a later Replace report an empty table.
        t.recNo = 0;
      } else {
        ReadRecord(a, 1);
      }
      // Memo packing and the index rebuild belong to their layers.
      result = errorCode_ == 0 && (!a.memo || PackMemofile(*this));
      // Runs even if packing the memo failed: the records have new numbers by now, and index
      // entries for the old ones would point to the wrong records.
      indexhook::AfterPack(*this);
      result = result && errorCode_ == 0;
    }
  }
  if (reopened) {
    uint16_t code = ReopenTable(false);
    if (code != 0) {
      SetError(code, "Cannot re-open database sharable. " + t.fileName + " [Pack]");
      return false;
    }
  }
  return result;
}

bool Engine::HasProductionIndex() {
  WorkArea* a = Area();
  return a && a->table.file && a->table.prolog[28] != 0;
}

// The byte changes in memory and reaches the file with the next header write, which the state asks
// for. Another state is left alone: replacing kAppended by kRewritten would lose the note that
// records were added and an end mark is due.
void Engine::SetProductionIndexFlag(bool flag) {
  WorkArea* a = Area();
  if (!a) return;
  a->table.prolog[28] = flag ? 1 : 0;
  if (a->table.state == HeaderState::kUnchanged) a->table.state = HeaderState::kRewritten;
}

}  // namespace dbase
