// Table file routines; the byte layout is in tzdbflow.h.
#include "dbase/tzdbflow.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "base/byteorder.h"
#include "base/cp1252.h"
#include "base/oem437.h"
#include "dbase/engine.h"
#include "dbase/tzutils.h"

namespace dbase {

namespace dbf {
// Both users depend on this list: ReadDbfHeader refuses a file whose first byte is not here, and
// MemoExtension falls back to the configured memo type for such a byte.
bool IsVersionByte(uint8_t v) {
  switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x83: case 0x8B: case 0x8C: case 0xF5: return true;
    default: return false;
  }
}
}  // namespace dbf

namespace {

using base::Le16;
using base::Le32;
using base::PutLe16;
using base::PutLe32;

// Month and day come from raw header bytes, so the remainder keeps a damaged value to two digits:
// a month byte of 200 becomes "00". An intact header with year byte 99, month 12 and day 31 gives
// "19991231".
std::string DateOf(int year, int month, int day) {
  return ZeroPadded(year, 4) + ZeroPadded(month % 100, 2) + ZeroPadded(day % 100, 2);
}

// Puts a table whose header was refused back to closed. fileName and prolog are left alone,
// because the callers hold a reference to fileName and build their error text from it after this
// call.
void Abandon(Table& table) {
  table.file.reset();
  table.record.clear();
  table.fields.clear();
  table.state = HeaderState::kClosed;
}

// Reads one descriptor into `field`; false with the failing type letter.
bool ReadDescriptor(const uint8_t* d, int nameLen, int typeAt, int widthAt, int decAt, uint16_t& offset,
                    FieldInfo& field) {
  // The name ends at the first zero byte or at nameLen, whichever comes first, and is then cut to
  // ten characters and upper-cased.
  size_t len = 0;
  while (len < size_t(nameLen) && d[len] != 0) ++len;
  std::string name(reinterpret_cast<const char*>(d), std::min<size_t>(len, 10));
  field.name = base::UpperCase(name);
  char type = static_cast<char>(d[typeAt]);
  // B, G and P fields hold a memo block number just as M does, so the rest of the code sees one
  // memo type. Only these three are also taken in lower case; a lower-case "c" or "n" fails the
  // test at the end.
  switch (type) {
    case 'B': case 'b': case 'G': case 'g': case 'P': case 'p': type = 'M'; break;
    default: break;
  }
  field.type = type;
  field.width = d[widthAt];
  field.decimals = d[decAt];
  // The offset is summed from the widths of the fields before it and is not read from the
  // descriptor, so fields must be read in file order with the caller's offset starting at 1, after
  // the deleted mark.
  field.offset = offset;
  offset = static_cast<uint16_t>(offset + field.width);
  // strchr also finds the terminating zero of its string, so a zero type byte needs its own test
  // to be refused.
  return std::strchr("CDFLMN", type) != nullptr && type != '\0';
}

// Byte 0 of the user buffer is the deleted flag, so the first field starts at 1. Fields of types
// C, N, D with widths 10, 5 and 8 and no decimals get offsets 1, 12 and 16, since they take 11, 4
// and 11 bytes.
void AssignUserOffsets(Table& table) {
  uint16_t at = 1;
  for (auto& f : table.fields) {
    f.userOffset = at;
    at = static_cast<uint16_t>(at + f.UserSize());
  }
}

// Fields must lie inside the record: a header that says otherwise would make
// every record read run past its buffer.
bool FieldsFitRecord(const Table& table) {
  // A zero length must be refused here because ReadDbfHeader later divides the file size by it.
  if (table.recordLength == 0) return false;
  // Starts at 1 for the deleted mark. The sum is 32 bits wide, so it does not wrap at 65536 as the
  // 16-bit field offsets would.
  uint32_t end = 1;
  for (const auto& f : table.fields) end += f.width;
  return end <= table.recordLength;
}

// The dBASE II header has a fixed size: an 8-byte prolog with a 16-bit record count at 1, month,
// day and year at 3 to 5 and the record length at 6, then 512 bytes of descriptors. The caller has
// already read the prolog.
bool ReadDbase2Header(Engine& engine, Table& table, int64_t fileSize) {
  const std::string& path = table.fileName;
  const uint8_t* p = table.prolog.data();
  table.recordCount = Le16(p + 1);
  table.recordLength = Le16(p + 6);
  table.lastUpdate = DateOf(1900 + p[5], p[3], p[4]);
  table.headerLength = dbf::kDbase2HeaderSize;
  table.hasMemo = false;
  if (fileSize < dbf::kDbase2HeaderSize) {
    Abandon(table);
    engine.SetError(err::kNotDbase, path + " is not a dBASE database.(Header is less than 521 bytes) [Use/OpenDBF]");
    return false;
  }
  table.record.assign(table.recordLength, ' ');
  table.state = HeaderState::kUnchanged;
  uint8_t desc[512];
  size_t got = 0;
  // The whole descriptor area is read in one piece; a read that succeeds but returns fewer bytes
  // counts as a disk read error.
  uint16_t code = table.file->ReadAt(8, desc, sizeof desc, got);
  if (code != 0 || got != sizeof desc) {
    Abandon(table);
    engine.SetError(code ? code : err::kDiskRead, "Error reading " + path + " [Use/OpenDbf]");
    return false;
  }
  uint16_t offset = 1;
  bool terminated = false;
  for (int i = 0; i < dbf::kDbase2Descriptors; ++i) {
    const uint8_t* d = desc + i * dbf::kDbase2DescriptorSize;
    if (d[0] == dbf::kTerminator) {
      terminated = true;
      break;
    }
    FieldInfo field;
    // Type, width and decimals sit at bytes 11, 12 and 15 of a dBASE II descriptor, unlike in the
    // later versions.
    if (!ReadDescriptor(d, 11, 11, 12, 15, offset, field)) {
      std::string type(1, field.type);
      Abandon(table);
      engine.SetError(err::kBadFieldType, "Field: " + field.name + " [" + type + "] in " + path +
                                              " is not a valid field type");
      return false;
    }
    table.fields.push_back(field);
  }
  // The field list counts as valid only if the loop met the terminator; otherwise there is no
  // telling where the list ends.
  if (!terminated) {
    Abandon(table);
    engine.SetError(err::kNotDbase, NameWithExt(path) +
                                        " is not a dBASE database.(Number of fields is out of range) [Use/OpenDbf]");
    return false;
  }
  if (table.fields.empty()) {
    Abandon(table);
    engine.SetError(err::kCorruptedIndex, "Error reading " + path + " [Use/OpenDbf]");
    return false;
  }
  return true;
}

bool ReadDbaseHeader(Engine& engine, Table& table) {
  const std::string& path = table.fileName;
  const uint8_t* p = table.prolog.data();
  const bool level7 = dbf::IsLevel7(p[0]);
  // The high bit marks a memo file: 0x83, 0x8B, 0x8C and 0xF5 have it, 0x03 and 0x04 do not.
  table.hasMemo = (p[0] & 0x80) != 0;
  table.headerLength = Le16(p + 8);
  // The number of fields is not stored but follows from the header length. Three 32-byte
  // descriptors give a header of 32 + 96 + 1 = 129 bytes, so n is 97, and the division by 32
  // yields 3 and drops the terminator byte.
  int n = int(table.headerLength) - dbf::kPrologSize;
  if (level7) n -= dbf::kLanguageBlockSize;
  const int size = level7 ? dbf::kDescriptorSize7 : dbf::kDescriptorSize;
  int count = n < 0 ? -1 : n / size;
  if (count <= 0 || count > dbf::kMaxFields) {
    Abandon(table);
    engine.SetError(err::kNotDbase, NameWithExt(path) +
                                        " is not a dBASE database. (Number of fields is out of range) [Use/OpenDbf]");
    return false;
  }
  table.lastUpdate = DateOf(1900 + p[1], p[2], p[3]);
  // The stored count is an unsigned 32-bit number; it is limited before the cast so that a huge
  // value cannot turn negative.
  table.recordCount = static_cast<int32_t>(std::min<uint32_t>(Le32(p + 4), uint32_t(dbf::kMaxRecords)));
  table.recordLength = Le16(p + 10);
  table.record.assign(table.recordLength, ' ');
  table.state = HeaderState::kUnchanged;
  std::vector<uint8_t> desc(static_cast<size_t>(n));
  int64_t at = dbf::kPrologSize + (level7 ? dbf::kLanguageBlockSize : 0);
  size_t got = 0;
  uint16_t code = table.file->ReadAt(at, desc.data(), desc.size(), got);
  if (code != 0 || got != desc.size()) {
    Abandon(table);
    engine.SetError(code ? code : err::kDiskRead, "Error reading " + path + " [Use/OpenDbf]");
    return false;
  }
  uint16_t offset = 1;
  for (int i = 0; i < count; ++i) {
    const uint8_t* d = desc.data() + size_t(i) * size_t(size);
    // The header may be longer than its fields need, so the terminator ends the list even when
    // count allows more descriptors.
    if (d[0] == dbf::kTerminator) break;
    FieldInfo field;
    // Level 7 descriptors have 32 bytes for the name, which moves type, width and decimals to 32,
    // 33 and 34. CreateDbf writes to the same positions, so the two must change together.
    bool ok = level7 ? ReadDescriptor(d, 32, 32, 33, 34, offset, field)
                     : ReadDescriptor(d, 11, 11, 16, 17, offset, field);
    if (!ok) {
      std::string type(1, field.type);
      Abandon(table);
      engine.SetError(err::kBadFieldType, "Field: " + field.name + " [" + type + "] in " + path +
                                              " is not a valid field type");
      return false;
    }
    table.fields.push_back(field);
  }
  if (table.fields.empty()) {
    Abandon(table);
    engine.SetError(err::kCorruptedIndex, "Error reading " + path + " [Use/OpenDbf]");
    return false;
  }
  return true;
}

}  // namespace

// Size of the field in the user buffer, which RecordToUser and UserToRecord both rely on. Text has
// a length byte in front. A date of stored width 8 takes 11 bytes: the length byte and up to ten
// characters, enough for a four-digit year with two separators.
uint16_t FieldInfo::UserSize() const {
  switch (type) {
    case 'C': return static_cast<uint16_t>(width + 1);
    case 'D': return static_cast<uint16_t>(width + 3);
    case 'N': case 'F': return Form() == NumberForm::kInt32 ? 4 : 8;
    case 'L': return 1;
    case 'M': return 4;
    default: return 0;
  }
}

// Counts the deleted flag first. The sum is made in 32 bits and held at 65535, so a very wide
// table does not wrap round to a small size.
uint16_t Table::UserRecordSize() const {
  uint32_t size = 1;
  for (const auto& f : fields) size += f.UserSize();
  return static_cast<uint16_t>(std::min<uint32_t>(size, 0xFFFF));
}

// Expects fileName to be set and completes it with the DBF extension in place. When the header is
// refused, ReadDbfHeader has already closed the file again.
bool OpenDbf(Engine& engine, Table& table) {
  table.fileName = DefaultExtension(table.fileName, "DBF");
  table.openMode = engine.settings.fileOpenMode;
  uint16_t code = 0;
  table.file = OpenRawFile(table.fileName, table.openMode, code);
  if (!table.file) {
    engine.SetError(code, "Failure to open " + table.fileName + " [USE/OpenDbf]");
    return false;
  }
  return ReadDbfHeader(engine, table);
}

// Needs an open table.file. The steps build on each other: the version byte picks the header
// reader, the fields are checked against the record length, and only then are user offsets
// assigned and the length used as a divisor.
bool ReadDbfHeader(Engine& engine, Table& table) {
  const std::string& path = table.fileName;
  table.shortName = NameWithExt(path);
  table.fields.clear();
  int64_t fileSize = 0;
  table.file->Size(fileSize);
  size_t got = 0;
  uint16_t code = table.file->ReadAt(0, table.prolog.data(), dbf::kPrologSize, got);
  if (code != 0 || got < size_t(dbf::kPrologSize)) {
    // dBASE II tables have an 8-byte prolog but a 521-byte header, so a file
    // this short is no table of any version.
    Abandon(table);
    engine.SetError(err::kNotDbase, path + " is not a dBASE database. (Prolog is less than 32 bytes) [USE/OpenDBF]");
    return false;
  }
  if (!dbf::IsVersionByte(table.prolog[0])) {
    Abandon(table);
    engine.SetError(err::kNotDbase, path + " is not a dBASE database.(Invalid version byte)+ [USE/OpenDBF]");
    return false;
  }
  bool ok = table.prolog[0] == 0x02 ? ReadDbase2Header(engine, table, fileSize) : ReadDbaseHeader(engine, table);
  if (!ok) return false;
  if (!FieldsFitRecord(table)) {
    Abandon(table);
    engine.SetError(err::kNotDbase, path + " is not a dBASE database. (Record length is out of range) [Use/OpenDbf]");
    return false;
  }
  AssignUserOffsets(table);
  // The stored count is replaced by the number of whole records the file has room for. With a
  // header of 129, records of 20 and a file of 190 bytes, 61 / 20 gives 3, and the end mark is
  // lost in the division.
  if (engine.settings.fixRecordCount) {
    int64_t count = fileSize > table.headerLength ? (fileSize - table.headerLength) / table.recordLength : 0;
    table.recordCount = static_cast<int32_t>(std::min<int64_t>(count, dbf::kMaxRecords));
  }
  // An empty table has record number 0 and stands at its beginning and its end at once; otherwise
  // the position is record 1, although its bytes are not read yet.
  if (table.recordCount <= 0) {
    table.recNo = 0;
    table.atBegin = table.atEnd = true;
  } else {
    table.recNo = 1;
    table.atBegin = table.atEnd = false;
  }
  return true;
}

namespace {
// Sequential reads fetch this much at a time, so a scan over short records needs few file
// accesses.
constexpr size_t kWindowBytes = 64 * 1024;

// Reads record bytes through the window; false when the file has fewer.
uint16_t ReadThroughWindow(Table& table, int64_t offset, size_t& got) {
  Table::ReadWindow& w = table.window;
  const size_t length = table.recordLength;
  // The window is refilled unless it holds the whole record. With 100-byte records and a window
  // starting at a record, 655 records fit into 65536 bytes; the 656th is cut off, so a new window
  // begins at its first byte.
  if (w.size == 0 || offset < w.start || offset + int64_t(length) > w.start + int64_t(w.size)) {
    w.bytes.resize(std::max(kWindowBytes, length));
    w.start = offset;
    w.size = 0;
    uint16_t code = table.file->ReadAt(offset, w.bytes.data(), w.bytes.size(), w.size);
    if (code != 0) {
      // A failed read may have left a partial size behind; clearing the window makes the next call
      // read from the file again.
      w.Clear();
      return code;
    }
  }
  // Near the end of the file the window can be shorter than the record. The caller compares got
  // with the record length and reports the shortfall.
  got = std::min<size_t>(length, size_t(w.start + int64_t(w.size) - offset));
  // The window keeps the bytes as they are in the file. Only the copy in table.record is
  // translated afterwards, so reading the same record twice does not translate it twice.
  std::memcpy(table.record.data(), w.bytes.data() + (offset - w.start), got);
  return 0;
}
}  // namespace

// Reads record n into table.record and translates it to ANSI. The record number changes only on
// success, so after a failed read recNo still names the earlier record while the buffer may
// already have been overwritten.
bool GetDbfRecord(Engine& engine, Table& table, int32_t n, bool sequential) {
  if (n <= 0 || n > table.recordCount) {
    engine.SetError(err::kBeyondRange,
                    "Invalid record number = " + std::to_string(n) + " (" + table.fileName + ")  [GetDbfRecord]");
    return false;
  }
  if (!table.file) {
    engine.SetError(103, "File:  " + table.fileName + "  [GetDbfRecord]");
    return false;
  }
  table.atBegin = table.atEnd = false;
  size_t got = 0;
  uint16_t code = sequential ? ReadThroughWindow(table, table.RecordOffset(n), got)
                             : table.file->ReadAt(table.RecordOffset(n), table.record.data(), table.recordLength, got);
  // A short read without an error code means the header counts records that the file does not
  // hold.
  if (code == 0 && got < table.recordLength) code = err::kUnexpectedEof;
  if (code != 0) {
    engine.SetError(code, "File:  " + table.fileName + "  [GetDbfRecord]");
    return false;
  }
  table.recNo = n;
  TranslateTableRecord(Direction::kToAnsi, table);
  return true;
}

// Writes table.record as record n. A number above the count appends directly after the last
// record, whatever its value: with 10 records, n = 50 writes record 11. The count and position
// change before the write because an append is addressed by the new number.
bool PutDbfRecord(Engine& engine, Table& table, int32_t n) {
  if (!table.file) {
    engine.SetError(103, "File:  " + table.fileName + " [Replace/Append/PutDbfRecord]");
    return false;
  }
  const int32_t oldCount = table.recordCount, oldRecNo = table.recNo;
  const bool append = n > table.recordCount;
  if (append && table.recordCount >= dbf::kMaxRecords) {
    engine.SetError(err::kBeyondRange, "File:  " + table.fileName + " holds the most records a table can [Append]");
    return false;
  }
  if (append) {
    n = table.recordCount + 1;
    table.recordCount = n;
    table.recNo = n;
  }
  // The window may hold the old bytes of this record, or end where the new one begins; a later
  // sequential read must fetch them from the file.
  table.window.Clear();
  // The buffer itself is translated for the write and turned back before the error check, so
  // callers find ANSI text even after a failure. It then holds what a fresh read of the written
  // bytes would give.
  TranslateTableRecord(Direction::kToOem, table);
  uint16_t code = table.file->WriteAt(table.RecordOffset(n), table.record.data(), table.recordLength);
  TranslateTableRecord(Direction::kToAnsi, table);
  if (code != 0) {
    // A record that never reached the file is not counted.
    if (append) table.recordCount = oldCount, table.recNo = oldRecNo;
    engine.SetError(code, "File:  " + table.fileName + " [Replace/Append/PutDbfRecord]");
    return false;
  }
  if (append) {
    table.state = HeaderState::kAppended;
    // An append changes the record count, so its flush must go through FlushDbf to write the
    // header and end mark. A rewrite below flushes only the record, and its header date waits for
    // FlushDbf or CloseDbf.
    if (engine.settings.flushAfterWrite) return FlushDbf(engine, table);
  } else {
    // A pending append must not be lowered to a rewrite, or the end mark behind the new records
    // would not be written.
    if (table.state != HeaderState::kAppended) table.state = HeaderState::kRewritten;
    if (engine.settings.flushAfterWrite) return FlushFile(engine, *table.file);
  }
  return true;
}

// Writes only the first byte of table.record, so the caller must have put the mark for record n
// there. No translation is needed, since TranslateRecord leaves that byte alone.
bool PutDeleteFlag(Engine& engine, Table& table, int32_t n) {
  if (!table.file) {
    engine.SetError(103, "File:  " + table.fileName + " [DeleteRec/RecallRec]");
    return false;
  }
  table.window.Clear();
  uint16_t code = table.file->WriteAt(table.RecordOffset(n), table.record.data(), 1);
  if (code == 0 && engine.settings.flushAfterWrite) code = table.file->Flush();
  if (table.state != HeaderState::kAppended) table.state = HeaderState::kRewritten;
  if (code != 0) {
    engine.SetError(code, "File:  " + table.fileName + " [DeleteRec/RecallRec]");
    return false;
  }
  return true;
}

bool UpdateDbfHeader(Engine& engine, Table& table) {
  CivilTime now = engine.GetClock().Now();
  uint8_t* p = table.prolog.data();
  uint16_t code = 0;
  // dBASE II keeps a 16-bit count and the date as month, day, year in an 8-byte prolog. The later
  // versions below keep a 32-bit count and the date as year, month, day.
  if (table.Version() == 0x02) {
    PutLe16(p + 1, static_cast<uint16_t>(table.recordCount));
    p[3] = uint8_t(now.month);
    p[4] = uint8_t(now.day);
    p[5] = uint8_t(now.year - 1900);
    code = table.file->WriteAt(0, p, 8);
  } else {
    size_t got = 0;
    // The write below covers the whole prolog, so bytes 16 to 27 are fetched again first;
    // otherwise the copy made at opening would replace what the file holds there now.
    code = table.file->ReadAt(16, p + 16, 12, got);
    if (code == 0) {
      // The year is stored as years since 1900: 2024 becomes 124, which the header readers turn
      // back with 1900 + 124.
      p[1] = uint8_t(now.year - 1900);
      p[2] = uint8_t(now.month);
      p[3] = uint8_t(now.day);
      PutLe32(p + 4, static_cast<uint32_t>(table.recordCount));
      code = table.file->WriteAt(0, p, dbf::kPrologSize);
    }
  }
  table.lastUpdate = DateOf(now.year, now.month, now.day);
  if (code != 0) {
    engine.SetErrorCode(code);
    engine.SetError(code, "File:  " + table.fileName + " [UpdateDbfHeader]");
    return false;
  }
  return true;
}

namespace {
// The header and end mark of FlushDbf and CloseDbf.
bool WriteHeaderAndEofMark(Engine& engine, Table& table) {
  // A rewrite needs only the header with its new date; an append also needs the end mark, because
  // the new record was written over the old one.
  bool ok = true;
  if (table.state == HeaderState::kRewritten || table.state == HeaderState::kAppended)
    ok = UpdateDbfHeader(engine, table);
  if (ok && table.state == HeaderState::kAppended) {
    const uint8_t eof = dbf::kEofByte;
    // The offset of the record after the last one is the first byte behind the data. In an empty
    // table that is the end of the header.
    uint16_t code = table.file->WriteAt(table.RecordOffset(table.recordCount + 1), &eof, 1);
    if (code != 0) {
      engine.SetError(code, "File:  " + table.fileName + " [CloseDbf(" + table.fileName + ")]");
      ok = false;
    }
  }
  // From here on, a flush or close writes nothing until another record change sets the state
  // again.
  table.state = HeaderState::kUnchanged;
  return ok;
}
}  // namespace

// Returns false for a table without an open file but sets no error in that case.
bool FlushDbf(Engine& engine, Table& table) {
  if (!table.file) return false;
  if (!WriteHeaderAndEofMark(engine, table)) return false;
  return FlushFile(engine, *table.file);
}

bool FlushFile(Engine& engine, FileIo& file) {
  uint16_t code = file.Flush();
  if (code != 0) {
    engine.SetError(code, "Unable to flush file [FlushFile]");
    return false;
  }
  return true;
}

// The pending header and end mark must be written before the file is released. The table ends up
// closed even if that write fails, and closing a table without a file succeeds.
bool CloseDbf(Engine& engine, Table& table) {
  bool ok = true;
  if (table.file) ok = WriteHeaderAndEofMark(engine, table);
  table.file.reset();
  table.state = HeaderState::kClosed;
  table.record.clear();
  table.fields.clear();
  return ok;
}

std::string MemoExtension(Engine& engine, uint8_t memoType) {
  // A byte that is no known version, such as 0, stands for the configured memo type.
  if (!dbf::IsVersionByte(memoType)) memoType = engine.settings.memoType;
  return memoType == 0xF5 ? "FPT" : "DBT";
}


// The header is built and checked completely in memory before a file is touched, so an invalid
// definition leaves an existing table of that name as it was. The result is true only when a
// needed memo file was written as well.
bool CreateDbf(Engine& engine, const std::string& fileName, const std::vector<FieldDef>& defs) {
  const uint8_t memoType = engine.settings.memoType;
  const bool level7 = memoType == 0x8C;
  const bool bgpAllowed = memoType == 0x8B || memoType == 0x8C;
  const int size = level7 ? dbf::kDescriptorSize7 : dbf::kDescriptorSize;
  const int first = dbf::kPrologSize + (level7 ? dbf::kLanguageBlockSize : 0);
  auto invalid = [&] {
    engine.SetError(err::kBadFieldType, "Invalid dBASE field definition [CreateDBF]");
    return false;
  };
  if (defs.empty() || defs.size() > size_t(dbf::kMaxFields)) return invalid();
  // Prolog, an optional language block, the descriptors and one terminator byte: three 32-byte
  // descriptors without a language block give 32 + 96 + 1 = 129.
  const size_t headerLength = size_t(first) + defs.size() * size_t(size) + 1;
  std::vector<uint8_t> header(headerLength, 0);
  header[headerLength - 1] = dbf::kTerminator;
  PutLe16(&header[8], static_cast<uint16_t>(headerLength));
  if (level7) std::memcpy(&header[32], "DBWINWE0", 8);
  bool memo = false;
  uint32_t recordLength = 1;
  for (size_t i = 0; i < defs.size(); ++i) {
    char type = CharUpper(defs[i].type);
    bool allowed = std::strchr("CDFLMN", type) != nullptr || (bgpAllowed && std::strchr("BGP", type) != nullptr);
    if (type == '\0' || !allowed) return invalid();
    if (type == 'B' || type == 'G' || type == 'M' || type == 'P') memo = true;
    // dBASE III has no F type, so with its memo type such a field is stored as N, which the
    // readers treat in the same way.
    if (memoType == 0x83 && type == 'F') type = 'N';
    // Ten characters at most leave the eleventh byte of the name zero, because the header was
    // filled with zeros; ReadDescriptor stops at that byte.
    std::string name = base::UpperCase(Trim(defs[i].name).substr(0, 10));
    if (name.empty()) return invalid();
    int width = defs[i].width, decimals = 0;
    if (type == 'C' || type == 'F' || type == 'N') {
      if (width <= 0 || width > 255) return invalid();
      if (type != 'C') decimals = std::clamp(defs[i].decimals, 0, 255);
    } else {
      // These types have a fixed stored width, so the width and decimals of the definition are
      // ignored: 8 for a date, 1 for a logical, 10 for a memo block number.
      width = type == 'D' ? 8 : type == 'L' ? 1 : 10;
    }
    uint8_t* d = &header[size_t(first) + i * size_t(size)];
    std::memcpy(d, name.data(), name.size());
    if (level7) {
      d[32] = uint8_t(type), d[33] = uint8_t(width), d[34] = uint8_t(decimals);
    } else {
      d[11] = uint8_t(type), d[16] = uint8_t(width), d[17] = uint8_t(decimals);
    }
    recordLength += uint32_t(width);
  }
  // The header stores the record length in 16 bits.
  if (recordLength > 0xFFFF) return invalid();
  // The memo type serves as version byte only if the table has a memo field; otherwise the byte
  // has no memo bit, so opening the table does not expect a memo file.
  header[0] = memo ? memoType : (level7 ? 0x04 : 0x03);
  PutLe16(&header[10], static_cast<uint16_t>(recordLength));

  Table table;
  const std::string given = Trim(fileName);
  table.fileName = FSplit(given).ext.empty() ? given + "." + ExtensionInCaseOf(given, "DBF") : given;
  if (memo) {
    // On a file system that tells letter cases apart, "notes.DBF" and
    // "notes.dbf" are two tables with one memo file "notes.dbt": creating the
    // one must not empty the other's memos.
    const std::string ext = FSplit(table.fileName).ext;
    const std::string memoFile = FindSibling(table.fileName, MemoExtension(engine, memoType));
    // The extension includes its point, which substr drops; an extension of only a point names no
    // sibling.
    const std::string owner = ext.size() < 2 ? std::string() : FindSibling(table.fileName, ext.substr(1));
    // If the sibling found is the new table's own name, the table is being created anew and its
    // memo file may be emptied. Only a different, existing table blocks the creation.
    if (FileExistsShort(memoFile) && owner != table.fileName && FileExistsShort(owner)) {
      engine.SetError(err::kAccessDenied,
                      "Memo file " + memoFile + " belongs to table " + owner + ". [CreateDbf]");
      return false;
    }
  }
  uint16_t code = 0;
  table.file = CreateRawFile(table.fileName, code);
  if (table.file) code = table.file->WriteAt(0, header.data(), header.size());
  if (code != 0) {
    table.file.reset();
    engine.SetError(code, "Error writing " + fileName + ". [CreateDbf]");
    return false;
  }
  // CloseDbf rewrites the prolog from table.prolog, so the new header has to be copied there
  // first. State kAppended then makes it add the date and the end mark behind the header.
  std::memcpy(table.prolog.data(), header.data(), dbf::kPrologSize);
  table.headerLength = static_cast<uint16_t>(headerLength);
  table.recordLength = static_cast<uint16_t>(recordLength);
  table.recordCount = 0;
  table.state = HeaderState::kAppended;
  if (!CloseDbf(engine, table)) return false;
  if (memo) {
    std::string memoName = ForceExtension(table.fileName, ExtensionInCaseOf(table.fileName, MemoExtension(engine, memoType)));
    return WriteEmptyMemoFile(engine, memoName, memoType, engine.settings.memoBlockSize, "CreateDbf()");
  }
  return true;
}

// Writes a memo file that holds no memo yet, in one of three layouts chosen by memoType. blockSize
// does not matter for 0x83, whose blocks are fixed at 512 bytes.
bool WriteEmptyMemoFile(Engine& engine, const std::string& fileName, uint8_t memoType, uint16_t blockSize,
                        const std::string& operation) {
  std::string name = DefaultExtension(fileName, MemoExtension(engine, memoType));
  std::string bytes;
  if (memoType == 0x83) {
    // A header block of 512 bytes whose first four bytes, low byte first, give 1 as the next free
    // block, followed by the first byte of that block.
    bytes.assign(513, '\0');
    bytes[0] = 0x01;
    bytes[512] = 0x1A;
  } else if (memoType == 0xF5) {
    bytes.assign(512, '\0');
    // The next free block is the 512-byte header counted in blocks and rounded up: a block size of
    // 64 gives 511 / 64 + 1 = 8, and 512 gives 1. The maximum keeps a block size of 0 from
    // dividing by zero.
    uint32_t next = 511u / std::max<uint16_t>(blockSize, 1) + 1;
    // FoxPro memo headers store their numbers high byte first, unlike the other two layouts.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char(next >> (24 - 8 * i));
    bytes[6] = char(blockSize >> 8);
    bytes[7] = char(blockSize);
  } else {
    bytes.assign(24, '\0');
    bytes[0] = 1;
    // The header has room for eight characters of the file name at bytes 8 to 15; a shorter name
    // is followed by zeros.
    std::string base = FSplit(name).name.substr(0, 8);
    std::memcpy(&bytes[8], base.data(), base.size());
    bytes[18] = 0x02;
    bytes[19] = 0x01;
    // Low byte first: a block size of 512 is stored as 0 and 2.
    bytes[20] = char(blockSize & 0xFF);
    bytes[21] = char(blockSize >> 8);
  }
  uint16_t code = 0;
  auto file = CreateRawFile(name, code);
  if (!file) {
    engine.SetError(code, "Cannot create memo file " + name + " [" + operation + "]");
    return false;
  }
  code = file->WriteAt(0, bytes.data(), bytes.size());
  if (code != 0) {
    engine.SetError(code, name + " [" + operation + "]");
    return false;
  }
  return true;
}

void TranslateTableRecord(Direction direction, Table& table) {
  // Binary memo block numbers are no text: they keep their bytes.
  std::vector<std::pair<size_t, std::array<char, 4>>> kept;
  // The size test also passes over an empty record buffer, as a closed table has. Each kept entry
  // remembers its offset, so the bytes go back to the same place after the translation.
  for (const auto& f : table.fields)
    if (f.type == 'M' && f.width == 4 && size_t(f.offset) + 4 <= table.record.size()) {
      std::array<char, 4> b;
      std::memcpy(b.data(), table.record.data() + f.offset, 4);
      kept.emplace_back(f.offset, b);
    }
  TranslateRecord(direction, table.oem, table.record.data(), table.record.size(), table.recordLength);
  for (const auto& k : kept) std::memcpy(table.record.data() + k.first, k.second.data(), 4);
}

// The buffer may hold several records in a row. A length of 250 with records of 100 is handled in
// pieces of 100, 100 and 50, and the first byte of each, the deleted mark, is left out.
void TranslateRecord(Direction direction, bool oem, char* buffer, size_t length, size_t recordLength) {
  if (!oem || recordLength == 0) return;
  for (size_t at = 0; at < length; at += recordLength) {
    size_t n = std::min(recordLength, length - at);
    if (n <= 1) continue;
    if (direction == Direction::kToOem) base::AnsiToOemInPlace(buffer + at + 1, n - 1);
    else base::OemToAnsiInPlace(buffer + at + 1, n - 1);
  }
}

namespace {

// User offsets follow from field sizes and need not be aligned for the type, so values are copied
// bytewise instead of through a cast pointer.
template <typename T>
void Store(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// from_chars accepts neither leading blanks nor a plus sign, hence the trimming. Blank, unreadable
// or out-of-range text gives 0, and it does not depend on the locale.
double ParseDouble(std::string_view s) {
  std::string t = Trim(s);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() ? v : 0;
}

// The whole number at the start of a field's text (digits after a point
// dropped), kept inside 64 bits.
int64_t ParseWhole(std::string_view s) {
  // from_chars stops at the first character that is no digit, so "12.7" gives 12 and ".5" gives 0.
  std::string t = Trim(s);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // On overflow from_chars leaves v unchanged, so the sign in the text decides which limit is
  // returned.
  if (r.ec == std::errc::result_out_of_range) return t[0] == '-' ? INT64_MIN : INT64_MAX;
  if (r.ec != std::errc()) return 0;
  return v;
}

// Ten digits can exceed 32 bits: a memo field with "9999999999" gives 2147483647 instead of a
// wrapped number.
int32_t ParseInt32(std::string_view s) {
  return static_cast<int32_t>(std::clamp<int64_t>(ParseWhole(s), INT32_MIN, INT32_MAX));
}

// The stored text of a numeric field is kept when the user value is the
// one it reads as: a number, or the asterisks of an earlier overflow.
bool KeepsStoredNumber(const FieldInfo& f, std::string_view stored, const uint8_t* u) {
  const std::string t = Trim(stored);
  double ignored = 0;
  // Blank text is not kept, so a 0 from the user is written out as a number. Text that is neither
  // a number nor all asterisks is replaced too.
  if (t.empty() || (!NumberOfText(t, ignored) && t.find_first_not_of('*') != std::string::npos)) return false;
  uint8_t read[8] = {};
  // The stored text is read just as RecordToUser reads it and compared byte by byte. "  007" with
  // user value 7 stays as it is instead of becoming "    7", and "*****" reads as 0, so an
  // untouched 0 keeps the asterisks.
  NumberToUser(f, stored, read);
  return std::memcmp(read, u, f.UserSize()) == 0;
}

// An empty date can arrive as blanks or as separators without digits, eight or ten characters
// long; each counts as no date.
bool IsBlankDatePicture(const std::string& s) {
  static const char* kBlank[] = {"        ", "          ", "  /  /  ", "  /  /    ", "  -  -  ",
                                 "  -  -    ", "  .  .  ", "  .  .    "};
  if (s.empty()) return true;
  for (const char* b : kBlank)
    if (s == b) return true;
  return false;
}

bool Digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// YYYYMMDD of a date text in the current type, eight blanks when empty or
// unreadable.
std::string DateTextToStored(const Dates& dates, std::string text) {
  // Text of the expected length goes straight to the splitting below; any other length must first
  // pass ValidDate or it counts as empty.
  const size_t expected = dates.FourDigitYears() ? 10 : 8;
  if (text.size() != expected && !dates.ValidDate(text)) text.clear();
  if (IsBlankDatePicture(text)) return std::string(8, ' ');
  const int type = dates.DateType();
  const char sep = dates.DateSeparator();
  std::string parts[3];
  size_t a = text.find(sep), b = a == std::string::npos ? a : text.find(sep, a + 1);
  if (b == std::string::npos) return std::string(8, ' ');
  parts[0] = text.substr(0, a);
  parts[1] = text.substr(a + 1, b - a - 1);
  parts[2] = text.substr(b + 1);
  std::string y, m, d;
  // Type 1 is year, month, day; 2 and above day, month, year; the rest month, day, year. With type
  // 0 and "/" as separator, "12/31/1999" is stored as "19991231".
  if (type == 1) y = parts[0], m = parts[1], d = parts[2];
  else if (type >= 2) d = parts[0], m = parts[1], y = parts[2];
  else m = parts[0], d = parts[1], y = parts[2];
  // Month and day must have two digits each, because the parts are joined without padding:
  // "1/5/1999" would otherwise give a text shorter than eight characters.
  if (!Digits(y) || !Digits(m) || !Digits(d) || m.size() != 2 || d.size() != 2) return std::string(8, ' ');
  if (y.size() == 2) y = dates.CenturyDigits(y) + y;
  if (y.size() != 4) return std::string(8, ' ');
  return y + m + d;
}

}  // namespace

// Fills the user buffer from table.record, which must already be in ANSI. The buffer needs at
// least UserRecordSize bytes, and the offsets are those AssignUserOffsets made when the table was
// opened.
void RecordToUser(Engine& engine, const Table& table, uint8_t* user) {
  const char* raw = table.record.data();
  user[0] = raw[0] == '*' ? 1 : 0;
  for (const auto& f : table.fields) {
    uint8_t* u = user + f.userOffset;
    std::string_view text(raw + f.offset, f.width);
    switch (f.type) {
      case 'C':
        // The length is the full field width, so trailing blanks belong to the user's text.
        u[0] = f.width;
        std::memcpy(u + 1, text.data(), f.width);
        break;
      case 'D': {
        std::string date = engine.dates.StoredToText(text.substr(0, std::min<size_t>(8, text.size())));
        // One length byte and cap characters fill exactly the width + 3 bytes of UserSize. The
        // area is cleared first so that no characters of a longer, earlier date remain behind a
        // short one.
        size_t cap = size_t(f.width) + 2;
        if (date.size() > cap) date.resize(cap);
        std::memset(u, 0, size_t(f.width) + 3);
        u[0] = static_cast<uint8_t>(date.size());
        std::memcpy(u + 1, date.data(), date.size());
        break;
      }
      case 'N': case 'F':
        NumberToUser(f, text, u);
        break;
      case 'L': {
        char c = f.width > 0 ? text[0] : ' ';
        // Blank, "?" and any other letter read as false; the user buffer has no third state.
        u[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
        break;
      }
      case 'M':
        // A memo field four bytes wide holds its block number in binary.
        if (f.width == 4) Store<int32_t>(u, int32_t(uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
                                                    uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24));
        else Store<int32_t>(u, ParseInt32(text));
        break;
      default: break;
    }
  }
}

// NumberText must choose by the same Form, since the user buffer itself does not tell which of the
// three types it holds.
void NumberToUser(const FieldInfo& f, std::string_view text, uint8_t* u) {
  switch (f.Form()) {
    case NumberForm::kInt32: Store<int32_t>(u, ParseInt32(text)); break;
    case NumberForm::kInt64: Store<int64_t>(u, ParseWhole(text)); break;
    case NumberForm::kDouble: Store<double>(u, ParseDouble(text)); break;
  }
}

// The result can be longer than the field; UserToRecord checks for that and writes asterisks
// instead of cutting off digits.
std::string NumberText(const FieldInfo& f, const uint8_t* u) {
  switch (f.Form()) {
    case NumberForm::kInt32: return IntText(Load<int32_t>(u), f.width);
    case NumberForm::kInt64: return IntText(Load<int64_t>(u), f.width);
    case NumberForm::kDouble: break;
  }
  return FixedText(Load<double>(u), f.decimals, f.width);
}

// Returns the name of the first field whose number did not fit, or an empty string; the other
// fields are still written. table.record must hold the stored record beforehand, because numeric
// fields are compared with their old text.
std::string UserToRecord(Engine& engine, Table& table, const uint8_t* user) {
  std::string overflow;
  char* raw = table.record.data();
  raw[0] = user[0] ? '*' : ' ';
  for (const auto& f : table.fields) {
    const uint8_t* u = user + f.userOffset;
    char* out = raw + f.offset;
    std::string text;
    switch (f.type) {
      case 'C': {
        // The length byte comes from the user and may exceed the field, so the width limits it.
        size_t len = std::min<size_t>(u[0], f.width);
        text.assign(reinterpret_cast<const char*>(u + 1), len);
        break;
      }
      case 'D': {
        size_t len = std::min<size_t>(u[0], size_t(f.width) + 2);
        text = DateTextToStored(engine.dates, std::string(reinterpret_cast<const char*>(u + 1), len));
        break;
      }
      case 'N': case 'F': {
        // Skipping the copy at the end of the loop leaves the stored bytes exactly as they were.
        if (KeepsStoredNumber(f, std::string_view(out, f.width), u)) continue;
        text = NumberText(f, u);
        if (text.size() > f.width) {
          text.assign(f.width, '*');
          if (overflow.empty()) overflow = f.name;
        }
        break;
      }
      case 'L':
        // A stored "?" or blank reads as 0 and is therefore written back as "F".
        text = u[0] ? 'T' : 'F';
        break;
      case 'M': {
        // Block 0 is the memo file's header, never a memo: no memo is blank.
        int32_t block = Load<int32_t>(u);
        if (f.width == 4) {
          const uint32_t b = uint32_t(block);
          // Low byte first, as RecordToUser reads it; block 0 is stored here as four zero bytes,
          // not as blanks.
          text.assign({char(b), char(b >> 8), char(b >> 16), char(b >> 24)});
        } else if (block != 0) {
          text = IntText(block, f.width);
          if (text.size() > f.width) {
            text.assign(f.width, '*');
            if (overflow.empty()) overflow = f.name;
          }
        }
        break;
      }
      default:
        continue;
    }
    // Text shorter than the field is filled with blanks on the right, so an empty text, as for
    // block 0 of a wider memo field, leaves the whole field blank.
    size_t n = std::min<size_t>(text.size(), f.width);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, ' ', f.width - n);
  }
  return overflow;
}

}  // namespace dbase
