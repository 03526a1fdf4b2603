// The exit-up and web-page change checks: the page rule, the change rule and
// its rounding, the state files, and whole checks against a loopback server.
#include <gtest/gtest.h>

#include <chrono>

#include "base/streams.h"
#include "book/changecheck.h"
#include "deadline.h"
#include "loopback_http.h"
#include "temp_folder.h"

using namespace book;
using nettest::TempFolder;
using testsupport::HttpPage;
using testsupport::LoopbackHttpServer;

namespace {

// A page of exactly `length` bytes after trimming.
std::string PageOfLength(size_t length, char fill = 'x') {
  // The two tags take 12 and 14 characters, so a length of 1000 gets 974 fill characters. A length
  // below 26 would wrap around in the unsigned subtraction.
  std::string head = "<html><body>";
  std::string tail = "</body></html>";
  // The blanks and line ends outside the tags add 6 bytes that must not count. A check that
  // measured the raw download would store 1006 where the tests expect 1000.
  return "\r\n  " + head + std::string(length - head.size() - tail.size(), fill) + tail + "\r\n";
}

}  // namespace

// The percentage is the difference between new and stored length, relative to the stored one and
// rounded to a whole number. From 10 upwards the page counts as changed, so the rounding decides
// the cases around 9.5.
TEST(ChangeRule, PercentagesRoundHalfToEvenInLongDouble) {
  struct Case {
    int64_t n, b, percent;
    bool changed;
  };
  // In each row n is the new length and b the stored one. Growing and shrinking count alike: 1099
  // and 905 against 1000 both reach 10. Rows whose remark gives another result for double need a
  // long double that is wider than double.
  const Case cases[] = {
      {1234, 0, 100, true},      // first check ever
      {1099, 1000, 10, true},    // 9.9
      {1094, 1000, 9, false},    // 9.4
      {906, 1000, 9, false},     // 9.4 down
      {1095, 1000, 10, true},    // 9.5 goes to the even 10
      {905, 1000, 10, true},
      {1085, 1000, 8, false},    // 8.5 goes to the even 8
      {1000, 1000, 0, false},
      {219, 200, 10, true},      // 9.5 exactly in binary too
      {2000, 1000, 100, true},
      // Where the order of operations and the precision decide: in long
      // double 100/95800 * 9101 is exactly 9.5 (10), in double just below
      // (9); 100/101000 * 9595 is just below 9.5 in long double (9), exactly
      // 9.5 in double (10).
      {104901, 95800, 10, true},
      {110595, 101000, 9, false},
      {3315, 3000, 11, true},    // 10.5 plus a hair in long double
      {21879, 19800, 10, true},  // exactly 10.5 in long double, 11 in double
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangePercent(c.n, c.b), c.percent) << c.n << " / " << c.b;
    EXPECT_EQ(PageChanged(c.n, c.b), c.changed) << c.n << " / " << c.b;
  }
}

TEST(ChangeRule, WhatCountsAsAPage) {
  struct Case {
    const char* text;
    bool page;
  };
  // A page needs both an opening and a closing body tag, in either letter case. The opening one
  // may carry attributes, so it cannot be compared as the complete text "<body>".
  const Case cases[] = {
      {"<html><body>hello</body></html>", true},
      {"<HTML><BODY class=x>hello</BODY></HTML>", true},
      {"<html><body>hello</html>", false},
      {"<html>hello</body></html>", false},
      {"<html><body>Error 404</body></html>", false},
      {"<html><body>call 555-4040</body></html>", false},  // "404" anywhere
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebPage(c.text), c.page) << c.text;
}

TEST(ChangeRule, StateFiles) {
  TempFolder dir;
  // A missing file reads as 0, the same value that makes the change rule answer 100 percent, so a
  // first check always reports a change.
  EXPECT_EQ(ReadStoredLength(dir.File("missing")), 0);
  // Blanks and line ends around the number are dropped, but the rest must be a number as a whole:
  // "12x" gives 0, not 12. A negative number is passed on as it stands.
  const std::pair<const char*, int64_t> stored[] = {
      {" 1234 \r\n", 1234}, {"abc", 0}, {"12x", 0}, {"", 0}, {"-5", -5}};
  for (const auto& [text, value] : stored) {
    base::WriteWholeFile(dir.File("s"), text);
    EXPECT_EQ(ReadStoredLength(dir.File("s")), value) << text;
  }
  // The file still holds "-5" from the loop, so reading back 4321 also shows that storing replaces
  // the old text.
  ASSERT_TRUE(StoreLength(dir.File("s"), 4321));
  EXPECT_EQ(ReadStoredLength(dir.File("s")), 4321);
  // The folder and the extension are dropped while the blank inside the name stays. A name without
  // either is used whole.
  EXPECT_EQ(WebCheckStateName("/opt/books/My Book.bin"), "~Vantle_My Book_webcheck.dat");
  EXPECT_EQ(WebCheckStateName("engine"), "~Vantle_engine_webcheck.dat");
}

// Gives a test its own server, state folder and download folder. The fixture is built anew for
// each test, so no stored length carries over and the first good page counts as changed. A test
// alters context_ to go offline, set a deadline or cancel.
class ChangeCheckFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.agent = "check agent";
    context_.appDataFolder = data_.Path();
    context_.tempFolder = temp_.Path();
    // Keeps the wait for the stalled server short; the dripping test raises it again.
    context_.stallTimeoutSeconds = 1;
  }
  int64_t Stored(const std::string& name) { return ReadStoredLength(data_.File(name)); }

  LoopbackHttpServer server_;
  TempFolder data_;
  TempFolder temp_;
  CheckContext context_;
};

TEST_F(ChangeCheckFlow, ExitUpShowsAPageOnlyWhenItChangedEnough) {
  const std::string url = server_.Url("/softup/Vantle-player.htm");
  server_.SetPage("/softup/Vantle-player.htm", PageOfLength(1000));
  EXPECT_EQ(CheckExitUp(url, context_), ExitUpResult::Changed);  // no state yet
  EXPECT_EQ(Stored(kExitUpStateFile), 1000);
  EXPECT_EQ(server_.LastAgent(), "check agent");

  EXPECT_EQ(CheckExitUp(url, context_), ExitUpResult::NoChanges);
  server_.SetPage("/softup/Vantle-player.htm", PageOfLength(1094, 'y'));
  EXPECT_EQ(CheckExitUp(url, context_), ExitUpResult::NoChanges);
  // An unchanged result leaves the stored length alone, so small steps add up. 1094 is 9.4 percent
  // above 1000 and not stored; 1099 is then still measured against 1000, which gives 9.9, rounded
  // to 10.
  EXPECT_EQ(Stored(kExitUpStateFile), 1000);
  server_.SetPage("/softup/Vantle-player.htm", PageOfLength(1099));
  EXPECT_EQ(CheckExitUp(url, context_), ExitUpResult::Changed);
  EXPECT_EQ(Stored(kExitUpStateFile), 1099);

  // A 404 page, a stalled server, no page at all: "No Changes".
  server_.SetPage("/stall", HttpPage{200, PageOfLength(3000), HttpPage::Mode::StallBeforeHeaders, 0});
  for (const std::string& other : {server_.Url("/nothing.htm"), server_.Url("/stall")})
    EXPECT_EQ(CheckExitUp(other, context_), ExitUpResult::NoChanges) << other;
  EXPECT_EQ(Stored(kExitUpStateFile), 1099);
  EXPECT_TRUE(temp_.Names().empty());  // the downloaded pages are gone

  // Offline: silent, and nothing is asked of the network.
  int before = server_.Requests("/softup/Vantle-player.htm");
  // The next page is far longer than the stored 1099, so a check that skipped the online question
  // would report a change and raise the request count.
  context_.online = [](const std::string&) { return false; };
  server_.SetPage("/softup/Vantle-player.htm", PageOfLength(5000));
  EXPECT_EQ(CheckExitUp(url, context_), ExitUpResult::Offline);
  EXPECT_EQ(server_.Requests("/softup/Vantle-player.htm"), before);
}

TEST_F(ChangeCheckFlow, WebCheckReportsChangesAndDownPages) {
  const std::string exe = "/opt/books/Garden.bin";
  // The name comes from the book's file and not from the URL, so a book has one stored length for
  // whatever pages it checks.
  const std::string state = WebCheckStateName(exe);
  const std::string url = server_.Url("/news.htm");
  server_.SetPage("/news.htm", PageOfLength(2000));

  WebCheckResult first = CheckWebPage(url, exe, context_);
  EXPECT_EQ(first.kind, WebCheckResult::Kind::Changed);
  EXPECT_EQ(first.flags, 3);
  EXPECT_EQ(first.message, "The Web Page (or file) at\r\n" + url + "\r\nhas changed. Would you like to see it?");
  EXPECT_EQ(Stored(state), 2000);

  // Same length, other content: unchanged.
  server_.SetPage("/news.htm", PageOfLength(2000, 'z'));
  EXPECT_EQ(CheckWebPage(url, exe, context_).kind, WebCheckResult::Kind::Unchanged);

  // A second URL is measured against the length the first one stored.
  server_.SetPage("/other.htm", PageOfLength(2150));
  // 2150 against the stored 2000 is 7.5 percent, too little, and is not stored. 2200 is therefore
  // also measured against 2000 and reaches exactly 10.
  EXPECT_EQ(CheckWebPage(server_.Url("/other.htm"), exe, context_).kind, WebCheckResult::Kind::Unchanged);
  server_.SetPage("/other.htm", PageOfLength(2200));
  EXPECT_EQ(CheckWebPage(server_.Url("/other.htm"), exe, context_).kind, WebCheckResult::Kind::Changed);
  EXPECT_EQ(Stored(state), 2200);

  // The server answers but has no such page: that is Down, and the stored length survives for the
  // next good answer.
  WebCheckResult down = CheckWebPage(server_.Url("/gone.htm"), exe, context_);
  EXPECT_EQ(down.kind, WebCheckResult::Kind::Down);
  EXPECT_EQ(down.flags, 4);
  EXPECT_EQ(down.message, "The Web Page (or file) at\r\n" + server_.Url("/gone.htm") + "\r\nappear to be down?");
  EXPECT_EQ(Stored(state), 2200);

  int closedPort;
  {
    // The server lives just long enough to name a port. After this block nothing listens there, so
    // the check gets no answer at all, which is NoFile and not Down.
    LoopbackHttpServer gone;
    closedPort = gone.Port();
  }
  EXPECT_EQ(CheckWebPage("http://127.0.0.1:" + std::to_string(closedPort) + "/x.htm", exe, context_).kind,
            WebCheckResult::Kind::NoFile);
  EXPECT_TRUE(temp_.Names().empty());
}

TEST_F(ChangeCheckFlow, WebCheckIgnoresOtherSchemesAndIsSilentOffline) {
  const std::string exe = "engine";
  server_.SetPage("/news.htm", PageOfLength(500));
  std::string https = server_.Url("/news.htm");
  // Turns "http" into "https" and keeps host, port and path, so the scheme is the sole reason to
  // ignore the address.
  https.replace(0, 4, "https");
  for (const std::string& url : {https, std::string(), std::string("ftp://127.0.0.1/x")})
    EXPECT_EQ(CheckWebPage(url, exe, context_).kind, WebCheckResult::Kind::Ignored) << url;
  EXPECT_EQ(CheckWebPage("HTTP://" + server_.Url("/news.htm").substr(7), exe, context_).kind,
            WebCheckResult::Kind::Changed);

  context_.online = [](const std::string&) { return false; };
  server_.SetPage("/news.htm", PageOfLength(5000));
  EXPECT_EQ(CheckWebPage(server_.Url("/news.htm"), exe, context_).kind, WebCheckResult::Kind::Offline);
  // The one request came from the upper-case HTTP check; neither the ignored addresses nor the
  // offline check asked for the page.
  EXPECT_EQ(server_.Requests("/news.htm"), 1);
}

TEST_F(ChangeCheckFlow, AnErrorStatusIsNeverAChangedPage) {
  // A server error page that looks like any other page.
  server_.SetPage("/news.htm", HttpPage(500, PageOfLength(1200)));
  WebCheckResult r = CheckWebPage(server_.Url("/news.htm"), "engine", context_);
  EXPECT_EQ(r.kind, WebCheckResult::Kind::Down);
  EXPECT_EQ(r.flags, 4);
  // The same failure has two names: the web check reports Down, while the exit-up check folds it
  // into NoChanges.
  EXPECT_EQ(CheckExitUp(server_.Url("/news.htm"), context_), ExitUpResult::NoChanges);
  // ...nor is a missing page whose text does not say so.
  server_.SetPage("/gone.htm", HttpPage(404, PageOfLength(900)));
  EXPECT_EQ(CheckWebPage(server_.Url("/gone.htm"), "engine", context_).kind, WebCheckResult::Kind::Down);
  EXPECT_EQ(CheckExitUp(server_.Url("/gone.htm"), context_), ExitUpResult::NoChanges);
  // No length was written for either check, so a good page that follows still counts as the first
  // one.
  EXPECT_EQ(Stored(WebCheckStateName("engine")), 0);
  EXPECT_EQ(Stored(kExitUpStateFile), 0);
  EXPECT_TRUE(temp_.Names().empty());
}

TEST_F(ChangeCheckFlow, ADrippingServerEndsAtTheDeadlineOrWhenTheReaderCloses) {
  server_.SetPage("/drip.htm", testsupport::DripPage(HttpPage::Mode::DripBody, 1, 50, 200, PageOfLength(500)));
  const std::string url = server_.Url("/drip.htm");
  // A byte every 50 ms never looks like a stall, and with 60 seconds the stall time cannot end the
  // test in place of the deadline.
  context_.stallTimeoutSeconds = 60;

  context_.deadlineMs = 400;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CheckExitUp(url, context_), ExitUpResult::NoChanges);
  EXPECT_EQ(CheckWebPage(url, "engine", context_).kind, WebCheckResult::Kind::NoFile);
  // The page drips for ever: only the deadline ends it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kHang);

  // No deadline before a hang's: the reader's close ends it.
  context_.deadlineMs = testsupport::kHangMs;
  // The check must call processMessages while it waits, or the count never reaches 5 and cancelled
  // stays false.
  int pumps = 0;
  context_.processMessages = [&] { ++pumps; };
  context_.cancelled = [&] { return pumps >= 5; };
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(CheckExitUp(url, context_), ExitUpResult::Cancelled);
  // Without this reset cancelled would be true from the start, and the second check would show
  // nothing about a close during the download.
  pumps = 0;
  EXPECT_EQ(CheckWebPage(url, "engine", context_).kind, WebCheckResult::Kind::Cancelled);
  // The limit covers both checks together, and the deadline is just as long, so a check that
  // waited for its deadline would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kHang);
  EXPECT_EQ(Stored(kExitUpStateFile), 0);
  EXPECT_TRUE(temp_.Names().empty());
}

// Covers the numeric address, the host name and the bracketed IPv6 form, with and without a port.
TEST(ChangeCheckReach, LoopbackNeedsNoNetwork) {
  EXPECT_TRUE(CanReach("http://127.0.0.1:8080/x"));
  EXPECT_TRUE(CanReach("http://localhost/x"));
  EXPECT_TRUE(CanReach("http://[::1]:80/"));
}
