// File helpers that report through the engine: erasing, unique temporary
// names and file dates.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "dbase/engine.h"
#include "dbase/tzutils.h"

namespace dbase {

uint16_t Engine::EraseFile(const std::string& path) {
  uint16_t code = 0;
  // Opening it deny-all first makes sure no other program holds it.
  auto file = OpenRawFile(path, openmode::kRead | openmode::kDenyAll, code);
  if (!file) return code;
  file.reset();
  return RemoveFile(path);
}

void Engine::EraseFiles(const std::string& pattern) {
  if (pattern.find_first_of("*?") == std::string::npos) {
    uint16_t code = EraseFile(pattern);
    if (code != 0) SetError(code, "Error erasing " + pattern);
    return;
  }
  SplitPath parts = FSplit(FExpand(pattern));
  const std::string mask = parts.name + parts.ext;
  int failed = 0;
  if (DIR* dir = ::opendir(parts.dir.empty() ? "." : parts.dir.c_str())) {
    std::vector<std::string> matches;
    while (dirent* entry = ::readdir(dir)) {
      std::string path = parts.dir + entry->d_name;
      struct stat st;
      if (::fnmatch(mask.c_str(), entry->d_name, FNM_CASEFOLD) == 0 && ::stat(path.c_str(), &st) == 0 &&
          S_ISREG(st.st_mode))
        matches.push_back(path);
    }
    ::closedir(dir);
    for (const auto& path : matches)
      if (EraseFile(path) != 0) ++failed;
  }
  if (failed > 0) SetError(err::kAccessDenied, "Could not erase " + std::to_string(failed) + " files like " + pattern);
}

std::string Engine::UniqueFilename() {
  std::string pattern = (std::filesystem::temp_directory_path() / "TZPXXXXXX").string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    SetError(DosCodeOfErrno(errno), "Error requesting unique file name [UniqueFilename]");
    return {};
  }
  ::close(fd);
  return pattern;
}

uint32_t Engine::FileDateStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    searchResult_ = DosCodeOfErrno(errno);
    return 0;
  }
  searchResult_ = 0;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  uint32_t date = uint32_t(std::max(tm.tm_year + 1900 - 1980, 0)) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | time;
}

bool Engine::FileDateIsToday(const std::string& path) {
  if (!FileExistsShort(path)) return false;
  uint32_t stamp = FileDateStamp(path);
  if (stamp == 0) return false;
  CivilTime file = UnpackFileDate(stamp);
  CivilTime now = clock_.Now();
  return file.year == now.year && file.month == now.month && file.day == now.day;
}

}  // namespace dbase
