// A screen's members read and its picture decoded, ready to show. Reading
// forward and back through a book and following a screen's hotspots are the
// common roads, so once a screen is shown its neighbours and the screens its
// hotspots jump to are prepared on worker threads; showing one of them then
// costs no archive read and no decoding on the GUI thread.
#pragma once

#include <QSize>
#include <future>
#include <vector>
#include <memory>
#include <string>

#include "base/streams.h"
#include "base/strings.h"
#include "platform/jpeg/jpegdecode.h"

namespace book {
class BookArchive;
}  // namespace book

namespace core {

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
PreparedScreen PrepareScreen(const book::BookArchive& book, const std::string& page, QSize visible);

// The same in two steps, so that the caller can do other work while the
// picture is extracted: making one reads the settings and starts extracting
// the picture on a worker thread; with the view's size known (`expected`), a
// second one decodes it as its bytes come. Finish waits for both (decoding
// there when the size was not known or is another), checks the whole member
// has passed its check before anything of it is shown, and reads the rest.
class ScreenPreparation {
 public:
  ScreenPreparation(const book::BookArchive& book, const std::string& page, QSize expected = QSize());
  ~ScreenPreparation();  // waits for the worker when Finish was not called
  ScreenPreparation(const ScreenPreparation&) = delete;
  ScreenPreparation& operator=(const ScreenPreparation&) = delete;
  PreparedScreen Finish(QSize visible);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Screens prepared ahead on worker threads, within a memory bound: what
// they hold (the picture's and the audio's members, as the archive gives
// their sizes, and the decoded visible part) stays under `boundBytes`.
class ScreenCache {
 public:
  static constexpr size_t kBoundBytes = size_t{64} << 20;
  explicit ScreenCache(size_t boundBytes = kBoundBytes) : bound_(boundBytes) {}
  ~ScreenCache();
  ScreenCache(const ScreenCache&) = delete;
  ScreenCache& operator=(const ScreenCache&) = delete;

  // Keeps the screens `pages` names, in its order of preference, prepared or
  // under way, as many as the bound allows; forgets every other. Forgotten
  // work under way is not waited for.
  void PrepareOnly(const book::BookArchive& book, const std::vector<std::string>& pages, QSize visible);
  // The prepared screen for `page`, waiting for its worker when needed;
  // nothing when it was never asked for. The entry leaves the cache.
  std::unique_ptr<PreparedScreen> Take(const std::string& page);

  // What is kept, in the order it was asked for, and whether its worker is done.
  std::vector<std::string> Pages() const;
  bool Ready(const std::string& page) const;

 private:
  struct Entry {
    std::string page;
    size_t bytes = 0;
    std::future<std::unique_ptr<PreparedScreen>> ready;
  };
  size_t bound_;
  std::vector<Entry> kept_;
  std::vector<std::future<std::unique_ptr<PreparedScreen>>> retiring_;
};

}  // namespace core
