// One entry of a remote FTP listing, kept in the shape of the find record the
// engine's listing files hold, and the rules that read it.
//
// The record on disk (320 bytes, little-endian):
//
//   OFFSET SIZE DESCRIPTION
//        0    4 attributes: 0x10 directory, 0x80 normal file
//        4    8 creation time (100 ns ticks since 1601-01-01, 0 when unknown)
//       12    8 last access time (same form)
//       20    8 last write time (same form)
//       28    4 size, high 32 bits
//       32    4 size, low 32 bits
//       36    4 reserved, 0
//       40    4 reserved, 0
//       44  260 file name, zero-terminated; a symbolic link carries
//               "-> target" after the terminating zero
//      304   14 alternate (short) name, zero-terminated, unused here
//      318    2 padding, 0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace myftp {

constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrNormal = 0x80;
constexpr size_t kFindDataSize = 320;
constexpr size_t kFindNameSize = 260;

struct FindData {
  uint32_t attributes = kAttrNormal;
  uint64_t creationTime = 0;
  uint64_t lastAccessTime = 0;
  uint64_t lastWriteTime = 0;
  uint64_t size = 0;
  std::array<char, kFindNameSize> fileName{};
  std::array<char, 14> alternateName{};

  // The name up to its terminating zero.
  std::string Name() const;
  bool IsDirectory() const { return (attributes & kAttrDirectory) != 0; }
};

// The 320 bytes of the record.
std::string EncodeFindData(const FindData& data);

// Appends the record to `path`, creating the file when it does not exist.
bool WriteFindData(const std::string& path, const FindData& data);

// True when the bytes after the name's terminating zero, read as text up to
// the next zero, are longer than 2 characters and begin with "-> ".
bool SymbolicLink(const FindData& data);

// One line of a LIST reply in the Unix ("drwxr-xr-x 2 u g 4096 Jan 1 10:00
// name") or the DOS ("01-01-26  10:00AM  <DIR>  name") form. Lines of any other
// form ("total 8", blank lines) and names that do not fit the record give
// nothing.
std::optional<FindData> ParseListLine(std::string_view line);

// Every entry of a LIST reply.
std::vector<FindData> ParseListing(std::string_view reply);

// Wildcard match of a listing mask against a name: "*" any run, "?" one
// character, letter case respected; "*.*" and "*" match every name.
bool MatchesMask(std::string_view mask, std::string_view name);

}  // namespace myftp
