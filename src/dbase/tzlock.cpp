// Append and record locks, the semaphore byte and reopening a table.
#include "dbase/tzlock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dbase {

// Without network use each lock and unlock succeeds untried; the callers still keep their lock
// lists and states.
uint16_t Engine::LockRange(bool unlock, FileIo& file, int64_t offset, int64_t length) {
  if (!settings.network) return 0;
  return file.LockRange(unlock, offset, length);
}

// Keeps the interface alive by pumping events about every 10 ms, so event handlers may run before
// this returns.
void Engine::WaitSeconds(int n) {
  const uint64_t start = clock_.TickMs();
  for (;;) {
    uint64_t now = clock_.TickMs();
    // A clock that went backwards ends the wait; the unsigned difference would otherwise wrap to a
    // huge value.
    if (now < start || now - start >= uint64_t(n) * 1000) return;
    gui_.PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// With retryCount 2 there are three attempts, with a wait after the first and the second. Then
// retryCallback, if set, is asked; true sets the count back to 0 and grants another full round, so
// the callback can prolong this without limit.
bool Engine::LockWithRetry(FileIo& file, int64_t offset, int64_t length) {
  int attempts = 0;
  do {
    if (LockRange(false, file, offset, length) == 0) return true;
    if (attempts < settings.retryCount) WaitSeconds(settings.retryWait);
    ++attempts;
    if (attempts > settings.retryCount && settings.retryCallback && settings.retryCallback()) attempts = 0;
  } while (attempts <= settings.retryCount);
  return false;
}

// Record numbers start at 1. With a header of 100 bytes and records of 20, record 3 locks from
// lockBase + 140. The header length keeps record ranges clear of the semaphore byte at lockBase
// and the append byte at lockBase + 1.
int64_t Engine::RecordLockOffset(const Table& table, int32_t n) const {
  return settings.lockBase + int64_t(table.headerLength) + int64_t(n - 1) * int64_t(table.recordLength);
}

// Append and record locks exclude each other within a work area: while records are locked this
// returns false without setting an error, and Unlock has to come first.
bool Engine::ALock() {
  if (CheckInUse("ALock")) return false;
  WorkArea& a = *Area();
  if (a.lockState == LockState::kAppend) return true;
  if (a.lockState == LockState::kRecords) return false;
  if (settings.network && !a.exclusive && !LockWithRetry(*a.table.file, settings.lockBase + 1, 1)) return false;
  a.table.window.Clear();
  a.lockState = LockState::kAppend;
  return true;
}

bool Engine::RLock() {
  if (CheckInUse("RLock")) return false;
  WorkArea& a = *Area();
  const int32_t n = a.table.recNo;
  if (a.lockState == LockState::kRecords && IsLocked(n)) return true;
  if (a.lockState == LockState::kAppend) return false;
  // A limit of 0 means no limit. The check comes before the file lock, so a refusal leaves nothing
  // to release.
  if (settings.recordLockLimit != 0 && a.locked.size() >= settings.recordLockLimit) {
    SetError(err::kBeyondRange, "Deviv record lock limit exceeded [RLock]");
    return false;
  }
  if (settings.network && !a.exclusive &&
      !LockWithRetry(*a.table.file, RecordLockOffset(a.table, n), a.table.recordLength))
    return false;
  a.table.window.Clear();  // what is read under the lock comes from the file
  a.locked.push_back(n);
  a.lockState = LockState::kRecords;
  return true;
}

bool Engine::IsLocked(int32_t recNo) {
  if (CheckInUse("IsLocked")) return false;
  const auto& list = Area()->locked;
  return std::find(list.begin(), list.end(), recNo) != list.end();
}

// Drops the entry even when the file refuses the unlock, which lets the release-all loop in
// UnlockRec end. The state returns to kNone with the last entry, and errorCode_ is written only on
// failure.
bool Engine::ReleaseRecordLock(WorkArea& a, size_t index) {
  const int32_t n = a.locked[index];
  uint16_t code = 0;
  if (settings.network && !a.exclusive && a.table.file)
    code = LockRange(true, *a.table.file, RecordLockOffset(a.table, n), a.table.recordLength);
  a.locked.erase(a.locked.begin() + static_cast<std::ptrdiff_t>(index));
  if (a.locked.empty()) a.lockState = LockState::kNone;
  if (code != 0) errorCode_ = code;
  return code == 0;
}

// A positive `n` names a record, -1 releases the oldest lock, -2 the newest and -3 all of them;
// other values are invalid.
bool Engine::UnlockRec(int32_t n) {
  errorCode_ = 0;
  if (CheckInUse("UnlockRec")) return true;
  WorkArea& a = *Area();
  if (n > 0) {
    auto it = std::find(a.locked.begin(), a.locked.end(), n);
    if (it == a.locked.end()) {
      errorCode_ = err::kInvalidParameter;
      detail_ = "Record not locked. [UnlockRec(" + std::to_string(n) + ")]";
      return false;
    }
    return ReleaseRecordLock(a, static_cast<size_t>(it - a.locked.begin()));
  }
  if (n == -3) {
    bool ok = true;
    uint16_t last = 0;
    while (!a.locked.empty()) {
      // Goes on after a failure so that the remaining locks are released too; the code of the
      // latest failure is the one reported.
      if (!ReleaseRecordLock(a, a.locked.size() - 1)) ok = false, last = errorCode_;
    }
    errorCode_ = last;
    return ok;
  }
  if (n == -1 || n == -2) {
    if (a.locked.empty()) return false;
    return ReleaseRecordLock(a, n == -1 ? 0 : a.locked.size() - 1);
  }
  errorCode_ = err::kInvalidParameter;
  detail_ = "[UnlockRec(" + std::to_string(n) + ")]";
  return false;
}

void Engine::Unlock() {
  errorCode_ = 0;
  WorkArea* a = Area();
  if (!a) return;
  if (a->lockState == LockState::kRecords) {
    UnlockRec(-3);
  } else if (a->lockState == LockState::kAppend) {
    if (settings.network && !a->exclusive && a->table.file) {
      uint16_t code = LockRange(true, *a->table.file, settings.lockBase + 1, 1);
      if (code != 0) errorCode_ = code;
    }
  }
  // State and list are reset even if the file reported an unlock error, which stays in errorCode_.
  a->lockState = LockState::kNone;
  a->locked.clear();
}

// Uses the byte just before the one ALock takes, so the two locks do not conflict.
bool Engine::LockSemaphoreByte() {
  if (!settings.network) return true;
  WorkArea* a = Area();
  if (!a || !a->table.file) return false;
  return LockWithRetry(*a->table.file, settings.lockBase, 1);
}

void Engine::UnlockSemaphoreByte() {
  WorkArea* a = Area();
  if (!a || !a->table.file) return;
  uint16_t code = LockRange(true, *a->table.file, settings.lockBase, 1);
  if (code != 0)
    SetError(code, "Error attempting to UNLOCK file " + a->table.fileName + " in Workarea " + std::to_string(current_));
}

uint16_t Engine::ReopenTable(bool exclusive) {
  WorkArea* a = Area();
  if (!a) return err::kNoDatabase;
  // An exclusive table is accepted only while reopenedExclusive_ is set, as this method does after
  // an exclusive reopen.
  if (a->exclusive && !reopenedExclusive_) return err::kAccessDenied;
  const uint16_t mode = exclusive ? openmode::kExclusive : settings.sharedOpenMode;
  // Our own open (and its flock) would block a deny-all open, so the file
  // is closed first and opened again in its old mode when the reopen fails.
  Table& t = a->table;
  t.file.reset();
  t.window.Clear();
  uint16_t code = 0;
  auto file = OpenRawFile(t.fileName, mode, code);
  if (!file) {
    uint16_t again = 0;
    const uint16_t oldMode = a->exclusive ? openmode::kExclusive : settings.sharedOpenMode;
    // The caller gets the code of the first failure, not `again`. If this open fails as well,
    // t.file stays null.
    t.file = OpenRawFile(t.fileName, oldMode, again);
    return code;
  }
  t.file = std::move(file);
  t.openMode = mode;
  reopenedExclusive_ = exclusive;
  a->exclusive = exclusive;
  // Locks belonged to the closed file.
  a->locked.clear();
  a->lockState = LockState::kNone;
  return 0;
}

}  // namespace dbase
