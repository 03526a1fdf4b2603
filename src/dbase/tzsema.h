// The semaphore file beside an indexed table (extension ".@S@"): it counts
// the programs that have the index open, the readers inside an index
// operation and the completed index updates, so each program knows when
// another is changing the index and when it has changed it.
//
//   OFFSET SIZE DESCRIPTION
//   0      1    programs logged in
//   1      1    readers inside an index operation (0..127; a writer counts 1)
//   2      2    change counter, grows by 1 at the end of every update
//
// Bytes 1..4 are the region lock that serialises updates of the record.
// Exclusive tables do not use the file. Errors are 1202 (lock time-outs)
// and 254 (unbalanced nesting).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbase/tzfile.h"

namespace dbase {

class Engine;

class Semaphore {
 public:
  static constexpr int kTimeoutSeconds = 100;
  static constexpr int kLockAttempts = 1001;

  explicit Semaphore(Engine& engine) : engine_(engine) {}
  ~Semaphore() { Logout(); }

  // The file name for a table path.
  static std::string FileNameFor(const std::string& tablePath);

  bool Login(const std::string& tablePath);
  bool Logout();
  bool IncRead();
  bool DecRead();
  bool LockWrite();
  bool UnlockWrite();
  bool Active() const { return file_ != nullptr; }
  // True once when the change counter moved since this program last saw it.
  bool Changed();

  struct Record {
    uint8_t programs = 0, readers = 0;
    uint16_t changes = 0;
  };
  bool ReadRecord(Record& r);
  int LoginNumber() const { return loginNumber_; }
  // Seconds to wait for readers before LOCKSEMAPHORE gives up (tests
  // shorten it).
  int timeoutSeconds = kTimeoutSeconds;
  // Attempts at the table's semaphore byte for LOGIN and LOGOUT (tests
  // shorten them).
  int tableLockAttempts = kLockAttempts;

 private:
  bool WriteRecord(const Record& r, const char* action);
  bool LockRegion(const char* action);
  void UnlockRegion(const char* action);
  bool Fail(uint16_t code, const std::string& detail);

  Engine& engine_;
  std::string name_;
  std::unique_ptr<FileIo> file_;
  Record record_;
  int loginNumber_ = 0;
  uint16_t lastSeen_ = 0;
  bool regionLocked_ = false;
  bool reading_ = false;
  int readNesting_ = 0;
  int writeNesting_ = 0;
};

}  // namespace dbase
