// The Flash popup and the Flash preview with movies made by our own SWF
// writer (tools/makeswf.py), played by Ruffle in a web view, and a Flash
// video made by GStreamer's tools played through the media layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWindow>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "core/Unit2.h"
#include "media/flash/flashhost.h"
#include "media/flash/flashunit.h"
#include "media/flash/preview.h"
#include "media/flash/wireflash.h"
#include "screens/screenbook.h"
#include "support/bookbuilder.h"
#include "support/loopback_http.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"
#include "ui/placement.h"
#include "swfbytes.h"
#include "testvideo.h"

using mediatest::MakeFlv;
using mediatest::ShowsTestPicture;
using testsupport::RunEventsFor;
using testsupport::WaitFor;

namespace {

const std::string S = "\xE7";

std::string MakeSwf(const testsupport::TempDir& dir, const std::string& name, std::vector<std::string> args) {
  std::string path = dir.File(name);
  std::vector<std::string> argv = {"/usr/bin/python3", VANTLE_SOURCE_DIR "/tools/makeswf.py", path};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::Run(argv) == 0 ? path : std::string();
}

long RssKiB(const std::string& pid = "self", const char* file = "status", const char* field = "VmRSS:") {
  std::ifstream f("/proc/" + pid + "/" + file);
  std::string key;
  long value = 0;
  while (f >> key) {
    if (key == field) {
      f >> value;
      return value;
    }
    f.ignore(1 << 12, '\n');
  }
  return 0;
}

// The proportional resident memory (shared pages divided among their users)
// of this process and of every process below it (the web engine's helpers).
long TreeRssKiB() {
  std::map<int, int> parent;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  long total = 0;
  const int self = getpid();
  for (const auto& [pid, ppid] : parent) {
    int p = pid;
    while (p > 1 && p != self && parent.count(p)) p = parent[p];
    if (p == self) total += RssKiB(std::to_string(pid), "smaps_rollup", "Pss:");
  }
  return total;
}

QColor PixelOnScreen(QWidget& w, QPoint at) {
  QImage shot = w.screen()->grabWindow(w.winId()).toImage();
  return shot.pixelColor(at);
}

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
         std::abs(a.blue() - b.blue()) < 12;
}

class Flash : public ::testing::Test {
 protected:
  void SetUp() override {
    if (media::FlashHost::RuffleFolder().isEmpty()) GTEST_SKIP() << "Ruffle was not fetched at build time";
  }
  testsupport::TempDir dir;
};

// Each case runs in a process of its own: nothing has loaded the web engine
// before this window.
TEST_F(Flash, PopupRendersTheMovieAndClosesWhenANonLoopingMovieEnds) {
  EXPECT_FALSE(media::FlashHost::EngineLoaded());
  std::string path = MakeSwf(dir, "end.swf", {"--width", "400", "--height", "300", "--frames", "18", "--rate", "6",
                                              "--bg", "2060C0"});
  ASSERT_FALSE(path.empty());
  long before = RssKiB(), treeBefore = TreeRssKiB();
  // From before the movie starts: its frames take three seconds, so the
  // window cannot be gone sooner, however slow the machine.
  QElapsedTimer clock;
  clock.start();
  media::Tflashform w;
  ASSERT_TRUE(w.FormInit(path, -1));
  // Nothing loads before the window shows; it shows loading, with Close only.
  EXPECT_FALSE(media::FlashHost::EngineLoaded());
  EXPECT_EQ(w.size(), QSize(400, 300 + media::Tflashform::kBarHeight));
  EXPECT_TRUE(w.Loading());
  EXPECT_TRUE(w.lblloading->isVisibleTo(&w));
  EXPECT_FALSE(w.btnplay->isEnabled());
  EXPECT_FALSE(w.btnpause->isEnabled());
  EXPECT_TRUE(w.btnclose->isEnabled());
  w.show();
  ASSERT_TRUE(WaitFor([&] { return !w.Loading(); }));
  EXPECT_TRUE(media::FlashHost::EngineLoaded());
  std::printf("resident memory before the first Flash window %ld KiB (proportional, with helper processes: %ld KiB), "
              "after %ld KiB (%ld KiB)\n",
              before, treeBefore, RssKiB(), TreeRssKiB());
  EXPECT_EQ(w.flash->ReadyState(), 4);
  EXPECT_FALSE(w.lblloading->isVisible());
  EXPECT_FALSE(w.btnplay->isEnabled());
  EXPECT_TRUE(w.btnpause->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return Near(PixelOnScreen(w, {6, 6}), QColor(0x20, 0x60, 0xC0)); }))
      << PixelOnScreen(w, {6, 6}).name().toStdString();
  // 18 frames at 6 a second: gone once they have played, not before.
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
  EXPECT_GE(clock.elapsed(), 2500) << "closed before its frames had played";
  EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(Flash, PopupStaysOpenForALoopingMovieAndItsButtonsFollowTheTable) {
  std::string path = MakeSwf(dir, "loop.swf", {"--frames", "4", "--rate", "12", "--loop", "--compress"});
  media::Tflashform w;
  ASSERT_TRUE(w.FormInit(path, 4));
  w.show();
  ASSERT_TRUE(WaitFor([&] { return !w.Loading(); }));
  ASSERT_EQ(w.flash->ReadyState(), 4);
  // Its four frames take a third of a second: after many rounds it is still open.
  RunEventsFor(1500);
  EXPECT_TRUE(w.isVisible());
  w.btnpauseClick();
  EXPECT_FALSE(w.Timer1.isActive());
  w.btnpauseClick();
  EXPECT_TRUE(w.Timer1.isActive());
  w.btnstopClick();
  EXPECT_TRUE(w.btnplay->isEnabled());
  EXPECT_FALSE(w.btnpause->isEnabled());
  EXPECT_FALSE(w.btnstop->isEnabled());
  w.btnplayClick();
  RunEventsFor(1000);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Panel1->width() - 1 - w.btnclose->geometry().right(), 1);
  w.reject();
}

// The Flash window of a hover shows at once, loading, with the hover still
// in the view's mouse handler. While it is open the main window takes no
// click, so the screen cannot move from under it; closed during the load, it
// is gone for good, and the next click moves to the other screen.
TEST_F(Flash, HoverWindowShowsAtOnceAndTheScreenMovesOnlyOnceItIsClosed) {
  std::string movie;
  ASSERT_TRUE(base::ReadWholeFile(MakeSwf(dir, "loop.swf", {"--frames", "4", "--rate", "12", "--loop"}), movie));
  testsupport::BookBuilder book;
  book.Add("settings.dat", "BookTitle=Film\r\n")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\n")
      .Add("a.jpg", screentest::Jpeg(Qt::white))
      .Add("b.jpg", screentest::Jpeg(Qt::red))
      .Add("film.swf", movie)
      .Add("a.act",
           "BEGINOVER:FILEFLASH=film.swf:ENDOVER\r\nRECT:0,0,100,100\r\n"
           "BEGINCLICK:PAGE=b.jpg:ENDCLICK\r\nRECT:300,300,100,100\r\n");
  screentest::Running r(book, [](core::TForm1& f) { media::WireFlash(f.Targets, f.Context()); });
  core::TForm1& f = *r.form;
  r.dialogs.onModal = [](QDialog& d) { return d.exec(); };
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.btnstartClick();
  QPointer<core::TForm2> first = f.View();
  ASSERT_TRUE(first);
  // Points of the main window, through the window system as a reader's mouse.
  auto at = [&](QPoint picture) { return first->ie->mapTo(&f, picture + first->ie->PictureOffset()); };
  const QPoint film = at({50, 50}), jump = at({350, 350});

  QPointer<media::Tflashform> popup;
  bool clicked = false, shownLoading = false, closedLoading = false;
  int pageWhileOpen = -1;
  QTimer reader;
  reader.setInterval(10);
  QObject::connect(&reader, &QTimer::timeout, [&] {
    if (!popup) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<media::Tflashform*>(w)) popup = p;
      return;
    }
    if (!clicked) {
      // While the movie loads the reader clicks the screen's jump.
      if (!popup->Loading()) return;
      clicked = true;
      shownLoading = popup->isVisible() && popup->lblloading->isVisible() && popup->btnclose->isEnabled();
      QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, jump);
      pageWhileOpen = f.CurrentPage;
      return;
    }
    if (!popup->isVisible()) return;
    closedLoading = popup->Loading();
    popup->btnclose->click();
    reader.stop();
  });
  reader.start();
  QTest::mouseMove(f.windowHandle(), film);  // returns once the window has closed
  reader.stop();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(shownLoading) << "the window waited for its movie before it showed";
  EXPECT_EQ(pageWhileOpen, 0) << "the screen moved under the Flash window";
  EXPECT_TRUE(closedLoading) << "the window could not be closed during the load";
  EXPECT_EQ(f.CurrentPage, 0);
  ASSERT_TRUE(first);

  QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, jump);
  ASSERT_TRUE(WaitFor([&] { return f.CurrentPage == 1 && first.isNull(); }));
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<media::Tflashform*>(w) && w->isVisible()) << "a Flash window is left over the screen";
}

// The size and the empty area need no player: these run with or without Ruffle.
TEST(FlashPopup, SizeComesFromTheHeaderWithTheCap) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::string movie;
    QSize want;
  };
  using namespace mediatest;
  const int bar = media::Tflashform::kBarHeight;
  const Case cases[] = {
      {"800 x 600", Fws(Rect(15, 0, 16000, 0, 12000)), {640, 480 + bar}},
      {"Nbits 15, Xmax 11000", Fws(Rect(15, 0, 11000, 0, 8000)), {550, 400 + bar}},
      {"compressed copy", Cws(Fws(Rect(15, 0, 11000, 0, 8000))), {550, 400 + bar}},
      {"2^31 twips", Fws(Rect(31, 0, 0x3FFFFFFF, 0, 0x3FFFFFFF)), {640, 480 + bar}},
      {"shorter than its header", "FWS\x0A", {550, 507}},
  };
  // One window for the movies that give a size (a web view takes seconds to
  // make); a fresh one where the design size must show.
  media::Tflashform reused;
  for (const auto& c : cases) {
    std::string path = dir.File("h.swf");
    ASSERT_TRUE(base::WriteWholeFile(path, c.movie));
    media::Tflashform fresh;
    media::Tflashform& w = c.want == QSize(550, 507) ? fresh : reused;
    EXPECT_TRUE(w.FormInit(path, -1)) << c.what;
    EXPECT_EQ(w.size(), c.want) << c.what;
    w.reject();
  }
}

TEST(FlashPopup, WithoutAMovieShowsItsDesignSizeAndAnEmptyArea) {
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  media::Tflashform missing;
  EXPECT_FALSE(missing.FormInit(dir.File("none.swf"), -1));
  EXPECT_FALSE(missing.FormInit("", -1));
  EXPECT_EQ(missing.size(), QSize(550, 507));

  // A movie that does not decode: the window stays until Close, and Close
  // works whether or not the player has given up on it.
  std::string path = dir.File("junk.swf");
  ASSERT_TRUE(base::WriteWholeFile(path, "FWS\x08\x40\x00\x00\x00" + std::string(200, '\xFF')));
  media::Tflashform junk;
  EXPECT_TRUE(junk.FormInit(path, -1));
  junk.show();
  RunEventsFor(800);
  EXPECT_TRUE(junk.isVisible()) << "an empty area waits for Close";
  junk.btnplayClick();
  junk.btnpauseClick();
  junk.btnstopClick();
  junk.reject();
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Flash, PreviewPlaysASwfFromTheBookAndFromAUrl) {
  std::string path = MakeSwf(dir, "m.swf", {"--width", "320", "--height", "240", "--bg", "C02020", "--loop"});
  std::string movie;
  ASSERT_TRUE(base::ReadWholeFile(path, movie));
  testsupport::BookBuilder().Add("movie.swf", movie).Build(dir.File("book.zip"), "pw");
  book::BookArchive archive(dir.File("book.zip"), "pw");
  ui::WindowContext context{nullptr, nullptr, &archive};

  media::Tpreviewfrm book(context);
  book.Forminit("0" + S + "300x200" + S + "sub\\movie.swf" + S, 7);
  EXPECT_EQ(book.size(), QSize(300, 200 + media::Tpreviewfrm::kBarHeight));
  EXPECT_FALSE(book.btnpause->isHidden());
  book.show();
  ASSERT_TRUE(WaitFor([&] { return book.flash->ReadyState() == 4; }));
  EXPECT_EQ(book.windowTitle(), "Vantle Flash Content");
  ASSERT_TRUE(WaitFor([&] { return Near(PixelOnScreen(book, {150, 4}), QColor(0xC0, 0x20, 0x20)); }));
  book.btnpauseClick();
  EXPECT_EQ(book.btnpause->text(), "Resume");
  book.btnpauseClick();
  EXPECT_EQ(book.btnpause->text(), "Pause");
  book.reject();

  testsupport::LoopbackHttpServer server;
  server.SetPage("/m.swf", testsupport::HttpPage(200, movie, testsupport::HttpPage::Mode::Normal, 0,
                                                  "Content-Type: application/x-shockwave-flash\r\n"));
  media::Tpreviewfrm url(context);
  url.Forminit("1" + S + "320X240" + S + server.Url("/m.swf") + S, -1);
  EXPECT_EQ(url.size(), QSize(320, 240 + media::Tpreviewfrm::kBarHeight));
  url.show();
  ASSERT_TRUE(WaitFor([&] { return url.flash->ReadyState() == 4; }));
  EXPECT_GE(server.Requests("/m.swf"), 1);
  url.reject();

  // A page on a known video-sharing site takes the site's size, whatever the
  // parameter says, and has no pause button; and the position code never
  // moves the window from the centre of the work area.
  server.SetPage("/www.youtube.com/m.swf", testsupport::HttpPage(200, movie));
  ui::SetWorkAreaProvider([] { return QRect(0, 0, 1000, 800); });
  media::Tpreviewfrm site(context);
  site.Forminit("1" + S + "320x240" + S + server.Url("/www.youtube.com/m.swf") + S, 8);
  EXPECT_EQ(site.size(), QSize(425, 355 + media::Tpreviewfrm::kBarHeight));
  EXPECT_TRUE(site.btnpause->isHidden());
  site.show();
  ASSERT_TRUE(WaitFor([&] { return site.windowHandle() && site.windowHandle()->isExposed(); }));
  QRect frame = site.frameGeometry();
  EXPECT_NEAR(frame.center().x(), 500, 2);
  EXPECT_NEAR(frame.center().y(), 400, 2);
  site.reject();
  ui::SetWorkAreaProvider(nullptr);

  // A server that never answers leaves the area empty and the window free.
  server.SetPage("/stall.swf", testsupport::HttpPage(200, movie, testsupport::HttpPage::Mode::StallBeforeHeaders));
  // Forminit returns while the movie is still on its way: had it waited for
  // the server, the transfer would have failed by then.
  // The wait shows as loading, and the load deadline ends it with a word.
  media::Tpreviewfrm stalled(context);
  stalled.loadDeadlineMs = 1500;
  stalled.Forminit("1" + S + "320x240" + S + server.Url("/stall.swf") + S, -1);
  EXPECT_EQ(stalled.windowTitle(), "Vantle Flash Content - Loading...");
  stalled.show();
  ASSERT_TRUE(WaitFor([&] { return server.Requests("/stall.swf") == 1; }));
  EXPECT_TRUE(WaitFor([&] { return stalled.windowTitle() == "Vantle Flash Content - Could not be loaded."; }))
      << stalled.windowTitle().toStdString();
  stalled.reject();

  media::Tpreviewfrm absent(context);
  absent.Forminit("0" + S + "300x200" + S + "absent.swf" + S, -1);
  EXPECT_EQ(absent.flash->View(), nullptr) << "nothing to play, no web view";
}

TEST(FlashVideo, PreviewPlaysAFlvFromTheBookThroughTheMediaLayer) {
  testsupport::TempDir dir;
  // Twenty seconds: the clip must still play when a loaded machine has taken
  // its time to show the first frames.
  std::string flv = MakeFlv(dir.File("clip.flv"), 300);
  ASSERT_FALSE(flv.empty());
  testsupport::BookBuilder().Add("clip.flv", flv).Build(dir.File("book.zip"), "");
  book::BookArchive archive(dir.File("book.zip"), "");
  media::Tpreviewfrm w(ui::WindowContext{nullptr, nullptr, &archive});
  w.Forminit("0" + S + "640x480" + S + "clip.flv" + S, -1);
  EXPECT_EQ(w.size(), QSize(640, 480 + media::Tpreviewfrm::kBarHeight));
  EXPECT_FALSE(w.btnpause->isHidden());
  ASSERT_NE(w.Player(), nullptr);
  int frames = 0;
  QObject::connect(w.video->videoSink(), &QVideoSink::videoFrameChanged, &w,
                   [&](const QVideoFrame& f) { frames += f.isValid(); });
  w.show();
  ASSERT_TRUE(WaitFor([&] { return frames >= 3 && ShowsTestPicture(*w.video); }));
  EXPECT_EQ(w.flash->View(), nullptr) << "a video needs no web engine";
  EXPECT_TRUE(WaitFor([&] { return w.windowTitle() == "Vantle Flash Content"; })) << w.windowTitle().toStdString();
  w.btnpauseClick();
  EXPECT_EQ(w.btnpause->text(), "Resume");
  ASSERT_TRUE(WaitFor([&] { return w.Player()->playbackState() == QMediaPlayer::PausedState; }));
  w.btnpauseClick();
  EXPECT_EQ(w.Player()->playbackState(), QMediaPlayer::PlayingState);
  w.reject();
  EXPECT_EQ(w.Player(), nullptr);
}

// A video from an address plays, started once the media layer has loaded
// it; a damaged video, or an address that never answers, says it could not
// be loaded.
TEST(FlashVideo, PreviewPlaysAFlvFromAnAddressAndSaysWhenItCannot) {
  testsupport::TempDir dir;
  std::string flv = MakeFlv(dir.File("clip.flv"), 150);
  ASSERT_FALSE(flv.empty());
  testsupport::LoopbackHttpServer server;
  server.SetPage("/clip.flv", testsupport::HttpPage(200, flv, testsupport::HttpPage::Mode::Normal, 0,
                                                     "Content-Type: video/x-flv\r\n"));
  server.SetPage("/never.flv", testsupport::HttpPage(200, flv, testsupport::HttpPage::Mode::StallBeforeHeaders));
  testsupport::BookBuilder().Add("damaged.flv", "FLV" + std::string(5000, '\x13')).Build(dir.File("book.zip"), "");
  book::BookArchive archive(dir.File("book.zip"), "");
  ui::WindowContext context{nullptr, nullptr, &archive};
  // Shown at once, and shown only once the video plays: the window's video
  // area sets up its drawing when it first shows, and a download that
  // cannot be wound back must go on into it, frames and picture.
  for (bool playingFirst : {false, true}) {
    SCOPED_TRACE(playingFirst ? "shown once it plays" : "shown at once");
    media::Tpreviewfrm w(context);
    w.Forminit("1" + S + "320x240" + S + server.Url("/clip.flv") + S, -1);
    int frames = 0;
    QObject::connect(w.video->videoSink(), &QVideoSink::videoFrameChanged, &w,
                     [&](const QVideoFrame& f) { frames += f.isValid(); });
    if (playingFirst) {
      ASSERT_TRUE(WaitFor([&] { return w.Player() && w.Player()->position() > 0; }));
    }
    frames = 0;
    w.show();
    ASSERT_TRUE(WaitFor([&] { return frames >= 3 && ShowsTestPicture(*w.video); }))
        << w.windowTitle().toStdString();
    w.reject();
  }
  EXPECT_EQ(server.RangeRequests("/clip.flv"), 0);
  struct Case {
    std::string param;
  } cases[] = {{"0" + S + "320x240" + S + "damaged.flv" + S}, {"1" + S + "320x240" + S + server.Url("/never.flv") + S}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    media::Tpreviewfrm w(context);
    w.loadDeadlineMs = 1500;
    w.Forminit(c.param, -1);
    w.show();
    EXPECT_TRUE(WaitFor([&] { return w.windowTitle() == "Vantle Flash Content - Could not be loaded."; }))
        << w.windowTitle().toStdString();
    w.reject();
  }
}

}  // namespace
