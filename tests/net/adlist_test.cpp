// Advertisement lists: the authentication rule, acceptance, download from a
// real loopback server, the offline list and the rotation.
#include <gtest/gtest.h>

#include <chrono>

#include "book/adlist.h"
#include "book/deadlines.h"
#include "deadline.h"
#include "loopback_http.h"

using namespace book;
using testsupport::HttpPage;
using testsupport::LoopbackHttpServer;

// Checks how advertisement lists are proven, fetched, kept and shown, partly on plain strings and
// partly against a server on this machine. A list is genuine when its first line is "auth="
// followed by the encoding of the list's own URL. Load tries the network first and turns to the
// book's copy when that fails, recording in source which one filled AdList. GetNextAd, or
// FeedTicker on its behalf, then steps to the next entry and sets AdUrl, which ClickUrl judges by
// that source. Deadlines() is shared by the whole process, so a test that changes it has to put it
// back.
TEST(AdAuth, EncodesTheUrlWithoutItsFirstWww) {
  EXPECT_EQ(AdAuthEncoding("http://www.example.com/ads.txt"), "aHR0cDovL2V4YW1wbGUuY29tL2Fkcy50eHQ=");
  EXPECT_EQ(AdAuthEncoding("http://WWW.example.com/ads.txt"), "aHR0cDovL2V4YW1wbGUuY29tL2Fkcy50eHQ=");
  EXPECT_EQ(AdAuthEncoding(""), "");
  // 57 bytes fill one line of 76 characters; one byte more breaks the line.
  std::string u57 = "http://example.com/" + std::string(38, 'a');
  // The fixed part has 19 characters and the fill 38. Base64 turns 3 bytes into 4 characters, so
  // 57 bytes become exactly 76 with no padding.
  ASSERT_EQ(u57.size(), 57u);
  EXPECT_EQ(AdAuthEncoding(u57).size(), 76u);
  EXPECT_EQ(AdAuthEncoding(u57 + "b").substr(76, 2), "\r\n");
}

TEST(AdAuth, FirstLineRule) {
  const std::string url = "http://www.example.com/ads.txt";
  const std::string value = "aHR0cDovL2V4YW1wbGUuY29tL2Fkcy50eHQ=";
  struct Case {
    std::string line;
    std::string url;
    bool genuine;
  };
  const Case cases[] = {
      {"auth=" + value, url, true},
      {"AUTH=" + value, url, true},
      {"auth=AHR0CDOVL2V4YW1WBGUUY29TL2FKCY50EHQ=", url, true},  // letter case ignored
      {"auth=www." + value, url, true},                          // "www." leaves the value too
      {"auth=" + value, "http://example.com/ads.txt", true},
      {"auth=" + value + " ", url, false},
      {"auth=" + value.substr(1), url, false},
      {"key=" + value, url, false},
      {"x=auth=" + value, url, false},  // the value starts after the first "="
      {"auth=", "", true},
      {"auth=abc", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsGenuineAdList(c.line, c.url), c.genuine) << c.line;

  // Longer than 57 bytes after removing "www.": no line can hold the value.
  std::string u58 = "http://www.example.com/" + std::string(39, 'a');
  std::string full = AdAuthEncoding(u58);
  EXPECT_FALSE(AcceptDownloadedAdList("auth=" + full + "\r\nhttp://a==A", u58));
  EXPECT_FALSE(IsGenuineAdList("auth=" + full.substr(0, 76), u58));
}

TEST(AdAuth, AcceptanceOfDownloadedAndOfflineLists) {
  const std::string url = "http://example.com/ads.txt";
  const std::string head = "auth=" + AdAuthEncoding(url) + "\r\n";
  // The auth line is removed and the blank line in the middle stays as an empty entry, but the
  // line end after the last entry adds none.
  auto ads = AcceptDownloadedAdList(head + "http://a.example==First\r\n\r\nhttp://c==Third\r\n", url);
  ASSERT_TRUE(ads);
  EXPECT_EQ(*ads, (base::StringList{"http://a.example==First", "", "http://c==Third"}));

  // The result is an optional: a genuine list without entries is accepted and empty, which differs
  // from a refused one.
  auto onlyAuth = AcceptDownloadedAdList(head, url);
  ASSERT_TRUE(onlyAuth);
  EXPECT_TRUE(onlyAuth->empty());

  const std::string with404 = head + "http://x==Save 404 dollars\r\n";
  EXPECT_FALSE(AcceptDownloadedAdList(with404, url));
  EXPECT_TRUE(AcceptOfflineAdList(with404, url));  // the book's list is not tested for it
  EXPECT_FALSE(AcceptDownloadedAdList("", url));
  EXPECT_FALSE(AcceptDownloadedAdList("http://x==no auth line\r\n", url));
  EXPECT_FALSE(AcceptOfflineAdList("auth=bogus\r\nhttp://x==y", url));
}

TEST(AdList, DownloadsOnlyAGenuineListAndKeepsTheOldOneOtherwise) {
  LoopbackHttpServer server;
  // The auth value covers the full URL, so it has to be built from the address the running server
  // reports.
  auto listFor = [&](const std::string& path, const std::string& rest) {
    return "auth=" + AdAuthEncoding(server.Url(path)) + "\r\n" + rest;
  };
  server.SetPage("/good.tap", listFor("/good.tap", "http://a==Ad A\r\nhttp://b==Ad B\r\n"));
  // The value is well formed but belongs to another path, so a genuine list copied to a different
  // address is refused.
  server.SetPage("/bad.tap", "auth=" + AdAuthEncoding(server.Url("/elsewhere.tap")) + "\r\nhttp://a==A\r\n");
  server.SetPage("/with404.tap", listFor("/with404.tap", "http://a==Error 404\r\n"));
  // The auth line is right here, so the refusal below does not come from the authentication rule.
  server.SetPage("/drop.tap", HttpPage{200, listFor("/drop.tap", std::string(5000, 'x')),
                                       HttpPage::Mode::DropHalfWay, 100});
  // A genuine list behind an error status is no list.
  server.SetPage("/error.tap", HttpPage(500, listFor("/error.tap", "http://a==A\r\n")));

  base::StringList list{"old"};
  EXPECT_TRUE(GetTickerTape(server.Url("/good.tap"), "ad agent", list));
  EXPECT_EQ(list, (base::StringList{"http://a==Ad A", "http://b==Ad B"}));
  EXPECT_EQ(server.LastAgent(), "ad agent");

  for (const char* path : {"/bad.tap", "/with404.tap", "/missing.tap", "/drop.tap", "/error.tap"}) {
    // A fresh list for each path, so that one path's result cannot hide another's.
    base::StringList kept{"old"};
    EXPECT_FALSE(GetTickerTape(server.Url(path), "agent", kept)) << path;
    EXPECT_EQ(kept, base::StringList{"old"}) << path;
  }
}

TEST(AdList, OfflineListOnlyWhenTheDownloadFailsAndUnderTheSameRule) {
  LoopbackHttpServer server;
  const std::string url = server.Url("/ads.tap");
  const std::string offline = "auth=" + AdAuthEncoding(url) + "\r\nhttp://book==From the book\r\n";
  int reads = 0;
  // Load receives a function and not the text, which lets the counter show whether the book was
  // read at all.
  auto member = [&]() -> std::optional<std::string> {
    ++reads;
    return offline;
  };

  // The server has no list: the book's list is taken.
  AdState fromBook;
  fromBook.AdListUrl = url;
  fromBook.Load("agent", member);
  EXPECT_EQ(fromBook.AdList, base::StringList{"http://book==From the book"});
  EXPECT_EQ(fromBook.source, AdSource::Book);
  EXPECT_EQ(reads, 1);

  // With a list on the server the book's is not even read.
  server.SetPage("/ads.tap", "auth=" + AdAuthEncoding(url) + "\r\nhttp://net==From the net\r\n");
  AdState fromNet;
  fromNet.AdListUrl = url;
  fromNet.Load("agent", member);
  EXPECT_EQ(fromNet.AdList, base::StringList{"http://net==From the net"});
  EXPECT_EQ(fromNet.source, AdSource::Network);
  EXPECT_EQ(reads, 1);

  // A book without a list URL accepts only an empty value.
  AdState noUrl;
  EXPECT_FALSE(noUrl.UseOfflineList(offline));
  // The encoding of an empty URL is empty, so "AUTH=" with nothing behind it matches here, while
  // the value made for a real URL does not.
  EXPECT_TRUE(noUrl.UseOfflineList("AUTH=\r\nhttp://x==X"));
  EXPECT_EQ(noUrl.AdList, base::StringList{"http://x==X"});
}

TEST(AdList, AServerThatDripsIsLeftAtTheStartUpDeadlineForTheBooksList) {
  LoopbackHttpServer server;
  const std::string url = server.Url("/ads.tap");
  // A genuine list, a byte every 50 ms, repeated for ever.
  server.SetPage("/ads.tap", testsupport::DripPage(HttpPage::Mode::DripBody, 1, 50, 200,
                                                   "auth=" + AdAuthEncoding(url) + "\r\nhttp://net==Net\r\n"));
  // The setting outlives this test, so it is saved and put back as soon as Load returns, before
  // the checks.
  const int64_t saved = Deadlines().startupFetchMs;
  Deadlines().startupFetchMs = 400;
  AdState ads;
  ads.AdListUrl = url;
  auto start = std::chrono::steady_clock::now();
  ads.Load("agent", [&]() -> std::optional<std::string> {
    return "auth=" + AdAuthEncoding(url) + "\r\nhttp://book==Book\r\n";
  });
  auto took = std::chrono::steady_clock::now() - start;
  Deadlines().startupFetchMs = saved;
  // The list drips for ever: only the fetch's deadline ends it.
  EXPECT_GE(took, std::chrono::milliseconds(350));
  // The time must lie between just under the 400 ms deadline and the limit for a hang: a quicker
  // end would mean that something other than the deadline stopped the fetch.
  EXPECT_LT(took, testsupport::kHang);
  EXPECT_EQ(ads.source, AdSource::Book);
  EXPECT_EQ(ads.AdList, base::StringList{"http://book==Book"});
}

TEST(AdList, RotatesOneAdvertisementPerScreen) {
  AdState ads;
  // An entry without "==" gives no URL and loses its first character, so the third one is shown as
  // "o separator".
  ads.AdList = {"http://one==One", "http://two==Two", "no separator"};
  std::vector<std::string> shown;
  for (int screen = 0; screen < 5; ++screen) {
    TickerFeed feed = FeedTicker(ads, "description");
    EXPECT_TRUE(feed.visible);
    EXPECT_TRUE(feed.handCursor);
    EXPECT_EQ(feed.hint, kAdHint);
    shown.push_back(feed.topText + "|" + ads.AdUrl);
  }
  // Five screens over three entries: the fourth starts again at the first.
  EXPECT_EQ(shown, (std::vector<std::string>{"One|http://one", "Two|http://two", "o separator|",
                                             "One|http://one", "Two|http://two"}));

  // With an empty list the ticker falls back to the screen's description, without hint or hand
  // cursor, and hides when that is empty too. A long description is cut at kMaxTickerTextBytes.
  AdState none;
  EXPECT_FALSE(none.GetNextAd());
  TickerFeed described = FeedTicker(none, "The screen");
  EXPECT_TRUE(described.visible);
  EXPECT_EQ(described.topText, "The screen");
  EXPECT_TRUE(described.hint.empty());
  EXPECT_FALSE(described.handCursor);
  EXPECT_FALSE(FeedTicker(none, "").visible);
  EXPECT_FALSE(none.ClickUrl());
  EXPECT_EQ(FeedTicker(none, std::string(50000, 'd')).topText, std::string(kMaxTickerTextBytes, 'd'));
}

TEST(AdList, AClickOpensOnlyWebUrlsFromTheNetwork) {
  struct Case {
    AdSource source;
    std::string line;
    std::optional<std::string> opened;
  };
  // A network list may open http and https addresses, in either letter case. The book's own list
  // may also open others such as mailto, but an entry without a URL opens nothing from either
  // source.
  const Case cases[] = {
      {AdSource::Network, "http://a.example/x==A", "http://a.example/x"},
      {AdSource::Network, "HTTPS://a.example/x==A", "HTTPS://a.example/x"},
      {AdSource::Network, "file:///etc/passwd==A", std::nullopt},
      {AdSource::Network, "/usr/bin/xterm==A", std::nullopt},
      {AdSource::Network, "javascript:alert(1)==A", std::nullopt},
      {AdSource::Book, "mailto:author@example.com==Write to us", "mailto:author@example.com"},
      {AdSource::Book, "no url", std::nullopt},
  };
  for (const Case& c : cases) {
    AdState ads;
    ads.source = c.source;
    ads.AdList = {c.line};
    // GetNextAd has to come first: it sets the AdUrl that ClickUrl looks at.
    ASSERT_TRUE(ads.GetNextAd());
    EXPECT_EQ(ads.ClickUrl(), c.opened) << c.line;
  }
}
