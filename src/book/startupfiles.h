// The files start-up chooses and writes: the data folder, the write probe,
// the tracker tables and the checklists copied out of the book.
#pragma once

#include <string>

namespace book {

class BookArchive;

// True when the executable's folder is on a CD-ROM: here, a read-only mount or
// an ISO 9660 or UDF file system.
bool IsRunningFromCD(const std::string& exeFolder);

// Saves "~writetest.tmp" with the line "Test" in `folder` and deletes it;
// false when it cannot be written.
bool WriteTest(const std::string& folder);

// `appData` + "/Vantle Softwares", created with any missing parents.
std::string ProtectedDataFolder(const std::string& appData);

struct TrackerTablePaths {
  std::string people, web, when, thing, notes;  // full ".dbf" paths
};

// For each kind (people, web, when, thing, notes): the table path is
// `dataFolder`/kind_<exeBase>.dbf; when the archive holds kind.dbf and
// kind.dbt and either file is missing there, both are written (".dbf" first).
TrackerTablePaths ExtractDatabases(const BookArchive& book, const std::string& dataFolder,
                                   const std::string& exeBase);

// Every "*.ckl" member not yet in the data folder is written there under its
// own name. Names that could leave the folder are skipped.
void ExtractCheckLists(const BookArchive& book, const std::string& dataFolder);

}  // namespace book
