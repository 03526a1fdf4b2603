// The engine context: error state, settings, date settings, the work-area
// table and the search state. One Engine per program; it is used from one
// thread only. Nothing of it is process-wide: the GUI, the clock and the
// locale are passed in.
//
// The engine never ends the program. Where a failure is dispatched it shows
// the "Program halted." box through EngineGui (or raises EDevivError in
// exception mode), the command stops, closes what it opened, and the error
// code stays for the caller to test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbase/gui.h"
#include "dbase/timedate.h"
#include "dbase/tzdbflow.h"
#include "dbase/tzmsg.h"

namespace dbase {

class MdxIndex;  // tzndx.h

struct Settings {
  char decimalSeparator = '.';
  bool ansi = false;  // the tables' text is ANSI; USE opens them non-OEM
  uint8_t memoType = 0x8B;
  uint16_t memoBlockSize = 512;
  bool flushAfterWrite = false;
  bool fixRecordCount = false;
  uint16_t fileOpenMode = openmode::kExclusive;
  uint16_t sharedOpenMode = openmode::kShared;
  uint16_t openModeOverride = 0xFFFF;  // none
  bool confirm = false;                // Pack asks first
  // Locking.
  bool network = true;
  int64_t lockBase = 0x40000000;
  uint8_t retryCount = 0;
  uint8_t retryWait = 0;
  std::function<bool()> retryCallback;
  uint16_t recordLockLimit = 0;
  // How long a closing shared area waits for another area's append before
  // it leaves the header to that area (tests shorten it).
  int closeLockWaitMs = 2000;
};

struct MemoFile;  // memo.h

enum class LockState : uint8_t { kNone = 0, kAppend = 2, kRecords = 3 };

// One open table in a work area.
struct WorkArea {
  Table table;
  uint8_t* user = nullptr;  // the user record buffer (owned or the caller's)
  std::vector<uint8_t> ownedUser;
  std::vector<uint8_t> swap;
  std::string alias;
  std::string memoFileName;  // the memo file beside the table, when it has one
  std::shared_ptr<MemoFile> memo;  // open from USE to CloseArea
  LockState lockState = LockState::kNone;
  std::vector<int32_t> locked;  // locked record numbers, oldest first
  bool exclusive = false;
  std::shared_ptr<MdxIndex> index;  // the open multi-tag index, if any
};

class Engine {
 public:
  static constexpr int kAreaSlots = 35;
  static constexpr int kSelectableAreas = 33;

  // Start-up: century base from the clock, date and number settings from
  // the locale, the work areas empty, area 1 current.
  Engine(EngineGui& gui, Clock& clock, const Locale& locale);
  // Shutdown: closes every area (an engine error stops the closing).
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  EngineGui& Gui() { return gui_; }
  Clock& GetClock() { return clock_; }
  Settings settings;
  Dates dates;

  // ---- Errors (tzcommon.cpp)
  void SetError(uint16_t code, const std::string& detail);
  void DispatchError();
  bool SetDispatchErrors(bool on);
  bool SetRaiseErrors(bool on);
  uint16_t ErrorCode() const { return errorCode_; }
  // Routines that store a raw I/O result use this (no dispatch).
  void SetErrorCode(uint16_t code) { errorCode_ = code; }
  std::string TakeErrorDetail();
  std::string LastErrorText();
  void ShowNotice(const std::string& oemText);
  [[noreturn]] void RaiseDevivError(const std::string& text) { throw EDevivError(text); }
  bool Halting() const { return halting_; }

  // ---- Files (tzfiles.cpp)
  // Erases a file nobody else has open; 0 or the DOS code.
  uint16_t EraseFile(const std::string& path);
  // One file, or every plain file of a folder matching a mask with "*"
  // and "?" (letter case ignored); failures are reported.
  void EraseFiles(const std::string& pattern);
  // A new empty file "TZP..." in the temporary folder; "" on failure.
  std::string UniqueFilename();
  // The same, kept open for reading and writing; nullptr on failure
  // (reported).
  std::unique_ptr<FileIo> CreateUniqueFile(std::string& path);
  bool FileDateIsToday(const std::string& path);
  // DOS date stamp of the file's modification time; 0 on failure.
  uint32_t FileDateStamp(const std::string& path);
  int SearchResult() const { return searchResult_; }

  // ---- Start-up (ucommon.cpp)
  void ReadLocaleSettings(const Locale& locale);

  // ---- Work areas and commands (dbf4.cpp)
  bool CheckInUse(const std::string& operation);
  void Select(int area);
  int CurrentArea() const { return current_; }
  bool Use(const std::string& command, uint8_t* buffer = nullptr, uint16_t size = 0);
  void CloseArea();
  void CloseAll();
  std::string AliasOf();
  std::string AreaFileName();
  WorkArea* Area() { return current_ >= 1 && current_ <= kAreaSlots ? areas_[current_ - 1].get() : nullptr; }
  WorkArea* AreaAt(int n) { return n >= 1 && n <= kAreaSlots ? areas_[n - 1].get() : nullptr; }

  char FieldType(int n);
  int FieldLen(int n);
  int FieldDec(int n);
  uint8_t* FieldAddress(int n);
  std::string Field(int n);
  int FieldNo(const std::string& name);
  int FieldCount();

  void ClearRecord();
  int32_t RecCount();
  int32_t RecNo();
  int RecSize();
  bool dEOF();
  bool dBOF();
  void GoTop();
  void GoBottom();
  void Skip(int32_t n);
  void Go(int32_t n);
  void Dbf4RawGo(int32_t n);
  bool GoIfValid(int32_t n);
  bool EnsureVisible();
  bool SetIgnoreDel(bool flag);
  void Append();
  void Replace();
  void DeleteRec();
  void RecallRec();
  bool Pack();
  bool HasProductionIndex();
  void SetProductionIndexFlag(bool flag);
  bool IsVisible();

  // ---- Locking (tzlock.cpp)
  uint16_t LockRange(bool unlock, FileIo& file, int64_t offset, int64_t length);
  bool LockWithRetry(FileIo& file, int64_t offset, int64_t length);
  void WaitSeconds(int n);
  bool ALock();
  bool RLock();
  bool IsLocked(int32_t recNo);
  bool UnlockRec(int32_t n);
  void Unlock();
  bool LockSemaphoreByte();
  void UnlockSemaphoreByte();
  uint16_t ReopenTable(bool exclusive);
  int64_t RecordLockOffset(const Table& table, int32_t n) const;

  // ---- LOCATE, CONTINUE and raw fields (tzlocate.cpp)
  // The value the next LocateScan from record 1 looks for.
  void SetLocateText(const std::string& text) { searchText_ = text; }
  int Locate(const std::string& command);
  void LocateScan(int32_t first, int field);
  void Continue();
  // Values are given as text (the dataset layer converts its variants):
  // for D the date text, for N/F the number text, for L "T"/"F" or a
  // text that reads true.
  bool LocateField(const std::string& name, const std::string& value, bool noCase, bool exact);
  bool LocateFields(const std::string& list, const std::vector<std::string>& values, bool noCase,
                    bool stay, bool exact);
  std::string FieldText(int field, int32_t recNo) { return Peek(field, recNo); }
  std::string Peek(int field, int32_t recNo);
  void Poke(const std::string& text, int field, int32_t recNo);

 private:
  void RefreshRecordCount(WorkArea& a);
  void GoEof(WorkArea& a);
  // GetDbfRecord + RecordToUser; `sequential` for the walks of SKIP.
  bool ReadRecord(WorkArea& a, int32_t n, bool sequential = false);
  bool ValidField(int n, const std::string& operation);
  bool ReleaseRecordLock(WorkArea& a, size_t index);
  void ReportOverflow(WorkArea& a, const std::string& field, const char* operation);

  EngineGui& gui_;
  Clock& clock_;
  // Error state.
  uint16_t errorCode_ = 0;
  uint16_t reportedCode_ = 0;
  std::string detail_;
  bool dispatch_ = true;
  bool raise_ = false;
  bool halting_ = false;
  // Work areas.
  std::unique_ptr<WorkArea> areas_[kAreaSlots];
  int current_ = 1;
  bool reopenedExclusive_ = false;
  int searchResult_ = 0;
  // Search state.
  bool searchCaseSensitive_ = true;
  bool searchExact_ = false;
  bool searchContained_ = false;
  int searchField_ = 0;
  std::string searchText_;
};

}  // namespace dbase
