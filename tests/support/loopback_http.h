// A small HTTP/1.0 server on 127.0.0.1 for tests: one thread accepts, one
// thread serves each connection. Pages are set and changed while it runs; a
// page can stall (before its headers or half-way), drop the connection
// half-way, or drip a few bytes now and then for ever (in its headers or in
// its body), which no stall time-out notices; or hold its answer until the
// test lets it go. Unknown paths answer 404 with a "404 Not Found" page.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpPage {
  enum class Mode {
    Normal,              // the whole page, then close
    StallBeforeHeaders,  // read the request, answer nothing until the server stops
    HoldBeforeHeaders,   // read the request, answer nothing until Answer(path), then as Normal
    StallHalfWay,        // headers and `cutAt` bytes of the body, then silence
    DropHalfWay,         // headers and `cutAt` bytes of the body, then close
    DripHeaders,         // the status line, then header bytes, `dripBytes` every `dripMs`
    DripBody,            // headers without a length, then the body repeated for ever,
                         // `dripBytes` every `dripMs`
  };
  HttpPage() = default;
  HttpPage(int status, std::string body, Mode mode = Mode::Normal, size_t cutAt = 0,
           std::string extraHeaders = {})
      : status(status), body(std::move(body)), mode(mode), cutAt(cutAt),
        extraHeaders(std::move(extraHeaders)) {}

  int status = 200;
  std::string body;
  Mode mode = Mode::Normal;
  size_t cutAt = 0;
  std::string extraHeaders;  // lines with their CR LF, e.g. "Location: /x\r\n"
  // A plain file server's two ways (Normal mode): `ranges` answers a
  // "Range: bytes=a-" or "bytes=a-b" request with 206 and that part, and says
  // "Accept-Ranges: bytes"; without it a range request gets the whole body
  // with 200. `length` false sends no Content-Length: the body ends when the
  // connection closes.
  bool ranges = false;
  bool length = true;
  size_t dripBytes = 1;
  int dripMs = 100;
};

// A page that never ends: `dripBytes` of `body` every `dripMs`.
inline HttpPage DripPage(HttpPage::Mode mode, size_t dripBytes, int dripMs, int status = 200,
                         std::string body = "<html><body>x</body></html>") {
  HttpPage page(status, std::move(body), mode);
  page.dripBytes = dripBytes;
  page.dripMs = dripMs;
  return page;
}

// A file as plain web servers serve it, one page per way: honouring byte
// ranges; ignoring them without a word (a range request gets the whole
// file); saying "Accept-Ranges: none"; and sending no length at all.
struct ServedFile {
  std::string what;
  HttpPage page;
};
inline std::vector<ServedFile> PlainFileServers(const std::string& body, const std::string& type) {
  const std::string typeLine = "Content-Type: " + type + "\r\n";
  std::vector<ServedFile> out(4, ServedFile{{}, HttpPage(200, body, HttpPage::Mode::Normal, 0, typeLine)});
  out[0].what = "ranges";
  out[0].page.ranges = true;
  out[1].what = "no ranges";
  out[2].what = "ranges refused";
  out[2].page.extraHeaders += "Accept-Ranges: none\r\n";
  out[3].what = "no length";
  out[3].page.length = false;
  return out;
}

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  void SetPage(const std::string& path, HttpPage page);
  void SetPage(const std::string& path, const std::string& body);
  // Lets the requests that a HoldBeforeHeaders page holds, and all later
  // ones, have their answer.
  void Answer(const std::string& path);

  // The User-Agent of the last request, how many requests a path got, and
  // how many of them asked for a byte range.
  std::string LastAgent() const;
  int Requests(const std::string& path) const;
  int RangeRequests(const std::string& path) const;
  // How many connections that asked for `path` are open now: the server
  // closes its side only when it is done or sees the client gone (a page
  // that drips for ever notices within one drip).
  int OpenConnections(const std::string& path) const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  void WaitUntilStopped();
  // Sends `bytes` from `text` (cyclically, from `*at`) and waits `ms`; false
  // when the client is gone or the server stops.
  bool Drip(int fd, const std::string& text, size_t& at, size_t bytes, int ms);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;  // told when the server stops and when a held page may answer
  std::map<std::string, HttpPage> pages_;
  std::map<std::string, int> requests_;
  std::map<std::string, int> rangeRequests_;
  std::map<std::string, int> open_;
  std::set<std::string> answered_;
  std::string lastAgent_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

}  // namespace testsupport
