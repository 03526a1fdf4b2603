// Work split into parts that run at once: part 0 on the calling thread, the
// others on a set of worker threads kept for the life of the process, so
// that a load does not start a thread for each part (tens of microseconds
// each, one after another). A worker that cannot be started (the process is
// out of threads) leaves its parts to the calling thread, so a shortage
// costs time, never the result.
//
// More parts than threads are better than one each: the workers take the
// next part as they come free, and processors here run at speeds twice
// apart, so equal shares would all wait for the slowest.
#pragma once

#include <cstddef>

namespace sheet {

namespace detail {
// Calls call(fn, k) for k in 0 .. n-1, part 0 here; returns when all have.
void RunParts(size_t n, const void* fn, void (*call)(const void*, size_t));
}  // namespace detail

// Calls part(k) for k in 0 .. n-1 and returns when every call has; `part`
// must not throw. Parts may themselves run parts, and several threads may
// run parts at once: a caller waiting for its parts runs queued ones itself.
template <typename F>
void RunParts(size_t n, const F& part) {
  detail::RunParts(n, &part, [](const void* fn, size_t k) { (*static_cast<const F*>(fn))(k); });
}

// Memory touched for the first time costs a page fault per page, about a
// millisecond a megabyte here: the pages of a large block are made ready
// in `parts` pieces at once instead of one by one as they are written. A
// hint only; blocks under a megabyte, or mostly there already (given back
// by an earlier sheet), are left as they are.
void PrepareMemory(void* block, size_t bytes, size_t parts);

}  // namespace sheet
