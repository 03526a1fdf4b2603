// The secret page's filter against a loopback server reached under two
// names: links, new windows and redirects all meet it. And its ticker.
#include <gtest/gtest.h>

#include "book/adlist.h"
#include "ui/Ticker.h"
#include "platform/shell.h"
#include "web/websecret.h"
#include "webtest.h"

namespace {

using testsupport::WaitFor;

// A page that tries `what` and then asks for "/ping": once the ping came,
// a navigation it tried before would have reached the server too.
std::string Trying(const std::string& what) {
  return "<html><body><a id=l href='" + what + "'>go</a><script>"
         "function tryLink(){document.getElementById('l').click(); setTimeout(function(){fetch('/ping')},100);}"
         "function tryOpen(){window.open('" + what + "'); setTimeout(function(){fetch('/ping')},100);}"
         "function tryMany(){for(var i=0;i<1000;i++)window.open('" + what + "?'+i); setTimeout(function(){fetch('/ping')},100);}"
         "</script></body></html>";
}

struct SecretPage : ::testing::Test {
  testsupport::LoopbackHttpServer server;
  web::Twebsecretfrm w{nullptr, webtest::DataFolder(), false, "test agent"};
  std::unique_ptr<webtest::Loads> loads;

  void Open(const std::string& start, const std::string& mode, const std::string& domains) {
    w.FormInit(start, "NONE", mode, domains, "", -1);
    loads = std::make_unique<webtest::Loads>(w);
  }
  // Runs `call` in the page and waits for its ping.
  void Try(const char* call) {
    const int pings = server.Requests("/ping");
    webtest::Eval(w, call);
    ASSERT_TRUE(WaitFor([&] { return server.Requests("/ping") > pings; }));
  }
};

TEST_F(SecretPage, OnlyThisRefusesLinksAndNewWindowsButLoadsItsStartPage) {
  server.SetPage("/start/", Trying("/other"));
  server.SetPage("/ping", "");
  Open(server.Url("/start/"), "ONLYTHIS", "");
  ASSERT_TRUE(loads->WaitForUrl("/start/"));
  EXPECT_FALSE(w.Panel1->isVisible());

  Try("tryLink()");
  Try("tryOpen()");
  Try("tryMany()");
  EXPECT_EQ(server.Requests("/other"), 0);
  EXPECT_EQ(server.Requests("/other?999"), 0);
  EXPECT_GE(w.NewWindowRequests(), 1);
  EXPECT_EQ(w.View().url().path(), "/start/");
}

TEST_F(SecretPage, OnlyListAllowsASubDomainOfItsEntryAndRefusesTheOtherName) {
  server.SetPage("/start", Trying(webtest::Host(server, "127.0.0.1", "/other")));
  server.SetPage("/ping", "");
  server.SetPage("/listed", Trying(webtest::Host(server, "localhost", "/redirect")));
  server.SetPage("/redirect", testsupport::HttpPage(302, "", testsupport::HttpPage::Mode::Normal, 0,
                                                    "Location: " + server.Url("/other") + "\r\n"));
  server.SetPage("/other", "<html><body>other</body></html>");
  Open(server.Url("/start"), "ONLYLIST", "example.org\r\nLOCALHOST");
  ASSERT_TRUE(loads->WaitForUrl("/start"));

  Try("tryLink()");  // 127.0.0.1 is not on the list
  EXPECT_EQ(server.Requests("/other"), 0);

  // A sub-domain of the entry loads, also when the page asks for a new window.
  webtest::Eval(w, "window.open('" + QString::fromStdString(webtest::Host(server, "sub.localhost", "/listed")) + "')");
  ASSERT_TRUE(loads->WaitForUrl("/listed"));
  EXPECT_EQ(w.View().url().host(), "sub.localhost");

  // The listed page redirects to the other name: the redirect is refused.
  Try("tryLink()");
  EXPECT_EQ(server.Requests("/redirect"), 1);
  EXPECT_EQ(server.Requests("/other"), 0);
}

TEST_F(SecretPage, OnlyThisLoadsAStartPageGivenInTheBook) {
  Open("data:text/html,<p id=p>inside the book</p>", "ONLYTHIS", "");
  ASSERT_TRUE(WaitFor([&] { return webtest::Eval(w, "document.getElementById('p').textContent") == "inside the book"; }));
}

TEST_F(SecretPage, RefusesAStartPageBehindASelfSignedCertificate) {
  testsupport::LoopbackHttpsServer https(webtest::kUntrustedPage);
  ASSERT_GT(https.Port(), 0) << "the HTTPS server did not start";
  const auto seen = webtest::LoadBehindBadCertificate(w, [&] { Open(https.Url("/start/"), "ONLYTHIS", ""); });
  webtest::ExpectRefused(seen, https);
}

TEST_F(SecretPage, AModeInLowerCaseAllowsEverything) {
  server.SetPage("/start", Trying(webtest::Host(server, "localhost", "/other")));
  server.SetPage("/other", "<html><body>other</body></html>");
  Open(server.Url("/start"), "onlythis", "");
  ASSERT_TRUE(loads->WaitForUrl("/start"));
  webtest::Eval(w, "tryLink()");
  ASSERT_TRUE(loads->WaitForUrl("/other"));
}

TEST_F(SecretPage, TickerShowsTheFirstAdvertisementAndOpensItsUrl) {
  const std::string listUrl = server.Url("/ads/vorplank.tap");
  server.SetPage("/ads/vorplank.tap", "auth=" + book::AdAuthEncoding(listUrl) +
                                          "\r\nhttp://example.org/buy==Buy the book\r\nhttp://example.org/2==Second\r\n");
  server.SetPage("/start", "<html><body>start</body></html>");
  std::vector<QString> opened;
  platform::SetShellOpener([&](const QString& url) {
    opened.push_back(url);
    return true;
  });
  w.FormInit(server.Url("/start"), server.Url("/ads"), "", "", "", -1);
  EXPECT_FALSE(w.Panel1->isHidden());
  EXPECT_EQ(w.ticker1->TopText(), QStringList{"Buy the book"});
  EXPECT_EQ(w.ticker1->toolTip(), book::kAdHint);
  w.ticker1->OnTickerTextClick(w.ticker1, {});
  platform::SetShellOpener(nullptr);
  EXPECT_EQ(opened, std::vector<QString>{"http://example.org/buy"});
  // The start pause: stopped after 5 ms, running again 4 s later.
  ASSERT_TRUE(WaitFor([&] { return w.tickerstarttimer.isActive(); }));
  EXPECT_FALSE(w.ticker1->Active());
  EXPECT_EQ(w.tickerstarttimer.interval(), 4000);

  // A list that is not genuine leaves an empty ticker.
  web::Twebsecretfrm other(nullptr, webtest::DataFolder(), true, "test agent");
  server.SetPage("/bad/vorplank.tap", "auth=nonsense\r\nhttp://x/==X\r\n");
  other.FormInit(server.Url("/start"), server.Url("/bad"), "", "", "", -1);
  EXPECT_EQ(other.ticker1->TopText(), QStringList{""});
  EXPECT_FALSE(other.Ads().ClickUrl());
  EXPECT_NE(other.Art(), nullptr);  // "TransitionEffects" on
  EXPECT_EQ(w.Art(), nullptr);
}

}  // namespace
