// The web-page check and the exit-up check with their windows, against a
// loopback page that changes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>

#include "book/changecheck.h"
#include "book/deadlines.h"
#include "core/myexitup.h"
#include "core/webcheck.h"
#include "coreactions.h"
#include "support/loopback_http.h"

using namespace coreactionstest;

namespace {

// A page whose trimmed text is exactly `length` bytes.
std::string PageOf(size_t length, char fill = 'a') {
  // The two tags take 12 and 14 bytes, so a length of 1000 leaves 974 fill characters. The length
  // must be at least 26, because the subtraction is unsigned. The blanks in front and the line
  // break behind add 4 bytes that trimming has to remove before the length is compared.
  std::string head = "<html><body>", tail = "</body></html>";
  return "  " + head + std::string(length - head.size() - tail.size(), fill) + tail + "\r\n";
}

// The fixture answers the web check's window by itself and keeps a copy of what each window
// showed, so a test can count the windows and read their texts afterwards.
struct Check : Book {
  testsupport::LoopbackHttpServer server;
  struct Seen {
    QString title, message, ok, cancel;
    bool cancelShown;
  };
  std::vector<Seen> windows;
  bool answerYes = true;
  Check() {
    // This runs in place of a user at each modal dialog. A dialog of another type is rejected and
    // not recorded.
    dialogs.onModal = [this](QDialog& d) {
      auto* w = dynamic_cast<core::Twebcheckfrm*>(&d);
      if (!w) return int(QDialog::Rejected);
      // The texts are copied before the click. isHidden reports whether the button itself was
      // hidden, so it answers correctly even if the window is not on screen.
      windows.push_back({w->windowTitle(), w->Label1->text(), w->btnok->text(), w->btncancel->text(),
                         !w->btncancel->isHidden()});
      if (answerYes) w->btnok->click();
      else w->btncancel->click();
      return w->result();
    };
  }
  // The name of the state file is derived from the program's path, so it has to be asked for and
  // cannot be written as a constant.
  std::string StateFile() const {
    return base::JoinPath(form->Environment().appDataFolder, book::WebCheckStateName(form->Environment().exePath));
  }
};

TEST(WebCheck, AChangedPageIsOfferedAndOpenedOnYes) {
  Check c;
  std::string url = c.server.Url("/news.htm");
  c.server.SetPage("/news.htm", PageOf(1000));
  // No length is stored yet, and a first visit counts as a change. The stored number is 1000
  // although 1004 bytes are served, because the page is trimmed first.
  c.Click(book::ckWebFileCheck, url);
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].title.toStdString(), "Web Check for " + url);
  EXPECT_EQ(c.windows[0].message.toStdString(),
            "The Web Page (or file) at\n" + url + "\nhas changed. Would you like to see it?");
  EXPECT_EQ(c.windows[0].ok, "YES");
  EXPECT_EQ(c.windows[0].cancel, "No");
  EXPECT_TRUE(c.windows[0].cancelShown);
  EXPECT_EQ(c.opened, std::vector<QString>{QString::fromStdString(url)});
  EXPECT_EQ(base::Trim(Read(c.StateFile())), "1000");

  // Unchanged, then the same length with other content: silent.
  c.Click(book::ckWebFileCheck, url);
  // Just the length is compared, so a page with the same size and other letters passes as
  // unchanged.
  c.server.SetPage("/news.htm", PageOf(1000, 'b'));
  c.Click(book::ckWebFileCheck, url);
  EXPECT_EQ(c.windows.size(), 1u);

  // 20 % longer: offered again; No opens nothing.
  c.answerYes = false;
  c.server.SetPage("/news.htm", PageOf(1200));
  c.Click(book::ckWebFileCheck, url);
  EXPECT_EQ(c.windows.size(), 2u);
  EXPECT_EQ(c.opened.size(), 1u);
  // The new length is stored although the answer was No, so the same page is not offered again at
  // the next check.
  EXPECT_EQ(base::Trim(Read(c.StateFile())), "1200");
  EXPECT_TRUE(c.dialogs.boxes.empty());
}

TEST(WebCheck, TheTenPercentBoundaryAgainstAStoredLength) {
  // Against a stored 1000, a length of 1099 is 9.9 percent off and is offered, while 1094 at 9.4
  // percent is not. A strict test for a full ten percent would therefore fail the first case.
  // Shrinking counts like growing: 906 is 9.4 percent off and stays silent, 900 is exactly ten and
  // is offered.
  struct Case {
    size_t length;
    bool offered;
  } cases[] = {{1099, true}, {1094, false}, {906, false}, {900, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.length);
    // A new fixture for each case keeps the length stored by one case out of the next.
    Check c;
    std::filesystem::create_directories(c.form->Environment().appDataFolder);
    // The stored number ends in a line break, so reading it back must cope with one.
    ASSERT_TRUE(base::WriteWholeFile(c.StateFile(), "1000\r\n"));
    c.server.SetPage("/p.htm", PageOf(k.length));
    c.Click(book::ckWebFileCheck, c.server.Url("/p.htm"));
    EXPECT_EQ(c.windows.size(), k.offered ? 1u : 0u);
  }
}

TEST(WebCheck, APageThatIsDownIsReportedWithOkOnly) {
  Check c;
  std::string url = c.server.Url("/gone.htm");
  c.Click(book::ckWebFileCheck, url);
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].message.toStdString(), "The Web Page (or file) at\n" + url + "\nappear to be down?");
  EXPECT_EQ(c.windows[0].ok, "OK");
  EXPECT_FALSE(c.windows[0].cancelShown);
  EXPECT_TRUE(c.opened.empty());
  // A failed check leaves no state behind, so it cannot become the length that a later page is
  // compared with.
  EXPECT_FALSE(base::FileExists(c.StateFile()));
}

TEST(WebCheck, AServerErrorIsDownNotChanged) {
  Check c;
  std::string url = c.server.Url("/news.htm");
  // The error page has a body of 1000 bytes, which would pass for a first visit if the status were
  // not looked at.
  c.server.SetPage("/news.htm", testsupport::HttpPage(500, PageOf(1000)));
  c.Click(book::ckWebFileCheck, url);
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].message.toStdString(), "The Web Page (or file) at\n" + url + "\nappear to be down?");
  EXPECT_FALSE(base::FileExists(c.StateFile()));
}

// The main form stays usable while the page comes; closing it ends the
// check at once, with nothing asked afterwards.
TEST(WebCheck, ClosingTheMainFormEndsACheckOfADrippingServer) {
  Check c;
  // Without an address the close does not start the exit-up check, which would mix a second
  // download into this test.
  c.form->ExitUpUrl.clear();
  c.form->show();
  c.server.SetPage("/drip.htm", testsupport::DripPage(testsupport::HttpPage::Mode::DripBody, 1, 50, 200, PageOf(500)));
  const int64_t saved = book::Deadlines().pageCheckMs;
  // Only the close can end the check before this deadline, which a hang reaches.
  book::Deadlines().pageCheckMs = testsupport::kHangMs;
  // The click below blocks until the check is over, so this timer has to fire inside the event
  // loop that the check runs. With the form as its context, the call is dropped if the form is
  // gone.
  QTimer::singleShot(300, c.form.get(), [&] { c.form->close(); });
  QElapsedTimer clock;
  clock.start();
  c.Click(book::ckWebFileCheck, c.server.Url("/drip.htm"));
  book::Deadlines().pageCheckMs = saved;
  EXPECT_LT(clock.elapsed(), testsupport::kHangMs);
  EXPECT_TRUE(c.form->Closing());
  EXPECT_TRUE(c.windows.empty());
  EXPECT_TRUE(c.dialogs.boxes.empty());
  // The partly received page must not leave its length behind as if it were the whole page.
  EXPECT_FALSE(base::FileExists(c.StateFile()));
}

TEST(WebCheck, OnlyHttpUrlsAreChecked) {
  Check c;
  c.server.SetPage("/news.htm", PageOf(500));
  // The server's address starts with the four letters http. Cutting them off and putting https in
  // front keeps the host, port and path, so a request that slipped through would reach the server
  // and be counted.
  std::string https = "https" + c.server.Url("/news.htm").substr(4);
  c.Click(book::ckWebFileCheck, https);
  c.Click(book::ckWebFileCheck, "");
  EXPECT_EQ(c.server.Requests("/news.htm"), 0);
  EXPECT_TRUE(c.windows.empty());
}

// The web windows' module shows the page; here its entry records what the
// core hands it.
struct ExitUp : Book {
  testsupport::LoopbackHttpServer server;
  std::vector<std::string> urls, pages;
  bool hiddenWhenShown = false;
  ExitUp() {
    // The hook replaces the real window. Visibility is noted at the moment of the call, since the
    // form must already be hidden when the page appears.
    form->Targets.ExitUpWebFormInit = [this](const std::string& url, const std::string& page) {
      urls.push_back(url);
      pages.push_back(page);
      hiddenWhenShown = !form->isVisible();
    };
  }
};

TEST(ExitUp, AChangedUpdatePageIsShownOnCloseAndOtherwiseNoChangesAreReported) {
  ExitUp e;
  e.server.SetPage("/update.htm", "<html><body>Version 3 is out</body></html>");
  e.form->show();
  e.form->ExitUpUrl = e.server.Url("/update.htm");
  e.form->FormClose();
  // The page the check downloaded is shown: it is fetched once.
  ASSERT_EQ(e.pages.size(), 1u);
  EXPECT_EQ(e.pages[0], "<html><body>Version 3 is out</body></html>");
  EXPECT_EQ(e.urls[0], e.server.Url("/update.htm"));
  EXPECT_EQ(e.server.Requests("/update.htm"), 1);
  EXPECT_TRUE(e.hiddenWhenShown);
  std::string state = base::JoinPath(e.form->Environment().appDataFolder, book::kExitUpStateFile);
  // The tags take 26 bytes and the sentence 16, which gives 42.
  EXPECT_EQ(base::Trim(Read(state)), "42");
  EXPECT_TRUE(e.dialogs.boxes.empty());

  // The length is still 42, so this check reports no changes. A page that cannot be fetched gives
  // the same words below, unlike the web check, which says that the page is down.
  e.form->Services().exitUpCheck(e.server.Url("/update.htm"));
  EXPECT_EQ(e.dialogs.LastText(), book::kNoChangesText);
  e.dialogs.boxes.clear();
  e.form->Services().exitUpCheck(e.server.Url("/missing.htm"));
  EXPECT_EQ(e.dialogs.LastText(), book::kNoChangesText);
  EXPECT_EQ(e.pages.size(), 1u);
}

TEST(ExitUp, ClosingTheNoteEndsACheckOfADrippingServerWithoutAWord) {
  ExitUp e;
  e.server.SetPage("/update.htm",
                   testsupport::DripPage(testsupport::HttpPage::Mode::DripBody, 1, 50, 200, "<html><body>x</body></html>"));
  e.form->show();
  e.form->ExitUpUrl = e.server.Url("/update.htm");
  const int64_t saved = book::Deadlines().pageCheckMs;
  // Only the close can end the check before this deadline, which a hang reaches.
  book::Deadlines().pageCheckMs = testsupport::kHangMs;
  bool noteClosable = false;
  QTimer probe;
  // The note appears while FormClose is still running, so a repeating timer looks for it among the
  // top-level windows. The close button flag is read before the note is closed.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* note = qobject_cast<core::Tmyexitupfrm*>(w);
      if (!note || !note->isVisible()) continue;
      noteClosable = note->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      note->close();
    }
  });
  probe.start(200);
  QElapsedTimer clock;
  clock.start();
  e.form->FormClose();
  probe.stop();
  book::Deadlines().pageCheckMs = saved;
  EXPECT_LT(clock.elapsed(), testsupport::kHangMs);
  EXPECT_TRUE(noteClosable);
  // Closing the note counts as giving up: no page is shown, no message follows and no length is
  // stored.
  EXPECT_TRUE(e.pages.empty());
  EXPECT_TRUE(e.dialogs.boxes.empty());
  EXPECT_FALSE(base::FileExists(base::JoinPath(e.form->Environment().appDataFolder, book::kExitUpStateFile)));
}

}  // namespace
