#include "platform/base/system.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

}  // namespace platform
