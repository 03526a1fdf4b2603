#include "core/screencache.h"

#include "base/filenames.h"
#include "book/marker.h"
#include "book/bookarchive.h"
#include "platform/base/growingbuffer.h"
#include "platform/base/jpegmarkers.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace core {
using namespace ::book;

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
  for (auto& e : kept_)
    if (e.ready.valid()) e.ready.wait();
  for (auto& f : retiring_)
    if (f.valid()) f.wait();
}

namespace {
bool Done(const std::future<std::unique_ptr<PreparedScreen>>& f) {
  return !f.valid() || f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
}  // namespace

void ScreenCache::PrepareOnly(const BookArchive& book, const std::vector<std::string>& pages, QSize visible) {
  // Forgotten screens go; work still under way on them finishes on its own.
  std::vector<Entry> kept;
  size_t used = 0;
  for (auto& e : kept_) {
    if (std::find(pages.begin(), pages.end(), e.page) != pages.end()) {
      used += e.bytes;
      kept.push_back(std::move(e));
    } else if (!Done(e.ready)) {
      retiring_.push_back(std::move(e.ready));
    }
  }
  kept_ = std::move(kept);
  retiring_.erase(std::remove_if(retiring_.begin(), retiring_.end(), Done), retiring_.end());

  // What a screen will hold, from the archive's directory: its picture and
  // audio members and the decoded visible part.
  const size_t decoded = static_cast<size_t>(std::max(0, visible.width())) *
                         static_cast<size_t>(std::max(0, visible.height())) * 4;
  std::optional<BookArchive::Session> session;
  try {
    session.emplace(book);
  } catch (const platform::ArchiveError&) {
    return;
  }
  auto sizeOf = [&session](const std::string& name) -> size_t {
    const int i = session->Zip().FindFirst(name);
    return i < 0 ? 0 : static_cast<size_t>(session->Zip().EntrySize(i));
  };
  for (const std::string& page : pages) {
    if (page.empty() || std::any_of(kept_.begin(), kept_.end(), [&](const Entry& e) { return e.page == page; }))
      continue;
    const size_t picture = sizeOf(page);
    if (picture == 0) continue;  // not in the book: showing it fails anyway
    const size_t bytes = picture + sizeOf(base::ChangeFileExt(page, ".ogg")) + decoded;
    if (used + bytes > bound_) break;  // the rest are the less likely jumps
    used += bytes;
    // The worker gets its own copy of the archive's name and password.
    BookArchive copy = book;
    kept_.push_back({page, bytes, std::async(std::launch::async, [copy, page, visible] {
                       return std::make_unique<PreparedScreen>(PrepareScreen(copy, page, visible));
                     })});
  }
}

std::unique_ptr<PreparedScreen> ScreenCache::Take(const std::string& page) {
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) { return e.page == page; });
  if (it == kept_.end()) return nullptr;
  auto f = std::move(it->ready);
  kept_.erase(it);
  return f.valid() ? f.get() : nullptr;
}

std::vector<std::string> ScreenCache::Pages() const {
  std::vector<std::string> pages;
  for (const auto& e : kept_) pages.push_back(e.page);
  return pages;
}

bool ScreenCache::Ready(const std::string& page) const {
  for (const auto& e : kept_)
    if (e.page == page) return e.ready.valid() && Done(e.ready);
  return false;
}

}  // namespace core
