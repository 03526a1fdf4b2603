// Starts and stops the server of loopback_https.py.
#include "loopback_https.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

LoopbackHttpsServer::LoopbackHttpsServer(const std::string& body) {
  // mkdtemp overwrites the X's in place, so the template needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "loopback-https-XXXXXX").string();
  // On failure folder_ and server_ stay empty: Port() gives 0 and the destructor removes nothing.
  if (!mkdtemp(pattern.data())) return;
  folder_ = pattern;
  const std::string bodyFile = folder_ + "/body.html";
  // The temporary stream closes at the end of this statement, so the page is written out before
  // the script starts.
  std::ofstream(bodyFile, std::ios::binary) << body;
  server_.emplace("loopback_https.py", std::vector<std::string>{folder_, bodyFile});
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  // The server goes before its folder.
  server_.reset();
  if (!folder_.empty()) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing from the destructor.
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string LoopbackHttpsServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(Port()) + path;
}

int LoopbackHttpsServer::Requests() const {
  std::ifstream log(folder_ + "/requests");
  int lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  return lines;
}

}  // namespace testsupport
