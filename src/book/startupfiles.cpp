/*
 * Picks a folder the engine can write to and copies the book's tables and checklists into it. The
 * caller chooses the folder first, with IsRunningFromCD, WriteTest and ProtectedDataFolder, and
 * then passes it to the two extracting functions, which leave complete existing copies alone.
 */
#include "book/startupfiles.h"

#include <cstdio>
#include <filesystem>

#include "base/filenames.h"
#include "base/streams.h"
#include "base/strings.h"
#include "book/bookarchive.h"
#include "platform/base/system.h"

namespace book {

bool IsRunningFromCD(const std::string& exeFolder) { return platform::OnReadOnlyVolume(exeFolder); }

bool WriteTest(const std::string& folder) {
  std::string probe = base::JoinPath(folder, "~writetest.tmp");
  if (!base::WriteWholeFile(probe, "Test\r\n")) {
    return false;
  }
  std::remove(probe.c_str());
  return true;
}

std::string ProtectedDataFolder(const std::string& appData) {
  std::string folder = base::JoinPath(appData, "Vantle Softwares");
  // With an error code create_directories does not throw; a failure is not reported and the path
  // is returned all the same.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

TrackerTablePaths ExtractDatabases(const BookArchive& book, const std::string& dataFolder,
                                   const std::string& exeBase) {
  TrackerTablePaths paths;
  struct Kind { const char* name; std::string* path; };
  const Kind kinds[] = {{"people", &paths.people}, {"web", &paths.web}, {"when", &paths.when},
                        {"thing", &paths.thing},   {"notes", &paths.notes}};
  for (const auto& k : kinds) {
    std::string base = base::JoinPath(dataFolder, std::string(k.name) + "_" + exeBase);
    *k.path = base + ".dbf";
    // GetDBF: one session per kind.
    std::string dbfTarget = base + ".dbf", dbtTarget = base + ".dbt";
    // For "web" and an executable named "demo" these are "web_demo.dbf" and "web_demo.dbt". If
    // only one of them exists, both are written again, so that a table and its memo file come from
    // the same source.
    if (base::FileExists(dbfTarget) && base::FileExists(dbtTarget)) continue;
    BookArchive::Session s(book);
    std::string dbfName = std::string(k.name) + ".dbf", dbtName = std::string(k.name) + ".dbt";
    // The path in `paths` is set even when the book has no such table, so a path does not prove
    // that the file exists.
    if (!s.Has(dbfName) || !s.Has(dbtName)) continue;
    s.ExtractToFile(dbfName, dbfTarget);
    s.ExtractToFile(dbtName, dbtTarget);
  }
  return paths;
}

void ExtractCheckLists(const BookArchive& book, const std::string& dataFolder) {
  BookArchive::Session s(book);
  // Names are gathered first, so that no member is extracted while the session is still listing.
  std::vector<std::string> names;
  s.ForEach("*.ckl", [&](const std::string& n) { names.push_back(n); });
  for (const auto& n : names) {
    auto bare = base::SafeBareName(n);
    if (!bare) continue;
    std::string target = base::JoinPath(dataFolder, *bare);
    if (base::FileExists(target)) continue;
    s.ExtractToFile(n, target);
  }
}

}  // namespace book
