// Opening documents and URLs through the desktop (xdg-open), and finding a
// file the way the book expects: in the executable's folder, the current
// folder and the data folder, never along PATH.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace platform {

// Asks the desktop to open a URL or a file path. Tests replace the opener so
// that nothing is launched; nullptr restores the real one.
bool ShellOpen(const QString& target);
void SetShellOpener(std::function<bool(const QString&)> opener);

// The full path of `name` in the first of `folders` that holds it, or "".
std::string SearchPath(const std::string& name, const std::string& exeFolder, const std::string& dataFolder);

}  // namespace platform
