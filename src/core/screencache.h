// A screen's members read and its picture decoded, ready to show. Reading
// forward and back through a book is the common road, so once a screen is
// shown its neighbours are prepared on a worker thread; showing one of them
// then costs no archive read and no decoding on the GUI thread.
#pragma once

#include <QSize>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "base/streams.h"
#include "base/strings.h"
#include "platform/jpeg/jpegdecode.h"

namespace book {
class BookArchive;
}  // namespace book

namespace core {
using namespace ::book;

struct PreparedScreen {
  std::string page;
  base::StringList config;   // ".cfg" lines
  base::StringList actions;  // ".act" lines
  std::unique_ptr<base::MemoryStream> audio;  // ".ogg", rewound; null when none
  std::string jpeg;          // the picture's bytes
  platform::JpegView shown;  // its visible part
  std::string markerAction;
  int markerMode = -1;
};

// One archive session in the order the display reads: settings, picture with
// its comment, audio, hotspots. A damaged member leaves what was read.
PreparedScreen PrepareScreen(const BookArchive& book, const std::string& page, QSize visible);

// The same in two steps, so that the caller can do other work while the
// picture is extracted: making one reads the settings and starts extracting
// the picture on a worker thread; with the view's size known (`expected`), a
// second one decodes it as its bytes come. Finish waits for both (decoding
// there when the size was not known or is another), checks the whole member
// has passed its check before anything of it is shown, and reads the rest.
class ScreenPreparation {
 public:
  ScreenPreparation(const BookArchive& book, const std::string& page, QSize expected = QSize());
  ~ScreenPreparation();  // waits for the worker when Finish was not called
  ScreenPreparation(const ScreenPreparation&) = delete;
  ScreenPreparation& operator=(const ScreenPreparation&) = delete;
  PreparedScreen Finish(QSize visible);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class ScreenCache {
 public:
  ~ScreenCache();
  // Starts preparing `page` on a worker thread unless it is ready or under way.
  void Prefetch(const BookArchive& book, const std::string& page, QSize visible);
  // The prepared screen for `page`, waiting for its worker when needed;
  // nothing when it was never prefetched. The entry leaves the cache.
  std::unique_ptr<PreparedScreen> Take(const std::string& page);
  // Forgets every screen but `keep` (the cache holds a few at most).
  void Keep(const std::string& a, const std::string& b);

 private:
  std::map<std::string, std::future<std::unique_ptr<PreparedScreen>>> pending_;
};

}  // namespace core
