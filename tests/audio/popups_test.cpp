// The audio popup, the picture popup and the text popups with real OGG data,
// real pictures and the loopback HTTP server.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QScrollBar>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "audio/oggfixture.h"
#include "base/filenames.h"
#include "ui/placement.h"
#include "platform/qtext.h"
#include "popups/effecthost.h"
#include "popups/effecttext.h"
#include "popups/hsaudio.h"
#include "popups/imageunit.h"
#include "popups/txtaudio.h"
#include "support/loopback_http.h"

using audiotest::MakeOgg;
using audiotest::RunEventsFor;
using audiotest::WaitFor;
using platform::AudioState;

namespace {

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::AudioInit());
    ogg = MakeOgg(dir, "tone.ogg", 1.5);
    ASSERT_FALSE(ogg.empty());
  }
  testsupport::TempDir dir;
  std::string ogg;
};

struct Enabled {
  bool play, pause, resume, stop;
};
Enabled ButtonsOf(const popups::AudioButtonScheme& b) {
  return {b.btnplay->isEnabled(), b.btnpause->isEnabled(), b.btnresume->isEnabled(), b.btnstop->isEnabled()};
}
#define EXPECT_BUTTONS(scheme, p, pa, r, s)                    \
  do {                                                         \
    Enabled e = ButtonsOf(scheme);                             \
    EXPECT_EQ(e.play, p) << "Play";                            \
    EXPECT_EQ(e.pause, pa) << "Pause";                         \
    EXPECT_EQ(e.resume, r) << "Resume";                        \
    EXPECT_EQ(e.stop, s) << "Stop";                            \
  } while (0)

TEST_F(PopupTest, AudioPopupFromMemoryFollowsTheButtonSchemeAndSeesTheEnd) {
  base::MemoryStream member(ogg);
  popups::Thsaudiofrm w;
  w.PlayAudioStream(member, -1, 0);
  EXPECT_EQ(w.windowTitle(), "Audio Playback");
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Playing);
  EXPECT_BUTTONS(w.buttons, false, true, false, true);
  EXPECT_TRUE(w.Timer1.isActive());
  EXPECT_FALSE(w.Label1->isVisibleTo(&w));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);

  w.buttons.btnpause->click();
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Paused);
  EXPECT_BUTTONS(w.buttons, false, false, true, true);
  // A paused stream keeps the poll waiting: it polls on and changes nothing.
  int polls = 0;
  QObject::connect(&w.Timer1, &QTimer::timeout, &w, [&] { ++polls; });
  ASSERT_TRUE(WaitFor([&] { return polls >= 4; }));
  EXPECT_TRUE(w.Timer1.isActive());
  EXPECT_BUTTONS(w.buttons, false, false, true, true);

  w.buttons.btnresume->click();
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Playing);
  EXPECT_BUTTONS(w.buttons, false, true, false, true);

  // The poll sees the end: the stopped state, and the window stays.
  ASSERT_TRUE(WaitFor([&] { return !w.Timer1.isActive(); }));
  EXPECT_BUTTONS(w.buttons, true, false, false, false);
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Stopped);

  // Play starts again from the beginning.
  w.buttons.btnplay->click();
  EXPECT_BUTTONS(w.buttons, true, true, false, true);
  EXPECT_TRUE(WaitFor([&] { return w.Stream()->Position() < 800; }));
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Playing);
  w.buttons.btnstop->click();
  EXPECT_BUTTONS(w.buttons, true, false, false, false);
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Stopped);

  // Closing stops the poll and frees the stream.
  w.buttons.btnplay->click();
  w.btnclose->click();
  EXPECT_EQ(w.Stream(), nullptr);
  EXPECT_FALSE(w.Timer1.isActive());
}

TEST_F(PopupTest, AudioPopupFromUrlWithoutControls) {
  testsupport::LoopbackHttpServer http;
  http.SetPage("/a.ogg", testsupport::HttpPage(200, ogg, testsupport::HttpPage::Mode::Normal, 0,
                                                "Content-Type: audio/ogg\r\nAccept-Ranges: none\r\n"));
  // The scheme in capitals still counts as a URL.
  std::string url = http.Url("/a.ogg");
  url.replace(0, 4, "HTTP");
  popups::Thsaudiofrm w;
  w.PlayAudioFile(url, 4, 1);
  EXPECT_TRUE(w.Label1->isVisibleTo(&w));
  EXPECT_EQ(w.Label1->text(), "Playing Audio...");
  for (QPushButton* b : {w.buttons.btnplay, w.buttons.btnpause, w.buttons.btnresume, w.buttons.btnstop, w.btnclose})
    EXPECT_FALSE(b->isVisibleTo(&w));
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  ASSERT_TRUE(WaitFor([&] { return w.Stream()->Position() > 200; }));
  ASSERT_TRUE(WaitFor([&] { return !w.Timer1.isActive(); }));
  EXPECT_EQ(w.Label1->text(), "Playing Audio...");
  EXPECT_GE(http.Requests("/a.ogg"), 1);
}

// A plain web server, with or without byte ranges or a length: the popup
// plays (its position moves on), sees the end, and plays again on Play.
TEST_F(PopupTest, AudioPopupPlaysAUrlHoweverAPlainServerServesIt) {
  testsupport::LoopbackHttpServer http;
  int n = 0;
  for (const auto& served : testsupport::PlainFileServers(ogg, "audio/ogg")) {
    SCOPED_TRACE(served.what);
    const std::string path = "/a" + std::to_string(++n) + ".ogg";
    http.SetPage(path, served.page);
    popups::Thsaudiofrm w;
    w.PlayAudioFile(http.Url(path), -1, 0);
    ASSERT_TRUE(WaitFor([&] { return w.Stream()->IsActive() == AudioState::Playing && w.Stream()->Position() > 300; },
                        20000));
    EXPECT_TRUE(w.Timer1.isActive());
    EXPECT_BUTTONS(w.buttons, false, true, false, true);
    ASSERT_TRUE(WaitFor([&] { return !w.Timer1.isActive(); }));
    EXPECT_GT(w.Stream()->Position(), 1000) << "it ended before the end of the audio";
    w.buttons.btnplay->click();
    EXPECT_TRUE(WaitFor([&] { return w.Stream()->IsActive() == AudioState::Playing && w.Stream()->Position() > 200; },
                        20000));
    EXPECT_EQ(http.RangeRequests(path), 0);
  }
}

// A live stream (a body that never ends): once the popup is closed the
// server sees its connection closed, for each popup opened in turn.
TEST_F(PopupTest, ClosingTheAudioPopupClosesItsLiveStream) {
  testsupport::LoopbackHttpServer http;
  http.SetPage("/live.ogg", testsupport::DripPage(testsupport::HttpPage::Mode::DripBody, 4096, 5, 200, ogg));
  for (int open = 1; open <= 2; ++open) {
    SCOPED_TRACE(open);
    {
      popups::Thsaudiofrm w;
      w.PlayAudioFile(http.Url("/live.ogg"), -1, 0);
      w.show();
      ASSERT_TRUE(WaitFor([&] { return w.Stream()->Position() > 200; }));
      ASSERT_EQ(http.OpenConnections("/live.ogg"), 1);
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&w, &escape);
      EXPECT_FALSE(w.isVisible());
    }
    EXPECT_TRUE(WaitFor([&] { return http.OpenConnections("/live.ogg") == 0; }));
  }
}

TEST_F(PopupTest, AudioPopupSourceRule) {
  struct Case {
    const char* source;
    bool url;
  } cases[] = {{"http://x/a.ogg", true}, {"HTTP://X/A.OGG", true}, {"see http:x", true},
               {"https://x/a.ogg", false}, {"a.ogg", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(popups::Thsaudiofrm::IsUrl(c.source), c.url) << c.source;
}

// Audio that does not decode, a file that is not there and a server that
// does not answer: the first poll shows the stopped state, nothing is said.
TEST_F(PopupTest, AudioPopupWithBadSourcesEndsInTheStoppedState) {
  testsupport::LoopbackHttpServer http;
  base::MemoryStream junk(std::string(3000, '\x42'));
  base::MemoryStream empty;
  std::vector<std::function<void(popups::Thsaudiofrm&)>> loads = {
      [&](popups::Thsaudiofrm& w) { w.PlayAudioStream(junk, -1, 0); },
      [&](popups::Thsaudiofrm& w) { w.PlayAudioStream(empty, -1, 0); },
      [&](popups::Thsaudiofrm& w) { w.PlayAudioFile(dir.File("none.ogg"), -1, 0); },
      [&](popups::Thsaudiofrm& w) { w.PlayAudioFile(http.Url("/missing.ogg"), -1, 0); },
  };
  for (size_t i = 0; i < loads.size(); ++i) {
    SCOPED_TRACE(i);
    popups::Thsaudiofrm w;
    loads[i](w);
    EXPECT_TRUE(WaitFor([&] { return !w.Timer1.isActive(); }));
    EXPECT_BUTTONS(w.buttons, true, false, false, false);
  }
  // An address that never answers: the first poll shows the stopped state,
  // and the poll goes on for sound that may still come.
  http.SetPage("/never.ogg", testsupport::HttpPage(200, "", testsupport::HttpPage::Mode::StallBeforeHeaders));
  popups::Thsaudiofrm w;
  w.PlayAudioFile(http.Url("/never.ogg"), -1, 0);
  int polls = 0;
  QObject::connect(&w.Timer1, &QTimer::timeout, &w, [&] { ++polls; });
  ASSERT_TRUE(WaitFor([&] { return polls >= 1; }));
  EXPECT_BUTTONS(w.buttons, true, false, false, false);
  EXPECT_TRUE(w.Timer1.isActive());
}

// An address that answers only after a while: the popup shows the stopped
// state while nothing has come and polls on; once the sound comes it plays
// it, shows the playing state, and at its end the stopped state again.
TEST_F(PopupTest, AudioPopupPlaysSoundThatComesLate) {
  testsupport::LoopbackHttpServer http;
  http.SetPage("/late.ogg", testsupport::HttpPage(200, ogg, testsupport::HttpPage::Mode::HoldBeforeHeaders, 0,
                                                   "Content-Type: audio/ogg\r\n"));
  popups::Thsaudiofrm w;
  w.PlayAudioFile(http.Url("/late.ogg"), -1, 0);
  int polls = 0;
  QObject::connect(&w.Timer1, &QTimer::timeout, &w, [&] { ++polls; });
  ASSERT_TRUE(WaitFor([&] { return http.Requests("/late.ogg") == 1 && polls >= 2; }));
  EXPECT_BUTTONS(w.buttons, true, false, false, false);
  EXPECT_TRUE(w.Timer1.isActive());
  EXPECT_EQ(w.Stream()->Position(), 0);

  http.Answer("/late.ogg");
  ASSERT_TRUE(WaitFor([&] { return w.Stream()->Position() > 200; }));
  ASSERT_TRUE(WaitFor([&] { return w.buttons.btnpause->isEnabled(); }));
  EXPECT_BUTTONS(w.buttons, false, true, false, true);
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Playing);
  EXPECT_TRUE(w.Timer1.isActive());

  ASSERT_TRUE(WaitFor([&] { return !w.Timer1.isActive(); }));
  EXPECT_BUTTONS(w.buttons, true, false, false, false);
  EXPECT_GT(w.Stream()->Position(), 1000) << "it ended before the end of the audio";
  EXPECT_EQ(http.Requests("/late.ogg"), 1);
}

TEST_F(PopupTest, TextWithAudioPlaysOnlyOnPlayAndStopsWhenClosed) {
  base::MemoryStream member(ogg);
  popups::Ttxtaudiofrm w;
  w.LoadTextAndAudio("First|Second", member, -1, "RED");
  EXPECT_EQ(w.windowTitle(), "Text Display");
  EXPECT_EQ(w.memotext->document()->blockCount(), 2);
  EXPECT_BUTTONS(w.buttons, true, true, true, true);
  RunEventsFor(400);
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Stopped) << "played before Play";

  w.buttons.btnplay->click();
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Playing);
  EXPECT_BUTTONS(w.buttons, true, true, false, true);
  w.buttons.btnpause->click();
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Paused);
  EXPECT_BUTTONS(w.buttons, false, false, true, true);
  w.buttons.btnresume->click();
  EXPECT_EQ(w.Stream()->IsActive(), AudioState::Playing);
  EXPECT_BUTTONS(w.buttons, false, true, false, true);
  // No end handling: the buttons stay as they were.
  ASSERT_TRUE(WaitFor([&] { return w.Stream()->IsActive() == AudioState::Stopped; }));
  EXPECT_BUTTONS(w.buttons, false, true, false, true);

  // The audio plays on through the closing effect and stops after it.
  w.buttons.btnstop->click();
  w.buttons.btnplay->click();
  AudioState duringEffect = AudioState::Paused;  // stays when the effect does not run
  popups::WindowEffects().hide = [&](QWidget&) { duringEffect = w.Stream()->IsActive(); };
  w.SpeedButton2->click();
  popups::WindowEffects() = {};
  EXPECT_EQ(duringEffect, AudioState::Playing);
  EXPECT_EQ(w.Stream(), nullptr);
}

TEST(TextPopupTest, TextLinesAndColourWords) {
  QColor design = platform::WinColor(0x00FFF2E6);
  struct Case {
    const char* word;
    QColor colour;
  } cases[] = {{"YELLOW", platform::WinColor(*ui::ThemeColor("YELLOW"))},
               {"BLUE", platform::WinColor(*ui::ThemeColor("BLUE"))},
               {"yellow", design},
               {"", design}};
  for (const auto& c : cases) {
    popups::Teffecttextfrm w;
    w.FormInit("One phrase|another phrase", c.word, -1);
    EXPECT_EQ(w.bgpanel->palette().color(QPalette::Window), c.colour) << c.word;
    EXPECT_EQ(w.memotext->document()->blockCount(), 2);
    EXPECT_EQ(w.memotext->document()->findBlockByNumber(1).text(), "another phrase");
    EXPECT_EQ(w.size(), QSize(381, 301));
    EXPECT_TRUE(w.memotext->isReadOnly());
  }
}

// A scroll bar only when the text needs one.
TEST(TextPopupTest, ScrollBarOnlyForLongTexts) {
  for (int lines : {2, 200}) {
    popups::Teffecttextfrm w;
    std::string text = "line";
    for (int i = 1; i < lines; ++i) text += "|line";
    w.FormInit(text, "", -1);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.memotext->verticalScrollBar()->isVisible(), lines > 2) << lines;
  }
}

// Each effect popup plays its effect once as it appears and once, before it
// goes, when it closes.
TEST(TextPopupTest, EffectHooksRunOnShowAndClose) {
  std::vector<std::string> calls;
  popups::WindowEffects().show = [&](QWidget& w) { calls.push_back("show " + w.windowTitle().toStdString()); };
  popups::WindowEffects().hide = [&](QWidget& w) {
    calls.push_back(std::string("hide ") + (w.isVisible() ? "visible" : "gone"));
  };
  {
    popups::Teffecttextfrm w;
    w.FormInit("x", "RED", 4);
    w.show();
    w.SpeedButton2->click();
    w.close();  // a second close does not run the effect again
    EXPECT_FALSE(w.isVisible());
  }
  popups::WindowEffects() = {};
  EXPECT_EQ(calls, (std::vector<std::string>{"show Text Display", "hide visible"}));
}

std::string Encoded(const QImage& img, const char* format) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// LZW data of `pixels` pixels of colour `index` for a two-colour GIF: a
// clear code before every pair keeps the codes at 3 bits.
std::string FlatLzw(int pixels, int index) {
  std::vector<int> codes;
  for (int i = 0; i < pixels; i += 2) {
    codes.push_back(4);
    codes.push_back(index);
    if (i + 1 < pixels) codes.push_back(index);
  }
  codes.push_back(5);
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    acc |= static_cast<uint32_t>(c) << bits;
    bits += 3;
    while (bits >= 8) {
      out += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out += static_cast<char>(acc & 0xFF);
  return out;
}

// A looping 4 x 3 GIF of two frames, red then blue (Qt writes no GIF).
std::string TwoFrameGif() {
  std::string g = "GIF89a";
  g += std::string("\x04\x00\x03\x00\x80\x00\x00", 7);
  g += std::string("\xFF\x00\x00\x00\x00\xFF", 6);
  g += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (int frame = 0; frame < 2; ++frame) {
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    g += std::string("\x2C\x00\x00\x00\x00\x04\x00\x03\x00\x00", 10);
    std::string data = FlatLzw(12, frame);
    g += '\x02';
    g += static_cast<char>(data.size());
    g += data;
    g += '\x00';
  }
  g += '\x3B';
  return g;
}

TEST(PicturePopupTest, SizesStillsAndAnimations) {
  testsupport::TempDir dir;
  QImage still(300, 200, QImage::Format_RGB32);
  still.fill(Qt::darkCyan);
  base::MemoryStream jpeg(Encoded(still, "JPG"));
  popups::Timageform w;
  EXPECT_TRUE(w.LoadImageStream(jpeg, ".jpg", -1));
  EXPECT_EQ(w.windowTitle(), "Image Display");
  EXPECT_EQ(w.size(), QSize(302, 202));
  EXPECT_FALSE(w.Animated());
  EXPECT_TRUE(w.ie->isVisibleTo(&w));
  EXPECT_FALSE(w.iem->isVisibleTo(&w));
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);

  // A GIF whose name is in capitals animates when it comes from a file.
  std::string gif = TwoFrameGif();
  base::WriteWholeFile(dir.File("ANIM.GIF"), gif);
  popups::Timageform g;
  EXPECT_TRUE(g.LoadImageFile(dir.File("ANIM.GIF"), 0));
  EXPECT_TRUE(g.Animated());
  EXPECT_EQ(g.size(), QSize(6, 5));
  EXPECT_TRUE(g.iem->isVisibleTo(&g));
  EXPECT_FALSE(g.ie->isVisibleTo(&g));

  // The extension is compared exactly: an upper-case one from a stream is a still.
  base::MemoryStream gifStream(gif);
  popups::Timageform s;
  s.LoadImageStream(gifStream, ".GIF", -1);
  EXPECT_FALSE(s.Animated());
  EXPECT_EQ(s.size(), QSize(6, 5));
}

TEST(PicturePopupTest, PicturesThatDoNotDecodeGiveNothingToShow) {
  base::MemoryStream junk(std::string(500, '\x07'));
  base::MemoryStream empty;
  for (auto* ext : {".jpg", ".gif", ".png"}) {
    popups::Timageform w;
    EXPECT_TRUE(w.LoadImageStream(junk, ext, -1));
    EXPECT_TRUE(w.Empty()) << ext;
    popups::Timageform e;
    e.LoadImageStream(empty, ext, -1);
    EXPECT_TRUE(e.Empty()) << ext;
  }
  popups::Timageform f;
  f.LoadImageFile("/nonexistent/picture.jpg", -1);
  EXPECT_TRUE(f.Empty());
}

TEST(PicturePopupTest, AClickOnThePictureClosesItAfterTheEffect) {
  QImage still(120, 80, QImage::Format_RGB32);
  still.fill(Qt::yellow);
  base::MemoryStream png(Encoded(still, "PNG"));
  int hides = 0;
  popups::WindowEffects().hide = [&](QWidget& w) {
    ++hides;
    EXPECT_TRUE(w.isVisible());
  };
  popups::Timageform w;
  w.LoadImageStream(png, ".png", 8);
  w.show();
  QPointF at(50, 40);
  QMouseEvent press(QEvent::MouseButtonPress, at, w.ie->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w.ie, &press);
  popups::WindowEffects() = {};
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(hides, 1);
}

}  // namespace

namespace {

// Position code 9 is not taken: the popup stays centred over the main form;
// a taken code moves it into the work area.
TEST(PopupPlacementTest, UntakenCodeKeepsThePopupCentredOverTheMainForm) {
  ui::SetWorkAreaProvider([] { return QRect(0, 0, 1280, 1000); });
  QWidget main;
  main.setGeometry(200, 150, 794, 554);
  base::MemoryStream none;
  // Frames centred on each other: their centres lie within a pixel.
  auto centredOverMain = [&main](const QWidget& w) {
    const QPoint d = ui::FrameGeometry(w).center() - ui::FrameGeometry(main).center();
    return std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
  };
  // Placed again once the window has its own frame.
  auto placed = [](const QWidget& w) { return WaitFor([&w] { return ui::FramePlaced(w); }); };
  {
    popups::Thsaudiofrm w(&main);
    w.PlayAudioStream(none, 9, 0);
    w.show();
    ASSERT_TRUE(placed(w));
    EXPECT_TRUE(centredOverMain(w));
    w.close();
  }
  {
    popups::Thsaudiofrm w(&main);
    w.PlayAudioStream(none, 0, 0);
    w.show();
    ASSERT_TRUE(placed(w));
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(0, 0));
    w.close();
  }
  popups::Thsaudiofrm w(&main);
  w.PlayAudioStream(none, 8, 0);
  w.show();
  ASSERT_TRUE(placed(w));
  EXPECT_EQ(w.frameGeometry().bottomRight(), QPoint(1279, 999));

  // The picture popup is centred by its picture's size, not its first one.
  QImage still(300, 200, QImage::Format_RGB32);
  still.fill(Qt::darkCyan);
  base::MemoryStream jpeg(Encoded(still, "JPG"));
  popups::Timageform picture(&main);
  picture.LoadImageStream(jpeg, ".jpg", 9);
  picture.show();
  ASSERT_TRUE(placed(picture));
  EXPECT_EQ(picture.size(), QSize(302, 202));
  EXPECT_TRUE(centredOverMain(picture));
  ui::SetWorkAreaProvider(nullptr);
}

TEST(PicturePopupTest, TransparentPartsShowAChessboard) {
  QImage clear(32, 32, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  base::MemoryStream png(Encoded(clear, "PNG"));
  popups::Timageform w;
  w.LoadImageStream(png, ".png", -1);
  QImage shown = w.ie->pixmap().toImage();
  EXPECT_NE(shown.pixelColor(0, 0), shown.pixelColor(8, 0)) << "neighbouring squares differ";
  EXPECT_EQ(shown.pixelColor(0, 0), shown.pixelColor(8, 8));
}

}  // namespace
