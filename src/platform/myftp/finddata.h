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

// A LIST reply read as it arrives, a line at a time, so that only the line
// being received is held. Lines end where the listing's first line ended:
// with CR LF, or with a bare LF when the first line did; in a CR LF listing
// a bare LF, and in either form a CR, is part of a name and stays in it for
// the caller to refuse.
//
// A name with a line break may also reach us already split: curl turns
// every CR of a listing into a line end. The piece after such a break is
// no listing line, so an entry followed by a line that is not one (nor
// empty) is left out with that line: its name went on past the break.
class ListingReader {
 public:
  // Feeds the next bytes; `entry` is called for each entry in them.
  template <typename OnEntry>
  void Feed(std::string_view bytes, OnEntry&& entry) {
    for (char c : bytes) {
      line_ += c;
      if (c != '\n' || !TakeLine()) continue;
      Line(entry);
      line_.clear();
    }
  }
  // The last line when the reply did not end with a line end.
  template <typename OnEntry>
  void Finish(OnEntry&& entry) {
    while (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (!line_.empty()) Line(entry);
    line_.clear();
    if (pending_) entry(*pending_);
    pending_.reset();
  }

 private:
  template <typename OnEntry>
  void Line(OnEntry& entry) {
    if (line_.empty()) return;
    std::optional<FindData> parsed = ParseEntryLine(line_);
    if (parsed && pending_) entry(*pending_);
    pending_ = std::move(parsed);
  }
  // Whether line_ (ending in LF) is a whole line; cuts its line end off when
  // so.
  bool TakeLine();
  static std::optional<FindData> ParseEntryLine(std::string_view line);

  enum class End { Unknown, Lf, CrLf };
  End end_ = End::Unknown;
  std::string line_;
  std::optional<FindData> pending_;  // the last entry, until the next line shows it whole
};

// Every entry of a LIST reply.
std::vector<FindData> ParseListing(std::string_view reply);

// Wildcard match of a listing mask against a name: "*" any run, "?" one
// character, letter case respected; "*.*" and "*" match every name.
bool MatchesMask(std::string_view mask, std::string_view name);

}  // namespace myftp
