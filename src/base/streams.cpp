/*
 * Gives memory and stdio files one stream interface, and adds helpers that read or write a whole
 * file in one call. CopyFrom needs only Read and Write, so it works between different kinds of
 * stream. A MemoryStream has a single position for reading and writing, and loads and saves
 * through the whole-file helpers. A FileStream without an open file reads and writes nothing and
 * answers -1 to Seek and Size.
 */
#include "base/streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace base {

int64_t Stream::CopyFrom(Stream& source) {
  char buf[65536];
  int64_t total = 0;
  for (;;) {
    size_t n = source.Read(buf, sizeof buf);
    if (n == 0) break;
    // A short write ends the copy, and the total counts only chunks written in full.
    if (Write(buf, n) != n) break;
    total += static_cast<int64_t>(n);
  }
  return total;
}

size_t MemoryStream::Read(void* buffer, size_t count) {
  // Seek may have left the position past the end; without this test the subtraction below would
  // wrap around.
  if (pos_ >= data_.size()) return 0;
  size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

size_t MemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  // Writing past the end fills the gap with zero bytes: with 4 bytes held and the position at 10,
  // writing 2 makes the size 12.
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
  return count;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Begin ? 0
                 : origin == SeekOrigin::Current ? static_cast<int64_t>(pos_)
                                                 : static_cast<int64_t>(data_.size());
  int64_t p = base + offset;
  // A refused seek leaves the position where it was.
  if (p < 0) return -1;
  pos_ = static_cast<size_t>(p);
  return p;
}

bool MemoryStream::SaveToFile(const std::string& path) const { return WriteWholeFile(path, data_); }

bool MemoryStream::LoadFromFile(const std::string& path) {
  // Read into a separate string, so a failed load keeps the old data and position.
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  data_ = std::move(bytes);
  pos_ = 0;
  return true;
}

bool FileStream::Open(const std::string& path, Mode mode) {
  Close();
  // "r+b" needs an existing file, while "w+b" creates one or empties it.
  const char* m = mode == Mode::Read ? "rb" : mode == Mode::ReadWrite ? "r+b" : "w+b";
  file_ = std::fopen(path.c_str(), m);
  return file_ != nullptr;
}

void FileStream::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

size_t FileStream::Read(void* buffer, size_t count) {
  return file_ ? std::fread(buffer, 1, count, file_) : 0;
}

size_t FileStream::Write(const void* buffer, size_t count) {
  return file_ ? std::fwrite(buffer, 1, count, file_) : 0;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
  if (!file_) return -1;
  int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  if (fseeko(file_, offset, whence) != 0) return -1;
  return ftello(file_);
}

int64_t FileStream::Size() {
  if (!file_) return -1;
  struct stat st;
  // Bytes still in the stdio buffer are unknown to fstat until flushed.
  std::fflush(file_);
  if (fstat(fileno(file_), &st) != 0) return -1;
  return st.st_size;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, const std::function<void(char*, size_t)>& prepare) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  // A folder opens too, and its "size" is no size at all.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return false;
  }
  // Sized once and read in place: growing by doubling, or reading through a
  // buffer, would copy and touch twice the memory.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t size = size_t(st.st_size);
    bytes.reserve(size);
    // `prepare` gets the reserved memory before resize first fills it; thanks to the reserve,
    // neither resize moves the buffer.
    if (prepare) prepare(bytes.data(), size);
    bytes.resize(size);
    // Cut to what was really read, in case the file has become shorter.
    bytes.resize(std::fread(bytes.data(), 1, size, f));
  }
  // What the size did not tell (a file still growing, a device).
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  // fread returns 0 at the end and on an error alike; only ferror tells them apart.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so its failure counts too. It comes first in the
  // expression so that the file is closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace base
