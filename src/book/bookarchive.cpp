/*
 * Copies members of the book's archive into streams, strings or files. A Session opens the archive
 * in its constructor and looks names up there, a negative index meaning that none matches. The two
 * BookArchive methods each do their work in a session of their own.
 */
#include "book/bookarchive.h"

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
  // Assigned only after a successful extraction, so a missing member leaves the caller's bytes
  // unchanged.
  bytes = m.TakeBytes();
  return true;
}

void BookArchive::Session::ForEach(const std::string& mask,
                                   const std::function<void(const std::string&)>& visit) const {
  // The search resumes one past the entry just visited and ends at a negative index.
  for (int i = zip_.FindFirst(mask); i >= 0; i = zip_.FindNext(mask, i + 1)) visit(zip_.Names()[i]);
}

bool BookArchive::Session::ExtractToFile(const std::string& name, const std::string& target) {
  int i = zip_.FindFirst(name);
  if (i < 0) return false;
  zip_.ExtractToFile(i, target);
  return true;
}

bool BookArchive::GetFromZip(const std::string& entryName, const std::string& targetPath) const {
  if (base::FileExists(targetPath)) return true;
  Session s(*this);
  return s.ExtractToFile(entryName, targetPath);
}

bool BookArchive::GetFromZipAsStream(const std::string& entryName, base::Stream& stream) const {
  Session s(*this);
  return s.Extract(entryName, stream);
}

}  // namespace book
