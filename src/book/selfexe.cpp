/*
 * Finds the book archive by looking for a zip end record in a file's last bytes. LocateArchive
 * tests the executable first, and any result but 0, even a failed open, sends it on to "book.zip".
 */
#include "book/selfexe.h"

#include "base/byteorder.h"
#include "base/filenames.h"
#include "base/streams.h"

namespace book {

uint32_t FindZipEndRecord(base::Stream& file) {
  const int64_t remembered = file.Position();
  // An end record without a comment is 22 bytes long, so a 1000-byte file is read from 978; a file
  // under 22 bytes gives a negative position and is not read.
  const int64_t at = file.Size() - 22;
  unsigned char rec[22];
  if (at >= 0 && file.Seek(at, base::SeekOrigin::Begin) == at && file.ReadExact(rec, sizeof rec)) {
    uint32_t sig = base::Le32(rec);
    uint16_t commentLength = base::Le16(rec + 20);
    if (sig == 0x06054b50 && commentLength == 0) {
      file.Seek(at, base::SeekOrigin::Begin);
      return static_cast<uint32_t>(at);
    }
  }
  file.Seek(remembered, base::SeekOrigin::Begin);
  return 0xFFFFFFFFu;
}

int CheckAppendedArchive(const std::string& fileName) {
  base::FileStream file(fileName, base::FileStream::Mode::Read);
  if (!file.IsOpen()) return -3;
  return FindZipEndRecord(file) == 0xFFFFFFFFu ? -1 : 0;
}

std::string LocateArchive(const std::string& exePath) {
  if (CheckAppendedArchive(exePath) == 0) return exePath;
  std::string book = base::JoinPath(base::ExtractFilePath(exePath), "book.zip");
  return base::FileExists(book) ? book : std::string();
}

}  // namespace book
