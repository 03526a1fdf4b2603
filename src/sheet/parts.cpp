#include "sheet/parts.h"

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/system.h"

namespace sheet::detail {

namespace {

struct Batch {
  const void* fn;
  void (*call)(const void*, size_t);
  size_t left;   // parts not yet finished, under the pool's lock
  std::condition_variable finished;
};

struct Task {
  Batch* batch;
  size_t k;
};

class Workers {
 public:
  // Started on first use and never stopped: idle workers only wait, and
  // the process ending takes them with it.
  static Workers& Shared() {
    static Workers* workers = new Workers;
    return *workers;
  }

  void Run(size_t n, const void* fn, void (*call)(const void*, size_t)) {
    if (n == 0) return;
    Batch batch{fn, call, 0, {}};
    std::unique_lock lock(mutex_);
    // Parts that cannot be queued (out of memory) run here after part 0.
    size_t queued = 0;
    try {
      for (size_t k = 1; k < n; ++k, ++queued) queue_.push_back({&batch, k});
    } catch (...) {
    }
    batch.left = queued;
    if (queued > 0) {
      Grow(queued);
      wake_.notify_all();
    }
    lock.unlock();
    call(fn, 0);
    for (size_t k = queued + 1; k < n; ++k) call(fn, k);
    lock.lock();
    // Waiting, run what is queued, this batch's or another's: a part that
    // runs parts itself never waits on workers all busy waiting in turn.
    while (batch.left > 0) {
      if (!queue_.empty()) {
        RunOne(lock);
        continue;
      }
      batch.finished.wait(lock);
    }
  }

 private:
  // More workers up to `wanted` (and the machine's threads less this one).
  void Grow(size_t wanted) {
    const size_t most = std::max<size_t>(1, std::thread::hardware_concurrency()) - 1;
    while (started_ < std::min(wanted, most)) {
      try {
        std::thread([this] { Work(); }).detach();
      } catch (...) {
        return;   // the waiting callers run the parts themselves
      }
      ++started_;
    }
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !queue_.empty(); });
      RunOne(lock);
    }
  }

  // Takes the first queued part and runs it without the lock.
  void RunOne(std::unique_lock<std::mutex>& lock) {
    Task t = queue_.front();
    queue_.pop_front();
    lock.unlock();
    t.batch->call(t.batch->fn, t.k);
    lock.lock();
    if (--t.batch->left == 0) t.batch->finished.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  size_t started_ = 0;
};

}  // namespace

void RunParts(size_t n, const void* fn, void (*call)(const void*, size_t)) { Workers::Shared().Run(n, fn, call); }

}  // namespace sheet::detail

namespace sheet {

void PrepareMemory(void* block, size_t bytes, size_t parts) {
  const uintptr_t page = platform::PageSize();
  const uintptr_t from = (uintptr_t(block) + page - 1) / page * page, to = (uintptr_t(block) + bytes) / page * page;
  if (parts < 2 || to <= from || to - from < (1u << 20)) return;
  if (platform::MostlyInMemory(reinterpret_cast<void*>(from), to - from)) return;
  const uintptr_t pages = (to - from) / page;
  RunParts(parts, [&](size_t k) {
    const uintptr_t a = from + pages * k / parts * page, b = from + pages * (k + 1) / parts * page;
    if (b > a) platform::PrefaultPages(reinterpret_cast<void*>(a), b - a);
  });
}

}  // namespace sheet
