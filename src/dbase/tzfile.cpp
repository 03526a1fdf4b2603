// POSIX file shim: pread/pwrite, flock for sharing modes, OFD locks.
#include "dbase/tzfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dbase/tzmsg.h"

namespace dbase {
namespace {

// Size cap for a file kept in memory.
constexpr int64_t kMemoryCap = int64_t(1) << 31;

// Owns one open descriptor from construction to destruction; PosixOpen, PosixCreate and
// PosixCreateUnique hand theirs over once they can no longer fail. Closing the last descriptor of
// an open file also drops its flock and range locks, so destroying the object ends the sharing
// mode too.
class PosixFile : public FileIo {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  // A copy would close the same descriptor number a second time, perhaps after the system had
  // given it to another file.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // pread may deliver less than was asked for, so the loop goes on from `got`. After an error
  // `got` still counts the bytes of the earlier rounds.
  uint16_t ReadAt(int64_t offset, void* buffer, size_t count, size_t& got) override {
    got = 0;
    if (offset < 0) return 25;
    auto* p = static_cast<char*>(buffer);
    while (got < count) {
      ssize_t n = ::pread(fd_, p + got, count - got, offset + static_cast<int64_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        return err::kDiskRead;
      }
      // Zero means end of file: 100 bytes asked for at offset 950 of a 1000-byte file end with got
      // = 50 and code 0.
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return 0;
  }

  // Repeats until every byte is written. When a later round fails, the bytes of the earlier rounds
  // are already in the file, so an error code does not mean that nothing changed.
  uint16_t WriteAt(int64_t offset, const void* buffer, size_t count) override {
    if (offset < 0) return 25;
    auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(fd_, p + done, count - done, offset + static_cast<int64_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        // pwrite reports EBADF for a descriptor not open for writing, such as one opened with
        // kRead; that case gets a code of its own, apart from a full or failing disk.
        return errno == EBADF ? 105 : err::kDiskWrite;
      }
      // Without this exit a result of zero would leave `done` where it is and the loop would never
      // end.
      if (n == 0) return err::kDiskWrite;
      done += static_cast<size_t>(n);
    }
    return 0;
  }

  uint16_t Size(int64_t& size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return DosCodeOfErrno(errno);
    size = st.st_size;
    return 0;
  }

  // Also lengthens: ftruncate fills the new part with zero bytes, as MemoryIo::Truncate does.
  uint16_t Truncate(int64_t size) override {
    return ::ftruncate(fd_, size) == 0 ? 0 : DosCodeOfErrno(errno);
  }

  // fdatasync waits for the data and for what is needed to read it back, such as a new length, but
  // not for the timestamps.
  uint16_t Flush() override { return ::fdatasync(fd_) == 0 ? 0 : DosCodeOfErrno(errno); }

  // Never waits for another holder; repeating the attempt is left to Engine::LockWithRetry. The
  // range may lie beyond the end of the file, and to fcntl a length of 0 means everything from
  // `offset` on.
  uint16_t LockRange(bool unlock, int64_t offset, int64_t length) override {
    struct flock fl;
    // The OFD lock commands require l_pid to be 0, or they fail with EINVAL.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = unlock ? F_UNLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno == EINTR) continue;
      // POSIX lets a conflicting lock be reported with either of these two values.
      if (errno == EAGAIN || errno == EACCES) return err::kLockViolation;
      return DosCodeOfErrno(errno);
    }
    return 0;
  }

 private:
  int fd_;
};

}  // namespace

// Opens, checks the file type, then takes the flock, and sets `code` on every path. Mode 66 gives
// 66 & 3 = 2, read and write, and 66 & 0x70 = 64, a shared lock; mode 18 gives 2 and 16, an
// exclusive one.
static std::unique_ptr<FileIo> PosixOpen(const std::string& path, uint16_t mode, uint16_t& code) {
  int access = mode & 3;
  // O_CLOEXEC keeps the descriptor out of programs started later, where it would keep the flock
  // alive after this side has closed the file.
  int flags = (access == openmode::kRead ? O_RDONLY : access == openmode::kWrite ? O_WRONLY : O_RDWR) | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    code = DosCodeOfErrno(errno);
    return nullptr;
  }
  struct stat st;
  // A folder can be opened for reading, so the type is checked as well. fstat on the descriptor
  // describes the very file that was opened, even if the name has since moved to another.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    code = err::kAccessDenied;
    return nullptr;
  }
  int sharing = mode & 0x70;
  // kCompat is 0, so a mode without sharing bits is exclusive. kDenyWrite, kDenyRead and kDenyNone
  // all end up as the same shared lock.
  int how = (sharing == openmode::kCompat || sharing == openmode::kDenyAll) ? LOCK_EX : LOCK_SH;
  while (::flock(fd, how | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // errno is read before close, which may overwrite it.
    code = errno == EWOULDBLOCK ? err::kSharingViolation : DosCodeOfErrno(errno);
    ::close(fd);
    return nullptr;
  }
  code = 0;
  return std::make_unique<PosixFile>(fd);
}

// Takes no flock, so a file held through this handle does not keep PosixOpen from opening it, even
// deny-all. The process's umask may narrow the 0644 permissions.
static std::unique_ptr<FileIo> PosixCreate(const std::string& path, uint16_t& code) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    code = DosCodeOfErrno(errno);
    return nullptr;
  }
  code = 0;
  return std::make_unique<PosixFile>(fd);
}

static std::unique_ptr<FileIo> PosixCreateUnique(const std::string& folder, const std::string& prefix,
                                                  std::string& path, uint16_t& code) {
  std::string pattern = folder;
  // An empty folder stays empty, which puts the file in the current directory. "/tmp" and "TZP"
  // give "/tmp/TZPXXXXXX", whose six X mkostemp overwrites in place.
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    code = DosCodeOfErrno(errno);
    return nullptr;
  }
  path = pattern;
  code = 0;
  return std::make_unique<PosixFile>(fd);
}

static uint16_t PosixFacts(const std::string& path, FileFacts& facts) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return DosCodeOfErrno(errno);
  facts.kind = S_ISREG(st.st_mode) ? FileKind::kFile : S_ISDIR(st.st_mode) ? FileKind::kFolder : FileKind::kOther;
  facts.size = st.st_size;
  facts.modified = st.st_mtime;
  return 0;
}

// Appends to `names` without clearing it; after a failure midway it keeps the entries read so far.
static uint16_t PosixList(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return DosCodeOfErrno(errno);
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // must start at 0.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int failure = errno;
  ::closedir(dir);
  return failure == 0 ? 0 : DosCodeOfErrno(failure);
}

static uint16_t PosixFreeSpace(const std::string& path, int64_t& bytes) {
  struct statvfs vfs;
  if (::statvfs(path.empty() ? "." : path.c_str(), &vfs) != 0) return DosCodeOfErrno(errno);
  // f_bavail counts units of f_frsize bytes: 1000 units of 4096 make 4096000. Both are widened
  // first so that the product is computed in 64 bits.
  bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return 0;
}

namespace {
class Posix : public FileSystem {
 public:
  std::unique_ptr<FileIo> Open(const std::string& path, uint16_t mode, uint16_t& code) override {
    return PosixOpen(path, mode, code);
  }
  std::unique_ptr<FileIo> Create(const std::string& path, uint16_t& code) override { return PosixCreate(path, code); }
  uint16_t Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : DosCodeOfErrno(errno);
  }
  uint16_t Remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : DosCodeOfErrno(errno);
  }
  std::unique_ptr<FileIo> CreateUnique(const std::string& folder, const std::string& prefix, std::string& path,
                                       uint16_t& code) override {
    return PosixCreateUnique(folder, prefix, path, code);
  }
  uint16_t Facts(const std::string& path, FileFacts& facts) override { return PosixFacts(path, facts); }
  uint16_t List(const std::string& folder, std::vector<std::string>& names) override {
    return PosixList(folder, names);
  }
  uint16_t FreeSpace(const std::string& path, int64_t& bytes) override { return PosixFreeSpace(path, bytes); }
};

// Null stands for the POSIX layer. The pointer does not own its target, so a replacement must
// outlive its use here.
FileSystem* current = nullptr;
}  // namespace

FileSystem& PosixFileSystem() {
  static Posix posix;
  return posix;
}

FileSystem& Files() { return current ? *current : PosixFileSystem(); }

// The result comes from Files() and so is never null; passing it back later restores the former
// layer.
FileSystem* ReplaceFileSystem(FileSystem* files) {
  FileSystem* former = &Files();
  current = files;
  return former;
}

std::unique_ptr<FileIo> OpenRawFile(const std::string& path, uint16_t mode, uint16_t& code) {
  return Files().Open(path, mode, code);
}

std::unique_ptr<FileIo> CreateRawFile(const std::string& path, uint16_t& code) { return Files().Create(path, code); }

uint16_t RenameFile(const std::string& from, const std::string& to) { return Files().Rename(from, to); }

uint16_t RemoveFile(const std::string& path) { return Files().Remove(path); }

uint16_t MemoryIo::ReadAt(int64_t offset, void* buffer, size_t count, size_t& got) {
  got = 0;
  if (offset < 0) return 25;
  // Reading at or past the end succeeds with got = 0, as in PosixFile. It also keeps the
  // subtraction below from wrapping: with 10 bytes, offset 8 and count 5, got is 2.
  if (offset >= static_cast<int64_t>(bytes_.size())) return 0;
  got = std::min(count, bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(buffer, bytes_.data() + offset, got);
  return 0;
}

uint16_t MemoryIo::WriteAt(int64_t offset, const void* buffer, size_t count) {
  if (offset < 0 || offset + static_cast<int64_t>(count) > kMemoryCap) return err::kDiskWrite;
  size_t end = static_cast<size_t>(offset) + count;
  // A gap before `offset` is filled with zero bytes: 4 bytes written at 20 into a 10-byte file
  // make it 24 long, with zeros at 10 to 19.
  if (bytes_.size() < end) bytes_.resize(end, '\0');
  std::memcpy(bytes_.data() + offset, buffer, count);
  return 0;
}

uint16_t MemoryIo::Size(int64_t& size) {
  size = static_cast<int64_t>(bytes_.size());
  return 0;
}

uint16_t MemoryIo::Truncate(int64_t size) {
  if (size < 0 || size > kMemoryCap) return err::kDiskWrite;
  bytes_.resize(static_cast<size_t>(size), '\0');
  return 0;
}

}  // namespace dbase
