/*
 * Passes bytes from a writing thread to a waiting reader: Write appends and wakes it, Finish ends
 * the stream, and WaitBeyond blocks until one of them helps.
 */
#include "platform/growingbuffer.h"

#include <cstring>

namespace platform {

size_t GrowingBuffer::Write(const void* buffer, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A block that does not fit is refused whole: with 10 of 16 bytes held, writing 7 returns 0.
  if (finished_ || count > capacity_ - bytes_.size()) return 0;
  bytes_.append(static_cast<const char*>(buffer), count);
  size_ = bytes_.size();
  more_.notify_one();
  return count;
}

void GrowingBuffer::Finish(bool ok) {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  ok_ = ok;
  more_.notify_all();
}

size_t GrowingBuffer::WaitBeyond(size_t have) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A result not above `have` means the writer has finished.
  more_.wait(lock, [&] { return size_ > have || finished_; });
  return size_;
}

bool GrowingBuffer::Ok() {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ && ok_;
}

std::string GrowingBuffer::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  size_ = 0;
  return std::move(bytes_);
}

int64_t GrowingBuffer::Seek(int64_t, base::SeekOrigin) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int64_t>(size_);
}

int64_t GrowingBuffer::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int64_t>(size_);
}

}  // namespace platform
