/*
 * Joins a build-time relative path to the running executable's folder and folds its ".." steps as
 * text, without consulting the disk.
 */
#include "platform/companions.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {

QString FromExecutable(const char* relative) {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + QLatin1String(relative));
}

}  // namespace

QString CompanionLibraryFolder() { return FromExecutable(VANTLE_LIBRARY_FROM_BIN); }

QString CompanionDataFolder() { return FromExecutable(VANTLE_DATA_FROM_BIN); }

}  // namespace platform
