#include "book/selfexe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/filenames.h"
#include "base/streams.h"

namespace book {

uint32_t FindZipEndRecord(int fd) {
  off_t remembered = lseek(fd, 0, SEEK_CUR);
  off_t at = lseek(fd, -22, SEEK_END);
  unsigned char rec[22];
  if (at >= 0 && read(fd, rec, sizeof rec) == static_cast<ssize_t>(sizeof rec)) {
    uint32_t sig = rec[0] | (rec[1] << 8) | (rec[2] << 16) | (static_cast<uint32_t>(rec[3]) << 24);
    uint16_t commentLength = static_cast<uint16_t>(rec[20] | (rec[21] << 8));
    if (sig == 0x06054b50 && commentLength == 0) {
      lseek(fd, at, SEEK_SET);
      return static_cast<uint32_t>(at);
    }
  }
  lseek(fd, remembered, SEEK_SET);
  return 0xFFFFFFFFu;
}

int CheckAppendedArchive(const std::string& fileName) {
  int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -3;
  uint32_t pos = FindZipEndRecord(fd);
  close(fd);
  return pos == 0xFFFFFFFFu ? -1 : 0;
}

std::string LocateArchive(const std::string& exePath) {
  if (CheckAppendedArchive(exePath) == 0) return exePath;
  std::string book = base::JoinPath(base::ExtractFilePath(exePath), "book.zip");
  return base::FileExists(book) ? book : std::string();
}

}  // namespace book
