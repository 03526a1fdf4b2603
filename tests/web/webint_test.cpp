// The web connection window against a loopback server: a kept window loads a
// URL once, CLOSE:YES loads it again, back and forward follow the history,
// the caption follows the URL, and nothing of the web engine runs before the
// first page.
#include <gtest/gtest.h>

#include <QToolButton>

#include "book/actiontargets.h"
#include "book/config.h"
#include "support/qt/recording_dialogs.h"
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
