// A real FTP server (pyftpdlib under the Debian python) on 127.0.0.1 for
// tests, serving a folder to one user on a free port. It ends with this
// object, or by itself when the test process dies (its standard input closes).
#pragma once

#include <string>

#include "scriptserver.h"

namespace testsupport {

class LoopbackFtpServer {
 public:
  // Starts the server; Port() is 0 when it could not start.
  LoopbackFtpServer(const std::string& root, const std::string& user, const std::string& password);

  int Port() const { return server_.Port(); }

 private:
  ScriptServer server_;
};

}  // namespace testsupport
