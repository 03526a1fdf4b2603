// A server script from tests/support run under the Debian python on
// 127.0.0.1. The script prints its port on its first line once it listens, and
// ends when its standard input closes: with this object, or by itself when
// the test process dies.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ScriptServer {
 public:
  // Starts `script` (a file name in tests/support) with `args`; Port() is 0
  // when it could not start or gave no port within 20 s.
  ScriptServer(const std::string& script, const std::vector<std::string>& args);
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
