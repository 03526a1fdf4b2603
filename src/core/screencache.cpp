#include "core/screencache.h"

#include "base/filenames.h"
#include "book/marker.h"
#include "book/bookarchive.h"
#include "core/layers.h"
#include "platform/growingbuffer.h"
#include "platform/jpegmarkers.h"

#include <thread>

namespace core {

PreparedScreen PrepareScreen(const BookArchive& book, const std::string& page, QSize visible) {
  PreparedScreen p;
  p.page = page;
  try {
    BookArchive::Session s(book);
    std::string text;
    if (s.Read(base::ChangeFileExt(page, ".cfg"), text)) p.config = base::SplitLines(text);
    const int picture = s.Zip().FindFirst(page);
    if (picture >= 0) {
      // Extracted on a worker thread and decoded here as the bytes come:
      // decryption and inflation overlap the decoding. A picture the
      // archive cannot give is not shown.
      platform::GrowingBuffer feed(static_cast<size_t>(s.Zip().EntrySize(picture)));
      std::string why;
      std::thread worker([&] {
        try {
          s.Zip().Extract(picture, feed);
          feed.Finish(true);
        } catch (const platform::ArchiveError& e) {
          why = e.what();
          feed.Finish(false);
        }
      });
      p.shown = platform::DecodeJpegTopLeft(feed, visible);
      worker.join();
      if (!feed.Ok()) throw platform::ArchiveError(why);
      p.jpeg = feed.Take();
      if (auto comment = platform::FirstJpegComment(p.jpeg))
        book::ProcessMarker(*comment, p.markerAction, p.markerMode);
    }
    auto audio = std::make_unique<base::MemoryStream>();
    if (s.Extract(base::ChangeFileExt(page, ".ogg"), *audio)) {
      audio->SetPosition(0);
      p.audio = std::move(audio);
    }
    if (s.Read(base::ChangeFileExt(page, ".act"), text)) p.actions = base::SplitLines(text);
  } catch (const platform::ArchiveError&) {
    // A damaged member: the screen shows what could be read.
    if (p.jpeg.empty()) p.shown = {};
  }
  // Only what the unzoomed view can show is decoded; other formats than
  // JPEG are decoded whole and cut.
  if (!p.shown.ok) {
    QImage whole = platform::DecodePicture(p.jpeg);
    if (!whole.isNull()) {
      p.shown.visible = whole.copy(QRect(QPoint(0, 0), visible).intersected(whole.rect()));
      p.shown.fullSize = whole.size();
      p.shown.bottomLeft = whole.pixelColor(0, whole.height() - 1);
      p.shown.ok = true;
    }
  }
  return p;
}

ScreenCache::~ScreenCache() {
  for (auto& [page, f] : pending_)
    if (f.valid()) f.wait();
}

void ScreenCache::Prefetch(const BookArchive& book, const std::string& page, QSize visible) {
  if (pending_.count(page)) return;
  // The worker gets its own copy of the archive's name and password.
  BookArchive copy = book;
  pending_[page] = std::async(std::launch::async, [copy, page, visible] {
    return std::make_unique<PreparedScreen>(PrepareScreen(copy, page, visible));
  });
}

std::unique_ptr<PreparedScreen> ScreenCache::Take(const std::string& page) {
  auto it = pending_.find(page);
  if (it == pending_.end()) return nullptr;
  auto f = std::move(it->second);
  pending_.erase(it);
  return f.get();
}

void ScreenCache::Keep(const std::string& a, const std::string& b) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->first == a || it->first == b) {
      ++it;
    } else {
      if (it->second.valid()) it->second.wait();
      it = pending_.erase(it);
    }
  }
}

}  // namespace core
