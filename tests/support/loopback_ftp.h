// A real FTP server (pyftpdlib under the Debian python) on 127.0.0.1 for
// tests, serving a folder to one user on a free port. It ends with this
// object, or by itself when the test process dies (its standard input closes).
#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

class LoopbackFtpServer {
 public:
  // Starts the server; Port() is 0 when it could not start.
  LoopbackFtpServer(const std::string& root, const std::string& user, const std::string& password);
  ~LoopbackFtpServer();
  LoopbackFtpServer(const LoopbackFtpServer&) = delete;
  LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
