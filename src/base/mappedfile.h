// A whole file's bytes, mapped read-only rather than copied. A file of some
// megabytes read into fresh memory costs a page fault for each 4 KB page it
// fills (about a millisecond a megabyte here) on top of the copy; mapped,
// its pages come straight from the system's cache.
//
// The pages are made ready and checked when the file is opened; where the
// file cannot be mapped that way (not a plain file, an old kernel, a read
// error), the bytes are read into memory instead, so Bytes() always holds
// the whole file once Open() succeeds.
#pragma once

#include <string>
#include <string_view>

namespace base {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False when the file cannot be read.
  bool Open(const std::string& path);
  std::string_view Bytes() const { return map_ ? std::string_view(static_cast<const char*>(map_), size_) : copy_; }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::string copy_;
};

}  // namespace base
