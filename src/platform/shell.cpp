/*
 * Hands a target to the desktop, or to a replacement opener when one is set, and looks a file name
 * up in three folders in a fixed order.
 */
#include "platform/shell.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "base/filenames.h"
#include "base/streams.h"

namespace platform {
namespace {
std::function<bool(const QString&)>& Opener() {
  static std::function<bool(const QString&)> opener;
  return opener;
}
}  // namespace

bool ShellOpen(const QString& target) {
  if (Opener()) return Opener()(target);
  QUrl url = QUrl::fromUserInput(target);
  // An existing file wins over the guess above, which would turn a bare readme.txt into a web
  // address.
  if (QFileInfo::exists(target)) url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
  return QDesktopServices::openUrl(url);
}

void SetShellOpener(std::function<bool(const QString&)> opener) { Opener() = std::move(opener); }

std::string SearchPath(const std::string& name, const std::string& exeFolder, const std::string& dataFolder) {
  char cwd[4096];
  // If getcwd fails, "." still stands for the current folder.
  std::string current = getcwd(cwd, sizeof cwd) ? cwd : ".";
  for (const std::string& folder : {exeFolder, current, dataFolder}) {
    if (folder.empty()) continue;
    std::string path = base::JoinPath(folder, name);
    if (base::FileExists(path)) return path;
  }
  return {};
}

}  // namespace platform
