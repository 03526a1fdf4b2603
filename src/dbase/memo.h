// Memo files: the texts and binary data of a table's memo fields, kept in
// a file of fixed-size blocks beside the table.
//
// A memo field (type M, width 10) holds the memo's first block number as
// right-aligned decimal text; blanks or 0 mean no memo. Byte offset of a
// block = block number x block size. Block 0 is the file header.
//
// dBASE III ("DBT", type 0x83), block size always 512, new file 513 bytes:
//   OFFSET SIZE DESCRIPTION
//   0      4    next available block, uint32 LE (1 in a new file)
//   4      508  0
//   512    1    0x1A in a new file (the first memo is written over it)
//   A memo is the text itself ended by one 0x1A; no header, no length.
//
// dBASE IV ("DBT", types 0x8B and 0x8C), new file 24 bytes:
//   0      4    next available block / head of the released-block chain, LE
//   4      4    0
//   8      8    memo file name without folder and extension, 0-padded
//   16     2    0
//   18     2    bytes 02 01: the block size field is valid
//   20     2    block size, uint16 LE (0 means 512)
//   22     2    0
//   Memo block header, 8 bytes at the memo's first block:
//   0      2    FF FF
//   2      2    08 00 (header length)
//   4      4    total length including these 8 bytes, int32 LE
//   A dBASE IV memo of data length L is given (L + 8) / block size + 1
//   blocks; released, it gives back the blocks its bytes cover (another
//   memo may start right after them). Released runs form a chain ordered
//   by block number: each run
//   starts with (next run's block int32 LE, blocks in this run int32 LE).
//   A link at or past the file's block count, or with low 16 bits 0xFFFF,
//   ends the chain.
//
// FoxPro ("FPT", type 0xF5), new file 512 bytes, integers big-endian:
//   0      4    next available block (511 / block size + 1 in a new file)
//   4      2    0
//   6      2    block size
//   8      504  0
//   Memo block header, 8 bytes: type (1 = text) and data length.
//
// A "DBT" block that does not start with FF FF 08 00 is read as dBASE III
// text up to the first 0x1A or the end of the file. Writers of a shared memo
// file exclude each other with a lock on byte 10 of the memo file; readers
// take no lock.
//
// Every read is bounded by the file: a block past the end is error 1003, a
// stored length is cut at the end of the file (a length 0x7FFFFFFF left by
// an unfinished write reads what is there), a dBASE IV length below its own
// header is error 30, and chain walks stop after 100 runs. A released-block
// chain that loops, leaves the file or reaches a block a memo of the table
// uses is neither written into nor taken from: writes then go to the end.
// A memo written through the text driver ends with its last line end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/tzfile.h"

namespace dbase {

class Engine;
struct WorkArea;

namespace memo {
constexpr uint8_t kDbase3 = 0x83;
constexpr uint8_t kFoxPro = 0xF5;
constexpr int kHeaderSize = 8;
constexpr int64_t kLockByte = 10;
constexpr int kLineWidth = 254;
constexpr int kChunk = 32767;
constexpr int kMaxChainVisits = 100;
// No memo is read into memory beyond this size.
constexpr int64_t kMaxMemoBytes = int64_t(1) << 28;

namespace code {
constexpr uint16_t kWriteFault = 29;
constexpr uint16_t kReadFault = 30;
constexpr uint16_t kInvalidAddress = 1003;
constexpr uint16_t kDiskFull = 1004;
constexpr uint16_t kWriteError = 1005;
constexpr uint16_t kAlreadyOpen = 1007;
constexpr uint16_t kPackSpace = 1012;
constexpr uint16_t kCannotLock = 1017;
constexpr uint16_t kCannotUnlock = 1018;
constexpr uint16_t kNoMemoFile = 1019;
}  // namespace code
}  // namespace memo

enum class BlobMode : uint8_t { kNone = 0, kRead = 1, kWrite = 2 };

// One byte stream over one memo at a time.
struct BlobDescriptor {
  bool open = false;
  BlobMode mode = BlobMode::kNone;
  int64_t length = -1;  // data length; -1 unknown (text read up to 0x1A)
  int64_t dataStart = 0;
  int32_t headerSize = 0;
  int64_t position = 0;  // relative to dataStart
  int32_t block = 0;
  int8_t translation = 0;  // -1 undecided, 0 none, 1 OEM/ANSI
  bool unknownSize = false;
  int64_t written = 0;
  int64_t fileEnd = 0;  // the file's block-aligned size when the write began
  // The header's first field before a write of unknown size claimed the
  // end of the file; put back when nothing was written.
  bool claimedEnd = false;
  uint32_t formerFirst = 0;
};

// The memo descriptor of one work area, from USE to CloseArea.
struct MemoFile {
  std::unique_ptr<FileIo> file;
  std::string fileName;
  uint8_t type = 0x8B;
  uint16_t blockSize = 512;
  bool locked = false;
  BlobDescriptor blob;
  // Free bytes on the volume as last measured, less what was written since:
  // the volume is asked again only when a write comes near it.
  int64_t roomLeft = -1;
};

// A memo as lines: a hard end (CR), a soft end (0x8D) or none (the line
// was cut at the line width, or the memo's end closed it).
struct MemoLine {
  std::string text;
  uint8_t end = 0;  // '\r', 0x8D or 0
};
using MemoLines = std::vector<MemoLine>;

// ---- General (current work area)
uint8_t GetMemoType(Engine& engine);
// True on error: 215 for an empty area, 1019 for an area without memo file.
bool CheckMemoArea(Engine& engine, const std::string& operation);
bool LockMemo(Engine& engine);
bool UnlockMemo(Engine& engine);
bool CreateMemofile(Engine& engine, const std::string& name);

// ---- Open and close (the command layer calls these at USE and CloseArea)
// `name` is the memo file's full name. False with the error set.
bool OpenMemofile(Engine& engine, WorkArea& area, const std::string& name);
void CloseMemofile(Engine& engine, WorkArea& area);

// ---- Lines
// Reads the memo at |block| as lines (a limit > 0 stops after that many).
// Block 0 gives no lines.
bool GetMemo(Engine& engine, int32_t block, MemoLines& lines, int limit = 0);
// Writes lines as a new memo (or over the old place where dBASE IV allows);
// the new block number, 0 for no text. `ok` false with the error set.
int32_t EditMemo(Engine& engine, int32_t oldBlock, const MemoLines& lines, bool& ok);
// `fileSize` is the size after the write when the caller knows it (-1: ask).
bool UpdateMemoHeader(Engine& engine, int64_t fileSize = -1);

// The text driver: the memo as a text file of lines. Read gives hard-ended
// lines with CR LF and joins soft-ended and cut lines with the next one, so
// a reader gets the text back as it was written. There is no line-count
// limit: a memo is never shortened by reading and saving it.
class MemoText {
 public:
  MemoText(Engine& engine, int32_t& block) : engine_(engine), block_(block) {}
  // I/O results: 0, 100 read failed, 101 write failed, 102 wrong mode.
  int Reset();
  int Rewrite();
  int Append();
  // The next delivered piece; false at the end.
  bool Read(std::string& piece);
  std::string ReadAll();
  int Write(std::string_view text);
  int Close();

 private:
  void Store(uint8_t end);
  void Put(char ch);
  Engine& engine_;
  int32_t& block_;
  int32_t oldBlock_ = 0;
  int mode_ = 0;  // 0 closed, 1 input, 2 output
  MemoLines lines_;
  size_t delivered_ = 0;
  std::string pending_;
  bool soft_ = false;
  bool pendingCr_ = false;  // a CR whose LF may come with the next byte
};

// Whole-text helpers over the driver (the memo's stored code page).
bool ReadMemoText(Engine& engine, int32_t block, std::string& text);
// Replaces the memo at `block` by `text`; `block` receives the new number.
bool WriteMemoText(Engine& engine, int32_t& block, std::string_view text);
// The block number a memo field's text holds (right-aligned digits; blanks
// or anything else read as 0).
int32_t BlockOfText(std::string_view fieldText);
// LOCATE's memo test: a substring of some line (upper-cased in the table's
// code page unless case-sensitive; `search` is given ready, in that code
// page).
bool MemoContains(Engine& engine, const std::string& search, const std::string& fieldText, bool caseSensitive);

// ---- Blob streams
// Opens the area's blob descriptor over |block|. Write mode with size > 0
// places a memo of that size; size <= 0 goes to the end with an unknown
// size. Answers the block (negated for dBASE III), 0 on failure.
int32_t CreateBlobDescriptor(Engine& engine, int32_t block, BlobMode mode, int64_t size, bool oem = false);
int64_t ReadBlobStream(Engine& engine, void* buffer, int64_t count);
int64_t WriteBlobStream(Engine& engine, void* buffer, int64_t count);
int64_t SeekBlobStream(Engine& engine, int64_t offset, int origin);
void DestroyBlobDescriptor(Engine& engine);
// A whole buffer as a memo; length 0 releases the old memo and answers 0.
int32_t StoreBlob(Engine& engine, int32_t block, const void* buffer, int64_t length);
void ReleaseMemo(Engine& engine, int32_t block);
// A memo's raw bytes as stored (no translation), bounded by the file.
bool ReadMemoBytes(Engine& engine, int32_t block, std::string& bytes);

// ---- Pack: every remaining record's memos copied to a new compact file,
// which then replaces the old one by rename (the table is never without a
// memo file). Called by Pack with the table exclusive.
bool PackMemofile(Engine& engine);

}  // namespace dbase
