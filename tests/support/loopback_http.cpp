// The loopback HTTP server of the tests; see loopback_http.h.
#include "loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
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

std::string LoopbackHttpServer::LastAgent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastAgent_;
}

int LoopbackHttpServer::Requests(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void LoopbackHttpServer::WaitUntilStopped() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopped_.wait(lock, [this] { return stopping_.load(); });
}

bool LoopbackHttpServer::Drip(int fd, const std::string& text, size_t& at, size_t bytes, int ms) {
  if (text.empty()) return false;
  std::string piece;
  for (size_t i = 0; i < bytes; ++i) piece += text[(at + i) % text.size()];
  at = (at + bytes) % text.size();
  if (!SendAll(fd, piece.data(), piece.size())) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void LoopbackHttpServer::Serve(int fd) {
  std::string request;
  char buf[4096];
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
  if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string agent;
  size_t ua = request.find("User-Agent: ");
  if (ua != std::string::npos) agent = request.substr(ua + 12, request.find("\r\n", ua) - ua - 12);

  HttpPage page;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastAgent_ = agent;
    ++requests_[path];
    auto it = pages_.find(path);
    if (it != pages_.end()) {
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
  if (page.mode == HttpPage::Mode::DripHeaders || page.mode == HttpPage::Mode::DripBody) {
    std::string status = "HTTP/1.0 " + std::to_string(page.status) + " " + Reason(page.status) + "\r\n";
    bool ok = SendAll(fd, status.data(), status.size());
    size_t at = 0;
    if (page.mode == HttpPage::Mode::DripHeaders) {
      while (ok) ok = Drip(fd, "X-Slow: a\r\n", at, page.dripBytes, page.dripMs);
    } else {
      std::string head = "Content-Type: text/html\r\nConnection: close\r\n" + page.extraHeaders + "\r\n";
      ok = ok && SendAll(fd, head.data(), head.size());
      while (ok) ok = Drip(fd, page.body, at, page.dripBytes, page.dripMs);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return;
  }
  std::string head = "HTTP/1.0 " + std::to_string(page.status) + " " + Reason(page.status) +
                     "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.body.size()) +
                     "\r\nConnection: close\r\n" + page.extraHeaders + "\r\n";
  bool ok = SendAll(fd, head.data(), head.size());
  size_t cut = page.mode == HttpPage::Mode::Normal ? page.body.size() : std::min(page.cutAt, page.body.size());
  if (ok) ok = SendAll(fd, page.body.data(), cut);
  if (ok && page.mode == HttpPage::Mode::StallHalfWay) WaitUntilStopped();
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace testsupport
