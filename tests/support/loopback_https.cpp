// Starts and stops the server of loopback_https.py.
#include "loopback_https.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

const char* kPython = "/usr/bin/python3";

std::string ScriptPath() {
#ifdef VANTLE_SOURCE_DIR
  return std::string(VANTLE_SOURCE_DIR) + "/tests/support/loopback_https.py";
#else
  return "tests/support/loopback_https.py";
#endif
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const std::string& body) {
  std::string pattern = (std::filesystem::temp_directory_path() / "loopback-https-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  folder_ = pattern;
  const std::string bodyFile = folder_ + "/body.html";
  std::ofstream(bodyFile, std::ios::binary) << body;

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string script = ScriptPath();
  std::vector<char*> argv = {const_cast<char*>(kPython), script.data(), folder_.data(),
                             const_cast<char*>(bodyFile.c_str()), nullptr};
  int rc = posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  stdinFd_ = in[1];
  if (rc != 0) {
    pid_ = -1;
    close(out[0]);
    return;
  }
  // The first line is the port, once the certificate is made; up to 20 s.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[64];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  if (line.find('\n') != std::string::npos) port_ = std::atoi(line.c_str());
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  if (stdinFd_ >= 0) close(stdinFd_);
  if (pid_ > 0) {
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
      ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string LoopbackHttpsServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackHttpsServer::Requests() const {
  std::ifstream log(folder_ + "/requests");
  int lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  return lines;
}

}  // namespace testsupport
