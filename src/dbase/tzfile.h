// The file shim under the table layer: positioned reads and writes, size,
// truncation, flushing, sharing modes and byte-range locks, and by name:
// renames, deletions, unique new files, what a name stands for, folder
// listings and free space. The table layer sees only FileIo and FileSystem,
// so tests and fuzzers can put memory or a failing file underneath.
//
// Sharing modes use flock (deny-all opens take it exclusive, the others
// shared); byte-range locks are open-file-description locks, which belong to
// the open file and not to the process, so two work areas of one process
// on one table exclude each other like two processes do. Offsets are 64-bit.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace dbase {

// File-open modes in the platform's encoding: access in the low bits plus
// the sharing bits.
namespace openmode {
constexpr uint16_t kRead = 0, kWrite = 1, kReadWrite = 2;
constexpr uint16_t kCompat = 0, kDenyAll = 16, kDenyWrite = 32, kDenyRead = 48, kDenyNone = 64;
constexpr uint16_t kExclusive = kReadWrite | kDenyAll;  // 18
constexpr uint16_t kShared = kReadWrite | kDenyNone;    // 66
}  // namespace openmode

class FileIo {
 public:
  virtual ~FileIo() = default;
  // Each returns 0 or the DOS code of the failure. A short read is not a
  // failure: `got` says how many bytes arrived.
  virtual uint16_t ReadAt(int64_t offset, void* buffer, size_t count, size_t& got) = 0;
  virtual uint16_t WriteAt(int64_t offset, const void* buffer, size_t count) = 0;
  virtual uint16_t Size(int64_t& size) = 0;
  virtual uint16_t Truncate(int64_t size) = 0;
  virtual uint16_t Flush() = 0;
  // Takes or releases a byte-range lock without waiting; 0 or the DOS code
  // (33 when another holder has the range).
  virtual uint16_t LockRange(bool unlock, int64_t offset, int64_t length) = 0;
};

// What a name stands for, links followed.
enum class FileKind { kFile, kFolder, kOther };
struct FileFacts {
  FileKind kind = FileKind::kOther;
  int64_t size = 0;
  std::time_t modified = 0;
};

// The operations on file names. The engine reaches the disk only through
// this layer and the FileIo it hands out, so a test can put a layer
// underneath that fails a write, a rename or a sync and then check that
// tables, memos and indexes survive.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `path` with a platform open mode; nullptr and the DOS code on
  // failure (32 when the sharing mode conflicts with another opener).
  virtual std::unique_ptr<FileIo> Open(const std::string& path, uint16_t mode, uint16_t& code) = 0;
  // Creates or empties `path` for reading and writing.
  virtual std::unique_ptr<FileIo> Create(const std::string& path, uint16_t& code) = 0;
  // Gives `from` the name `to`, replacing a file of that name; 0 or the DOS code.
  virtual uint16_t Rename(const std::string& from, const std::string& to) = 0;
  // Deletes `path`; 0 or the DOS code.
  virtual uint16_t Remove(const std::string& path) = 0;
  // Creates a file that did not exist, named `prefix` and six more
  // characters, in `folder`, readable and writable by its owner only;
  // `path` is its name. nullptr and the DOS code on failure.
  virtual std::unique_ptr<FileIo> CreateUnique(const std::string& folder, const std::string& prefix,
                                               std::string& path, uint16_t& code) = 0;
  // What `path` is; 0 or the DOS code (2 when nothing has that name).
  virtual uint16_t Facts(const std::string& path, FileFacts& facts) = 0;
  // The names in `folder`, "." and ".." left out, in no set order; 0 or the
  // DOS code.
  virtual uint16_t List(const std::string& folder, std::vector<std::string>& names) = 0;
  // Bytes that an unprivileged writer may still put on the volume of
  // `path`; 0 or the DOS code.
  virtual uint16_t FreeSpace(const std::string& path, int64_t& bytes) = 0;
};

// The operating system's files.
FileSystem& PosixFileSystem();
// The layer in use, the POSIX one unless a test replaced it.
FileSystem& Files();
// Puts `files` in use (nullptr: the POSIX one again); returns the former layer.
// Not for use while another thread works on tables.
FileSystem* ReplaceFileSystem(FileSystem* files);

// Files().Open, Files().Create, Files().Rename and Files().Remove.
std::unique_ptr<FileIo> OpenRawFile(const std::string& path, uint16_t mode, uint16_t& code);
std::unique_ptr<FileIo> CreateRawFile(const std::string& path, uint16_t& code);
uint16_t RenameFile(const std::string& from, const std::string& to);
uint16_t RemoveFile(const std::string& path);

// A file in memory (for readers fed from bytes).
class MemoryIo : public FileIo {
 public:
  explicit MemoryIo(std::string bytes = {}) : bytes_(std::move(bytes)) {}
  uint16_t ReadAt(int64_t offset, void* buffer, size_t count, size_t& got) override;
  uint16_t WriteAt(int64_t offset, const void* buffer, size_t count) override;
  uint16_t Size(int64_t& size) override;
  uint16_t Truncate(int64_t size) override;
  uint16_t Flush() override { return 0; }
  uint16_t LockRange(bool, int64_t, int64_t) override { return 0; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace dbase
