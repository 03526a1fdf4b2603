// Reading the book archive. Every reader follows one pattern: open the
// archive, find and extract the members it needs, close it again before the
// operation returns. Nothing holds the archive open between operations; the
// archive's directory is read once per run (platform/base/ZipArchive.h), so a
// session costs the same in a book of ten screens and of ten thousand.
#pragma once

#include <functional>
#include <string>

#include "base/streams.h"
#include "platform/base/ZipArchive.h"

namespace book {

class BookArchive {
 public:
  BookArchive() = default;
  BookArchive(std::string path, std::string password)
      : path_(std::move(path)), password_(std::move(password)) {}

  const std::string& Path() const { return path_; }
  const std::string& Password() const { return password_; }

  // One open-find-extract-close session; the destructor closes the archive on
  // every path. Opening throws platform::ArchiveError.
  class Session {
   public:
    explicit Session(const BookArchive& book);
    // Finds the first entry matching `name` (a bare name or a mask) and
    // appends its bytes at the stream's position. False, with the stream
    // untouched, when there is none.
    bool Extract(const std::string& name, base::Stream& out);
    // The whole member as bytes; false when it is missing.
    bool Read(const std::string& name, std::string& bytes);
    // The member written into the file `target` (complete or not at all);
    // false when it is missing. Caps and free space are checked first.
    bool ExtractToFile(const std::string& name, const std::string& target);
    bool Has(const std::string& name) const { return zip_.FindFirst(name) >= 0; }
    // Visits the names matching `mask` in archive order.
    void ForEach(const std::string& mask, const std::function<void(const std::string&)>& visit) const;
    platform::ZipArchive& Zip() { return zip_; }

   private:
    platform::ZipArchive zip_;
  };

  // A member written once into a file: an existing file at `targetPath` is
  // kept as it is (true, without opening the archive). The file appears under
  // its name only complete.
  bool GetFromZip(const std::string& entryName, const std::string& targetPath) const;

  // A member appended to `stream` at its position; the caller rewinds it.
  bool GetFromZipAsStream(const std::string& entryName, base::Stream& stream) const;

 private:
  std::string path_;
  std::string password_;
};

}  // namespace book
