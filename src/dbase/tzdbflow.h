// One open table file: header, records, header update and creation.
//
// File layout: header (header length bytes), the records (record count x
// record length bytes), then one byte 0x1A once the engine has appended.
// All integers little-endian.
//
// Prolog (every version but dBASE II):
//   OFFSET SIZE DESCRIPTION
//   0      1    version byte (0x03, 0x04, 0x83, 0x8B, 0x8C, 0xF5)
//   1      3    last update: year - 1900, month, day
//   4      4    record count (signed)
//   8      2    header length
//   10     2    record length, delete flag included
//   12     4    reserved (0 in new tables)
//   16     12   multi-user area: re-read from the file before every header
//                write, so what another program keeps there survives
//   28     1    production index flag
//   29     3    reserved
//   32     36   level 7 (0x04, 0x8C) only: language block "DBWINWE0" + zeros
//
// Field descriptor, dBASE III/IV (32 bytes, from offset 32):
//   0  11 name, NUL-padded     11 1 type letter     12 4 reserved
//   16 1  width                17 1 decimals        18 14 reserved
// Field descriptor, level 7 (48 bytes, from offset 68):
//   0  32 name                 32 1 type            33 1 width
//   34 1  decimals             35 13 reserved
// The list ends with 0x0D where the next descriptor would start.
//
// dBASE II (0x02), fixed 521-byte header:
//   0 1 version 0x02     1 2 record count     3 1 month   4 1 day
//   5 1 year - 1900      6 2 record length
//   8 512 32 descriptors of 16 bytes, the list ends at a first byte 0x0D:
//         0 11 name (NUL-terminated)  11 1 type  12 1 width  15 1 decimals
//   Records start at 521.
//
// Record: byte 0 the delete flag ("*" deleted, " " not), then each field in
// descriptor order, exactly its width: C left-aligned, blank-padded;
// D YYYYMMDD (eight blanks when empty); N and F right-aligned decimal text;
// L "T"/"F" ("t", "Y", "y" read as true too); M the memo block number,
// right-aligned. Text is OEM (code page 437) unless the table is ANSI.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/tzfile.h"

namespace dbase {

class Engine;

namespace dbf {
constexpr int kPrologSize = 32;
constexpr int kLanguageBlockSize = 36;
constexpr int kDescriptorSize = 32;
constexpr int kDescriptorSize7 = 48;
constexpr int kDbase2HeaderSize = 521;
constexpr int kDbase2Descriptors = 32;
constexpr int kDbase2DescriptorSize = 16;
constexpr uint8_t kTerminator = 0x0D;
constexpr uint8_t kEofByte = 0x1A;
constexpr int kMaxFields = 255;
// The most records a table holds here: one less than the largest record
// number, so that "the record after the last" is a number too.
constexpr int32_t kMaxRecords = 0x7FFFFFFE;

bool IsVersionByte(uint8_t v);
inline bool IsLevel7(uint8_t v) { return v == 0x04 || v == 0x8C; }
}  // namespace dbf

// How a numeric field (N, F) is held in the user record buffer: with
// decimals as a double; without, as an int32 up to 9 digits of width, an
// int64 up to 18, and as a double beyond, where 64 bits cannot hold every
// value of the width (the double keeps 15 digits exactly). The dataset's
// record data holds them the same way.
enum class NumberForm : uint8_t { kInt32, kInt64, kDouble };
inline NumberForm NumberFormOf(unsigned width, unsigned decimals) {
  if (decimals > 0 || width > 18) return NumberForm::kDouble;
  return width <= 9 ? NumberForm::kInt32 : NumberForm::kInt64;
}

struct FieldInfo {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C D F L M N
  uint8_t width = 0;
  uint8_t decimals = 0;
  uint16_t offset = 0;      // in the raw record, the first field at 1
  uint16_t userOffset = 0;  // in the user record buffer, the first at 1
  uint16_t UserSize() const;
  NumberForm Form() const { return NumberFormOf(width, decimals); }
};

// A field definition as CreateDbf takes it.
struct FieldDef {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

enum class HeaderState : uint8_t { kClosed = 0, kUnchanged = 1, kRewritten = 2, kAppended = 3 };

// The table descriptor of one open table.
struct Table {
  std::string fileName;   // full path with extension
  std::string shortName;  // name without folder
  std::array<uint8_t, 32> prolog{};
  bool hasMemo = false;
  bool hideDeleted = false;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  std::vector<FieldInfo> fields;
  HeaderState state = HeaderState::kClosed;
  std::string lastUpdate;  // YYYYMMDD
  std::vector<char> record;
  int32_t recordCount = 0;
  int32_t recNo = 0;
  bool atBegin = false;
  bool atEnd = false;
  uint16_t openMode = 0;
  bool oem = true;
  std::unique_ptr<FileIo> file;
  // Read-ahead for sequential walks (SKIP): bytes of the file from `start`.
  // Cleared by every write of this table and by every lock it takes, so a
  // record read under a lock always comes from the file.
  struct ReadWindow {
    std::vector<char> bytes;
    int64_t start = 0;
    size_t size = 0;
    void Clear() { size = 0; }
  } window;

  uint8_t Version() const { return prolog[0]; }
  int64_t RecordOffset(int32_t n) const {
    return int64_t(headerLength) + int64_t(n - 1) * int64_t(recordLength);
  }
  uint16_t UserRecordSize() const;
};

// Opens table.fileName with the engine's current file-open mode.
bool OpenDbf(Engine& engine, Table& table);
// The header checks alone, over an already open file (fuzzers use this).
bool ReadDbfHeader(Engine& engine, Table& table);
// `sequential` lets the read come from (and refill) the read-ahead window.
bool GetDbfRecord(Engine& engine, Table& table, int32_t n, bool sequential = false);
bool PutDbfRecord(Engine& engine, Table& table, int32_t n);
inline bool AppendDbfRecord(Engine& engine, Table& table) {
  return PutDbfRecord(engine, table, table.recordCount + 1);
}
bool PutDeleteFlag(Engine& engine, Table& table, int32_t n);
bool UpdateDbfHeader(Engine& engine, Table& table);
bool FlushDbf(Engine& engine, Table& table);
bool CloseDbf(Engine& engine, Table& table);
bool FlushFile(Engine& engine, FileIo& file);
bool CreateDbf(Engine& engine, const std::string& fileName, const std::vector<FieldDef>& defs);
std::string MemoExtension(Engine& engine, uint8_t memoType);
bool WriteEmptyMemoFile(Engine& engine, const std::string& fileName, uint8_t memoType,
                        uint16_t blockSize, const std::string& operation);
// Writing converts ANSI to OEM, reading OEM to ANSI; delete flags stay.
enum class Direction { kToOem, kToAnsi };
void TranslateRecord(Direction direction, bool oem, char* buffer, size_t length, size_t recordLength);
// The table's record buffer, binary memo block numbers left as they are.
void TranslateTableRecord(Direction direction, Table& table);
void RecordToUser(Engine& engine, const Table& table, uint8_t* user);
// A numeric field whose user value is the one its stored text reads as
// keeps that text byte for byte (editing one field never rewrites another,
// whatever digits the user form cannot hold). A value wider than its field
// is stored as asterisks; the answer names the first such field ("" when
// every value fit), for the caller to report once the record is written.
std::string UserToRecord(Engine& engine, Table& table, const uint8_t* user);
// The value a numeric field's text stands for, in the field's user form
// (UserSize bytes at `user`): blanks and other text read as 0.
void NumberToUser(const FieldInfo& field, std::string_view text, uint8_t* user);
// The text a numeric user value is stored as, right-aligned in the width;
// longer than the width when the value does not fit.
std::string NumberText(const FieldInfo& field, const uint8_t* user);

}  // namespace dbase
