/*
 * Takes paths apart by scanning back from the end, working on the text alone and never asking the
 * disk. ChangeFileExt removes what ExtractFileExt finds, and NameWithoutExt applies it to the
 * result of ExtractFileName. SafeBareName has its own scan because it must refuse a "/" where
 * IsSep would cut at it.
 */
#include "base/filenames.h"

namespace base {
namespace {
bool IsSep(char c) { return c == '\\' || c == ':' || c == '/'; }
}  // namespace

std::string ExtractFileName(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return std::string(path.substr(i));
}

std::optional<std::string> SafeBareName(std::string_view name) {
  size_t i = name.size();
  while (i > 0 && name[i - 1] != '\\' && name[i - 1] != ':') --i;
  std::string_view bare = name.substr(i);
  if (bare.empty() || bare == "." || bare == "..") return std::nullopt;
  if (bare.find('/') != std::string_view::npos) return std::nullopt;
  if (bare.find('\0') != std::string_view::npos) return std::nullopt;
  if (bare.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  return std::string(bare);
}

std::string ExtractFileExt(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '.') return std::string(path.substr(i - 1));
    // A dot in a folder name is no extension: "a.b/c" gives "".
    if (IsSep(c)) break;
  }
  return {};
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string cur = ExtractFileExt(path);
  std::string out(path.substr(0, path.size() - cur.size()));
  out += ext;
  return out;
}

std::string NameWithoutExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  return ChangeFileExt(name, "");
}

std::string ExtractFilePath(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return std::string(path.substr(0, i));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder adds no "/", which would make the name an absolute path.
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace base
