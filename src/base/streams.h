// Byte streams: a position over bytes that can be read, written and sought.
// Readers of outside formats take a Stream, so tests and fuzzers feed memory
// and a path is only a thin adapter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/savefile.h"  // ReplaceWholeFile, the one way to save a file

namespace base {

enum class SeekOrigin { Begin, Current, End };

class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to `count` bytes; returns how many were read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes up to `count` bytes; returns how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Returns the new position, or -1 when the stream cannot seek there.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }
  bool ReadExact(void* buffer, size_t count) { return Read(buffer, count) == count; }
  bool WriteAll(const void* buffer, size_t count) { return Write(buffer, count) == count; }
  bool WriteAll(std::string_view bytes) { return WriteAll(bytes.data(), bytes.size()); }
  // Copies everything from `source`'s position to its end; returns the count.
  int64_t CopyFrom(Stream& source);
};

class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string bytes) : data_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

  void Clear() { data_.clear(); pos_ = 0; }
  void SetSize(size_t size) { data_.resize(size); if (pos_ > size) pos_ = size; }
  const std::string& Bytes() const { return data_; }
  std::string& Bytes() { return data_; }
  std::string TakeBytes() { pos_ = 0; return std::move(data_); }
  bool SaveToFile(const std::string& path) const;
  bool LoadFromFile(const std::string& path);

 private:
  std::string data_;
  size_t pos_ = 0;
};

class FileStream : public Stream {
 public:
  enum class Mode { Read, ReadWrite, Create };
  FileStream() = default;
  FileStream(const std::string& path, Mode mode) { Open(path, mode); }
  ~FileStream() override { Close(); }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;

 private:
  std::FILE* file_ = nullptr;
};

bool FileExists(const std::string& path);
// `prepare`, when given, is shown the memory the bytes will fill before
// they are read into it (a large file: to make its pages ready at once).
bool ReadWholeFile(const std::string& path, std::string& bytes,
                   const std::function<void(char*, size_t)>& prepare = {});
bool WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace base
