// The video popup with a short Ogg/Theora video made by GStreamer's own
// tools: it plays, pauses, resumes, stops and plays again from the start
// (frames read from the video sink), follows the window's size, and a file
// that does not decode leaves the panel black without a message.
#include <gtest/gtest.h>

#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWindow>

#include "media/bassvideo.h"
#include "support/bookbuilder.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"
#include "ui/placement.h"

using testsupport::RunEventsFor;
using testsupport::WaitFor;

namespace {

// Twenty seconds of a moving test picture, 15 frames a second: long enough
// that a loaded machine, which shows fewer of them, is still playing it when
// the test has seen what it waits for.
std::string MakeVideo(const testsupport::TempDir& dir) {
  std::string path = dir.File("clip.ogv");
  int rc = testsupport::Run({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=300", "pattern=smpte", "!",
                             "video/x-raw,width=160,height=120,framerate=15/1", "!", "theoraenc", "!", "oggmux", "!",
                             "filesink", "location=" + path});
  return rc == 0 ? path : std::string();
}

struct Frames {
  explicit Frames(QVideoSink* sink) {
    QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [this](const QVideoFrame& f) {
      if (!f.isValid()) return;
      ++count;
      last = f.startTime();
      size = f.size();
    });
  }
  int count = 0;
  qint64 last = -1;  // microseconds into the video
  QSize size;
};

TEST(VideoPopup, PlaysPausesResumesStopsAndPlaysAgainFromTheStart) {
  testsupport::TempDir dir;
  std::string path = MakeVideo(dir);
  ASSERT_FALSE(path.empty());
  media::Tbassvideofrm w;
  w.FormInit(path, -1);
  EXPECT_EQ(w.windowTitle(), "Video Playback");
  EXPECT_TRUE(w.btnplay->isEnabled());
  EXPECT_FALSE(w.btnstop->isEnabled());
  // Watched from before it plays: a loaded machine may show the first frames
  // before this thread looks again.
  Frames frames(w.Sink());
  w.show();
  // The start timer plays once the window is up.
  ASSERT_TRUE(WaitFor([&] { return w.Player() != nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return frames.count >= 5; }));
  EXPECT_EQ(frames.size, QSize(160, 120));
  EXPECT_FALSE(w.btnplay->isEnabled());
  EXPECT_TRUE(w.btnpause->isEnabled());

  w.btnpauseClick();
  EXPECT_TRUE(w.btnresume->isEnabled());
  EXPECT_FALSE(w.btnpause->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return w.Player()->playbackState() == QMediaPlayer::PausedState; }));
  // The frames on their way when it paused arrive; then none come.
  ASSERT_TRUE(testsupport::WaitUntilSteady([&] { return frames.count; }, 300));
  int held = frames.count;
  RunEventsFor(600);
  EXPECT_LE(frames.count, held + 1) << "frames go on while paused";

  w.btnresumeClick();
  ASSERT_TRUE(WaitFor([&] { return frames.count > held + 3; }));
  qint64 before = frames.last;
  EXPECT_GT(before, 300000);

  w.btnstopClick();
  EXPECT_TRUE(w.btnplay->isEnabled());
  EXPECT_FALSE(w.btnresume->isEnabled());
  // The stopped stream's last frames arrive; the fresh one is watched from its start.
  ASSERT_TRUE(testsupport::WaitUntilSteady([&] { return frames.count; }, 300));
  QMediaPlayer* old = w.Player();
  Frames again(w.Sink());
  w.btnplayClick();
  EXPECT_NE(w.Player(), old) << "a fresh stream";
  ASSERT_TRUE(WaitFor([&] { return again.count >= 1; }));
  EXPECT_LT(again.last, before) << "plays again from the start";

  // The video fills the panel and follows the window's size.
  w.resize(800, 600);
  EXPECT_TRUE(WaitFor([&] { return w.Panel1->width() == w.width() && w.Video()->size() == w.Panel1->size(); }));
  EXPECT_EQ(w.Video()->size(), w.Panel1->size());
  EXPECT_EQ(w.Panel1->width(), w.width());
  EXPECT_EQ(w.Panel2->width() - w.btnclose->geometry().right() - 1, 3);

  w.reject();
  EXPECT_EQ(w.Player(), nullptr);
}

TEST(VideoPopup, PlaysTheContainersOfTheDebianPluginSets) {
  testsupport::TempDir dir;
  struct Case {
    const char* file;
    std::vector<std::string> encode;
  };
  const Case cases[] = {
      {"clip.webm", {"vp8enc", "deadline=1", "!", "webmmux"}},
      {"clip.mp4", {"x264enc", "speed-preset=ultrafast", "!", "mp4mux"}},
      {"clip.avi", {"jpegenc", "!", "avimux"}},
      {"clip.wmv", {"avenc_wmv2", "!", "asfmux"}},
      {"clip.flv", {"avenc_flv", "!", "flvmux"}},
  };
  for (const auto& c : cases) {
    std::string path = dir.File(c.file);
    std::vector<std::string> argv = {"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=20", "!",
                                     "video/x-raw,width=160,height=120,framerate=15/1", "!", "videoconvert", "!"};
    argv.insert(argv.end(), c.encode.begin(), c.encode.end());
    argv.insert(argv.end(), {"!", "filesink", "location=" + path});
    ASSERT_EQ(testsupport::Run(argv), 0) << c.file;
    media::Tbassvideofrm w;
    w.FormInit(path, -1);
    Frames frames(w.Sink());
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Player() != nullptr; }));
    EXPECT_TRUE(WaitFor([&] { return frames.count >= 2; })) << c.file;
    EXPECT_EQ(frames.size, QSize(160, 120)) << c.file;
    w.reject();
  }
}

TEST(VideoPopup, UndecodableFileLeavesThePanelBlackAndButtonsHarmless) {
  testsupport::RecordingDialogs dialogs;
  testsupport::TempDir dir;
  std::string path = dir.File("junk.ogv");
  ASSERT_TRUE(testsupport::Run({"sh", "-c", "head -c 20000 /dev/urandom > " + path}) == 0);
  for (const std::string& p : {path, dir.File("absent.ogv")}) {
    media::Tbassvideofrm w;
    w.FormInit(p, 9);
    Frames frames(w.Sink());
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Player() != nullptr; }));
    EXPECT_TRUE(WaitFor([&] { return w.Player()->error() != QMediaPlayer::NoError; })) << p;
    for (auto press : {&media::Tbassvideofrm::btnpauseClick, &media::Tbassvideofrm::btnresumeClick,
                       &media::Tbassvideofrm::btnstopClick, &media::Tbassvideofrm::btnplayClick})
      (w.*press)();
    RunEventsFor(300);
    EXPECT_EQ(frames.count, 0);
    EXPECT_EQ(w.Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    w.reject();
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(VideoPopup, PositionCodesPlaceAndOthersKeepItCentred) {
  ui::SetWorkAreaProvider([] { return QRect(0, 0, 1200, 1000); });
  media::Tbassvideofrm w;
  w.FormInit("/nonexistent.ogv", 9);
  QPoint centred = w.pos();
  w.show();
  ASSERT_TRUE(WaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
  EXPECT_EQ(w.pos(), centred);
  w.reject();
  ui::SetWorkAreaProvider(nullptr);
}

}  // namespace
