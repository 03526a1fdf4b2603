#include "core/screencache.h"

#include "base/filenames.h"
#include "book/marker.h"
#include "book/bookarchive.h"
#include "core/layers.h"
#include "platform/base/growingbuffer.h"
#include "platform/base/jpegmarkers.h"

#include <optional>
#include <thread>

namespace core {

struct ScreenPreparation::State {
  PreparedScreen p;
  std::optional<BookArchive::Session> session;
  bool damaged = false;  // a member could not be read: the rest is skipped
  std::unique_ptr<platform::GrowingBuffer> feed;
  std::string why;
  std::thread worker;
  // Decoding beside the caller, for the size expected.
  std::thread decoder;
  platform::DoneFlag decodedFlag;
  QSize expected;
  platform::JpegView decoded;
};

ScreenPreparation::ScreenPreparation(const BookArchive& book, const std::string& page, QSize expected)
    : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.p.page = page;
  try {
    st.session.emplace(book);
    BookArchive::Session& s = *st.session;
    std::string text;
    if (s.Read(base::ChangeFileExt(page, ".cfg"), text)) st.p.config = base::SplitLines(text);
    const int picture = s.Zip().FindFirst(page);
    if (picture >= 0) {
      // Extracted on a worker thread and decoded as the bytes come:
      // decryption and inflation overlap the decoding, and whatever the
      // caller does before Finish.
      st.feed = std::make_unique<platform::GrowingBuffer>(static_cast<size_t>(s.Zip().EntrySize(picture)));
      st.worker = std::thread([&st, picture] {
        try {
          st.session->Zip().Extract(picture, *st.feed);
          st.feed->Finish(true);
        } catch (const platform::ArchiveError& e) {
          st.why = e.what();
          st.feed->Finish(false);
        }
      });
      if (expected.isValid()) {
        st.expected = expected;
        st.decoder = std::thread([&st] {
          st.decoded = platform::DecodeJpegTopLeft(*st.feed, st.expected);
          st.decodedFlag.Set();
        });
      }
    }
  } catch (const platform::ArchiveError&) {
    st.damaged = true;
  }
}

ScreenPreparation::~ScreenPreparation() {
  if (!state_) return;
  if (state_->decoder.joinable()) state_->decoder.join();
  if (state_->worker.joinable()) state_->worker.join();
}

PreparedScreen ScreenPreparation::Finish(QSize visible) {
  State& st = *state_;
  PreparedScreen& p = st.p;
  try {
    if (st.damaged) throw platform::ArchiveError("damaged");
    if (st.feed) {
      bool decoded = true;
      if (st.decoder.joinable()) {
        // The threads are joined at the end, when they have surely left:
        // waiting here for a thread to exit costs more than its work's end.
        st.decodedFlag.Wait();
        decoded = st.expected == visible;
        if (decoded) p.shown = std::move(st.decoded);
      } else {
        p.shown = platform::DecodeJpegTopLeft(*st.feed, visible);
      }
      st.feed->WaitFinished();
      // A picture the archive cannot give is not shown.
      if (!st.feed->Ok()) throw platform::ArchiveError(st.why);
      p.jpeg = st.feed->Take();
      if (!decoded) p.shown = platform::DecodeJpegTopLeft(p.jpeg, visible);
      if (auto comment = platform::FirstJpegComment(p.jpeg))
        book::ProcessMarker(*comment, p.markerAction, p.markerMode);
    }
    BookArchive::Session& s = *st.session;
    auto audio = std::make_unique<base::MemoryStream>();
    if (s.Extract(base::ChangeFileExt(p.page, ".ogg"), *audio)) {
      audio->SetPosition(0);
      p.audio = std::move(audio);
    }
    std::string text;
    if (s.Read(base::ChangeFileExt(p.page, ".act"), text)) p.actions = base::SplitLines(text);
  } catch (const platform::ArchiveError&) {
    // A damaged member: the screen shows what could be read.
    if (p.jpeg.empty()) p.shown = {};
  }
  if (st.decoder.joinable()) st.decoder.join();
  if (st.worker.joinable()) st.worker.join();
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
  return std::move(p);
}

PreparedScreen PrepareScreen(const BookArchive& book, const std::string& page, QSize visible) {
  return ScreenPreparation(book, page).Finish(visible);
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
