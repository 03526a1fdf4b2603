// Where the program's companions lie: the shared libraries with the web
// module, and the data the windows load (Ruffle's files). Both are found from
// the running executable's own folder, in the same places in the build tree
// and in an installed tree (bin/, lib/vantle/, share/vantle/), so a program
// never looks into the tree it was built in.
#pragma once

#include <QString>

namespace platform {

// <executable's folder>/../lib/vantle
QString CompanionLibraryFolder();
// <executable's folder>/../share/vantle
QString CompanionDataFolder();

}  // namespace platform
