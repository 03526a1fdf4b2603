// A file layer for fault tests: everything goes to the operating system's
// files except the failures a test asks for. Put in use for its lifetime.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "dbase/tzfile.h"

namespace dbase::test {

class FaultFiles : public FileSystem {
 public:
  FaultFiles() : former_(ReplaceFileSystem(this)) {}
  ~FaultFiles() override { ReplaceFileSystem(former_); }
  FaultFiles(const FaultFiles&) = delete;
  FaultFiles& operator=(const FaultFiles&) = delete;

  // A non-zero answer fails the rename with that code.
  std::function<uint16_t(const std::string& from, const std::string& to)> renameFails;
  // A non-zero answer fails the deletion with that code; every deletion
  // asked for is listed.
  std::function<uint16_t(const std::string& path)> removeFails;
  std::vector<std::string> removed;
  // A non-zero code fails the creation of unique files with that code;
  // every unique file made is listed, and its writes are counted like those
  // of `writeSuffix` files.
  uint16_t createUniqueFails = 0;
  std::vector<std::string> madeUnique;
  // Writes to files whose name ends with `writeSuffix` (any case) are
  // counted from 1 once `countWrites` is set; write number `failWrite`
  // fails with 101 (disk write error).
  std::string writeSuffix;
  bool countWrites = false;
  int failWrite = 0;
  int writes = 0;
  int sizes = 0;  // size queries on those files while counting

  std::unique_ptr<FileIo> Open(const std::string& path, uint16_t mode, uint16_t& code) override {
    return Wrap(path, PosixFileSystem().Open(path, mode, code));
  }
  std::unique_ptr<FileIo> Create(const std::string& path, uint16_t& code) override {
    return Wrap(path, PosixFileSystem().Create(path, code));
  }
  uint16_t Rename(const std::string& from, const std::string& to) override {
    if (renameFails) {
      if (uint16_t code = renameFails(from, to)) return code;
    }
    return PosixFileSystem().Rename(from, to);
  }
  uint16_t Remove(const std::string& path) override {
    removed.push_back(path);
    if (removeFails) {
      if (uint16_t code = removeFails(path)) return code;
    }
    return PosixFileSystem().Remove(path);
  }
  std::unique_ptr<FileIo> CreateUnique(const std::string& folder, const std::string& prefix, std::string& path,
                                       uint16_t& code) override {
    if (createUniqueFails) {
      code = createUniqueFails;
      return nullptr;
    }
    auto file = PosixFileSystem().CreateUnique(folder, prefix, path, code);
    if (!file) return file;
    madeUnique.push_back(path);
    return std::make_unique<Counted>(*this, std::move(file));
  }
  uint16_t Facts(const std::string& path, FileFacts& facts) override { return PosixFileSystem().Facts(path, facts); }
  uint16_t List(const std::string& folder, std::vector<std::string>& names) override {
    return PosixFileSystem().List(folder, names);
  }
  uint16_t FreeSpace(const std::string& path, int64_t& bytes) override {
    return PosixFileSystem().FreeSpace(path, bytes);
  }

 private:
  class Counted : public FileIo {
   public:
    Counted(FaultFiles& owner, std::unique_ptr<FileIo> file) : owner_(owner), file_(std::move(file)) {}
    uint16_t ReadAt(int64_t offset, void* buffer, size_t count, size_t& got) override {
      return file_->ReadAt(offset, buffer, count, got);
    }
    uint16_t WriteAt(int64_t offset, const void* buffer, size_t count) override {
      if (owner_.countWrites && ++owner_.writes == owner_.failWrite) return 101;
      return file_->WriteAt(offset, buffer, count);
    }
    uint16_t Size(int64_t& size) override {
      if (owner_.countWrites) ++owner_.sizes;
      return file_->Size(size);
    }
    uint16_t Truncate(int64_t size) override { return file_->Truncate(size); }
    uint16_t Flush() override { return file_->Flush(); }
    uint16_t LockRange(bool unlock, int64_t offset, int64_t length) override {
      return file_->LockRange(unlock, offset, length);
    }

   private:
    FaultFiles& owner_;
    std::unique_ptr<FileIo> file_;
  };

  std::unique_ptr<FileIo> Wrap(const std::string& path, std::unique_ptr<FileIo> file) {
    const std::string upper = base::UpperCase(path), suffix = base::UpperCase(writeSuffix);
    if (!file || suffix.empty() || upper.size() < suffix.size() ||
        upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) != 0)
      return file;
    return std::make_unique<Counted>(*this, std::move(file));
  }

  FileSystem* former_;
};

}  // namespace dbase::test
