// Our stand-in for the ZIP archive component: open an archive with a password,
// find entries by name or mask in archive order, extract one into a stream,
// close. Each operation opens the file and closes it again, as the reader
// sees it; what it does not repeat is reading the central directory: that is
// read and indexed once per run and kept while the file's identity, size
// and time stamps stay the same. A plain name is found through a
// hash of the names; a mask walks the names in archive order.
//
// The records and the offset-shift rule are described in zipformat.h. Stored
// and deflated entries, plain or with the traditional password method, are
// read here; any other kind goes to libzip through a virtual file in which
// byte v is real byte v + shift (zeros before the real file's start).
//
// Sizes are believed only within the caps of archivelimits.h, and inflating
// stops at the size the directory declares.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams.h"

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

// Throws ArchiveError unless the disk that holds `target` can take `bytes`
// and keep kDiskReserveBytes free (archivelimits.h).
void EnsureDiskRoom(const std::string& target, uint64_t bytes);

struct ZipDirectory;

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
  bool IsOpen() const { return fd_ >= 0; }

  // Entry names in archive order.
  const std::vector<std::string>& Names() const;

  // Index of the first entry at or after `from` whose name matches `mask`
  // (an exact name is a mask without wildcards), or -1.
  int FindFirst(const std::string& mask) const { return FindNext(mask, 0); }
  int FindNext(const std::string& mask, int from) const;

  // Uncompressed size as the central directory gives it, and the size of the
  // data as stored (compressed, and with the password header when encrypted).
  uint64_t EntrySize(int index) const;
  uint64_t EntryStoredSize(int index) const;

  // Appends the entry's bytes at the stream's current position. Throws
  // ArchiveError on a wrong password, damaged data or a size beyond the cap
  // of the member's kind; the stream may then hold part of the entry.
  void Extract(int index, base::Stream& out);

  // The same through libzip, for every kind of entry: Extract reads stored
  // and deflated entries itself, and this is the reader its own road is
  // checked against.
  void ExtractWithLibzip(int index, base::Stream& out);

  // Writes the entry into the file `target`, which appears under its name only
  // complete. Refuses, before writing, a size beyond the cap or more than the
  // disk can take with its reserve. Throws ArchiveError.
  void ExtractToFile(int index, const std::string& target);

  // The shift applied to the stored offsets (0 for a plain archive).
  int64_t Shift() const;
  bool IsZip64() const;

 private:
  bool ExtractOwn(int index, base::Stream& out);

  int fd_ = -1;
  std::shared_ptr<const ZipDirectory> dir_;
  std::string path_;
  std::string password_;
};

}  // namespace platform
