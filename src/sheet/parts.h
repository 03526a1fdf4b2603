// Work split into parts that run at once: part 0 on the calling thread, the
// others on threads of their own. A part whose thread cannot be started (the
// process is out of threads) runs on the calling thread instead, so a
// shortage costs time, never the result.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace sheet {

// Calls part(k) for k in 0 .. n-1 and returns when every call has; `part`
// must not throw.
template <typename F>
void RunParts(size_t n, const F& part) {
  std::vector<std::thread> threads;
  threads.reserve(n);
  for (size_t k = 1; k < n; ++k) {
    try {
      threads.emplace_back(part, k);
    } catch (const std::system_error&) {
      part(k);
    }
  }
  part(0);
  for (auto& t : threads) t.join();
}

}  // namespace sheet
