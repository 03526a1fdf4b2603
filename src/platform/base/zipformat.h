// The ZIP records the book reader walks itself: the end records, the central
// directory and the local headers. All integers are little-endian; every read
// is checked against the bytes actually there.
//
// End of central directory (EOCD), the file's last 22 bytes for a book:
//   0  4  signature 0x06054b50      12 4  size of the central directory
//   4  2  this disk                 16 4  stored offset of the central directory
//   6  2  disk of the directory     20 2  comment length
//   8  2  entries on this disk
//   10 2  entries in all
//
// Zip64 locator, the 20 bytes right before the EOCD when present:
//   0  4  signature 0x07064b50      8  8  stored offset of the zip64 end record
//   4  4  disk of the zip64 record  16 4  number of disks
//
// Zip64 end record, right before the locator (56 bytes plus extensible data):
//   0  4  signature 0x06064b50      24 8  entries on this disk
//   4  8  size of the rest          32 8  entries in all
//   12 2  made by, 14 2 needed      40 8  size of the central directory
//   16 4  this disk, 20 4 cd disk   48 8  stored offset of the central directory
//
// Central directory header (46 bytes, then name, extra field, comment):
//   0  4  signature 0x02014b50      20 4  compressed size
//   4  2  made by                   24 4  uncompressed size
//   6  2  needed                    28 2  name length
//   8  2  flags (bit 0 encrypted,   30 2  extra length
//         bit 3 sizes follow data,  32 2  comment length
//         bit 6 strong encryption)  34 2  disk start
//   10 2  method (0 stored,         36 2  internal attributes
//         8 deflated, 99 AES)       38 4  external attributes
//   12 2  DOS time, 14 2 DOS date   42 4  stored offset of the local header
//   16 4  CRC-32
// A size or offset of 0xFFFFFFFF is in the zip64 extra field (id 0x0001),
// which holds, in this order, only the values that overflowed: uncompressed
// size, compressed size, local header offset (8 bytes each), disk (4).
//
// Local header (30 bytes, then name and extra field, then the data):
//   0  4  signature 0x04034b50      26 2  name length
//   6  2  flags, 8 2 method         28 2  extra length
//   14 4  CRC-32 (zero with bit 3; the directory's values count)
//
// The offset-shift rule: an archive may sit behind other bytes with its stored
// offsets counted from some other origin. The central directory really ends
// where the end record (or the zip64 end record, when there is one) begins,
// so
//   real position of the central directory = that position - directory size
//   shift = real position - stored offset of the directory
// and the shift is added to every stored offset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byteorder.h"

namespace platform::zipformat {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr int kEndSize = 22;
constexpr int kZip64LocatorSize = 20;
constexpr int kZip64EndSize = 56;
constexpr int kCentralSize = 46;
constexpr int kLocalSize = 30;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagEncrypted = 1 << 0;
constexpr uint16_t kFlagDataDescriptor = 1 << 3;
constexpr uint16_t kFlagStrongEncryption = 1 << 6;

// External attributes: the MS-DOS attributes in the low byte (0x10 a
// folder); an archive made on a Unix host (made by's high byte 3) keeps the
// file's mode in the high half, its type in the mode's top four bits.
constexpr uint32_t kDosFolder = 0x10;
constexpr int kHostUnix = 3;
constexpr uint32_t kUnixType = 0170000;
constexpr uint32_t kUnixFolder = 0040000;

using base::Le16;
using base::Le32;
using base::Le64;

struct Entry {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;  // as stored: the shift is not applied
};

// Where the directory is and how many entries it claims, from the end
// records. The caller reads the file's tail; `tailAt` is the file position of
// tail[0], and the tail ends with the file.
struct EndInfo {
  int64_t directoryAt = 0;   // real position
  uint64_t directorySize = 0;
  uint64_t entries = 0;
  int64_t shift = 0;
  bool zip64 = false;
};

// Reads the end records from `tail` (the file's last bytes, at least 22; 98
// or more to see zip64 records). Needs the zip64 end record when the locator
// points elsewhere than right before it: `readAt` fetches `n` bytes at a real
// position into `out`, false when they are not there. Returns "" or why the
// archive is not readable.
using ReadAt = std::function<bool(int64_t at, size_t n, std::string& out)>;
std::string ReadEnd(const std::string& tail, int64_t tailAt, const ReadAt& readAt, EndInfo& end);

// Parses `count` directory headers from `bytes`. Returns "" or why the
// directory is damaged.
std::string ReadDirectory(const std::string& bytes, uint64_t count, std::vector<Entry>& entries);

// Bytes from the start of the local header to the entry's data; 0 when the
// header is not a local header.
uint64_t LocalDataOffset(const unsigned char* header, size_t have);

}  // namespace platform::zipformat
