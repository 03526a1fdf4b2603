// An HTTPS server (Python's http.server over ssl, under the Debian python) on
// 127.0.0.1 for tests, answering every GET with one page. Its certificate is
// self-signed, made afresh for each server in a private folder: a client that
// checks certificates must refuse it. It ends with this object, or by itself
// when the test process dies (its standard input closes).
#pragma once

#include <optional>
#include <string>

#include "scriptserver.h"

namespace testsupport {

class LoopbackHttpsServer {
 public:
  // Starts the server; Port() is 0 when it could not start.
  explicit LoopbackHttpsServer(const std::string& body);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  int Port() const { return server_ ? server_->Port() : 0; }
  // "https://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;
  // How many requests got past the handshake so far.
  int Requests() const;

 private:
  std::string folder_;
  std::optional<ScriptServer> server_;
};

}  // namespace testsupport
