// HttpDownload and HttpGet against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "base/streams.h"
#include "platform/myftp/myftp.h"
#include "loopback_http.h"
#include "deadline.h"
#include "temp_folder.h"

using myftp::TFtp;
using nettest::TempFolder;
using testsupport::HttpPage;
using testsupport::LoopbackHttpServer;

namespace {

// Byte i is 'a' + (i * 7) % 26, giving "ahovc..." for the first five. As 7 and 26 share no factor,
// the letters repeat only after 26 bytes. A lost 2048-byte block shifts the rest by 20 places
// (2048 % 26), so a plain comparison with the page shows it. With letters only, the text never
// holds "404" and cannot set off the not-found rule.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace

TEST(HttpDownload, WritesThePageInBlocksWithProgressAndTheAgent) {
  LoopbackHttpServer server;
  const std::string page = Pattern(10000);
  server.SetPage("/big.bin", page);
  TempFolder dir;
  // The target exists beforehand, so a successful download has to replace the old content, not
  // just create a file.
  base::WriteWholeFile(dir.File("big.bin"), "an older copy");

  TFtp ftp("Test Agent 1.0");
  std::vector<int64_t> reports;
  // The callback gets the destination path and the running total of bytes, not the size of the
  // latest block.
  ftp.OnHttpDownload = [&](const std::string& name, int64_t total) {
    EXPECT_EQ(name, dir.File("big.bin"));
    reports.push_back(total);
  };
  EXPECT_EQ(ftp.HttpDownload(server.Url("/big.bin"), dir.File("big.bin")), 10000);
  EXPECT_EQ(ReadFile(dir.File("big.bin")), page);
  // The target alone in the folder shows that no working file is left beside it.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(server.LastAgent(), "Test Agent 1.0");
  // An ordinary file, not the private mode of a temporary one.
  mode_t mask = umask(022);
  // umask() can be read only by setting it, so the old value goes back at once. With a mask of 022
  // the expected mode is 0644.
  umask(mask);
  EXPECT_EQ(std::filesystem::status(dir.File("big.bin")).permissions(),
            static_cast<std::filesystem::perms>(0666 & ~mask));

  // 10000 / 2048 is about 4.9, so five reports are the fewest possible; shorter reads from the
  // socket may give more.
  ASSERT_GE(reports.size(), 5u);  // 10000 bytes in blocks of at most 2048
  int64_t previous = 0;
  for (int64_t total : reports) {
    EXPECT_GT(total, previous);
    EXPECT_LE(total - previous, 2048);
    previous = total;
  }
  EXPECT_EQ(reports.back(), 10000);
}

TEST(HttpDownload, NotFoundPageGivesMinusTwoButNeverReplacesAFile) {
  LoopbackHttpServer server;
  TempFolder dir;
  TFtp ftp("agent");
  // A fresh name keeps the error page for the caller to read.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/missing.htm"), dir.File("fresh.htm")), myftp::kHttpOpenFailed);
  // The call reports failure, yet the server's page is on disk because the name was free.
  EXPECT_NE(ReadFile(dir.File("fresh.htm")).find("404 Not Found"), std::string::npos);
  // An existing file stays as it was.
  base::WriteWholeFile(dir.File("kept.htm"), "mine");
  EXPECT_EQ(ftp.HttpDownload(server.Url("/missing.htm"), dir.File("kept.htm")), myftp::kHttpOpenFailed);
  EXPECT_EQ(ReadFile(dir.File("kept.htm")), "mine");
  // The rule reads the text, whatever the status: a 200 page saying it too.
  server.SetPage("/says404.htm", "<html><body>Error 404 NOT FOUND here</body></html>");
  // The match ignores case: the page says "404 NOT FOUND" and arrives with status 200, but the
  // result is still a failure.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/says404.htm"), dir.File("says.htm")), myftp::kHttpOpenFailed);
  // ...but only in the first 1024 bytes.
  server.SetPage("/late404.htm", std::string(1100, 'x') + "404 not found");
  // The phrase starts at byte 1100, past the part that is searched, so this is an ordinary success
  // returning the byte count: 1100 + 13 = 1113.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/late404.htm"), dir.File("late.htm")), 1113);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fresh.htm", "kept.htm", "late.htm", "says.htm"}));
}

TEST(HttpDownload, FailuresLeaveNoPartialFileAndKeepTheOldOne) {
  LoopbackHttpServer server;
  const std::string page = Pattern(20000);
  HttpPage stallBefore{200, page, HttpPage::Mode::StallBeforeHeaders, 0};
  HttpPage stallHalf{200, page, HttpPage::Mode::StallHalfWay, 9000};
  HttpPage drop{200, page, HttpPage::Mode::DropHalfWay, 9000};
  server.SetPage("/stall-before", stallBefore);
  server.SetPage("/stall-half", stallHalf);
  server.SetPage("/drop", drop);
  // The port comes from a server that is destroyed at the end of the inner block, so nothing
  // should be listening there when the case below connects to it.
  int closedPort;
  {
    LoopbackHttpServer gone;
    closedPort = gone.Port();
  }
  struct Case {
    std::string url;
    int64_t result;
  };
  // The result tells how far the transfer got: kHttpOpenFailed when no page ever began (silent
  // server, closed port, unsupported scheme), kHttpBrokeOff when the body stopped part of the way.
  const Case cases[] = {
      {server.Url("/stall-before"), myftp::kHttpOpenFailed},
      {server.Url("/stall-half"), myftp::kHttpBrokeOff},
      {server.Url("/drop"), myftp::kHttpBrokeOff},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", myftp::kHttpOpenFailed},
      {"gopher://127.0.0.1/x", myftp::kHttpOpenFailed},
  };
  for (const Case& c : cases) {
    // Each case has its own folder, so a leftover found by the Names() check belongs to that case.
    TempFolder dir;
    base::WriteWholeFile(dir.File("target.bin"), "previous content");
    TFtp ftp("agent");
    // One second without data ends the two stalling cases well before the hang limit checked
    // below.
    ftp.StallTimeoutSeconds = 1;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp.HttpDownload(c.url, dir.File("target.bin")), c.result) << c.url;
    EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kHang) << c.url;
    EXPECT_EQ(ReadFile(dir.File("target.bin")), "previous content") << c.url;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"target.bin"}) << c.url;
  }
}

TEST(HttpDownload, AbortAfterTheFirstBlockLeavesNoFile) {
  LoopbackHttpServer server;
  // 65536 bytes are at least 32 blocks of 2048, so an abort in the first report comes long before
  // the page is complete.
  server.SetPage("/big.bin", Pattern(64 * 1024));
  TempFolder dir;
  TFtp ftp("agent");
  int blocks = 0;
  // The abort is called from inside the running download, on the same object, and takes effect
  // before another block is reported: the count stays at 1.
  ftp.OnHttpDownload = [&](const std::string&, int64_t) {
    if (++blocks == 1) ftp.AbortTransfer();
  };
  EXPECT_EQ(ftp.HttpDownload(server.Url("/big.bin"), dir.File("big.bin")), myftp::kHttpAborted);
  EXPECT_EQ(blocks, 1);
  EXPECT_TRUE(ftp.Aborted());
  EXPECT_TRUE(dir.Names().empty());
  // The flag stays set until an operation that clears it: a new download
  // through the same instance stops at once.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/big.bin"), dir.File("big.bin")), myftp::kHttpAborted);
}

TEST(HttpDownload, TheMessagePumpRunsWhileAServerStallsAndCanAbort) {
  LoopbackHttpServer server;
  server.SetPage("/stall", HttpPage{200, "x", HttpPage::Mode::StallBeforeHeaders, 0});
  TempFolder dir;
  TFtp ftp("agent");
  // Only the abort ends the wait before a hang would.
  ftp.StallTimeoutSeconds = 2 * testsupport::kHangMs / 1000;
  auto start = std::chrono::steady_clock::now();
  int pumps = 0;
  // During the stall no data arrives and no progress is reported, so this callback is the only
  // place from which the caller can stop the wait. It aborts on the first call after 300 ms.
  ftp.OnProcessMessages = [&] {
    ++pumps;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300)) ftp.AbortTransfer();
  };
  EXPECT_EQ(ftp.HttpDownload(server.Url("/stall"), dir.File("s.htm")), myftp::kHttpAborted);
  // A loop that pumped just once during the wait would fail here.
  EXPECT_GE(pumps, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kHang);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(HttpDownload, LocalFileProblems) {
  LoopbackHttpServer server;
  server.SetPage("/page.htm", Pattern(8000));
  TempFolder dir;
  TFtp ftp("agent");
  // Missing parent folders are not created; the download fails instead.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/page.htm"), dir.File("no/such/folder/page.htm")),
            myftp::kHttpCreateFailed);
  // A path ending in a slash names the folder itself and leaves no file to create.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/page.htm"), dir.Path() + "/"), myftp::kHttpCreateFailed);

  // A full disk: the file size limit makes the writes fail half-way.
  auto fillTheDisk = [&] {
    // By default SIGXFSZ kills the process. Ignored, it lets the write past the limit fail with an
    // error that the download can report.
    signal(SIGXFSZ, SIG_IGN);
    // The first 2048-byte block fits under 3000 bytes, but the whole page of 8000 does not.
    rlimit limit{3000, 3000};
    setrlimit(RLIMIT_FSIZE, &limit);
    TFtp child("agent");
    int64_t r = child.HttpDownload(server.Url("/page.htm"), dir.File("page.htm"));
    bool clean = dir.Names().empty();
    // The exit code carries both checks to the parent process, where a failed expectation made in
    // the child would not be counted.
    std::exit(r == myftp::kHttpWriteFailed && clean ? 0 : 1);
  };
  // EXPECT_EXIT runs the lambda in a child process, so the ignored signal and the lowered file
  // size limit do not reach the other tests.
  EXPECT_EXIT(fillTheDisk(),
      ::testing::ExitedWithCode(0), "");
}

TEST(HttpDownload, SizeCap) {
  LoopbackHttpServer server;
  server.SetPage("/page.htm", Pattern(8000));
  TFtp ftp("agent");
  ftp.MaxDownloadBytes = 5000;
  std::string body = "untouched";
  EXPECT_EQ(ftp.HttpGet(server.Url("/page.htm"), body), myftp::kHttpBrokeOff);
  // HttpGet leaves the caller's string alone on failure, even though part of the page may have
  // arrived.
  EXPECT_EQ(body, "untouched");
  // The cap is inclusive: a page of exactly 8000 bytes passes a limit of 8000.
  ftp.MaxDownloadBytes = 8000;
  EXPECT_EQ(ftp.HttpGet(server.Url("/page.htm"), body), 8000);
  EXPECT_EQ(body, Pattern(8000));
}

TEST(HttpDownload, ADeadlineEndsServersThatDripForEver) {
  // A byte every 50 ms never looks like a stall.
  LoopbackHttpServer server;
  server.SetPage("/slow-head", testsupport::DripPage(HttpPage::Mode::DripHeaders, 1, 50));
  server.SetPage("/slow-body", testsupport::DripPage(HttpPage::Mode::DripBody, 1, 50));
  for (const char* path : {"/slow-head", "/slow-body"}) {
    // Both ways of receiving a page are tried against both kinds of slow server, four runs in all.
    for (bool toFile : {false, true}) {
      SCOPED_TRACE(std::string(path) + (toFile ? " to a file" : " to memory"));
      TempFolder dir;
      base::WriteWholeFile(dir.File("page.htm"), "previous content");
      TFtp ftp("agent");
      // The stall limit is far beyond the test's length, so only the 400 ms deadline can end the
      // transfer.
      ftp.StallTimeoutSeconds = 60;
      ftp.DeadlineMs = 400;
      int pumps = 0;
      ftp.OnProcessMessages = [&] { ++pumps; };
      std::string body = "untouched";
      auto start = std::chrono::steady_clock::now();
      int64_t r = toFile ? ftp.HttpDownload(server.Url(path), dir.File("page.htm"))
                         : ftp.HttpGet(server.Url(path), body);
      auto took = std::chrono::steady_clock::now() - start;
      // The exact code is left open; what counts is a failure that cannot be mistaken for an abort
      // by the caller.
      EXPECT_LT(r, 0);
      EXPECT_NE(r, myftp::kHttpAborted);
      // The lower bound catches a transfer that fails early for some other reason, with 50 ms of
      // slack under the deadline.
      EXPECT_GE(took, std::chrono::milliseconds(350));
      EXPECT_LT(took, testsupport::kHang);
      EXPECT_GT(pumps, 0);
      EXPECT_EQ(body, "untouched");
      EXPECT_EQ(ReadFile(dir.File("page.htm")), "previous content");
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"page.htm"});
    }
  }
}

TEST(HttpDownload, AnErrorStatusIsAFailureWhateverTheBodySays) {
  LoopbackHttpServer server;
  const std::string page = "<html><body>Sorry, try later</body></html>";
  // The body never mentions 404, so the failures here come from the status alone. Only 200 returns
  // the page's length.
  struct Case {
    int status;
    int64_t result;
  } cases[] = {{200, static_cast<int64_t>(page.size())}, {403, myftp::kHttpOpenFailed},
               {404, myftp::kHttpOpenFailed}, {500, myftp::kHttpOpenFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.SetPage("/p.htm", HttpPage(c.status, page));
    TFtp ftp("agent");
    std::string body = "untouched";
    EXPECT_EQ(ftp.HttpGet(server.Url("/p.htm"), body), c.result);
    // The status can still be read after a failed call.
    EXPECT_EQ(ftp.HttpStatus(), c.status);
    EXPECT_EQ(body, c.result >= 0 ? page : "untouched");

    // The page stays for the caller to read under a fresh name, never over
    // a file that was there.
    TempFolder dir;
    // Unlike HttpGet, which drops the body of an error page, the download writes it here even when
    // the result is negative.
    EXPECT_EQ(ftp.HttpDownload(server.Url("/p.htm"), dir.File("fresh.htm")), c.result);
    EXPECT_EQ(ReadFile(dir.File("fresh.htm")), page);
    base::WriteWholeFile(dir.File("kept.htm"), "mine");
    EXPECT_EQ(ftp.HttpDownload(server.Url("/p.htm"), dir.File("kept.htm")), c.result);
    EXPECT_EQ(ReadFile(dir.File("kept.htm")), c.result >= 0 ? page : "mine");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fresh.htm", "kept.htm"}));
  }
}

TEST(HttpDownload, FollowsRedirectsToWebPagesOnly) {
  LoopbackHttpServer server;
  server.SetPage("/page.htm", "the page");
  // The last field holds raw header lines, each ending in \r\n. The relative Location is resolved
  // against the server's own address.
  server.SetPage("/moved", HttpPage{302, "", HttpPage::Mode::Normal, 0, "Location: /page.htm\r\n"});
  server.SetPage("/to-file", HttpPage{302, "", HttpPage::Mode::Normal, 0, "Location: file:///etc/passwd\r\n"});
  server.SetPage("/loop", HttpPage{302, "", HttpPage::Mode::Normal, 0, "Location: /loop\r\n"});
  TFtp ftp("agent");
  std::string body;
  EXPECT_EQ(ftp.HttpGet(server.Url("/moved"), body), 8);
  EXPECT_EQ(body, "the page");
  TempFolder dir;
  // A redirect must not turn a web download into a read of a local file.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/to-file"), dir.File("x")), myftp::kHttpOpenFailed);
  // /loop points to itself, so the download has to give up on its own and not follow it for ever.
  EXPECT_EQ(ftp.HttpDownload(server.Url("/loop"), dir.File("x")), myftp::kHttpOpenFailed);
  // Neither failed redirect leaves a file, although the name was free both times.
  EXPECT_TRUE(dir.Names().empty());
}
