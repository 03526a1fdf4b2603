#include "book/bookarchive.h"

#include <unistd.h>

#include <cstdio>

#include "base/filenames.h"

namespace book {

BookArchive::Session::Session(const BookArchive& book) { zip_.Open(book.path_, book.password_); }

bool BookArchive::Session::Extract(const std::string& name, base::Stream& out) {
  int i = zip_.FindFirst(name);
  if (i < 0) return false;
  zip_.Extract(i, out);
  return true;
}

bool BookArchive::Session::Read(const std::string& name, std::string& bytes) {
  base::MemoryStream m;
  if (!Extract(name, m)) return false;
  bytes = m.TakeBytes();
  return true;
}

void BookArchive::Session::ForEach(const std::string& mask,
                                   const std::function<void(const std::string&)>& visit) const {
  for (int i = zip_.FindFirst(mask); i >= 0; i = zip_.FindNext(mask, i + 1)) visit(zip_.Names()[i]);
}

bool BookArchive::GetFromZip(const std::string& entryName, const std::string& targetPath) const {
  if (base::FileExists(targetPath)) return true;
  base::MemoryStream m;
  {
    Session s(*this);
    if (!s.Extract(entryName, m)) return false;
  }
  // Written beside the target and renamed, so a failed write never leaves a
  // partial file under the name later runs take as complete.
  std::string temp = targetPath + ".part" + std::to_string(getpid());
  if (!m.SaveToFile(temp) || std::rename(temp.c_str(), targetPath.c_str()) != 0) {
    std::remove(temp.c_str());
    throw platform::ArchiveError("Cannot write \"" + targetPath + "\"");
  }
  return true;
}

bool BookArchive::GetFromZipAsStream(const std::string& entryName, base::Stream& stream) const {
  Session s(*this);
  return s.Extract(entryName, stream);
}

}  // namespace book
