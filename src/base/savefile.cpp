#include "base/savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace base {

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name no other saver of this or another process picks at the same moment;
// O_EXCL below still refuses a clash.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  return path + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(seed % 100000) + "-" +
         std::to_string(counter.fetch_add(1));
}

}  // namespace

FileSaver::FileSaver(std::string path, unsigned newFileMode) : path_(std::move(path)) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = TemporaryName(path_);
    // Through the umask: the rights of a new file, set by the kernel without
    // touching the process-wide umask.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(newFileMode & 07777));
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    temp_.clear();
  }
}

FileSaver::~FileSaver() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool FileSaver::Fail(int error) {
  if (error_ == 0) error_ = error ? error : EIO;
  return false;
}

bool FileSaver::Write(std::string_view bytes) {
  if (fd_ < 0 || error_) return Fail(error_);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileSaver::Commit() {
  if (fd_ < 0 || error_ || committed_) return Fail(error_);
  struct stat old {};
  if (::stat(path_.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) return Fail(errno);
  if (::fsync(fd_) != 0) return Fail(errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(errno);
  if (::rename(temp_.c_str(), path_.c_str()) != 0) return Fail(errno);
  committed_ = true;
  // The rename is only durable once the folder's entry is on the disk. A
  // file system that cannot sync a folder has still renamed: not a failure.
  int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, int* error) {
  FileSaver saver(path);
  bool ok = saver.Write(bytes) && saver.Commit();
  if (error) *error = saver.Error();
  return ok;
}

}  // namespace base
