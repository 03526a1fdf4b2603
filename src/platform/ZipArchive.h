// Our stand-in for the ZIP archive component: open an archive with a password,
// find entries by name or mask in archive order, extract one into a stream,
// close. Built on libzip.
//
// An archive may sit behind other bytes (appended to an executable) with its
// stored offsets counted from some other origin. Open() takes the position of
// the end-of-central-directory record and applies the offset-shift rule:
//
//   real position of the central directory = EOCD position - CD size
//   shift = real CD position - stored CD offset
//
// and serves libzip a virtual file in which byte v is byte v + shift of the
// real one (zeros where v + shift < 0), so every stored offset lands where the
// data really is, whatever the shift's sign.
//
// End-of-central-directory record (22 bytes, little-endian, no comment):
//   OFFSET SIZE DESCRIPTION
//   0      4    signature 0x06054b50
//   4      2    number of this disk
//   6      2    disk where the central directory starts
//   8      2    entries on this disk
//   10     2    entries in all
//   12     4    size of the central directory
//   16     4    stored offset of the central directory
//   20     2    comment length (0 for a book)
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams.h"

struct zip;

namespace platform {

// Raised when the archive cannot be opened or an entry cannot be extracted
// (wrong password, damaged data). Its text is meant for the reader.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Windows-style wildcard match ("*" any run, "?" one character), ignoring
// letter case, on the whole entry name.
bool MatchesMask(const std::string& name, const std::string& mask);

class ZipArchive {
 public:
  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens `path` for reading. The archive's end record is found in the file's
  // last 22 bytes; `password` decrypts every entry. Throws ArchiveError.
  void Open(const std::string& path, const std::string& password);
  void Close();
  bool IsOpen() const { return archive_ != nullptr; }

  // Entry names in archive order.
  const std::vector<std::string>& Names() const { return names_; }

  // Index of the first entry at or after `from` whose name matches `mask`
  // (an exact name is a mask without wildcards), or -1.
  int FindFirst(const std::string& mask) const { return FindNext(mask, 0); }
  int FindNext(const std::string& mask, int from) const;

  // Uncompressed size as the central directory gives it.
  uint64_t EntrySize(int index) const;

  // Appends the entry's bytes at the stream's current position. Throws
  // ArchiveError on a wrong password or damaged data; the stream may then hold
  // part of the entry.
  void Extract(int index, base::Stream& out);

  // The shift applied to the stored offsets (0 for a plain archive).
  int64_t Shift() const { return shift_; }

 private:
  // Decrypts and inflates a traditionally encrypted entry ourselves; false
  // when the entry is of another kind and libzip must read it.
  bool ExtractTraditional(int index, base::Stream& out);

  zip* archive_ = nullptr;
  std::vector<std::string> names_;
  std::string password_;
  int64_t shift_ = 0;
  int64_t length_ = 0;  // bytes in the archive's file
};

}  // namespace platform
