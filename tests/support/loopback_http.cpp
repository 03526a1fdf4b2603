// The loopback HTTP server of the tests; see loopback_http.h.
#include "loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

// send() may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that has hung up into a false result instead of a SIGPIPE that would end the test
// program.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The header's value (without its name and spaces), "" when absent; names
// compare without regard to case.
std::string Header(const std::string& request, const std::string& name) {
  // The search runs on a lower-case copy, and the value is cut from the original at the same
  // offsets, which keeps its case.
  std::string lower = request;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The leading line break ties the name to the start of a line, so it is not found inside another
  // header's name or value.
  std::string key = "\r\n" + name + ":";
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  size_t from = request.find_first_not_of(' ', at + key.size());
  size_t end = request.find("\r\n", at + key.size());
  // When only spaces follow the colon, from lands on the line break, which is end, and the value
  // is empty.
  return from == std::string::npos || from >= end ? std::string() : request.substr(from, end - from);
}

// "bytes=a-" or "bytes=a-b" within a body of `size` bytes: the first byte and
// one past the last; false for anything else.
bool ByteRange(const std::string& range, size_t size, size_t& first, size_t& end) {
  if (range.rfind("bytes=", 0) != 0) return false;
  size_t dash = range.find('-', 6);
  // A dash straight after the "=" asks for the last bytes of the body, a form not supported here.
  if (dash == std::string::npos || dash == 6) return false;
  try {
    first = std::stoull(range.substr(6, dash - 6));
    // The last byte in a request is inclusive, hence the + 1. For a body of 10 bytes, "bytes=2-5"
    // gives first 2 and end 6, and "bytes=4-" gives 4 and 10.
    end = dash + 1 < range.size() ? std::stoull(range.substr(dash + 1)) + 1 : size;
  } catch (...) {
    // stoull() throws on text that is no number and on one too large.
    return false;
  }
  // A range reaching past the body is shortened to it; one that starts at or past its end fails
  // the test below.
  end = std::min(end, size);
  return first < end;
}

std::string Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// Binds and listens before the thread starts, so a client can connect as soon as the constructor
// returns. A failure throws while there is still no thread to join.
LoopbackHttpServer::LoopbackHttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname() then tells which it was.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("bind");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  stopped_.notify_all();
  // The acceptor goes first, because it is what adds to workers_. Once it has ended, the list can
  // no longer grow.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are moved out under the lock but joined without it: a worker needs mutex_ to
    // finish, so joining while holding it would deadlock.
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  ::close(listenFd_);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::SetPage(const std::string& path, HttpPage page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[path] = std::move(page);
}

void LoopbackHttpServer::SetPage(const std::string& path, const std::string& body) {
  HttpPage page;
  page.body = body;
  SetPage(path, std::move(page));
}

void LoopbackHttpServer::Answer(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The path stays in the set, so later requests for a held page are answered without waiting
    // too.
    answered_.insert(path);
  }
  stopped_.notify_all();
}

std::string LoopbackHttpServer::LastAgent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastAgent_;
}

// Counts go by the path exactly as it stood in the request line, with any query string; a path not
// yet asked for gives 0.
int LoopbackHttpServer::Requests(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

int LoopbackHttpServer::RangeRequests(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = rangeRequests_.find(path);
  return it == rangeRequests_.end() ? 0 : it->second;
}

int LoopbackHttpServer::OpenConnections(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(path);
  return it == open_.end() ? 0 : it->second;
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 50 ms limit lets the loop look at stopping_ regularly even when nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Each connection has its own thread, so a page that stalls does not hold up the others.
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void LoopbackHttpServer::WaitUntilStopped() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopped_.wait(lock, [this] { return stopping_.load(); });
}

// Sends the next bytes of text, taken as an endless loop, then pauses. With the 11 bytes of
// "X-Slow: a\r\n", at 8 and bytes 4, it sends "a\r\nX" and leaves at as 1. It returns false when
// the client has gone or the server is stopping, which ends the caller's loop.
bool LoopbackHttpServer::Drip(int fd, const std::string& text, size_t& at, size_t bytes, int ms) {
  // An empty text would make the remainder below a division by zero.
  if (text.empty()) return false;
  std::string piece;
  for (size_t i = 0; i < bytes; ++i) piece += text[(at + i) % text.size()];
  at = (at + bytes) % text.size();
  if (!SendAll(fd, piece.data(), piece.size())) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  // The pause is a wait on stopped_ rather than a sleep, so that the destructor can cut it short.
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

// Handles one connection from request to close: reads the headers, counts the request, copies the
// page, then answers as its mode says. The special modes come first and return; the rest share the
// code at the end.
void LoopbackHttpServer::Serve(int fd) {
  std::string request;
  char buf[4096];
  // Reads up to the blank line after the headers; a request body is not waited for. The size limit
  // and stopping_ end the loop for a client that never sends that line.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  std::string path;
  size_t sp1 = request.find(' ');
  size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
  // The path lies between the first two spaces of the request line. Without them it stays empty
  // and is counted under that name.
  if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string agent = Header(request, "User-Agent");
  const std::string range = Header(request, "Range");

  HttpPage page;
  // Counted open from the request until the socket is closed below.
  struct OpenCount {
    LoopbackHttpServer& server;
    std::string path;
    ~OpenCount() {
      std::lock_guard<std::mutex> lock(server.mutex_);
      --server.open_[path];
    }
  };
  // Declared outside the block below so that it is destroyed after the lock there is released; its
  // destructor takes mutex_ itself.
  std::unique_ptr<OpenCount> counted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastAgent_ = agent;
    ++requests_[path];
    ++open_[path];
    counted.reset(new OpenCount{*this, path});
    if (!range.empty()) ++rangeRequests_[path];
    auto it = pages_.find(path);
    if (it != pages_.end()) {
      // A copy, so the answer is sent without the lock and a later SetPage() does not change it
      // halfway.
      page = it->second;
    } else {
      page.status = 404;
      page.body = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";
    }
  }

  if (page.mode == HttpPage::Mode::StallBeforeHeaders) {
    WaitUntilStopped();
    ::close(fd);
    return;
  }
  if (page.mode == HttpPage::Mode::HoldBeforeHeaders) {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait(lock, [&] { return stopping_.load() || answered_.count(path) > 0; });
    if (stopping_) {
      lock.unlock();
      ::close(fd);
      return;
    }
    // Once released, the page goes out whole like a normal one, with the content it had when the
    // request came in.
    page.mode = HttpPage::Mode::Normal;
  }
  if (page.mode == HttpPage::Mode::DripHeaders || page.mode == HttpPage::Mode::DripBody) {
    std::string status = "HTTP/1.0 " + std::to_string(page.status) + " " + Reason(page.status) + "\r\n";
    bool ok = SendAll(fd, status.data(), status.size());
    size_t at = 0;
    if (page.mode == HttpPage::Mode::DripHeaders) {
      while (ok) ok = Drip(fd, "X-Slow: a\r\n", at, page.dripBytes, page.dripMs);
    } else {
      std::string head = "Content-Type: text/html\r\nConnection: close\r\n" + page.extraHeaders + "\r\n";
      // The headers go out at once and without a Content-Length, since the body is repeated until
      // the client leaves or the server stops.
      ok = ok && SendAll(fd, head.data(), head.size());
      while (ok) ok = Drip(fd, page.body, at, page.dripBytes, page.dripMs);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return;
  }
  std::string extra = page.extraHeaders;
  // Ranges are honoured only for a page that would answer 200; any other status goes out as it is.
  if (page.ranges && page.status == 200) {
    extra += "Accept-Ranges: bytes\r\n";
    size_t first = 0, end = 0;
    if (!range.empty()) {
      if (ByteRange(range, page.body.size(), first, end)) {
        // The last position is inclusive again, hence end - 1: bytes 2 to 5 of 10 are announced as
        // "bytes 2-5/10". The total has to be read before the body is cut below.
        extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" +
                 std::to_string(page.body.size()) + "\r\n";
        page.status = 206;
        page.body = page.body.substr(first, end - first);
      } else {
        extra += "Content-Range: bytes */" + std::to_string(page.body.size()) + "\r\n";
        page.status = 416;
        page.body.clear();
      }
    }
  }
  // Content-Length is that of the whole body to be served, taken before any cut, so a client can
  // tell that a shortened answer is incomplete. Without it, only the closing connection marks the
  // end.
  std::string head = "HTTP/1.0 " + std::to_string(page.status) + " " + Reason(page.status) +
                     "\r\nContent-Type: text/html\r\n" +
                     (page.length ? "Content-Length: " + std::to_string(page.body.size()) + "\r\n" : "") +
                     "Connection: close\r\n" + extra + "\r\n";
  bool ok = SendAll(fd, head.data(), head.size());
  // Outside Normal mode only the first cutAt bytes are sent; the minimum guards against a cut
  // beyond the body.
  size_t cut = page.mode == HttpPage::Mode::Normal ? page.body.size() : std::min(page.cutAt, page.body.size());
  if (ok) ok = SendAll(fd, page.body.data(), cut);
  // Keeps the connection open and silent after the cut. Any other mode goes straight on to close
  // it.
  if (ok && page.mode == HttpPage::Mode::StallHalfWay) WaitUntilStopped();
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace testsupport
