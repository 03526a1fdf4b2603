// Book members extracted only to be shown (a video, a Flash film, a picture
// on hover) go to a private folder of this run, never to the data folder:
// there the archive reader keeps a reader's file of the same name, and
// removing "our" copy afterwards would delete the reader's own file.
//
// Each ShownFile writes its member under the member's bare name into a new
// folder of its own inside the run's private QTemporaryDir, and removes
// exactly that file and that folder when it goes. The run's folder goes when
// the program ends.
#pragma once

#include <memory>
#include <string>

namespace book {
class BookArchive;
}

namespace ui {

class ShownFile {
 public:
  // Extracts `member` (its bare name; a name that could leave the folder is
  // refused) with the wait cursor. Ok() is false when it is not in the book.
  ShownFile(const book::BookArchive& archive, const std::string& member);
  ~ShownFile();
  ShownFile(const ShownFile&) = delete;
  ShownFile& operator=(const ShownFile&) = delete;

  bool Ok() const { return !path_.empty(); }
  // The extracted file; "" when !Ok().
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// The run's private folder the shown files go into (made on first use).
std::string ShowOnlyFolder();

}  // namespace ui
