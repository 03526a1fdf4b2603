// Bytes that one thread writes while another reads them: a member extracted
// on a worker thread and decoded on another as it arrives, so that
// decryption, inflation and decoding overlap. The capacity is fixed up front
// (the size the archive declares, already capped), so the bytes never move
// while they are read.
//
// The reader waits for the first bytes, and the caller for the last, a few
// hundred microseconds at most on the road of a cold screen, where waking a
// sleeping thread can itself cost a tenth of a millisecond; so a waiter
// watches for a short while before it sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "base/streams.h"

namespace platform {

// Something done once on one thread, waited for on another.
class DoneFlag {
 public:
  void Set();
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::atomic<bool> set_{false};
};

class GrowingBuffer : public base::Stream {
 public:
  explicit GrowingBuffer(size_t capacity) : capacity_(capacity) {
    bytes_.reserve(capacity);
    data_ = bytes_.data();
  }

  // Writer side. Writing past the capacity fails (the reader may hold a
  // pointer into the bytes).
  size_t Write(const void* buffer, size_t count) override;
  // No more bytes will come; `ok` false when the writer failed.
  void Finish(bool ok);

  // Reader side: blocks until more than `have` bytes are there or the writer
  // has finished; returns how many there are.
  size_t WaitBeyond(size_t have);
  // Blocks until the writer has finished.
  void WaitFinished();
  const char* Data() const { return data_; }
  // After Finish: whether the writer succeeded, and the bytes.
  bool Ok();
  std::string Take();

  size_t Read(void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, base::SeekOrigin origin) override;
  int64_t Size() override;

 private:
  std::mutex mutex_;
  std::condition_variable more_;
  const size_t capacity_;
  std::string bytes_;
  const char* data_;  // bytes_'s, which never move
  std::atomic<size_t> size_{0};  // bytes the reader may see
  std::atomic<bool> finished_{false};
  bool ok_ = false;
};

}  // namespace platform
