/*
 * Hands bytes from a writing thread to a reading one through an atomic count: the writer appends
 * under the mutex and then publishes the new size, and the reader may touch the bytes below a size
 * it was given. Waiters first spin on the atomics, then sleep on a condition variable. Finish must
 * come in the end, after a failure too, or WaitFinished never returns.
 */
#include "platform/base/growingbuffer.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace platform {
namespace {

// How long a waiter watches before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(200);

template <typename Done>
bool Watch(Done done) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int i = 0;; ++i) {
    if (done()) return true;
    // The clock is read on every 64th round only, so that the watch stays cheap.
    if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
}

}  // namespace

void DoneFlag::Set() {
  // Set under the mutex, so that a waiter between its check and its sleep cannot miss the notice.
  std::lock_guard<std::mutex> lock(mutex_);
  set_.store(true, std::memory_order_release);
  done_.notify_all();
}

void DoneFlag::Wait() {
  auto done = [&] { return set_.load(std::memory_order_acquire); };
  if (Watch(done)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, done);
}

size_t GrowingBuffer::Write(const void* buffer, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // All or nothing; the size never passes the capacity, so the subtraction cannot wrap.
  if (finished_ || count > capacity_ - bytes_.size()) return 0;
  bytes_.append(static_cast<const char*>(buffer), count);
  size_.store(bytes_.size(), std::memory_order_release);
  more_.notify_one();
  return count;
}

void GrowingBuffer::Finish(bool ok) {
  std::lock_guard<std::mutex> lock(mutex_);
  ok_ = ok;
  finished_.store(true, std::memory_order_release);
  more_.notify_all();
}

size_t GrowingBuffer::WaitBeyond(size_t have) {
  auto ready = [&] {
    return size_.load(std::memory_order_acquire) > have || finished_.load(std::memory_order_acquire);
  };
  if (!Watch(ready)) {
    std::unique_lock<std::mutex> lock(mutex_);
    more_.wait(lock, ready);
  }
  return size_.load(std::memory_order_acquire);
}

void GrowingBuffer::WaitFinished() {
  auto done = [&] { return finished_.load(std::memory_order_acquire); };
  if (Watch(done)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  more_.wait(lock, done);
}

bool GrowingBuffer::Ok() {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ && ok_;
}

std::string GrowingBuffer::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The bytes move out, so nothing read through Data() may be used from here on.
  size_ = 0;
  return std::move(bytes_);
}

int64_t GrowingBuffer::Seek(int64_t, base::SeekOrigin) {
  return static_cast<int64_t>(size_.load(std::memory_order_acquire));
}

int64_t GrowingBuffer::Size() {
  return static_cast<int64_t>(size_.load(std::memory_order_acquire));
}

}  // namespace platform
