/*
 * A thin layer over the system's file calls that hands failures back to the caller instead of
 * throwing. FileReader keeps one descriptor from Open until the next Open or its destruction, and
 * ReadExactAt builds full reads out of ReadAt's possibly short ones.
 */
#include "platform/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int PermissionBitsOf(const std::string& path, uint32_t& bits) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  bits = static_cast<uint32_t>(st.st_mode & 07777);
  return 0;
}

int TryOpenForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

int FileReader::Open(const std::string& path) {
  // A second Open drops the former file first, even when the new one then fails to open.
  if (fd_ >= 0) ::close(fd_);
  plain_ = false;
  size_ = 0;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return errno;
  struct stat st;
  if (::fstat(fd_, &st) == 0) {
    plain_ = S_ISREG(st.st_mode);
    size_ = st.st_size;
  }
  return 0;
}

int64_t FileReader::ReadAt(int64_t offset, void* buffer, size_t count) const {
  for (;;) {
    ssize_t got = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
    // A signal broke in before anything was read: ask again.
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

bool FileReader::ReadExactAt(int64_t offset, void* buffer, size_t count) const {
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    int64_t got = ReadAt(offset + static_cast<int64_t>(done), p + done, count - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace platform
