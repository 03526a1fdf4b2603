/*
 * Extracts a book member to a temporary file for showing. Any failure leaves path_ empty, while
 * folder_ may already be set, so the destructor tests each separately.
 */
#include "ui/showonly.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "base/filenames.h"
#include "base/streams.h"
#include "book/bookarchive.h"
#include "platform/qtext.h"
#include "ui/waitcursor.h"

namespace ui {
namespace {

QTemporaryDir& RunFolder() {
  static QTemporaryDir folder(QDir::tempPath() + "/vantle-shown-XXXXXX");
  return folder;
}

}  // namespace

std::string ShowOnlyFolder() { return platform::PathFromQ(RunFolder().path()); }

ShownFile::ShownFile(const book::BookArchive& archive, const std::string& member) {
  auto bare = base::SafeBareName(member);
  if (!bare || !RunFolder().isValid()) return;
  // A folder of its own: two shown files of the same name never meet.
  QTemporaryDir own(RunFolder().path() + "/XXXXXX");
  if (!own.isValid()) return;
  // The folder must outlive this local object; ~ShownFile removes it instead.
  own.setAutoRemove(false);
  folder_ = platform::PathFromQ(own.path());
  std::string path = base::JoinPath(folder_, *bare);
  WaitCursor wait;
  // path_ is set only once the file is there, so Ok() also covers a failed extraction.
  if (archive.GetFromZip(*bare, path) && base::FileExists(path)) path_ = path;
}

ShownFile::~ShownFile() {
  if (!path_.empty()) std::remove(path_.c_str());
  if (!folder_.empty()) QDir().rmdir(platform::PathToQ(folder_));  // only when empty
}

}  // namespace ui
