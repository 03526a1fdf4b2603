// What the spreadsheet's file tests share: a private folder removed at the
// end, a peer's command run for its output, a file read whole, and whether
// LibreOffice, a peer the install script installs, is there.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sheettest {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/sheettest-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const char* name) const { return (path / name).string(); }
};

// The command's standard output, with "[exit N]" after it when it failed.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (status != 0) out += "[exit " + std::to_string(status) + "]";
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// LibreOffice is installed with everything else the tests need: a test that
// needs it fails without it, with this said.
inline bool HaveLibreOffice() { return RunCommand("command -v soffice >/dev/null 2>&1 && echo yes") == "yes\n"; }
inline constexpr const char* kNoLibreOffice = "LibreOffice (soffice) is missing: scripts/install-deps.sh installs it";

// LibreOffice converting `files` (in `dir`) to `format` there, with a
// profile of its own so that no other instance is disturbed, and in a
// locale of its own: it writes numbers in CSV as the process locale has
// them, and the tests run under others too.
inline void LibreOfficeConvert(const std::filesystem::path& dir, const std::string& format,
                               const std::vector<std::string>& files) {
  std::string command = "cd " + dir.string() + " && LC_ALL=C.UTF-8 timeout 300 soffice --headless --norestore -env:UserInstallation=file://" +
                        (dir / "profile").string() + " --convert-to '" + format + "'";
  for (const auto& f : files) command += " " + f;
  RunCommand(command + " >/dev/null 2>&1");
}

// How LibreOffice writes a sheet as CSV: fields by commas, text quoted
// when it holds one, the numbers as shown.
inline constexpr const char* kLibreOfficeCsv = "csv:Text - txt - csv (StarCalc):44,34,76,1";

// The fields of a line of CSV as LibreOffice writes it.
inline std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else out.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace sheettest
