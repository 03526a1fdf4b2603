// The document windows: the size rules on faked screens, the link rule
// through the shell seam, what each extension loads, the audio bar, and the
// wiring into the dispatcher's targets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QImage>
#include <QWidget>

#include "base/streams.h"
#include "book/actiontargets.h"
#include "book/bookarchive.h"
#include "book/config.h"
#include "platform/shell.h"
#include "popups/docwindow.h"
#include "popups/effecthost.h"
#include "popups/imageaudio.h"
#include "popups/imagetext.h"
#include "popups/rtfrvf.h"
#include "popups/txtrvfaudio.h"
#include "popups/wiredocs.h"
#include "textview/viewerrules.h"
#include "rvf/RVItem.h"
#include "rvf/nested_docs.h"
#include "sampledocument.h"
#include "support/bookbuilder.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"

using namespace popups;

namespace {

// The picture is encoded into memory, so no file name exists to tell the format and save() must be
// given it. The plain fill does not matter, but the size does: the tests work out window sizes
// from w and h.
std::string Picture(int w, int h, const char* format = "JPG") {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return bytes.toStdString();
}

// An animated GIF of two frames, made by ImageMagick.
std::string Gif(int w, int h) {
  testsupport::TempDir dir;
  std::string size = std::to_string(w) + "x" + std::to_string(h);
  // An EXPECT rather than an ASSERT, because ASSERT needs a function that returns void. If the
  // convert program is absent or fails, the test is marked failed and the function still returns
  // whatever was read. The delay of 20 is in hundredths of a second.
  EXPECT_EQ(testsupport::Run({"convert", "-delay", "20", "-size", size, "xc:red", "-size", size, "xc:blue",
                              dir.File("a.gif")}),
            0);
  std::string bytes;
  base::ReadWholeFile(dir.File("a.gif"), bytes);
  return bytes;
}

// An RVF document with three links.
std::string LinksDocument() {
  // The rich text is built on a pointer to the style, so the style is declared first and outlives
  // it.
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  rich.Options |= rvf::rvoTagsArePChars;
  auto& d = rich.RVData();
  // The three runs make one paragraph, "secure mail plain", and give jumps 0, 1 and 2 in this
  // order. The capitals in the first link check two things at once: the scheme is matched without
  // regard to case, and the address is passed on unchanged.
  d.AppendText8("secure", 4, rvf::RVTag::String("HTTPS://EXAMPLE.COM/Page"), 0);
  d.AppendText8(" mail", 4, rvf::RVTag::String("mailto:someone@example.com"), -1);
  d.AppendText8(" plain", 4, rvf::RVTag::String("http://example.org/"), -1);
  return sample::SaveRVF(rich);
}

// Replaces the screen size for as long as the object lives. The size is captured by value, so the
// provider does not depend on the constructor's argument. The destructor clears the provider
// instead of putting back an earlier one, so two of these must not overlap.
struct FakeScreen {
  explicit FakeScreen(QSize s) { SetScreenSizeProvider([s] { return s; }); }
  ~FakeScreen() { SetScreenSizeProvider(nullptr); }
};

// Collects what would have been opened. The opener captures this, so the recorder must stay where
// it was built, and its destructor has to take the opener out before the vector goes. Returning
// true reports each opening as a success.
struct ShellRecorder {
  std::vector<QString> opened;
  ShellRecorder() {
    platform::SetShellOpener([this](const QString& t) {
      opened.push_back(t);
      return true;
    });
  }
  ~ShellRecorder() { platform::SetShellOpener(nullptr); }
};

TEST(DocumentWindows, SizeRuleOnFakedScreens) {
  struct Case {
    QSize screen;
    bool tall;
    QSize window;
  };
  // At 800 wide the window takes half the screen each way; the wider screens give two fifths,
  // rounded down: 1024 gives 409.6, so 409, and 768 gives 307.2, so 307. A tall window takes four
  // fifths of the height: 614 of 768, 480 of 600. The 801 case pins the edge, where one more pixel
  // drops the width from 400 to 320.
  const Case cases[] = {
      {{800, 600}, false, {400, 300}},
      {{1024, 768}, false, {409, 307}},
      {{1024, 768}, true, {409, 614}},
      {{800, 600}, true, {400, 480}},
      {{1280, 1024}, false, {512, 409}},
      {{801, 600}, false, {320, 240}},
  };
  base::MemoryStream doc(LinksDocument()), audio;
  for (const auto& c : cases) {
    EXPECT_EQ(DocumentWindowSize(c.screen, c.tall), c.window);
    // Declared before the windows, so it is in force while they are built and loaded and is
    // removed after they are destroyed.
    FakeScreen screen(c.screen);
    Trtfrvffrm w;
    w.LoadDocument(doc, ".rvf", c.tall, -1);
    EXPECT_EQ(w.size(), c.window) << c.screen.width() << " tall " << c.tall;
    // LoadDocumentAndAudio has no tall argument, so the audio window is compared with the ordinary
    // sizes alone.
    if (!c.tall) {
      Ttxtrvfaudiofrm a;
      a.LoadDocumentAndAudio(doc, audio, -1, "RED", ".rvf");
      EXPECT_EQ(a.size(), c.window) << c.screen.width();
    }
  }
}

TEST(DocumentWindows, OnlyWebLinksReachTheShell) {
  ShellRecorder shell;
  base::MemoryStream doc(LinksDocument()), audio;
  Trtfrvffrm w;
  w.LoadDocument(doc, ".rvf", false, -1);
  w.rv->FinishFormatting();
  ASSERT_EQ(w.rv->JumpCount(), 3);
  // All three links are clicked, but the mailto one (id 1) must leave no trace, so two addresses
  // are recorded, in click order.
  for (int id = 0; id < 3; ++id) w.rv->ClickJump(id);
  EXPECT_EQ(shell.opened, (std::vector<QString>{"HTTPS://EXAMPLE.COM/Page", "http://example.org/"}));

  shell.opened.clear();
  Ttxtrvfaudiofrm a;
  // The same stream was already read by the first window and is not rewound here, so a load must
  // not depend on where an earlier one stopped.
  a.LoadDocumentAndAudio(doc, audio, -1, "YELLOW", ".rvf");
  a.rv->FinishFormatting();
  // The mail link goes first: had it reached the shell, it would stand ahead of the web address in
  // the list.
  a.rv->ClickJump(1);
  a.rv->ClickJump(0);
  EXPECT_EQ(shell.opened, (std::vector<QString>{"HTTPS://EXAMPLE.COM/Page"}));

  // A clickable picture (a picture inside an RTF link) opens its link too.
  shell.opened.clear();
  // The picture data is just four bytes, too little to decode, so the link has to work without a
  // usable picture.
  base::MemoryStream pictureLink(std::string(
      "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://example.com/pic\"}{\\fldrslt{\\pict\\pngblip 89504e47}}}}"));
  Trtfrvffrm p;
  p.LoadDocument(pictureLink, ".rtf", false, -1);
  p.rv->FinishFormatting();
  ASSERT_EQ(p.rv->JumpCount(), 1);
  rvf::TCustomRVData* d = nullptr;
  int item = -1;
  // LocateJump fills d and item. It is an ASSERT because d stays null on failure and the next line
  // follows it.
  ASSERT_TRUE(p.rv->LocateJump(0, d, item));
  // A picture that is a link has item style -10; the RTF reader's tests find plain pictures under
  // -3.
  EXPECT_EQ(d->ItemStyleNo(item), -10);
  p.rv->ClickJump(0);
  EXPECT_EQ(shell.opened, (std::vector<QString>{"https://example.com/pic"}));

  const struct {
    const char* tag;
    bool web;
  } tags[] = {{"https://a", true}, {"HTTP://A", true}, {"see http:x", true}, {"mailto:a@b", false},
              {"ftp://a", false}, {"", false}, {"httpx://a", false}};
  for (const auto& t : tags) EXPECT_EQ(textview::IsWebLink(t.tag), t.web) << t.tag;
}

TEST(DocumentWindows, EachWindowLoadsOnlyItsExtensions) {
  const std::string rtf = "{\\rtf1 Rich}";
  const std::string rvf = LinksDocument();
  const std::string txt = "Plain\r\ntext";
  // The first record announces one line of text and has it. The second announces two, but the data
  // ends after "second", so reading fails with both lines already taken in.
  const std::string half = "-8 1 3\r\n0 1 0 0 0 \"\"\r\nfirst line\r\n0 2 0 0 0 \"\"\r\nsecond\r\n";
  struct Case {
    bool audioWindow;
    std::string bytes;
    const char* ext;
    const char* shown;
  };
  // The plain window takes .rtf and .rvf, the audio window .txt and .rvf; other extensions leave
  // the view empty. The extension decides, not the content: valid RTF bytes named .doc show
  // nothing.
  const Case cases[] = {
      {false, rtf, ".rtf", "Rich"},       {false, rvf, ".rvf", "secure mail plain"},
      {false, txt, ".txt", ""},           {false, rtf, ".doc", ""},
      {true, txt, ".txt", "Plain\ntext"}, {true, rvf, ".rvf", "secure mail plain"},
      {true, rtf, ".rtf", ""},            {true, std::string(500, '\x07'), ".rvf", ""},
      // A member that fails half-way shows what was read.
      {false, half, ".rvf", "first line\nsecond"},
      {true, half, ".rvf", "first line\nsecond"},
      {false, "{\\rtf1 cut {\\b short", ".rtf", "cut short"},
  };
  for (const auto& c : cases) {
    base::MemoryStream doc(c.bytes), audio;
    // The two loaders have different names and arguments, so each is called on its own type before
    // the window moves into the shared base pointer for the common check.
    std::unique_ptr<DocumentForm> w;
    if (c.audioWindow) {
      auto a = std::make_unique<Ttxtrvfaudiofrm>();
      a->LoadDocumentAndAudio(doc, audio, -1, "BLUE", c.ext);
      w = std::move(a);
    } else {
      auto r = std::make_unique<Trtfrvffrm>();
      r->LoadDocument(doc, c.ext, false, -1);
      w = std::move(r);
    }
    w->rv->FinishFormatting();
    EXPECT_EQ(w->rv->PlainText().toStdString(), c.shown) << c.ext << " audio " << c.audioWindow;
  }
  // A text member reads as Windows-1252 in text style 0.
  base::MemoryStream doc(std::string("caf\xE9")), audio;
  Ttxtrvfaudiofrm a;
  a.LoadDocumentAndAudio(doc, audio, -1, "BLUE", ".txt");
  EXPECT_EQ(a.rv->RVData().Items[0].Item->StyleNo, 0);
  // The item keeps the single byte E9 rather than a UTF-8 pair; it is é in Windows-1252.
  EXPECT_EQ(a.rv->RVData().Items[0].Text, "caf\xE9");
}

TEST(DocumentWindows, ADocumentCutShortSaysSo) {
  // RTF nested past the reader's bound loses its innermost text; the window
  // shows the rest and says the document is cut. Loading another document
  // into the same window takes the line away again.
  const std::string deep = "{\\rtf1 Outer " + std::string(1200, '{') + "inner" + std::string(1200, '}') + " text}";
  Trtfrvffrm w;
  base::MemoryStream cut(deep);
  w.LoadDocument(cut, ".rtf", false, -1);
  w.rv->FinishFormatting();
  // Two spaces remain, one from before the dropped groups and one from after them, which shows
  // that reading went on past the cut.
  EXPECT_EQ(w.rv->PlainText().toStdString(), "Outer  text");
  EXPECT_TRUE(w.DocumentCut());
  EXPECT_FALSE(w.lblcut->isHidden());
  EXPECT_NE(w.lblcut->text().indexOf("nested too deeply"), -1);
  // Notes or tables nested deeper than the document model goes, in RTF or in
  // RVF: the outer ones and what follows them show, with the same line.
  std::string notes = "{\\rtf1 Outer";
  // The closing braces come only after the loop, so each note lies inside the one before it, fifty
  // deep, instead of side by side.
  for (int i = 0; i < 50; ++i) notes += "{\\footnote note" + std::to_string(i);
  notes += std::string(50, '}') + " after}";
  // The document itself counts as a level, so this many notes or tables inside it is one more than
  // fits.
  const int deeper = rvf::TCustomRVData::kMaxNesting;
  for (const auto& [bytes, ext] : {std::pair<std::string, const char*>{notes, ".rtf"},
                                   {rvftest::NestedNotesRVF(deeper), ".rvf"},
                                   {rvftest::NestedTablesRVF(deeper), ".rvf"}}) {
    base::MemoryStream nested(bytes);
    w.LoadDocument(nested, ext, false, -1);
    w.rv->FinishFormatting();
    EXPECT_TRUE(w.DocumentCut()) << ext;
    EXPECT_FALSE(w.lblcut->isHidden()) << ext;
    EXPECT_NE(w.rv->PlainText().indexOf("after"), -1) << ext;
  }
  for (const auto& [bytes, ext] : {std::pair<std::string, const char*>{"{\\rtf1 Whole}", ".rtf"},
                                   {LinksDocument(), ".rvf"}}) {
    base::MemoryStream whole(bytes);
    w.LoadDocument(whole, ext, false, -1);
    EXPECT_FALSE(w.DocumentCut()) << ext;
    EXPECT_TRUE(w.lblcut->isHidden()) << ext;
  }
}

TEST(DocumentWindows, AudioBarButtonsAndEndPoll) {
  base::MemoryStream doc(std::string("text")), audio(std::string(64, '\x01'));
  Ttxtrvfaudiofrm w;
  w.LoadDocumentAndAudio(doc, audio, -1, "RED", ".txt");
  auto enabled = [&] {
    return std::vector<bool>{w.buttons.btnplay->isEnabled(), w.buttons.btnpause->isEnabled(),
                             w.buttons.btnresume->isEnabled(), w.buttons.btnstop->isEnabled()};
  };
  // Before anything has played, all four buttons are on. The narrower sets below appear only after
  // a click or the end of playback.
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(w.RzPanel1->palette().color(QPalette::Window), QColor(0xFF, 0x72, 0x72));
  EXPECT_FALSE(w.buttons.Polling());
  w.buttons.btnplay->click();
  EXPECT_TRUE(w.buttons.Polling());
  EXPECT_EQ(w.buttons.PollMs(), 250);
  w.buttons.btnpause->click();
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true}));
  w.buttons.btnstop->click();
  EXPECT_FALSE(w.buttons.Polling());
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));
  // Audio that cannot play ends at the first poll: the Stop handling runs.
  w.buttons.btnplay->click();
  // The end is noticed by a timer, so the test has to wait with events running. The 64 bytes are
  // no audio format, and the result must equal a click on Stop: only Play is on.
  EXPECT_TRUE(testsupport::WaitFor([&] { return !w.buttons.Polling(); }));
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));
  // Close keeps its distance from the right edge as Play from the left.
  w.resize(500, 300);
  w.show();
  // The bar gets its new width through the layout, so the positions below are read only once it
  // has caught up with the window.
  ASSERT_TRUE(testsupport::WaitFor([&] { return w.RzPanel1->width() == w.width(); }));
  EXPECT_EQ(w.RzPanel1->height(), 41);
  // QRect::right() is the last pixel inside, hence the extra 1: in a bar 500 wide, a button whose
  // right is 489 leaves 500 - 489 - 1 = 10 pixels.
  EXPECT_EQ(w.RzPanel1->width() - w.btnclose->geometry().right() - 1, w.buttons.btnplay->x());
  w.buttons.btnplay->click();
  w.reject();
  EXPECT_FALSE(w.buttons.Polling());
  EXPECT_EQ(w.Stream(), nullptr);
}

TEST(PictureWithAudio, ClientAreaIsThePicturePlusTheBar) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* ext;
    QSize client;  // width 0: the narrowest bar that holds the five buttons, + 2
    bool animated;
  };
  // The frame adds 2 each way and the bar 34 in height: 400x300 gives 402 by 300 + 34 + 2 = 336.
  // The 200 and 50 wide pictures are narrower than the bar, so the buttons set the width.
  const Case cases[] = {
      {"jpeg 400x300", Picture(400, 300), ".jpg", {402, 336}, false},
      {"gif 200x100", Gif(200, 100), ".gif", {0, 136}, true},
      {"png 50x40", Picture(50, 40, "PNG"), ".png", {0, 76}, false},
      // Not a picture: the bar alone, with room for its buttons.
      {"junk", std::string(100, '\x07'), ".jpg", {0, 36}, false},
  };
  for (const auto& c : cases) {
    base::MemoryStream picture(c.bytes), audio;
    Timageaudioform w;
    w.LoadImageAndAudio(picture, audio, -1, "BLUE", c.ext);
    // Five buttons as wide as the widest caption needs (never below their
    // design width), apart by the gaps, inside the margins.
    int button = SpeedButton::kDesignWidth;
    for (const QPushButton* b : {w.buttons.btnplay, w.buttons.btnpause, w.buttons.btnresume, w.buttons.btnstop,
                                 w.btnclose})
      button = std::max(button, b->sizeHint().width());
    const int narrowest = 2 * Timageaudioform::kBarMargin + 5 * button + 4 * Timageaudioform::kBarGap;
    const QSize want(c.client.width() ? c.client.width() : narrowest + 2, c.client.height());
    EXPECT_EQ(w.size(), want) << c.what;
    EXPECT_GE(w.BarMinWidth(), 5 * 58) << c.what;
    EXPECT_EQ(w.views.Animated(), c.animated) << c.what;
    // bottom() is the bar's last row, so one row stays free under it: at height 336 the bar ends
    // on row 334 and row 335 is the border.
    EXPECT_EQ(w.RzPanel1->geometry().bottom() + 2, c.client.height()) << c.what;
    EXPECT_EQ(w.RzPanel1->height(), 34) << c.what;
  }
}

// However narrow the picture, every button keeps its caption whole (its
// width at least its size hint), the five sit apart inside the bar with
// Close as far from the right as Play from the left, and the picture stands
// centred above the bar.
TEST(PictureWithAudio, NarrowPicturesKeepEveryCaptionWhole) {
  // The widths run from far below the bar's minimum to above it, and the odd ones test the
  // centring when the spare space does not halve evenly.
  for (int width : {1, 20, 60, 150, 321, 400}) {
    SCOPED_TRACE(width);
    base::MemoryStream picture(Picture(width, 50)), audio;
    Timageaudioform w;
    w.LoadImageAndAudio(picture, audio, -1, "BLUE", ".jpg");
    const QRect bar = w.RzPanel1->geometry();
    EXPECT_EQ(w.width(), std::max(width, w.BarMinWidth()) + 2);
    EXPECT_EQ(bar.width(), w.width() - 2);
    std::vector<QPushButton*> row = {w.buttons.btnplay, w.buttons.btnpause, w.buttons.btnresume, w.buttons.btnstop,
                                     w.btnclose};
    for (size_t i = 0; i < row.size(); ++i) {
      QPushButton* b = row[i];
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
      EXPECT_TRUE(QRect(QPoint(0, 0), bar.size()).contains(b->geometry())) << b->text().toStdString();
      if (i > 0) {
        // Strictly less is enough, since right() still belongs to the button: equal values would
        // mean one shared column.
        EXPECT_LT(row[i - 1]->geometry().right(), b->x()) << b->text().toStdString();
      }
    }
    EXPECT_EQ(bar.width() - 1 - w.btnclose->geometry().right(), w.buttons.btnplay->x());
    const QRect view = w.views.ie->geometry();
    EXPECT_EQ(view.size(), QSize(width, 50));
    // One pixel of difference is allowed for odd spare space: 79 pixels split into 39 and 40.
    EXPECT_LE(std::abs((view.left() - bar.left()) - (bar.right() - view.right())), 1) << "not centred";
  }
}

TEST(PictureWithAudio, AClickOnThePictureClosesTheWindow) {
  // With no effect hooks the window shows and closes directly. The hooks are shared by the popups,
  // so the defaults are put back at the end for the tests that follow.
  WindowEffects().show = nullptr;
  WindowEffects().hide = nullptr;
  base::MemoryStream picture(Picture(100, 80)), audio;
  Timageaudioform w;
  w.LoadImageAndAudio(picture, audio, -1, "YELLOW", ".jpg");
  w.show();
  ASSERT_TRUE(testsupport::WaitFor([&] { return w.isVisible(); }));
  // The middle of the 100x80 picture, sent straight to the picture's widget. No release follows:
  // the press alone must close the window.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 40), QPointF(50, 40), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w.views.ie, &press);
  EXPECT_FALSE(w.isVisible());
  WindowEffects() = WindowEffectHooks();
}

TEST(PictureWithAudio, ClosingWhilePlayingStopsTheAudioFirst) {
  WindowEffects().hide = nullptr;
  base::MemoryStream picture(Picture(100, 80)), audio(std::string(64, '\x01'));
  Timageaudioform w;
  w.LoadImageAndAudio(picture, audio, -1, "YELLOW", ".jpg");
  w.buttons.btnplay->click();
  ASSERT_TRUE(w.buttons.Polling());
  // Starts false and is set only inside the hook, so the test also fails if closing never runs the
  // hide effect.
  bool stoppedBeforeEffect = false;
  // The hook looks at the window at the moment the effect starts. It refers to locals of this
  // test, so it must be taken out again before they go.
  WindowEffects().hide = [&](QWidget&) { stoppedBeforeEffect = w.Stream() == nullptr && !w.buttons.Polling(); };
  w.reject();
  EXPECT_TRUE(stoppedBeforeEffect);
  WindowEffects() = WindowEffectHooks();
}

TEST(PictureWithText, SizeRule) {
  struct Case {
    QSize picture;
    QSize shown;
  };
  // A picture that is too large shrinks with its proportions kept: 400x800 is scaled by 332/800,
  // giving 166x332. Smaller ones are not enlarged, 772 wide still passes untouched, and an empty
  // size stays empty.
  const Case cases[] = {
      {{1000, 500}, {664, 332}},
      {{400, 800}, {166, 332}},
      {{300, 200}, {300, 200}},
      {{772, 10}, {772, 10}},
      {{2000, 1000}, {664, 332}},
      {{0, 0}, {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageTextPictureSize(c.picture, 4, 240), c.shown) << c.picture.width() << "x" << c.picture.height();
}

TEST(PictureWithText, ReadsItsMembersFromTheBook) {
  ShellRecorder shell;
  testsupport::TempDir dir;
  std::string path = dir.File("book.zip");
  testsupport::BookBuilder().Add("photo.jpg", Picture(300, 200)).Add("text.rvf", LinksDocument()).Build(path, "pw");
  book::BookArchive archive(path, "pw");
  QWidget main;
  book::TConfig config;
  ui::WindowContext context{&main, &config, &archive};

  Timagetextfrm w(context);
  // One string carries the picture's name, the text's name and the colour, separated by the byte
  // E7.
  w.Forminit("photo.jpg\xE7text.rvf\xE7RED", 4);
  // The width is 300 plus a margin of 4 on both sides; the height is the picture's 200, the text's
  // 240 and the same two margins, 448. The text therefore starts at 448 - 4 - 240 = 204.
  EXPECT_EQ(w.size(), QSize(308, 448));
  EXPECT_EQ(w.PictureArea(), QSize(300, 200));
  EXPECT_EQ(w.bgpanel->palette().color(QPalette::Window), QColor(0xFF, 0x72, 0x72));
  EXPECT_EQ(w.RichText1->geometry(), QRect(4, 448 - 4 - 240, 300, 240));
  w.RichText1->FinishFormatting();
  EXPECT_EQ(w.RichText1->PlainText(), "secure mail plain");
  w.RichText1->ClickJump(0);
  w.RichText1->ClickJump(1);
  EXPECT_EQ(shell.opened, (std::vector<QString>{"HTTPS://EXAMPLE.COM/Page"}));

  // Missing members leave the picture and the document empty.
  Timagetextfrm missing(context);
  // The literal is split before BLUE because a hex escape takes every hex digit that follows, and
  // B is one. The R of RED and the n of none are not, so they need no split.
  missing.Forminit("none.jpg\xE7none.rvf\xE7" "BLUE", -1);
  EXPECT_EQ(missing.PictureArea(), QSize(0, 0));
  // Without a picture a fixed width steps in, and the height is the text's 240 plus the two
  // margins of 4.
  EXPECT_EQ(missing.size(), QSize(Timagetextfrm::kNoPictureWidth, 248));
  EXPECT_EQ(missing.RichText1->PlainText(), "");
}

TEST(WireDocs, TargetsRunTheirWindows) {
  // Stands in for running modal windows: it notes their titles, so the calls below return without
  // anyone closing a window.
  testsupport::RecordingDialogs dialogs;
  testsupport::TempDir dir;
  std::string path = dir.File("book.zip");
  testsupport::BookBuilder().Add("photo.jpg", Picture(60, 40)).Add("text.rvf", LinksDocument()).Build(path, "pw");
  book::BookArchive archive(path, "pw");
  QWidget main;
  book::TConfig config;
  // The context holds plain pointers to these locals, so they are declared before it and must
  // outlive the targets wired with it.
  ui::WindowContext context{&main, &config, &archive};
  book::ActionTargets t;
  WireDocs(t, context);
  base::MemoryStream doc(LinksDocument()), audio, picture(Picture(60, 40));
  t.LoadDocument(doc, book::DocumentParam{"a.rvf", ".rvf", false}, -1);
  t.LoadDocumentAndAudio(doc, audio, book::DocumentAudioParam{"a.rvf", ".rvf", "a.ogg", "YELLOW"}, 2);
  t.LoadImageAndAudio(picture, audio, book::ImageAudioParam{"p.jpg", ".jpg", "a.ogg", "RED"}, 4);
  t.ImageTextForminit("photo.jpg\xE7text.rvf\xE7YELLOW", 0);
  // The titles tell which window each target ran, in call order; the two document windows differ
  // in title, so swapped wiring would show.
  EXPECT_EQ(dialogs.modalTitles, (std::vector<QString>{"RTF/RVF Display", "Text/RVF Display", "Image Display",
                                                       "Display Image with Text"}));
}

}  // namespace
