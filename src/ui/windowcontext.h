// What a window module reaches of the run, handed to its Wire function by the
// composition root. The configuration and the archive are filled by start-up,
// after wiring: read them when a window opens, not while wiring. A window
// that opens another module's window goes through the dispatcher's targets,
// never through that module's classes.
//
// Archive access mirrors the main form's: GetFromZipAsStream appends a member
// to a stream (rewound here, ready to read), GetFromZip writes one into a file
// and keeps an existing file of that name. A member that is only shown goes
// through ui::ShownFile instead (showonly.h).
#pragma once

#include <string>

#include "base/streams.h"

class QWidget;

namespace book {
struct TConfig;
class BookArchive;
struct ActionTargets;
}  // namespace book

namespace ui {

struct WindowContext {
  QWidget* mainForm = nullptr;                  // parent of the windows; what they centre over
  const book::TConfig* config = nullptr;        // the book's configuration (DataFolder, flags, ...)
  const book::BookArchive* archive = nullptr;   // one open-find-extract-close session per read
  const book::ActionTargets* targets = nullptr;  // the dispatcher's, filled by every module's wiring

  // The folder the book's files go to; "" before start-up.
  const std::string& DataFolder() const;
  // With the wait cursor; false when the member is missing (or no archive).
  bool GetFromZipAsStream(const std::string& entryName, base::Stream& stream) const;
  bool GetFromZip(const std::string& entryName, const std::string& targetPath) const;
};

}  // namespace ui
