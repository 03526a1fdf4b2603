// File helpers that report through the engine: erasing, unique temporary
// names and file dates.
#include <ctime>
#include <filesystem>

#include "base/wildcard.h"
#include "dbase/engine.h"
#include "dbase/tzfile.h"
#include "dbase/tzutils.h"

namespace dbase {

// Returns the code of the failed open, leaving the file in place, when it is missing or another
// opener's flock conflicts.
uint16_t Engine::EraseFile(const std::string& path) {
  uint16_t code = 0;
  // Opening it deny-all first makes sure no other program holds it.
  auto file = OpenRawFile(path, openmode::kRead | openmode::kDenyAll, code);
  if (!file) return code;
  file.reset();
  return RemoveFile(path);
}

// A plain name is reported with its own code. A pattern carries on past failures and reports them
// once, as a count.
void Engine::EraseFiles(const std::string& pattern) {
  if (pattern.find_first_of("*?") == std::string::npos) {
    uint16_t code = EraseFile(pattern);
    if (code != 0) SetError(code, "Error erasing " + pattern);
    return;
  }
  SplitPath parts = FSplit(FExpand(pattern));
  const std::string mask = parts.name + parts.ext;
  int failed = 0;
  // The folder is read to its end before the first deletion, so erasing cannot disturb the
  // listing.
  std::vector<std::string> names;
  Files().List(parts.dir, names);  // an unreadable folder has nothing to erase
  for (const auto& name : names) {
    const std::string path = parts.dir + name;
    FileFacts facts;
    // The tests run left to right, so folders and names that do not match are passed over without
    // counting as failures.
    if (base::WildcardMatch(name, mask, true) && Files().Facts(path, facts) == 0 && facts.kind == FileKind::kFile &&
        EraseFile(path) != 0)
      ++failed;
  }
  if (failed > 0) SetError(err::kAccessDenied, "Could not erase " + std::to_string(failed) + " files like " + pattern);
}

std::unique_ptr<FileIo> Engine::CreateUniqueFile(std::string& path) {
  std::error_code ec;
  const std::string folder = std::filesystem::temp_directory_path(ec).string();
  uint16_t code = ec ? DosCodeOfErrno(ec.value()) : 0;
  auto file = ec ? nullptr : Files().CreateUnique(folder, "TZP", path, code);
  if (!file) SetError(code, "Error requesting unique file name [UniqueFilename]");
  return file;
}

// The handle closes as the return statement ends, but the empty file stays on disk and keeps the
// name taken.
std::string Engine::UniqueFilename() {
  std::string path;
  return CreateUniqueFile(path) ? path : std::string();
}

// Packs the local modification time into DOS form, date in the high 16 bits. A failure returns 0
// and leaves its code in searchResult_.
uint32_t Engine::FileDateStamp(const std::string& path) {
  FileFacts facts;
  if (uint16_t code = Files().Facts(path, facts)) {
    searchResult_ = code;
    return 0;
  }
  searchResult_ = 0;
  std::tm tm{};
  localtime_r(&facts.modified, &tm);
  // Years count from 1980 and earlier ones become 0: 15 March 2024 gives 44 << 9 | 3 << 5 | 15 =
  // 22639. Seconds are halved to fit five bits.
  uint32_t date = uint32_t(std::max(tm.tm_year + 1900 - 1980, 0)) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | time;
}

bool Engine::FileDateIsToday(const std::string& path) {
  if (!FileExistsShort(path)) return false;
  uint32_t stamp = FileDateStamp(path);
  // Month and day are at least 1 in a real stamp, so 0 can only mean failure.
  if (stamp == 0) return false;
  CivilTime file = UnpackFileDate(stamp);
  CivilTime now = clock_.Now();
  return file.year == now.year && file.month == now.month && file.day == now.day;
}

}  // namespace dbase
