/*
 * Answers questions about the volume, the user and memory straight from system calls. The two
 * memory functions share WholePages, since mincore and madvise want an address on a page bound,
 * and they answer false when the system refuses or no whole page is covered.
 */
#include "platform/base/system.h"

#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

}  // namespace

bool OnReadOnlyVolume(const std::string& folder) {
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) == 0 &&
      (static_cast<long>(fs.f_type) == kIso9660Magic || static_cast<long>(fs.f_type) == kUdfMagic))
    return true;
  struct statvfs vfs;
  return statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
}

bool RunsAsSuperUser() { return geteuid() == 0; }

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

namespace {

// The whole pages within a range: [from, to), both on page bounds.
void WholePages(const void* block, size_t bytes, uintptr_t& from, uintptr_t& to) {
  const uintptr_t page = PageSize();
  // The start rounds up and the end down: with pages of 4096, 10000 bytes from address 5000 give
  // 8192 to 12288, one page.
  from = (uintptr_t(block) + page - 1) / page * page;
  to = (uintptr_t(block) + bytes) / page * page;
  // A block inside one page can round to an end before its start; make that empty.
  if (to < from) to = from;
}

}  // namespace

bool MostlyInMemory(const void* block, size_t bytes) {
  uintptr_t from = 0, to = 0;
  WholePages(block, bytes, from, to);
  const size_t pages = (to - from) / PageSize();
  if (pages == 0) return false;
  std::vector<unsigned char> there;
  there.resize(pages);
  // mincore fills one byte per page, whose lowest bit says resident; 2 pages of 4 are not enough,
  // 3 are.
  return mincore(reinterpret_cast<void*>(from), to - from, there.data()) == 0 &&
         size_t(std::count_if(there.begin(), there.end(), [](unsigned char c) { return c & 1; })) * 2 > pages;
}

bool PrefaultPages(void* block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  uintptr_t from = 0, to = 0;
  WholePages(block, bytes, from, to);
  return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
  (void)block, (void)bytes;
  return false;
#endif
}

}  // namespace platform
