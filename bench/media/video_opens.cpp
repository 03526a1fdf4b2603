// How often a video window shows its video: opens the same Flash video again
// and again in one process and counts the opens whose picture reached the
// screen, for each way the engine plays it:
//   address  the Flash preview, from a loopback HTTP server (a download that
//            cannot be wound back)
//   book     the Flash preview, from the book (memory the media layer can
//            seek in), the reference the address is measured against
//   popup    the video popup, from a file
// An open counts when three frames have reached the window's video widget
// and a grab of the screen shows the test picture's middle bar (green) in
// it, within --wait-ms. Each failed open is printed with the player's state;
// for the others the medians from the window's show to the first frame in
// its video area and to the third, with the picture on the screen.
//
// Run under an X server (frames reach the widget only there), e.g.:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb GST_PLUGIN_FEATURE_RANK=fakeaudiosink:MAX
//       build/bench/video_opens --opens 20 --sources address,book,popup
// Several at once (--opens 20 in four processes) show it under load.
#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "book/bookarchive.h"
#include "media/bassvideo.h"
#include "media/flash/preview.h"
#include "media/testvideo.h"
#include "support/bookbuilder.h"
#include "support/loopback_http.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct Open {
  QWidget* window;
  QVideoWidget* video;
  std::function<QMediaPlayer*()> player;
};

// One open: true when the picture reached the screen in time.
bool Watch(const Open& o, int waitMs, int index, std::vector<qint64>& firstFrames, std::vector<qint64>& pictures) {
  int frames = 0;
  QElapsedTimer clock;
  clock.start();
  qint64 first = -1;
  QObject::connect(o.video->videoSink(), &QVideoSink::videoFrameChanged, o.window, [&](const QVideoFrame& f) {
    if (f.isValid() && frames++ == 0) first = clock.elapsed();
  });
  o.window->show();
  const bool ok = WaitFor([&] { return frames >= 3 && mediatest::ShowsTestPicture(*o.video); }, waitMs);
  if (ok) {
    firstFrames.push_back(first);
    pictures.push_back(clock.elapsed());
    return true;
  }
  QMediaPlayer* p = o.player();
  std::printf("  open %d: no picture after %d ms (%d frames); player state %d, media status %d, position %lld, "
              "caption \"%s\"\n",
              index, waitMs, frames, p ? p->playbackState() : -1, p ? p->mediaStatus() : -1,
              p ? static_cast<long long>(p->position()) : -1LL, o.window->windowTitle().toUtf8().constData());
  std::fflush(stdout);
  return false;
}

long long Median(std::vector<qint64> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int opens = 20, waitMs = 10000;
  std::string sources = "address,book,popup";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--opens")) opens = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--sources")) sources = argv[i + 1];
    else if (!std::strcmp(argv[i], "--wait-ms")) waitMs = std::atoi(argv[i + 1]);
  }
  QApplication app(argc, argv);
  testsupport::TempDir dir;
  // Twenty seconds, so that it still plays when a loaded machine is slow to start it.
  const std::string file = dir.File("clip.flv");
  const std::string flv = mediatest::MakeFlv(file, 300);
  if (flv.empty()) {
    std::fprintf(stderr, "GStreamer's tools could not make the video\n");
    return 2;
  }
  testsupport::LoopbackHttpServer server;
  server.SetPage("/clip.flv", testsupport::HttpPage(200, flv, testsupport::HttpPage::Mode::Normal, 0,
                                                     "Content-Type: video/x-flv\r\n"));
  testsupport::BookBuilder().Add("clip.flv", flv).Build(dir.File("book.zip"), "");
  book::BookArchive archive(dir.File("book.zip"), "");
  const ui::WindowContext context{nullptr, nullptr, &archive};
  const std::string S = "\xE7";

  for (const std::string source : {"address", "book", "popup"}) {
    if (("," + sources + ",").find("," + source + ",") == std::string::npos) continue;
    std::printf("%s:\n", source.c_str());
    int shown = 0;
    std::vector<qint64> firstFrames, pictures;
    for (int i = 1; i <= opens; ++i) {
      if (source == "popup") {
        media::Tbassvideofrm w;
        w.FormInit(file, -1);
        shown += Watch({&w, w.Video(), [&] { return w.Player(); }}, waitMs, i, firstFrames, pictures);
        w.reject();
      } else {
        media::Tpreviewfrm w(context);
        w.Forminit((source == "book" ? "0" + S + "320x240" + S + "clip.flv"
                                     : "1" + S + "320x240" + S + server.Url("/clip.flv")) + S,
                   -1);
        shown += Watch({&w, w.video, [&] { return w.Player(); }}, waitMs, i, firstFrames, pictures);
        w.reject();
      }
    }
    std::printf("%s: %d of %d opens showed the picture; median from the window's show: %lld ms to the first "
                "frame in its video area, %lld ms to the third with the picture on the screen\n",
                source.c_str(), shown, opens, Median(firstFrames), Median(pictures));
    std::fflush(stdout);
  }
  return 0;
}
