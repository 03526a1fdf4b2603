// The book's background and screen tracks, their buttons, the pause around
// media popups and while the program is in the background, and the
// slideshow, on a real book with real OGG members.
#include <gtest/gtest.h>

#include "audio/audiobook.h"
#include "book/actions.h"
#include <QBuffer>
#include <QImage>

#include "ui/placement.h"
#include "platform/qtext.h"
#include "popups/effecttext.h"
#include "popups/hsaudio.h"
#include "popups/imageunit.h"
#include "popups/txtaudio.h"

using audiotest::AudioBook;
using audiotest::MakeOgg;
using audiotest::PlaysOnFrom;
using audiotest::RunEventsFor;
using audiotest::StateOf;
using audiotest::WaitFor;
using platform::AudioState;
using screentest::Jpeg;
using testsupport::BookBuilder;

namespace {

class BookAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    longOgg = MakeOgg(oggDir, "long.ogg", 6.0, 330);
    shortOgg = MakeOgg(oggDir, "short.ogg", 1.5, 440);
    ASSERT_FALSE(longOgg.empty());
    ASSERT_FALSE(shortOgg.empty());
  }
  // a: its own track; b: none; c: its own track that starts by itself.
  BookBuilder ThreeScreens() const {
    BookBuilder b;
    b.Add("settings.dat", "BookAutoPlayBGAudio=YES\r\n")
        .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\n")
        .Add("br_bgaudio.ogg", longOgg)
        .Add("a.jpg", Jpeg(Qt::white)).Add("a.ogg", longOgg)
        .Add("b.jpg", Jpeg(Qt::gray))
        .Add("c.jpg", Jpeg(Qt::blue)).Add("c.ogg", longOgg).Add("c.cfg", "AutoPlayAudio=YES\r\n")
        .Add("pop.ogg", shortOgg);
    return b;
  }
  testsupport::TempDir oggDir;
  std::string longOgg, shortOgg;
};

TEST_F(BookAudioTest, ScreenTrackGivesWayToTheBackgroundAndHandsItBack) {
  AudioBook book(ThreeScreens());
  core::TForm1& f = *book.form;
  core::BookAudio& a = *book.audio;
  f.btnstartClick();
  ASSERT_TRUE(f.btnbgaudio->isChecked());
  // The background has a place of its own to come back to.
  ASSERT_TRUE(WaitFor([&] { return StateOf(a.BGAudio()) == AudioState::Playing && a.BGAudio()->Position() > 300; }));
  EXPECT_TRUE(a.btnplay->isEnabled());
  EXPECT_FALSE(a.btnstop->isEnabled());
  EXPECT_EQ(StateOf(a.PageAudio()), AudioState::Stopped);

  a.btnplay->click();
  EXPECT_EQ(StateOf(a.PageAudio()), AudioState::Playing);
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Stopped);
  EXPECT_FALSE(a.btnplay->isEnabled());
  EXPECT_TRUE(a.btnstop->isEnabled());
  int64_t bgHeld = a.BGAudio()->Position();

  // Stop hands the background back where it stood.
  a.btnstop->click();
  EXPECT_EQ(StateOf(a.PageAudio()), AudioState::Stopped);
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Playing);
  EXPECT_TRUE(PlaysOnFrom(*a.BGAudio(), bgHeld));
  EXPECT_TRUE(a.btnplay->isEnabled());
  EXPECT_FALSE(a.btnstop->isEnabled());

  // Leaving a screen while its track plays stops it; the next screen has no
  // track, so Play is off and the background comes back.
  a.btnplay->click();
  f.btnnextClick();
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_EQ(a.PageAudio(), nullptr);
  EXPECT_FALSE(a.btnplay->isEnabled());
  EXPECT_FALSE(a.btnstop->isEnabled());
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Playing);

  // A screen whose track starts by itself silences the background.
  f.btnnextClick();
  EXPECT_EQ(StateOf(a.PageAudio()), AudioState::Playing);
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Stopped);
  EXPECT_TRUE(a.btnstop->isEnabled());

  // The background button up stops it; down plays it from the start.
  f.btnbgaudio->click();
  EXPECT_FALSE(f.btnbgaudio->isChecked());
  a.btnstop->click();
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Stopped) << "Stop must not bring back a background switched off";
  f.btnbgaudio->click();
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Playing);
  EXPECT_TRUE(WaitFor([&] { return a.BGAudio()->Position() < 1500; }));

  // Next on the last screen stops its track and gives the background back.
  a.btnplay->click();
  ASSERT_EQ(StateOf(a.PageAudio()), AudioState::Playing);
  f.btnnextClick();
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(StateOf(a.PageAudio()), AudioState::Stopped);
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Playing);
}

// A screen track that starts by itself and ends by itself silenced the
// background: the next screen brings it back, be it a screen without a
// track or one that asks for its own track and has none.
TEST_F(BookAudioTest, BackgroundComesBackAfterAScreenTrackEndedByItself) {
  BookBuilder b;
  b.Add("settings.dat", "BookAutoPlayBGAudio=YES\r\n")
      .Add("pageorder.dat", "s.jpg\r\nb.jpg\r\nt.jpg\r\n")
      .Add("br_bgaudio.ogg", longOgg)
      .Add("s.jpg", Jpeg(Qt::white)).Add("s.ogg", shortOgg).Add("s.cfg", "AutoPlayAudio=YES\r\n")
      .Add("b.jpg", Jpeg(Qt::gray))
      .Add("t.jpg", Jpeg(Qt::blue)).Add("t.cfg", "AutoPlayAudio=YES\r\n");
  AudioBook book(b);
  core::TForm1& f = *book.form;
  core::BookAudio& a = *book.audio;
  f.btnstartClick();
  ASSERT_TRUE(f.btnbgaudio->isChecked());
  for (int next : {1, 2}) {
    SCOPED_TRACE(next);
    f.CurrentPage = 0;
    f.DisplayPage(0);
    ASSERT_EQ(StateOf(a.PageAudio()), AudioState::Playing);
    EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Stopped);
    ASSERT_TRUE(WaitFor([&] { return StateOf(a.PageAudio()) == AudioState::Stopped; }));
    f.CurrentPage = next;
    f.DisplayPage(next);
    EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Playing);
    EXPECT_FALSE(a.btnplay->isEnabled());
  }
}

// Around a popup exactly the tracks that were playing pause and play on; a
// track the reader stopped stays stopped.
TEST_F(BookAudioTest, PopupPausesAndResumesExactlyThePlayingTracks) {
  AudioBook book(ThreeScreens());
  core::TForm1& f = *book.form;
  core::BookAudio& a = *book.audio;
  f.btnstartClick();
  ASSERT_TRUE(WaitFor([&] { return StateOf(a.BGAudio()) == AudioState::Playing; }));

  struct Case {
    const char* name;
    bool screenPlaying;  // else: the background plays, the screen track was stopped
  };
  for (Case c : {Case{"background playing", false}, Case{"screen track playing", true}}) {
    SCOPED_TRACE(c.name);
    if (c.screenPlaying) a.btnplay->click();
    AudioState bgBefore = StateOf(a.BGAudio());
    AudioState pageBefore = StateOf(a.PageAudio());
    ASSERT_NE(bgBefore == AudioState::Playing, pageBefore == AudioState::Playing);
    platform::AudioStream* playing = c.screenPlaying ? a.PageAudio() : a.BGAudio();
    ASSERT_TRUE(WaitFor([&] { return playing->Position() > 200; }));
    bool sawPopupPlay = false, sawEnd = false;
    book.dialogs.onModal = [&](QDialog& d) {
      auto* pop = qobject_cast<popups::Thsaudiofrm*>(&d);
      if (!pop) return 0;
      EXPECT_NE(StateOf(a.BGAudio()), AudioState::Playing);
      EXPECT_NE(StateOf(a.PageAudio()), AudioState::Playing);
      sawPopupPlay = WaitFor([&] { return pop->Stream()->Position() > 200; });
      // The popup's poll sees the end and shows the stopped state.
      sawEnd = WaitFor([&] { return pop->buttons.btnplay->isEnabled() && !pop->buttons.btnstop->isEnabled(); });
      return 0;
    };
    f.ProcessClickPara(book::ckFileAudio, "pop.ogg", -1);
    EXPECT_TRUE(sawPopupPlay);
    EXPECT_TRUE(sawEnd);
    EXPECT_EQ(StateOf(a.BGAudio()), bgBefore);
    EXPECT_EQ(StateOf(a.PageAudio()), pageBefore);
    if (c.screenPlaying) a.btnstop->click();
  }
}

// The program's own pause (minimised or in the background) and a popup's
// pause do not undo each other.
TEST_F(BookAudioTest, BackgroundPauseAndPopupPauseAreTrackedApart) {
  AudioBook book(ThreeScreens());
  core::TForm1& f = *book.form;
  core::BookAudio& a = *book.audio;
  f.btnstartClick();
  ASSERT_TRUE(WaitFor([&] { return StateOf(a.BGAudio()) == AudioState::Playing; }));
  auto bg = [&] { return StateOf(a.BGAudio()); };

  a.PauseAudio();
  a.JvAppEvents1Minimize();
  a.ResumeAudio();
  EXPECT_EQ(bg(), AudioState::Paused) << "the popup's end resumed a minimised program";
  a.JvAppEvents1Restore();
  EXPECT_EQ(bg(), AudioState::Playing);

  a.JvAppEvents1Deactivate();
  EXPECT_EQ(bg(), AudioState::Paused);
  a.PauseAudio();
  a.JvAppEvents1Restore();
  EXPECT_EQ(bg(), AudioState::Paused) << "coming back resumed under an open popup";
  a.ResumeAudio();
  EXPECT_EQ(bg(), AudioState::Playing);

  // A track stopped with Stop stays stopped when the program comes back.
  a.btnplay->click();
  a.btnstop->click();
  a.JvAppEvents1Minimize();
  a.JvAppEvents1Restore();
  EXPECT_EQ(StateOf(a.PageAudio()), AudioState::Stopped);
  EXPECT_EQ(bg(), AudioState::Playing);
}

TEST_F(BookAudioTest, WithoutAudioTheButtonsStayOffAndNothingPlays) {
  BookBuilder b;
  b.Add("settings.dat", "").Add("pageorder.dat", "a.jpg\r\n").Add("a.jpg", Jpeg(Qt::white));
  AudioBook book(b);
  book.form->btnstartClick();
  EXPECT_FALSE(book.form->HasAudio);
  EXPECT_FALSE(book.audio->btnplay->isEnabled());
  EXPECT_FALSE(book.audio->btnstop->isEnabled());
  EXPECT_FALSE(book.form->btnbgaudio->isEnabled());
  book.audio->btnplayClick();
  book.audio->PauseAudio();
  book.audio->ResumeAudio();
  EXPECT_EQ(book.audio->PageAudio(), nullptr);
}

// When audio cannot start the reader is told and the book runs silently.
TEST_F(BookAudioTest, FailedAudioStartIsReportedAndTheBookGoesOn) {
  platform::AudioFree();
  AudioBook book(ThreeScreens(), [](core::TForm1& f) { f.Services().initialiseAudio = [] { return false; }; });
  EXPECT_EQ(book.dialogs.LastText(), "Unable to initialize audio subsystem!");
  book.form->btnstartClick();
  book.audio->btnplay->click();
  EXPECT_EQ(StateOf(book.audio->PageAudio()), AudioState::Stopped);
  EXPECT_EQ(StateOf(book.audio->BGAudio()), AudioState::Stopped);
  book.form->btnnextClick();
  EXPECT_EQ(book.form->CurrentPage, 1);
  ASSERT_TRUE(platform::AudioInit());
}

BookBuilder SlideBook(const std::string& delay) {
  BookBuilder b;
  b.Add("settings.dat", "BookSlideDelay=" + delay + "\r\n")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white)).Add("b.jpg", Jpeg(Qt::gray)).Add("c.jpg", Jpeg(Qt::blue));
  return b;
}

TEST(SlideshowTest, StepsThroughTheScreensAndStopsAtTheLast) {
  AudioBook book(SlideBook("1"));
  core::TForm1& f = *book.form;
  core::BookAudio& a = *book.audio;
  f.btnstartClick();
  f.GoToPage(1);
  a.btnslideshow->click();
  // Starting from any screen jumps to the first.
  EXPECT_EQ(f.CurrentPage, 0);
  EXPECT_TRUE(f.SlideShowDown);
  bool sawLit = false;
  QObject::connect(&f.slidetimerbuttonchange, &QTimer::timeout, [&] { sawLit |= f.SlideBlink == 1; });
  EXPECT_FALSE(WaitFor([&] { return f.CurrentPage != 0; }, 700)) << "moved before its delay";
  EXPECT_TRUE(WaitFor([&] { return f.CurrentPage == 1; }));
  EXPECT_TRUE(WaitFor([&] { return f.CurrentPage == 2; }));
  EXPECT_TRUE(sawLit) << "the button did not blink";
  // At the last screen the next step raises the button.
  EXPECT_TRUE(WaitFor([&] { return !a.btnslideshow->isChecked(); }));
  EXPECT_FALSE(f.SlideShowDown);
  EXPECT_EQ(f.SlideBlink, 0);
  EXPECT_FALSE(f.slidetimer.isActive());
  EXPECT_FALSE(f.slidetimerbuttonchange.isActive());
  // Going back afterwards does not restart it.
  f.btnprevClick();
  RunEventsFor(1400);
  EXPECT_EQ(f.CurrentPage, 1);
}

TEST(SlideshowTest, DelayZeroNeverAdvances) {
  for (const char* delay : {"0", "-3"}) {
    SCOPED_TRACE(delay);
    AudioBook book(SlideBook(delay));
    core::TForm1& f = *book.form;
    f.btnstartClick();
    book.audio->btnslideshow->click();
    EXPECT_TRUE(f.SlideShowDown);
    RunEventsFor(1500);
    EXPECT_EQ(f.CurrentPage, 0);
    EXPECT_FALSE(f.slidetimer.isActive());
    EXPECT_TRUE(f.slidetimerbuttonchange.isActive());
    // The reader raises the button: everything stops.
    book.audio->btnslideshow->click();
    EXPECT_FALSE(f.SlideShowDown);
    EXPECT_FALSE(f.slidetimerbuttonchange.isActive());
  }
}

}  // namespace

namespace {

// The click actions reach the popups with their members; the media popups
// pause the book's audio, the text popup does not.
TEST_F(BookAudioTest, ClickActionsOpenThePopupsWithTheirMembers) {
  QImage still(300, 200, QImage::Format_RGB32);
  still.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  still.save(&buf, "PNG");
  BookBuilder b = ThreeScreens();
  b.Add("pic.png", std::string(png.constData(), static_cast<size_t>(png.size())))
      .Add("junk.jpg", std::string(100, 'j'));
  AudioBook book(b);
  core::TForm1& f = *book.form;
  core::BookAudio& a = *book.audio;
  f.btnstartClick();
  ASSERT_TRUE(WaitFor([&] { return StateOf(a.BGAudio()) == AudioState::Playing; }));

  std::vector<std::string> seen;
  book.dialogs.onModal = [&](QDialog& d) {
    std::string bg = StateOf(a.BGAudio()) == AudioState::Playing ? "bg playing" : "bg held";
    if (auto* t = qobject_cast<popups::Ttxtaudiofrm*>(&d)) {
      seen.push_back("textaudio " + t->memotext->toPlainText().toStdString() + " " + bg);
      t->buttons.btnplay->click();
      EXPECT_EQ(t->Stream()->IsActive(), AudioState::Playing);
    } else if (auto* e = qobject_cast<popups::Teffecttextfrm*>(&d)) {
      seen.push_back("text " + e->bgpanel->palette().color(QPalette::Window).name().toStdString() + " " + bg);
    } else if (auto* i = qobject_cast<popups::Timageform*>(&d)) {
      seen.push_back("image " + std::to_string(i->width()) + "x" + std::to_string(i->height()) + " " + bg);
    }
    return 0;
  };
  f.ProcessClickPara(book::ckText, "Hello|there\xE7RED", -1);
  f.ProcessClickPara(book::ckTextAudio, "Listen\xE7pop.ogg\xE7" "BLUE", -1);
  f.ProcessClickPara(book::ckFileImage, "pic.png", -1);
  f.ProcessClickPara(book::ckFileImage, "junk.jpg", -1);  // does not decode: no window
  std::string red = platform::WinColor(*ui::ThemeColor("RED")).name().toStdString();
  EXPECT_EQ(seen, (std::vector<std::string>{"text " + red + " bg playing", "textaudio Listen bg held",
                                            "image 302x202 bg playing"}));
  EXPECT_EQ(StateOf(a.BGAudio()), AudioState::Playing);
}

}  // namespace
