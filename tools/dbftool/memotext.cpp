// Memo blocks: dBASE III text up to 0x1A, dBASE IV blocks with the header
// FF FF 08 00 and a total length, FoxPro blocks with a big-endian type and
// length. Block size: 512 for dBASE III, offset 20 (dBASE IV) or the
// big-endian word at offset 6 (FoxPro); 0 means 512.
#include "memotext.h"

#include <algorithm>

#include "dbase/tzfile.h"

namespace dbftool {
namespace {
constexpr uint32_t kMaxMemo = 64u << 20;
}

std::optional<std::string> ReadMemo(const std::string& path, uint8_t version, int32_t block) {
  if (block <= 0) return std::nullopt;
  uint16_t code = 0;
  auto file = dbase::OpenRawFile(path, dbase::openmode::kRead | dbase::openmode::kDenyNone, code);
  if (!file) return std::nullopt;
  int64_t size = 0;
  file->Size(size);
  unsigned char header[24] = {};
  size_t got = 0;
  file->ReadAt(0, header, sizeof header, got);
  const bool fox = version == 0xF5;
  uint32_t blockSize = 512;
  if (fox && got >= 8) blockSize = uint32_t(header[6]) << 8 | header[7];
  else if (version != 0x83 && got >= 22) blockSize = uint32_t(header[20]) | uint32_t(header[21]) << 8;
  if (blockSize == 0) blockSize = 512;
  const int64_t offset = int64_t(block) * blockSize;
  if (offset >= size) return std::nullopt;
  unsigned char head[8] = {};
  file->ReadAt(offset, head, sizeof head, got);
  int64_t start = offset, length = 0;
  if (fox) {
    if (got < 8) return std::nullopt;
    length = int64_t(uint32_t(head[4]) << 24 | uint32_t(head[5]) << 16 | uint32_t(head[6]) << 8 | head[7]);
    start = offset + 8;
  } else if (got >= 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    length = int64_t(uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24) - 8;
    start = offset + 8;
  } else {
    length = -1;  // text up to 0x1A
  }
  const int64_t left = size - start;
  if (length < -1 || length > left) length = left;  // a length past the end is cut there
  const size_t want = size_t(std::min<int64_t>(length < 0 ? left : length, kMaxMemo));
  std::string bytes(want, '\0');
  file->ReadAt(start, bytes.data(), want, got);
  bytes.resize(got);
  if (length < 0) {
    size_t end = bytes.find('\x1A');
    if (end != std::string::npos) bytes.resize(end);
  }
  return bytes;
}

bool IsText(const std::string& bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\r' && u != '\n';
  });
}

}  // namespace dbftool
