// A book installed as a reader has it: an executable stub with "book.zip"
// beside it in a fresh folder, and the start-up environment that points the
// main form there (a wide screen, not a CD-ROM, app data inside the folder).
#pragma once

#include <string>

#include "base/streams.h"
#include "core/Unit1.h"
#include "book/settings.h"
#include "support/bookbuilder.h"

namespace testsupport {

inline core::StartupEnvironment InstallBook(const BookBuilder& book, const TempDir& dir) {
  std::string exe = dir.File("reader");
  base::WriteWholeFile(exe, "stub");
  book.Build(dir.File("book.zip"), book::DefaultEngineSettings().archivePassword);
  core::StartupEnvironment env;
  env.exePath = exe;
  env.appDataFolder = dir.File("appdata");
  env.screenWidth = 1280;
  env.isRunningFromCD = 0;
  return env;
}

}  // namespace testsupport
