// The multi-tag index file: its byte layout, the three key encodings and
// their comparisons, and a bounds-checked view of one node.
//
// The file is addressed in 512-byte blocks; every structure after the
// header is 1024 bytes (two blocks) and named by its first block. New
// structures are appended; nothing is ever reused. Little-endian.
//
// Header (blocks 0-3):
//   OFFSET SIZE DESCRIPTION
//   0      1    version 2
//   1      3    creation date: year - 1900, month, day
//   4      16   table name without folder and extension, NUL-terminated
//   20     2    block size in blocks (2)      22 2 block size in bytes (1024)
//   24     1    production flag (1)           25 1 tag-table entries (48)
//   26     2    tag-table entry length (32)   28 1 tags in use
//   32     4    block counter (written, never read)
//   44     3    date of last update
//   512    1536 tag table: 48 entries of 32 bytes; entry 0 heads the name
//               tree, entries 1..count are the tags in creation order
// Tag-table entry:
//   0 4 block of the tag header   4 11 name, upper case, NUL-terminated
//   16 1 left   17 1 right   18 1 parent (the name tree)
//   19 1 2      20 1 key type "C" "N" "D"
// Tag header (1024 bytes; after the build only the first 983 rewritten):
//   0 4 root block   8 1 flags 0x10, +0x08 descending, +0x40 unique
//   9 1 key type     12 2 key length (1..100; N 12, D 8)
//   14 2 keys per node = 1012 div entry length   16 2 1 for D keys
//   18 2 entry length = key length rounded up to 4, plus 4
//   23 1 unique      24 221 key expression, NUL-terminated
//   245 1 has a FOR condition   246 1 some record satisfied it
//   762 221 FOR condition, NUL-terminated
// Node (1024 bytes):
//   0 2 key count n   8 (n+1) x entry length: entries
//   entry: 4 record number (leaf) or child block (branch), then the key,
//   zero-padded. Entry n holds only a number: 0 in a leaf, the rightmost
//   child in a branch. A branch key is the highest key below its child.
// Keys: C the key's bytes (unsigned comparison); D the date number as an
// IEEE double (blank date 1e100); N the 12-byte decimal form of
// EncodeNumericKey. A descending tag only swaps the comparison.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byteorder.h"

namespace dbase::mdx {

constexpr int kBlock = 512;
constexpr int kNodeSize = 1024;
constexpr int kHeaderSize = 2048;
constexpr int kMinFileSize = 3072;
constexpr int kTagTable = 512;
constexpr int kTagEntrySize = 32;
constexpr int kMaxTags = 47;
constexpr int kAnchorSize = 983;
constexpr int kMaxKeyLength = 100;
constexpr int kNumericKeyLength = 12;
constexpr int kDateKeyLength = 8;
constexpr int kMaxExpression = 220;
constexpr int kMaxDepth = 64;  // deeper than any tree a file can hold

namespace tag {
constexpr int kRoot = 0, kFlags = 8, kKeyType = 9, kKeyLength = 12, kMaxKeys = 14, kDateFlag = 16,
              kEntryLength = 18, kUnique = 23, kKeyExpr = 24, kHasFor = 245, kForSatisfied = 246,
              kForExpr = 762;
constexpr uint8_t kFlagBase = 0x10, kFlagDescending = 0x08, kFlagUnique = 0x40;
}  // namespace tag

inline uint16_t Get16(const uint8_t* p) { return base::Le16(p); }
inline uint32_t Get32(const uint8_t* p) { return base::Le32(p); }
inline void Put16(uint8_t* p, uint32_t v) { base::PutLe16(p, uint16_t(v)); }
inline void Put32(uint8_t* p, uint32_t v) { base::PutLe32(p, v); }

inline int EntryLengthOf(int keyLength) { return (keyLength + 3) / 4 * 4 + 4; }
inline int MaxKeysOf(int entryLength) { return 1012 / entryLength; }

// The 12-byte key of a number written in fixed-point text with `decimals`.
std::string EncodeNumericKey(std::string_view text, int decimals);
std::string NumericKeyOf(double value, int decimals);
std::string DateKeyOf(double julian);
double DateOfKey(const uint8_t* key);

// -1, 0, +1.
int CompareChar(const uint8_t* a, const uint8_t* b, int length);
int CompareNumeric(const uint8_t* a, const uint8_t* b);
int CompareDate(const uint8_t* a, const uint8_t* b);
int CompareKeys(char type, const uint8_t* a, const uint8_t* b, int length);

// A node buffer with the layout above; counts are checked by the reader.
struct Node {
  uint8_t bytes[kNodeSize];
  int entryLength = 16;
  int Count() const { return Get16(bytes); }
  void SetCount(int n) { Put16(bytes, uint32_t(n)); }
  uint8_t* Entry(int i) { return bytes + 8 + i * entryLength; }
  const uint8_t* Entry(int i) const { return bytes + 8 + i * entryLength; }
  uint32_t Number(int i) const { return Get32(Entry(i)); }
  void SetNumber(int i, uint32_t v) { Put32(Entry(i), v); }
  const uint8_t* Key(int i) const { return Entry(i) + 4; }
  uint8_t* Key(int i) { return Entry(i) + 4; }
  bool IsLeaf() const { return Number(Count()) == 0; }
  void Clear() { std::memset(bytes, 0, sizeof bytes); }
  // Moves entries pos..n (with the pointer slot) up and writes the entry.
  void InsertAt(int pos, uint32_t number, const uint8_t* key, int keyLength);
  // Moves entries pos+1..n (with the pointer slot) down over entry pos.
  void RemoveAt(int pos);
};

}  // namespace dbase::mdx
