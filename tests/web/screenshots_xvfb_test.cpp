// Each web window on a loopback page under a real X server, saved as a
// picture in the build tree (tests/screenshots) for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWebEngineView>
#include <QLineEdit>
#include <QToolButton>

#include "book/adlist.h"
#include "book/config.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "rvf/RichText.h"
#include "ui/Ticker.h"
#include "support/qt/layoutcheck.h"
#include "support/qt/recording_dialogs.h"
#include "web/formfiller.h"
#include "web/htmledit.h"
#include "web/myscript.h"
#include "web/paypalunit.h"
#include "web/vediviv.h"
#include "web/webint.h"
#include "web/websecret.h"
#include "webtest.h"

namespace {

// Opens the web windows one after another on loopback or local pages, waits until each is ready
// and writes its picture. Each window lives in a block of its own and is gone before the next is
// made, while the server and the dialog recorder outlive them all. Where the server gives the
// page, a block calls FormInit, attaches the load watcher, shows the window and waits for the
// address. Save then waits a second time, for the drawn page, because a finished load does not yet
// mean visible text.
const std::string E7 = "\xE7";

// True once the view shows some dark pixels: the page's text was drawn.
bool Painted(QWidget& view) {
  // Every second pixel in both directions is enough to meet a letter stroke and keeps the repeated
  // polling cheap. Gray runs from 0 to 255, so a blank white view gives no value under 80 and the
  // caller tries again.
  const QImage shot = view.grab().toImage();
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (qGray(shot.pixel(x, y)) < 80) return true;
  return false;
}

// The ASSERT macros need a function that returns void, and a failed one leaves only Save: the test
// then goes on to the next window.
void Save(QWidget& w, const char* name) {
  // A page reaches its view after it loaded, once the engine has drawn it.
  for (QWebEngineView* view : w.findChildren<QWebEngineView*>()) {
    // Hidden views and local pages are not waited for; a hidden view would otherwise hold up the
    // picture until the wait ran out.
    if (view->isVisible() && view->url().scheme().startsWith("http")) {
      // EXPECT rather than ASSERT, so a page that never got drawn still leaves a picture to look
      // at.
      EXPECT_TRUE(testsupport::WaitFor([&] { return Painted(*view); })) << name;
    }
  }
  // mkpath makes missing parent folders too and succeeds when the folder is already there.
  QDir().mkpath(VANTLE_BINARY_DIR "/tests/screenshots");
  const QString path = QString(VANTLE_BINARY_DIR "/tests/screenshots/") + name + ".png";
  QImage shot = w.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
}

TEST(WebScreens, EachWindowOnALoopbackPage) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/page", "<html><body style='font-family:sans-serif'><h2>A page on the loopback server</h2>"
                          "<p>Shown inside the engine.</p><p><a href='/other'>A link</a></p></body></html>");
  server.SetPage("/form", "<html><body style='font-family:sans-serif'><h2>Order form</h2>"
                          "<p>Name<br><input size=40></p><p>Address<br><textarea rows=4 cols=40></textarea></p></body></html>");
  // The page is stored under its path with the whole query, the same text the payment window opens
  // further down. Change both together.
  server.SetPage("/cgi-bin/webscr?cmd=_xclick&business=me&item_name=Book&item_number=1&amount=9.99&return=&cancel_return="
                 "&rm=2&lc=US&no_shipping=1&currency_code=USD&bn=PP-BuyNowBF",
                 "<html><body style='font-family:sans-serif'><h2>Payment</h2><p>Book: 9.99 USD</p></body></html>");
  testsupport::RecordingDialogs dialogs;

  {
    web::Twebintfrm w(nullptr, webtest::DataFolder());
    w.FormInit(server.Url("/page"), "URL:YES", "", "");
    webtest::Loads loads(w);
    w.show();
    // A failed ASSERT here ends the whole test, so the windows after this one get no picture.
    ASSERT_TRUE(loads.WaitForUrl("/page"));
    Save(w, "webint");
  }
  {
    // The auth value is worked out from the list's full address on this server, so it has to be
    // computed from the same text under which the list is served.
    const std::string list = server.Url("/ads/vorplank.tap");
    server.SetPage("/ads/vorplank.tap", "auth=" + book::AdAuthEncoding(list) +
                                            "\r\nhttp://example.org/==Read the next book of this series!\r\n");
    web::Twebsecretfrm w(nullptr, webtest::DataFolder(), false, "agent");
    w.FormInit(server.Url("/page"), server.Url("/ads"), "ONLYTHIS", "", "", 4);
    webtest::Loads loads(w);
    w.show();
    ASSERT_TRUE(loads.WaitForUrl("/page"));
    w.ticker1->Start();
    Save(w, "websecret");
  }
  {
    web::Tformfillerfrm w(nullptr, webtest::DataFolder());
    w.FormInit(server.Url("/form"), "", "", "shots" + E7 + "Your name" + E7 + "Street and town" + E7 + "E-mail");
    webtest::Loads loads(w);
    // Set before show, so that the picture has the same measure on each run.
    w.resize(900, 600);
    w.show();
    ASSERT_TRUE(loads.WaitForUrl("/form"));
    Save(w, "formfiller");
  }
  {
    // The window below takes this widget as its parent though both are on the stack. Declared
    // first, it is destroyed last, so the window has already left its list of children and is not
    // deleted twice.
    QWidget main;
    book::TConfig config;
    config.DataFolder = webtest::DataFolder();
    web::Tmyscriptfrm w(&main, {&main, &config, nullptr}, "agent");
    // Fields joined by 0xE7: the identifier, an empty second field, then the script text.
    w.FormInit("id" + E7 + E7 + "<script></script>", 4);
    w.eddownloaded->setText(QString::fromStdString(server.Url("/page.html")));
    w.show();
    Save(w, "myscript");
    // With its frame, and with no text cut short.
    testsupport::ShootFramed(w, "myscript");
    // Comparing with an empty list, rather than asking whether it is empty, prints the problems
    // found when the check fails.
    EXPECT_EQ(testsupport::LayoutProblems(w), std::vector<std::string>{});
  }
  {
    // The page view where the reader marks the display's place.
    const std::string page = webtest::DataFolder() + "/marker.html";
    base::WriteWholeFile(page, "<html><body style='font-family:sans-serif'><h2>My page</h2>"
                               "<p>Type SHOWITHERE where the display goes.</p></body></html>");
    web::Thtmleditfrm w(nullptr, webtest::DataFolder());
    w.FormInit(page);
    w.show();
    // The page is a local file with no server request to wait for, so design mode being on is the
    // sign that it is ready.
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.DesignModeOn(); }));
    testsupport::ShootFramed(w, "htmledit");
    EXPECT_EQ(testsupport::LayoutProblems(w), std::vector<std::string>{});
  }
  {
    web::Tpaypalform w(nullptr, webtest::DataFolder());
    w.FormInit(server.Url("/cgi-bin/webscr?cmd=_xclick&business=me&item_name=Book&item_number=1&amount=9.99&return="
                          "&cancel_return=&rm=2&lc=US&no_shipping=1&currency_code=USD&bn=PP-BuyNowBF"),
               4);
    webtest::Loads loads(w);
    w.show();
    // The address ends in this value, which is enough to recognise the page.
    ASSERT_TRUE(loads.WaitForUrl("PP-BuyNowBF"));
    Save(w, "paypal");
  }
  {
    // The tour's notes as a book would hold them: an RVF member in the data folder.
    rvf::TRVStyle style;
    // The items below name text and paragraph styles by number, so the default styles must exist
    // before text is added.
    style.DefaultTextStyles();
    style.DefaultParaStyles();
    rvf::TCustomRichText rich(&style);
    // Text style 1 in a new paragraph of style 0. The next item has text style 0 and -1 for its
    // paragraph, which continues the same one.
    rich.RVData().AppendText8("Step 1: ", 1, rvf::RVTag::NoString(), 0);
    rich.RVData().AppendText8("read the page below, then look at the picture and the video with the buttons on the "
                              "right of these notes.",
                              0, rvf::RVTag::NoString(), -1);
    base::MemoryStream notes;
    ASSERT_TRUE(rich.SaveRVFStream(notes));
    ASSERT_TRUE(base::WriteWholeFile(base::JoinPath(webtest::DataFolder(), "shots-notes.rvf"), notes.Bytes()));
    QWidget main;
    book::TConfig config;
    // Must be the folder the notes were written to, since FormInit gets only their bare name.
    config.DataFolder = webtest::DataFolder();
    web::Tguidemefrm w({&main, &config, nullptr});
    // The video field holds mode, size and source, cut at ";". Neither the picture nor the movie
    // is written here: a filled field is enough to enable its button.
    w.FormInit(server.Url("/page"), "photo.jpg", "0;400x300;movie.swf", "shots-notes.rvf");
    webtest::Loads loads(w);
    w.resize(900, 600);
    w.show();
    ASSERT_TRUE(loads.WaitForUrl("/page"));
    Save(w, "guideme");
  }
}

}  // namespace
