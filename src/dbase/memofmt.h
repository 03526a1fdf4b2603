// Byte-level access to an open memo file (layout in memo.h). Every function
// answers 0 or an error code and never reads past the file's end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbase/memo.h"

namespace dbase::memofmt {

bool IsDbase4(uint8_t type);
int64_t FileSize(MemoFile& m);  // -1 on failure
// File size / block size, at least 1.
int64_t FileBlocks(MemoFile& m);

struct BlockInfo {
  int64_t dataStart = 0;
  int64_t length = -1;  // cut at the file's end; -1: text up to 0x1A
  bool header = false;
  std::string head;     // the first bytes of the block, as read
  int64_t headAt = 0;   // their file offset
};
// 1003 for a block outside the file, 30 for an unreadable block or a
// dBASE IV length below its own header.
// `knownSize`: the file's size when the caller knows it (-1: ask).
uint16_t DetectBlock(MemoFile& m, int32_t block, BlockInfo& info, int64_t knownSize = -1);
uint16_t ReadData(MemoFile& m, const BlockInfo& info, std::string& out);
// Bytes from dataStart to the first 0x1A or the file's end.
int64_t UnknownLength(MemoFile& m, int64_t dataStart);

// `end`: the file's size rounded up to a block boundary, where a memo at the
// end goes. Nothing is written: a write there fills the gap with zeros.
uint16_t PadToBlock(MemoFile& m, int64_t& end);
uint16_t ReadFirstField(MemoFile& m, uint32_t& value);
uint16_t WriteFirstField(FileIo& file, uint8_t type, uint32_t value);
uint16_t WriteBlockHeader(FileIo& file, uint8_t type, int64_t offset, int64_t dataLength);
std::string BlockHeader(uint8_t type, int64_t dataLength);

// Blocks a stored dBASE IV memo of `total` bytes (its header included)
// covers: the blocks its bytes reach, no more, whoever wrote it.
int64_t BlocksOf(int64_t total, int blockSize);

// Block ranges [first, end) that memos use, sorted and merged.
using Extents = std::vector<std::pair<int64_t, int64_t>>;

// What a dBASE IV write may take. The released-block chain is trusted only
// when it is sound: its links rise, each run lies inside the file, overlaps
// no other run and no block a memo of the table uses, and does not start on
// a memo's header; at most 100 runs. A chain that fails any of these is
// neither written into nor taken from: the memo goes to the end of the file
// and the header update after the write leaves the chain behind. The blocks
// in use are asked for once, and only when a chain exists.
class Space {
 public:
  explicit Space(std::function<Extents()> usedBlocks) : usedBlocks_(std::move(usedBlocks)) {}
  const Extents& Used();

 private:
  std::function<Extents()> usedBlocks_;
  bool known_ = false;
  Extents used_;
};

// Gives `count` blocks from `first` back to a sound, non-empty chain (an
// empty chain records nothing); blocks that a memo or a run already holds
// are not given.
uint16_t ReleaseRun(MemoFile& m, Space& space, int32_t first, int64_t count);
// Finds `blocksNeeded` blocks: the old memo's place when large enough, a
// released run, or the end of the file padded to `end`. A memo placed at
// the end leaves the header's first field to UpdateMemoHeader, which
// follows every write.
uint16_t Allocate(MemoFile& m, Space& space, uint32_t blocksNeeded, int32_t oldBlock, int64_t end, int32_t& placed);

}  // namespace dbase::memofmt
