// The guided browser against a loopback server: its notes from the data
// folder, the page loaded again only for another URL (one trailing "/" does
// not make another URL), Show Image and Show Video opening the picture popup
// and the Flash preview with the fields the click gave, and the bad input a
// book may hold.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QToolButton>

#include "base/filenames.h"
#include "base/streams.h"
#include "book/actiontargets.h"
#include "book/config.h"
#include "media/flash/preview.h"
#include "media/flash/wireflash.h"
#include "popups/imageunit.h"
#include "popups/wirepopups.h"
#include "textview/TextView.h"
#include "rvf/RichText.h"
#include "support/qt/recording_dialogs.h"
#include "ui/placement.h"
#include "web/vediviv.h"
#include "web/wireweb.h"
#include "webtest.h"

namespace {

using testsupport::WaitFor;

std::string InDataFolder(const std::string& name) { return base::JoinPath(webtest::DataFolder(), name); }

void WriteNotes(const std::string& name, const std::string& text) {
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  rich.RVData().AppendText8(text, 0, rvf::RVTag::NoString(), 0);
  base::MemoryStream out;
  ASSERT_TRUE(rich.SaveRVFStream(out));
  ASSERT_TRUE(base::WriteWholeFile(InDataFolder(name), out.Bytes()));
}

void WriteJpeg(const std::string& name, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG");
  ASSERT_TRUE(base::WriteWholeFile(InDataFolder(name), bytes.toStdString()));
}

struct FakeWorkArea {
  explicit FakeWorkArea(QRect r) { ui::SetWorkAreaProvider([r] { return r; }); }
  ~FakeWorkArea() { ui::SetWorkAreaProvider(nullptr); }
};

TEST(GuidedBrowserRules, VideoFieldAndTrailingSlash) {
  struct {
    const char* video;
    const char* rest;  // what decides Show Video
  } videos[] = {
      {"0;425x355;movie.swf", "movie.swf"},  // only two ";": the source is left
      {"0;425x355;movie.swf;", ""},          // ended by ";": nothing left
      {"1;300x200;http://h/a.flv;more", "more"},
      {"movie.swf", "movie.swf"},
      {";;;", ""},
      {"", ""},
  };
  for (const auto& c : videos) EXPECT_EQ(web::VideoFieldRest(c.video), c.rest) << c.video;

  struct {
    const char* url;
    const char* trimmed;
  } urls[] = {
      {"http://h/a/", "http://h/a"}, {"http://h/a", "http://h/a"}, {"http://h/a//", "http://h/a/"},
      {"http://h/", "http://h"},     {"/", ""},                    {"", ""},
  };
  for (const auto& c : urls) EXPECT_EQ(web::WithoutTrailingSlash(c.url), c.trimmed) << c.url;
}

TEST(Tguidemefrm, ShowsItsNotesAndLoadsAPageAgainOnlyForAnotherUrl) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/guide/", "<html><body>guide</body></html>");
  server.SetPage("/other", "<html><body>other</body></html>");
  WriteNotes("guide-notes.rvf", "Look at the map first.");
  ASSERT_TRUE(base::WriteWholeFile(InDataFolder("broken-notes.rvf"), std::string(300, '\x01')));
  FakeWorkArea area(QRect(10, 20, 1001, 701));
  book::TConfig config;
  config.DataFolder = webtest::DataFolder();
  web::Tguidemefrm w(ui::WindowContext{nullptr, &config, nullptr});
  EXPECT_EQ(w.windowTitle(), "VedivIv Browser");

  // The notes member by its bare name; the size 90 % of the work area.
  w.FormInit(server.Url("/guide/"), "", "0;320x240;movie.swf;", "notes\\guide-notes.rvf");
  webtest::Loads loads(w);
  ASSERT_TRUE(loads.WaitForUrl("/guide/"));
  EXPECT_TRUE(w.rv->PlainText().contains("Look at the map first."));
  EXPECT_EQ(w.geometry(), QRect(10, 20, 901, 631));
  EXPECT_EQ(w.Panel5->height(), w.height() - web::Tguidemefrm::kNotesHeight);
  EXPECT_FALSE(w.btnimage->isEnabled());
  EXPECT_FALSE(w.btnvideo->isEnabled());

  // The same page without its "/" is not loaded again; another page is, and
  // that one with a "/" added is not.
  const struct {
    const char* path;
    int guide, other;
  } steps[] = {{"/guide", 1, 0}, {"/guide/", 1, 0}, {"/other", 1, 1}, {"/other/", 1, 1}, {"/guide/", 2, 1}};
  for (const auto& s : steps) {
    w.FormInit(server.Url(s.path), "", "", "");
    ASSERT_TRUE(WaitFor([&] { return server.Requests("/guide/") == s.guide && server.Requests("/other") == s.other; }))
        << s.path;
    testsupport::RunEventsFor(200);
    EXPECT_EQ(server.Requests("/guide/"), s.guide) << s.path;
    EXPECT_EQ(server.Requests("/other"), s.other) << s.path;
  }

  // Home goes to the URL as the click gave it.
  w.FormInit(server.Url("/other"), "", "", "");
  EXPECT_TRUE(WaitFor([&] { return server.Requests("/other") == 2 && !w.View().page()->isLoading(); }));
  loads.Clear();
  w.btnhome->click();
  ASSERT_TRUE(loads.WaitForUrl("/other"));
  EXPECT_EQ(server.Requests("/other"), 3);

  // A notes member missing, none named, or one that is no RVF document:
  // the notes stay as they were or the window goes on with what was read.
  for (const char* notes : {"missing.rvf", ""}) {
    w.FormInit(server.Url("/other"), "", "", notes);
    EXPECT_TRUE(w.rv->PlainText().contains("Look at the map first.")) << notes;
  }
  w.FormInit(server.Url("/other"), "", "", "broken-notes.rvf");
  WriteNotes("guide-notes2.rvf", "Second notes.");
  w.FormInit(server.Url("/other"), "", "", "guide-notes2.rvf");
  EXPECT_TRUE(w.rv->PlainText().contains("Second notes."));
  EXPECT_FALSE(w.rv->PlainText().contains("Look at the map first."));
}

TEST(Tguidemefrm, ShowImageAndShowVideoOpenTheirWindowsWithTheClicksFields) {
  testsupport::LoopbackHttpServer server;
  WriteJpeg("guide-pic.jpg", 40, 30);
  book::TConfig config;
  config.DataFolder = webtest::DataFolder();
  // The two windows come from their own modules, through the targets.
  book::ActionTargets targets;
  const ui::WindowContext context{nullptr, &config, nullptr, &targets};
  popups::WirePopups(targets, context);
  media::WireFlash(targets, context);
  web::Tguidemefrm w(context);
  testsupport::RecordingDialogs dialogs;
  struct Shown {
    QSize picture;
    media::TFlashFile flash;
    bool isPicture = false, isPreview = false;
  };
  std::vector<Shown> shown;
  dialogs.onModal = [&](QDialog& d) {
    Shown s;
    if (auto* p = dynamic_cast<popups::Timageform*>(&d)) {
      s.isPicture = true;
      s.picture = p->PictureSize();
    }
    if (auto* p = dynamic_cast<media::Tpreviewfrm*>(&d)) {
      s.isPreview = true;
      s.flash = p->File();
    }
    shown.push_back(s);
    return int(QDialog::Rejected);
  };

  // The picture by its bare name in the data folder.
  w.FormInit("data:text/html,<p>guide</p>", "pictures\\guide-pic.jpg", "0;320x240;movie.swf", "");
  ASSERT_TRUE(w.btnimage->isEnabled());
  ASSERT_TRUE(w.btnvideo->isEnabled());
  w.btnimage->click();
  w.btnvideo->click();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].isPicture);
  EXPECT_EQ(shown[0].picture, QSize(40, 30));
  ASSERT_TRUE(shown[1].isPreview);
  EXPECT_EQ(shown[1].flash.Mode, "0");
  EXPECT_EQ(shown[1].flash.Source, "movie.swf");
  EXPECT_EQ(shown[1].flash.Width, 320);
  EXPECT_EQ(shown[1].flash.Height, 240);

  // Every ";" is a field separator for the preview, the rest included.
  const std::string url = server.Url("/clip.swf");
  w.FormInit("data:text/html,<p>guide</p>", "", "1;300X200;" + url + ";a;b", "");
  EXPECT_FALSE(w.btnimage->isEnabled());
  w.btnvideo->click();
  ASSERT_EQ(shown.size(), 3u);
  ASSERT_TRUE(shown[2].isPreview);
  EXPECT_EQ(shown[2].flash.Mode, "1");
  EXPECT_EQ(shown[2].flash.Source, url);
  EXPECT_EQ(shown[2].flash.Width, 300);
  EXPECT_EQ(shown[2].flash.Height, 200);
  EXPECT_EQ(shown[2].flash.Rest, "a\xE7" "b");

  // A picture the data folder does not hold opens no window.
  w.FormInit("data:text/html,<p>guide</p>", "not-there.jpg", "", "");
  ASSERT_TRUE(w.btnimage->isEnabled());
  w.btnimage->click();
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(Tguidemefrm, EmptyFieldsLoadNothingAndEnableNothing) {
  book::TConfig config;
  config.DataFolder = webtest::DataFolder();
  web::Tguidemefrm w(ui::WindowContext{nullptr, &config, nullptr});
  testsupport::RecordingDialogs dialogs;
  w.FormInit("", "", "", "");
  EXPECT_EQ(w.ViewIfMade(), nullptr);  // no page asked for: no view made
  EXPECT_FALSE(w.btnimage->isEnabled());
  EXPECT_FALSE(w.btnvideo->isEnabled());
  EXPECT_TRUE(w.rv->PlainText().isEmpty());
  // Clicked anyway (a kept window's buttons from an earlier click): nothing opens.
  w.btnimageClick();
  EXPECT_TRUE(dialogs.modalTitles.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(Tguidemefrm, TheClickKeepsOneWindowAndWaitsForIt) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/kept/", "<html><body>kept</body></html>");
  QWidget main;
  book::TConfig config;
  config.DataFolder = webtest::DataFolder();
  book::ActionTargets t;
  web::WireWeb(t, ui::WindowContext{&main, &config, nullptr});
  testsupport::RecordingDialogs dialogs;
  std::vector<QDialog*> windows;
  dialogs.onModal = [&](QDialog& d) {
    windows.push_back(&d);
    WaitFor([&] { return server.Requests("/kept/") >= 1; });
    return int(QDialog::Rejected);
  };
  t.GuideMeFormInit({server.Url("/kept/"), "", "", ""});
  t.GuideMeFormInit({server.Url("/kept"), "", "", ""});
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0], windows[1]);
  EXPECT_EQ(windows[0], main.findChild<web::Tguidemefrm*>());
  EXPECT_EQ(dialogs.modalTitles[0], "VedivIv Browser");
  testsupport::RunEventsFor(200);
  EXPECT_EQ(server.Requests("/kept/"), 1);
}

}  // namespace
