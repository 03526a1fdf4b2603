// The index semaphore file: login counting, reader counting and the write
// lock with its change counter.
#include "dbase/tzsema.h"

#include <chrono>
#include <thread>

#include "dbase/engine.h"
#include "dbase/tzutils.h"

namespace dbase {
namespace {

// The pause between two lock attempts; 1001 of them make the "10 second"
// wait the messages speak of.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// The steady clock keeps a change of the system time from shortening or stretching the wait in
// LockWrite.
uint64_t Seconds() {
  return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

}  // namespace

std::string Semaphore::FileNameFor(const std::string& tablePath) { return ForceExtension(tablePath, "@S@"); }

// The result is false in every case, so callers can report and leave in one return statement.
bool Semaphore::Fail(uint16_t code, const std::string& detail) {
  engine_.SetError(code, detail);
  return false;
}

// Takes no lock itself; a caller that means to write back must hold the region from this read on.
// The change counter is stored low byte first: bytes 2, 1, 0x34, 0x12 mean 2 programs, 1 reader
// and change count 0x1234.
bool Semaphore::ReadRecord(Record& r) {
  if (!file_) return false;
  uint8_t b[4] = {};
  size_t got = 0;
  if (file_->ReadAt(0, b, 4, got) != 0 || got < 4) return false;
  r.programs = b[0];
  r.readers = b[1];
  r.changes = uint16_t(b[2] | (b[3] << 8));
  return true;
}

// All four bytes are written at once, so a count altered by another program since the read would
// be lost without the region lock.
bool Semaphore::WriteRecord(const Record& r, const char* action) {
  uint8_t b[4] = {r.programs, r.readers, uint8_t(r.changes), uint8_t(r.changes >> 8)};
  uint16_t code = file_->WriteAt(0, b, 4);
  if (code != 0) return Fail(code, "Cannot write to: " + name_ + " " + action);
  return true;
}

bool Semaphore::LockRegion(const char* action) {
  uint16_t code = 0;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // The first argument of LockRange is false to lock and true to release.
    code = engine_.LockRange(false, *file_, 1, 4);
    if (code == 0) {
      regionLocked_ = true;
      return true;
    }
    Pause();
  }
  return Fail(1202, "10 second timeout: Cannot lock index semaphore file: " + name_ + " " + action +
                        "\r\nPossible cause: Network lock limit exceeded\r\n Lock result code: " + std::to_string(code));
}

void Semaphore::UnlockRegion(const char* action) {
  regionLocked_ = false;
  uint16_t code = engine_.LockRange(true, *file_, 1, 4);
  if (code != 0) Fail(code, "Cannot unlock index semaphore file: " + name_ + " " + action);
}

// Without an open table this succeeds and leaves file_ empty, which turns the other calls into
// successful no-ops. Otherwise the table's semaphore byte is held until the program is counted, so
// two programs starting together cannot both reset the file.
bool Semaphore::Login(const std::string& tablePath) {
  static const char* kAction = "LOGIN";
  if (file_) return true;
  WorkArea* area = engine_.Area();
  if (!area || !area->table.file) return true;
  name_ = FileNameFor(tablePath);
  FileIo& table = *area->table.file;
  bool tableLocked = false;
  for (int attempt = 0; attempt < tableLockAttempts && !tableLocked; ++attempt) {
    tableLocked = engine_.LockRange(false, table, engine_.settings.lockBase, 1) == 0;
    if (!tableLocked) Pause();
  }
  if (!tableLocked)
    return Fail(1202, "Cannot lock database for: " + name_ + " Action=" + kAction + " [Database Semaphore]");
  auto unlockTable = [&] { engine_.LockRange(true, table, engine_.settings.lockBase, 1); };
  FileFacts facts;
  const bool exists = Files().Facts(name_, facts) == 0;
  // A file dated today is taken as in use without a test. An older one is opened with all sharing
  // denied: success means nobody has it open, while one of the listed codes means somebody does.
  bool inUse = exists && engine_.FileDateIsToday(name_);
  uint16_t code = 0;
  if (!inUse && exists) {
    auto probe = OpenRawFile(name_, openmode::kRead | openmode::kDenyAll, code);
    if (!probe) {
      if (code == 3 || code == 5 || code == 32 || code == 150 || code == 162 || code == 163) {
        inUse = true;
      } else {
        unlockTable();
        return Fail(code, "Cannot open/create: " + name_ + " " + kAction);
      }
    }
  }
  // Starting from zeros drops counts left behind by programs that ended without a logout.
  if (!inUse) {
    auto created = CreateRawFile(name_, code);
    const uint8_t zeros[4] = {};
    if (!created || (code = created->WriteAt(0, zeros, 4)) != 0) {
      unlockTable();
      return Fail(code, "Cannot write to: " + name_ + " Action=" + kAction + " [Database Semaphore]");
    }
    created.reset();
  }
  file_ = OpenRawFile(name_, openmode::kShared, code);
  if (!file_) {
    unlockTable();
    return Fail(code, "Cannot open: " + name_ + " Action=" + kAction + " [Database Semaphore]");
  }
  if (!LockRegion(kAction)) {
    file_.reset();
    unlockTable();
    return false;
  }
  Record r;
  if (!ReadRecord(r)) {
    UnlockRegion(kAction);
    file_.reset();
    unlockTable();
    return Fail(err::kDiskRead, "Cannot read: " + name_ + " " + kAction);
  }
  ++r.programs;
  loginNumber_ = r.programs;
  const bool written = WriteRecord(r, kAction);
  UnlockRegion(kAction);
  // Starting from the stored counter keeps Changed from reporting changes made before this login.
  lastSeen_ = r.changes;
  unlockTable();
  if (!written) file_.reset();
  return written;
}

bool Semaphore::Logout() {
  static const char* kAction = "LOGOUT";
  if (!file_) return true;
  // The file is deleted only under the table's semaphore byte, which every
  // LOGIN holds from its look at the file to its count: deleting it between
  // another program's look and open would fail that program's LOGIN.
  WorkArea* area = engine_.Area();
  // The table lock is usable only if the current work area still holds the table this file belongs
  // to. Otherwise the pointer is null, the loop is skipped and the file is not deleted.
  FileIo* table = area && area->table.file && FileNameFor(area->table.fileName) == name_ ? area->table.file.get() : nullptr;
  bool tableLocked = false;
  for (int attempt = 0; table && attempt < tableLockAttempts && !tableLocked; ++attempt) {
    tableLocked = engine_.LockRange(false, *table, engine_.settings.lockBase, 1) == 0;
    if (!tableLocked) Pause();
  }
  auto unlockTable = [&] {
    if (tableLocked) engine_.LockRange(true, *table, engine_.settings.lockBase, 1);
  };
  // A failure here leaves file_ open and the program counted, so the logout can be tried again.
  if (!LockRegion(kAction)) {
    unlockTable();
    return false;
  }
  Record r;
  if (ReadRecord(r)) {
    // A reader still counted for this program is taken out as well; left in, it would block
    // writers elsewhere.
    if (reading_ && r.readers > 0) --r.readers;
    if (r.programs > 0) --r.programs;
    WriteRecord(r, kAction);
  }
  UnlockRegion(kAction);
  file_.reset();
  // Without the table lock the file stays: a file of today counts as in use
  // and the next LOGIN opens it as it is.
  if (r.programs == 0 && tableLocked) RemoveFile(name_);
  unlockTable();
  reading_ = regionLocked_ = false;
  readNesting_ = writeNesting_ = 0;
  return true;
}

// Only the outermost call touches the file; inner calls just raise the nesting. Two calls followed
// by two DecRead calls move the shared count up by one and down by one.
bool Semaphore::IncRead() {
  static const char* kAction = "INCREAD";
  if (!file_) return true;
  if (++readNesting_ > 1 || regionLocked_ || reading_) return true;
  if (!LockRegion(kAction)) return false;
  reading_ = true;
  Record r;
  if (!ReadRecord(r)) {
    UnlockRegion(kAction);
    return Fail(err::kDiskRead, "Cannot read: " + name_ + " " + kAction);
  }
  if (r.readers < 127) ++r.readers;
  const bool ok = WriteRecord(r, kAction);
  UnlockRegion(kAction);
  return ok;
}

bool Semaphore::DecRead() {
  static const char* kAction = "DECREAD";
  if (!file_) return true;
  if (--readNesting_ < 0) {
    // Back to zero, so a surplus call does not upset the pairs that follow.
    readNesting_ = 0;
    return Fail(254, "Unbalanced IncRead/DecRead for semaphore file: " + name_ + " " + kAction);
  }
  // Under the write lock the reader stays counted and reading_ stays set, so the next outermost
  // IncRead does not count it twice.
  if (readNesting_ > 0 || regionLocked_ || !reading_) return true;
  if (!LockRegion(kAction)) return false;
  reading_ = false;
  Record r;
  if (!ReadRecord(r)) {
    UnlockRegion(kAction);
    return Fail(err::kDiskRead, "Cannot read: " + name_ + " " + kAction);
  }
  if (r.readers > 0) --r.readers;
  const bool ok = WriteRecord(r, kAction);
  UnlockRegion(kAction);
  return ok;
}

// Waits until no other program reads, then returns with the region still locked. Until
// UnlockWrite, IncRead and DecRead in other programs wait in LockRegion. With our own reader and
// one more the count is 2 and the loop goes on; once the other leaves, it is 1 and the loop ends.
bool Semaphore::LockWrite() {
  static const char* kAction = "LOCKSEMAPHORE";
  if (!file_) return true;
  if (++writeNesting_ > 1 || regionLocked_) return true;
  const uint64_t start = Seconds();
  Record r;
  for (;;) {
    if (!LockRegion(kAction)) {
      --writeNesting_;
      return false;
    }
    if (!ReadRecord(r)) {
      UnlockRegion(kAction);
      --writeNesting_;
      return Fail(err::kDiskRead, "Cannot read: " + name_ + " " + kAction);
    }
    // Our own reader, if any, does not block us.
    if (r.readers == 0 || (reading_ && r.readers == 1)) break;
    // Readers need this region to lower their count, so holding it while waiting would keep the
    // count from ever falling.
    UnlockRegion(kAction);
    // Whole seconds are compared with a strict greater-than: a timeout of 10 gives up when the
    // difference reaches 11.
    if (Seconds() - start > uint64_t(timeoutSeconds)) {
      --writeNesting_;
      return Fail(1202, std::to_string(timeoutSeconds) + " second timeout, cannot read: " + name_ +
                            "\r\nPossible cause: Other user's program has terminated abnormally.\r\n"
                            "Cure: Log all users of this application off the network,\r\nthen delete " + name_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A writer that is not also a reader enters itself as one for the duration, and UnlockWrite sets
  // that back to 0.
  r.readers = reading_ ? r.readers : 1;
  if (!WriteRecord(r, kAction)) {
    UnlockRegion(kAction);
    --writeNesting_;
    return false;
  }
  return true;
}

bool Semaphore::UnlockWrite() {
  static const char* kAction = "UNLOCKSEMAPHORE";
  if (!file_) return true;
  if (--writeNesting_ < 0) {
    writeNesting_ = 0;
    if (regionLocked_) UnlockRegion(kAction);
    return Fail(254, "Unbalanced Lock/Unlock for semaphore file: " + name_ + " " + kAction);
  }
  if (writeNesting_ > 0 || !regionLocked_) return true;
  Record r;
  if (!ReadRecord(r)) return Fail(err::kDiskRead, "Cannot read: " + name_ + " " + kAction);
  // The counter is raised before the region is released, so the next holder of the lock already
  // sees the change. It wraps from 65535 to 0, which still differs from the value others remember.
  ++r.changes;
  r.readers = reading_ ? r.readers : 0;
  if (!WriteRecord(r, kAction)) return false;
  UnlockRegion(kAction);
  // Our own change is noted as seen, so Changed answers only for other programs' writes.
  lastSeen_ = r.changes;
  return true;
}

// Reports a difference once: with 7 remembered and 9 in the file the first call gives true and the
// next false. A failed read gives false but keeps the remembered value, so a later call can still
// notice the change.
bool Semaphore::Changed() {
  if (!file_) return false;
  Record r;
  if (!ReadRecord(r) || r.changes == lastSeen_) return false;
  lastSeen_ = r.changes;
  return true;
}

}  // namespace dbase
