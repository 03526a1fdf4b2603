// The web connection window against a loopback server: a kept window loads a
// URL once, CLOSE:YES loads it again, back and forward follow the history,
// the caption follows the URL, and nothing of the web engine runs before the
// first page.
#include <gtest/gtest.h>

#include <QToolButton>

#include "book/actiontargets.h"
#include "book/config.h"
#include "support/qt/recording_dialogs.h"
#include "platform/shell.h"
#include "web/exitupweb.h"
#include "web/webint.h"
#include "web/wireweb.h"
#include "webtest.h"

namespace {

using testsupport::WaitFor;

TEST(Twebintfrm, SameUrlLoadsOnceAndCloseYesLoadsAgain) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/a", "<html><body>A</body></html>");
  QWidget main;
  book::TConfig config;
  config.DataFolder = webtest::DataFolder();
  ui::WindowContext context{&main, &config, nullptr};
  book::ActionTargets t;
  web::WireWeb(t, context);
  EXPECT_EQ(web::BrowserViewsMade(), 0);  // wiring made no view

  const std::string url = server.Url("/a");
  t.WebIntFormInit(true, {url, "URL:YES", "", ""});
  auto* w = main.findChild<web::Twebintfrm*>();
  ASSERT_NE(w, nullptr);
  webtest::Loads loads(*w);
  ASSERT_TRUE(loads.WaitForUrl("/a"));
  EXPECT_EQ(w->windowTitle().toStdString(), "Web Connection - " + url);
  EXPECT_EQ(server.Requests("/a"), 1);

  w->close();
  EXPECT_FALSE(w->isVisible());
  t.WebIntFormInit(true, {url, "", "CLOSE:YES", ""});
  EXPECT_EQ(main.findChildren<web::Twebintfrm*>().size(), 1u);  // the same kept window
  EXPECT_EQ(w->windowTitle(), "Web Connection");
  testsupport::RunEventsFor(300);
  EXPECT_EQ(server.Requests("/a"), 1);

  // Closed with CLOSE:YES the page is blanked and the URL forgotten.
  w->close();
  ASSERT_TRUE(WaitFor([&] { return w->View().url().scheme() == "data"; }));
  t.WebIntFormInit(true, {url, "", "", ""});
  ASSERT_TRUE(loads.WaitForUrl("/a"));
  EXPECT_EQ(server.Requests("/a"), 2);
  EXPECT_EQ(web::BrowserViewsMade(), 1);

  // An over action gets a window of its own, run modally; the kept one stays.
  testsupport::RecordingDialogs dialogs;
  t.WebIntFormInit(false, {url, "", "", ""});
  ASSERT_EQ(dialogs.modalTitles.size(), 1u);
  EXPECT_EQ(dialogs.modalTitles[0], "Web Connection");
  EXPECT_EQ(main.findChildren<web::Twebintfrm*>().size(), 1u);
  w->close();
}

TEST(Twebintfrm, BackAndForwardFollowTheHistory) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/one", "<html><body>one</body></html>");
  server.SetPage("/two", "<html><body>two</body></html>");
  web::Twebintfrm w(nullptr, webtest::DataFolder());
  w.FormInit(server.Url("/one"), "URL:YES", "", "");
  webtest::Loads loads(w);
  ASSERT_TRUE(loads.WaitForUrl("/one"));
  EXPECT_FALSE(w.btnback->isEnabled());
  EXPECT_FALSE(w.btnfor->isEnabled());

  // A script's link click without a reader's gesture would be skipped by
  // the history, as a real browser does: the test navigates as the window does.
  w.Navigate(server.Url("/two"));
  ASSERT_TRUE(loads.WaitForUrl("/two"));
  EXPECT_EQ(w.windowTitle().toStdString(), "Web Connection - " + server.Url("/two"));
  ASSERT_TRUE(WaitFor([&] { return w.btnback->isEnabled(); }));
  EXPECT_FALSE(w.btnfor->isEnabled());

  // Going back may restore the page from the history without a load.
  auto at = [&](const char* path) { return w.View().url().path() == path && !w.View().page()->isLoading(); };
  w.btnback->click();
  ASSERT_TRUE(WaitFor([&] { return at("/one") && w.btnfor->isEnabled() && !w.btnback->isEnabled(); }));
  w.btnfor->click();
  ASSERT_TRUE(WaitFor([&] { return at("/two") && w.btnback->isEnabled() && !w.btnfor->isEnabled(); }));

  // Home goes to the URL of FormInit.
  loads.Clear();
  w.btnhome->click();
  ASSERT_TRUE(loads.WaitForUrl("/one"));
  ASSERT_TRUE(WaitFor([&] { return !w.View().page()->isLoading(); }));
  const int before = server.Requests("/one");
  w.btnrefresh->click();
  ASSERT_TRUE(WaitFor([&] { return server.Requests("/one") == before + 1; }));
}

TEST(Twebintfrm, APageThatNeverAnswersDoesNotHoldTheWindow) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/stall", testsupport::HttpPage(200, "x", testsupport::HttpPage::Mode::StallBeforeHeaders));
  server.SetPage("/loop", testsupport::HttpPage(302, "", testsupport::HttpPage::Mode::Normal, 0,
                                               "Location: /loop\r\n"));
  web::Twebintfrm w(nullptr, webtest::DataFolder());
  w.FormInit(server.Url("/stall"), "", "", "");
  ASSERT_TRUE(WaitFor([&] { return server.Requests("/stall") == 1; }));
  w.btnstop->click();
  ASSERT_TRUE(WaitFor([&] { return !w.View().page()->isLoading(); }));
  // A redirect loop ends in the browser's own error page.
  w.FormInit(server.Url("/loop"), "", "", "");
  ASSERT_TRUE(WaitFor([&] { return server.Requests("/loop") > 1 && !w.View().page()->isLoading(); }));
  testsupport::RunEventsFor(200);
  EXPECT_LT(server.Requests("/loop"), 100);
}

}  // namespace

namespace {

TEST(Twebintfrm, RefusesAPageBehindASelfSignedCertificate) {
  testsupport::LoopbackHttpsServer server(webtest::kUntrustedPage);
  ASSERT_GT(server.Port(), 0) << "the HTTPS server did not start";
  web::Twebintfrm w(nullptr, webtest::DataFolder());
  const std::string url = server.Url("/page");
  const auto seen = webtest::LoadBehindBadCertificate(w, [&] { w.FormInit(url, "URL:YES", "", ""); });
  webtest::ExpectRefused(seen, server);
  EXPECT_EQ(w.windowTitle().toStdString(), "Web Connection - " + url);
}

TEST(BrowserBase, PagesAreDeniedNotificationsAndShowNoAlerts) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/ask", "<html><body><script>"
                         "alert('a box the page wants');"
                         "var answer='none';"
                         "Notification.requestPermission().then(function(p){answer=p});"
                         "</script></body></html>");
  web::Twebintfrm w(nullptr, webtest::DataFolder());
  w.FormInit(server.Url("/ask"), "", "", "");
  webtest::Loads loads(w);
  ASSERT_TRUE(loads.WaitForUrl("/ask"));
  ASSERT_TRUE(testsupport::WaitFor([&] { return webtest::Eval(w, "answer") != "none"; }));
  EXPECT_EQ(webtest::Eval(w, "answer"), "denied");
  EXPECT_EQ(w.View().contextMenuPolicy(), Qt::NoContextMenu);
}

}  // namespace

namespace {

TEST(Twebintfrm, APageGivenAsADataUrlIsCaptionedByItsTitle) {
  QWidget main;
  book::TConfig config;
  config.DataFolder = webtest::DataFolder();
  ui::WindowContext context{&main, &config, nullptr};
  book::ActionTargets t;
  web::WireWeb(t, context);
  struct Case {
    std::string url;
    QString caption;
  };
  const Case cases[] = {
      {"data:text/html,<title>A page from the book</title><h2>Hello</h2>", "Web Connection - A page from the book"},
      // Without a title there is nothing to show but the window's name.
      {"data:text/html,<h2>Untitled</h2><p>text</p>", "Web Connection"},
  };
  for (const auto& c : cases) {
    t.WebIntFormInit(true, {c.url, "URL:YES", "", ""});
    auto* w = main.findChild<web::Twebintfrm*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(WaitFor([&] { return w->windowTitle() == c.caption && w->View().title() != ""; }))
        << w->windowTitle().toStdString();
    EXPECT_FALSE(w->windowTitle().contains("data:"));
    w->close();
  }
}

TEST(Texitupwebfrm, ShowsTheCheckedPageWithoutFetchingItAndSendsItsLinksToTheDesktop) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/news/pic.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
  server.SetPage("/news/more.htm", "<html><body>more</body></html>");
  const std::string url = server.Url("/news/update.htm");
  std::vector<QString> opened;
  platform::SetShellOpener([&](const QString& target) {
    opened.push_back(target);
    return true;
  });
  web::Texitupwebfrm w(nullptr, webtest::DataFolder());
  EXPECT_EQ(w.windowTitle(), "Changes or Information Found");
  EXPECT_EQ(w.size(), QSize(790, 590));
  webtest::Loads loads(w);
  w.FormInit(url, "<html><body><p id=t>Version 3 is out</p><img src='pic.gif'>"
                  "<a id=l href='more.htm'>more</a></body></html>");
  w.show();
  ASSERT_TRUE(WaitFor([&] { return webtest::Eval(w, "document.getElementById('t').textContent") == "Version 3 is out"; }));
  // The page came from the check; its picture from beside its address.
  EXPECT_EQ(server.Requests("/news/update.htm"), 0);
  EXPECT_TRUE(WaitFor([&] { return server.Requests("/news/pic.gif") == 1; }));
  // A link goes to the desktop's browser; the window keeps the news.
  webtest::Eval(w, "document.getElementById('l').click(); 'clicked'");
  ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }));
  EXPECT_EQ(opened[0].toStdString(), server.Url("/news/more.htm"));
  EXPECT_EQ(server.Requests("/news/more.htm"), 0);
  EXPECT_EQ(webtest::Eval(w, "document.getElementById('t').textContent"), "Version 3 is out");
  platform::SetShellOpener(nullptr);
  w.close();
}

}  // namespace
