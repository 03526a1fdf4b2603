// The memo file's bytes: block detection, bounded data reads, padding, the
// header's first field and the dBASE IV released-block chain.
#include "dbase/memofmt.h"

#include <algorithm>
#include <cstring>

#include "base/byteorder.h"

namespace dbase::memofmt {

namespace {
using base::Be32;
using base::Le32;
using base::PutBe32;
using base::PutLe32;
}  // namespace

bool IsDbase4(uint8_t type) { return type != memo::kDbase3 && type != memo::kFoxPro; }

int64_t FileSize(MemoFile& m) {
  int64_t size = 0;
  return m.file && m.file->Size(size) == 0 ? size : -1;
}

// Blocks the file holds, a last partial one included: writes leave the
// gap before a block to the file system's zeros instead of padding first.
int64_t FileBlocks(MemoFile& m) {
  const int64_t size = FileSize(m);
  return std::max<int64_t>(1, (size + m.blockSize - 1) / m.blockSize);
}

uint16_t DetectBlock(MemoFile& m, int32_t block, BlockInfo& info, int64_t knownSize) {
  info = BlockInfo{};
  const int64_t size = knownSize >= 0 ? knownSize : FileSize(m);
  const int64_t offset = int64_t(block) * m.blockSize;
  if (size < 0) return memo::code::kReadFault;
  if (block <= 0 || offset >= size) return memo::code::kInvalidAddress;
  // One read brings the header and, for most memos, all of the data.
  info.head.resize(size_t(std::min<int64_t>(std::max<int>(m.blockSize, 4096), size - offset)));
  size_t got = 0;
  if (m.file->ReadAt(offset, info.head.data(), info.head.size(), got) != 0) return memo::code::kReadFault;
  info.head.resize(got);
  info.headAt = offset;
  uint8_t head[8] = {};
  std::memcpy(head, info.head.data(), std::min<size_t>(got, 8));
  if (m.type == memo::kFoxPro) {
    if (got < 8) return memo::code::kReadFault;
    info.dataStart = offset + 8;
    info.length = std::min<int64_t>(Be32(head + 4), size - info.dataStart);
    info.header = true;
    return 0;
  }
  if (got >= 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    const int32_t total = int32_t(Le32(head + 4));
    if (total < memo::kHeaderSize) return memo::code::kReadFault;
    info.dataStart = offset + 8;
    info.length = std::min<int64_t>(total - memo::kHeaderSize, size - info.dataStart);
    info.header = true;
    return 0;
  }
  info.dataStart = offset;
  info.length = -1;
  return 0;
}

uint16_t ReadData(MemoFile& m, const BlockInfo& info, std::string& out) {
  out.clear();
  const int64_t skip = info.dataStart - info.headAt;
  if (info.length >= 0 && skip >= 0 && skip + info.length <= int64_t(info.head.size())) {
    out.assign(info.head, size_t(skip), size_t(info.length));
    return 0;
  }
  if (info.length < 0 && skip >= 0 && skip <= int64_t(info.head.size())) {
    const size_t eof = info.head.find('\x1A', size_t(skip));
    if (eof != std::string::npos) {
      out.assign(info.head, size_t(skip), eof - size_t(skip));
      return 0;
    }
  }
  if (info.length >= 0) {
    if (info.length > memo::kMaxMemoBytes) return memo::code::kReadFault;
    out.resize(size_t(info.length));
    size_t got = 0;
    if (m.file->ReadAt(info.dataStart, out.data(), out.size(), got) != 0) return memo::code::kReadFault;
    out.resize(got);
    return 0;
  }
  // Text without a header ends at the first 0x1A or at the file's end.
  char chunk[4096];
  int64_t at = info.dataStart;
  for (;;) {
    size_t got = 0;
    if (m.file->ReadAt(at, chunk, sizeof chunk, got) != 0) return memo::code::kReadFault;
    if (got == 0) return 0;
    const char* end = static_cast<const char*>(std::memchr(chunk, 0x1A, got));
    const size_t take = end ? size_t(end - chunk) : got;
    if (int64_t(out.size() + take) > memo::kMaxMemoBytes) return memo::code::kReadFault;
    out.append(chunk, take);
    if (end) return 0;
    at += int64_t(got);
  }
}

int64_t UnknownLength(MemoFile& m, int64_t dataStart) {
  char chunk[4096];
  int64_t at = dataStart;
  for (;;) {
    size_t got = 0;
    if (m.file->ReadAt(at, chunk, sizeof chunk, got) != 0 || got == 0) return at - dataStart;
    const char* end = static_cast<const char*>(std::memchr(chunk, 0x1A, got));
    if (end) return at - dataStart + (end - chunk);
    at += int64_t(got);
  }
}

uint16_t PadToBlock(MemoFile& m, int64_t& end) {
  int64_t size = FileSize(m);
  if (size < 0) return memo::code::kReadFault;
  // A new dBASE III file's 0x1A at 512 is overwritten by the first memo.
  if (m.type == memo::kDbase3 && size == 513) size = 512;
  int64_t padded = (size + m.blockSize - 1) / m.blockSize * m.blockSize;
  if (padded < m.blockSize) padded = m.blockSize;
  end = padded;
  return 0;
}

uint16_t ReadFirstField(MemoFile& m, uint32_t& value) {
  uint8_t b[4] = {};
  size_t got = 0;
  if (m.file->ReadAt(0, b, 4, got) != 0 || got < 4) return memo::code::kReadFault;
  value = m.type == memo::kFoxPro ? Be32(b) : Le32(b);
  return 0;
}

uint16_t WriteFirstField(FileIo& file, uint8_t type, uint32_t value) {
  uint8_t b[4];
  if (type == memo::kFoxPro) PutBe32(b, value);
  else PutLe32(b, value);
  return file.WriteAt(0, b, 4);
}

uint16_t WriteBlockHeader(FileIo& file, uint8_t type, int64_t offset, int64_t dataLength) {
  uint8_t h[8];
  if (type == memo::kFoxPro) {
    PutBe32(h, 1);
    PutBe32(h + 4, uint32_t(dataLength));
  } else {
    h[0] = 0xFF, h[1] = 0xFF, h[2] = 0x08, h[3] = 0x00;
    PutLe32(h + 4, uint32_t(dataLength + memo::kHeaderSize));
  }
  return file.WriteAt(offset, h, sizeof h);
}

std::string BlockHeader(uint8_t type, int64_t dataLength) {
  MemoryIo io(std::string(8, '\0'));
  WriteBlockHeader(io, type, 0, dataLength);
  return io.Bytes();
}

namespace {
// (next, count) at the start of a run; false when unreadable.
bool ReadRun(MemoFile& m, int64_t block, uint32_t& next, uint32_t& count) {
  uint8_t b[8];
  size_t got = 0;
  if (m.file->ReadAt(block * m.blockSize, b, 8, got) != 0 || got < 8) return false;
  next = Le32(b);
  count = Le32(b + 4);
  return true;
}
uint16_t WriteRun(MemoFile& m, int64_t block, uint32_t next, uint32_t count) {
  uint8_t b[8];
  PutLe32(b, next);
  PutLe32(b + 4, count);
  return m.file->WriteAt(block * m.blockSize, b, 8);
}
uint16_t WriteLink(MemoFile& m, int64_t block, uint32_t next) {
  uint8_t b[4];
  PutLe32(b, next);
  return m.file->WriteAt(block * m.blockSize, b, 4);
}
bool EndsChain(uint32_t link, int64_t blocks) { return link == 0 || int64_t(link) >= blocks || (link & 0xFFFF) == 0xFFFF; }
// A run whose first bytes are a stored memo's header (FF FF 08 00) is no
// released run but a live memo the chain was damaged into: writing a link
// or a memo there would destroy it.
bool LiveMemo(uint32_t runNext) { return (runNext & 0xFFFF) == 0xFFFF; }
}  // namespace

int64_t BlocksOf(int64_t total, int blockSize) { return std::max<int64_t>(1, (total + blockSize - 1) / blockSize); }

const Extents& Space::Used() {
  if (!known_) {
    if (usedBlocks_) used_ = usedBlocks_();
    known_ = true;
  }
  return used_;
}

namespace {

bool Overlaps(const Extents& used, int64_t first, int64_t end) {
  // The first range that ends after `first` is the only one that can meet
  // [first, end).
  auto it = std::upper_bound(used.begin(), used.end(), first,
                             [](int64_t at, const std::pair<int64_t, int64_t>& r) { return at < r.second; });
  return it != used.end() && it->first < end;
}

struct Run {
  int64_t first = 0, count = 0;
  uint32_t next = 0;
};

// The chain as the file holds it: false when it is damaged; `runs` empty
// for an empty chain.
bool ReadChain(MemoFile& m, Space& space, int64_t blocks, std::vector<Run>& runs) {
  runs.clear();
  uint32_t head = 0;
  if (ReadFirstField(m, head) != 0) return false;
  if (EndsChain(head, blocks)) return true;
  const Extents& used = space.Used();
  int64_t at = head, free = 1;  // runs lie after the header block, in rising order
  for (int visits = 0; visits < memo::kMaxChainVisits; ++visits) {
    uint32_t next = 0, count = 0;
    // A link back into the header, into an earlier run or onto itself
    // loops; a run past the file's end, on a memo's header or over a
    // memo's blocks is no released run.
    if (at < free || !ReadRun(m, at, next, count) || LiveMemo(next) || count == 0 || at + count > blocks ||
        Overlaps(used, at, at + count))
      return false;
    runs.push_back({at, count, next});
    if (EndsChain(next, blocks)) return true;
    free = at + count;
    at = next;
  }
  return false;
}

}  // namespace

uint16_t ReleaseRun(MemoFile& m, Space& space, int32_t first, int64_t count) {
  const int64_t blocks = FileBlocks(m);
  count = std::min<int64_t>(count, blocks - first);
  if (first <= 0 || count <= 0) return 0;
  std::vector<Run> runs;
  if (!ReadChain(m, space, blocks, runs) || runs.empty()) return 0;
  if (Overlaps(space.Used(), first, first + count)) return 0;
  size_t i = 0;
  while (i < runs.size() && runs[i].first < first) ++i;
  if ((i > 0 && runs[i - 1].first + runs[i - 1].count > first) || (i < runs.size() && first + count > runs[i].first))
    return 0;  // given back twice: the chain keeps what it has
  const uint32_t link = i < runs.size() ? uint32_t(runs[i].first) : runs.back().next;
  if (uint16_t code = WriteRun(m, first, link, uint32_t(count)); code != 0) return code;
  return i == 0 ? WriteFirstField(*m.file, m.type, uint32_t(first)) : WriteLink(m, runs[i - 1].first, uint32_t(first));
}

uint16_t Allocate(MemoFile& m, Space& space, uint32_t blocksNeeded, int32_t oldBlock, int64_t end, int32_t& placed) {
  if (oldBlock > 0 && int64_t(oldBlock) * m.blockSize < end) {
    uint8_t h[8];
    size_t got = 0;
    if (m.file->ReadAt(int64_t(oldBlock) * m.blockSize, h, 8, got) == 0 && got == 8 && h[0] == 0xFF && h[1] == 0xFF) {
      const int64_t total = int32_t(Le32(h + 4));
      // A place is only trusted as far as the file reaches.
      const int64_t room =
          total >= 8 && int64_t(oldBlock) * m.blockSize + total <= end ? BlocksOf(total, m.blockSize) : 0;
      if (room >= blocksNeeded) {
        placed = oldBlock;
        if (room > blocksNeeded) ReleaseRun(m, space, oldBlock + int32_t(blocksNeeded), room - blocksNeeded);
        return 0;
      }
      if (room > 0) ReleaseRun(m, space, oldBlock, room);
    }
  }
  const int64_t blocks = end / m.blockSize;
  placed = int32_t(blocks);
  std::vector<Run> runs;
  if (!ReadChain(m, space, blocks, runs) || runs.empty()) return 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    if (run.count < int64_t(blocksNeeded)) continue;
    placed = int32_t(run.first);
    // The run leaves the chain; what is left of it takes its place there.
    uint32_t link = run.next;
    if (run.count > int64_t(blocksNeeded)) {
      link = uint32_t(run.first + blocksNeeded);
      if (uint16_t code = WriteRun(m, link, run.next, uint32_t(run.count - blocksNeeded)); code != 0) return code;
    }
    return i == 0 ? WriteFirstField(*m.file, m.type, link) : WriteLink(m, runs[i - 1].first, link);
  }
  // At the end: the last run's link follows the new end.
  return WriteLink(m, runs.back().first, uint32_t(blocks + blocksNeeded));
}

}  // namespace dbase::memofmt
