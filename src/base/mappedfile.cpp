#include "base/mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/streams.h"

namespace base {

MappedFile::~MappedFile() {
  if (map_) munmap(map_, size_);
}

bool MappedFile::Open(const std::string& path) {
  if (map_) munmap(map_, size_);
  map_ = nullptr;
  size_ = 0;
  copy_.clear();
#ifdef MADV_POPULATE_READ
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t size = size_t(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      // Every page read now: an error shows here as a failed call, not
      // later as a fault while the bytes are parsed.
      if (madvise(map, size, MADV_POPULATE_READ) == 0) {
        map_ = map;
        size_ = size;
      } else {
        munmap(map, size);
      }
    }
  }
  close(fd);
  if (map_) return true;
#endif
  return ReadWholeFile(path, copy_);
}

}  // namespace base
