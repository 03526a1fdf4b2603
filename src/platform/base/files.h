// Files as the operating system shows them to the layers above, so that
// those layers make no system call of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The permission bits (07777) of what `path` names, links followed, in
// `bits`; 0 or the errno of the failure.
int PermissionBitsOf(const std::string& path, uint32_t& bits);

// 0 when `path` opens for reading (it is closed again at once), else the
// errno of the failure.
int TryOpenForReading(const std::string& path);

// A file opened for reading at any offset; no position is shared between
// reads.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens `path`; 0 or the errno of the failure.
  int Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // As the file was when opened: a plain file (not a folder, device or
  // pipe), and its size in bytes.
  bool IsPlainFile() const { return plain_; }
  int64_t Size() const { return size_; }

  // Reads up to `count` bytes at `offset`: the count read, 0 at the end, -1
  // when reading failed (errno tells why).
  int64_t ReadAt(int64_t offset, void* buffer, size_t count) const;
  // Exactly `count` bytes at `offset`; false when fewer are there or
  // reading failed.
  bool ReadExactAt(int64_t offset, void* buffer, size_t count) const;

 private:
  int fd_ = -1;
  bool plain_ = false;
  int64_t size_ = 0;
};

}  // namespace platform
