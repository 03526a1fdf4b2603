/*
 * Reaches the configuration and archive through pointers that may still be null, showing the wait
 * cursor during extraction.
 */
#include "ui/windowcontext.h"

#include "book/bookarchive.h"
#include "book/config.h"
#include "ui/waitcursor.h"

namespace ui {

const std::string& WindowContext::DataFolder() const {
  // Static, since a reference to it is returned.
  static const std::string none;
  return config ? config->DataFolder : none;
}

bool WindowContext::GetFromZipAsStream(const std::string& entryName, base::Stream& stream) const {
  if (!archive) return false;
  WaitCursor wait;
  // The rewind goes back to this position, not to 0, even after a failed read.
  int64_t start = stream.Position();
  bool ok = archive->GetFromZipAsStream(entryName, stream);
  stream.SetPosition(start);
  return ok;
}

bool WindowContext::GetFromZip(const std::string& entryName, const std::string& targetPath) const {
  if (!archive) return false;
  WaitCursor wait;
  return archive->GetFromZip(entryName, targetPath);
}

}  // namespace ui
