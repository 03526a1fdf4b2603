/*
 * Spawns a Python script with pipes on its standard input and output, and takes the port from the
 * first line it prints. The constructor blocks until that line, end of output or the deadline. The
 * input pipe's write end stays open as the sign of life; the destructor closes it and then reaps
 * the process.
 */
#include "scriptserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

const char* kPython = "/usr/bin/python3";

std::string ScriptPath(const std::string& script) {
#ifdef VANTLE_SOURCE_DIR
  return std::string(VANTLE_SOURCE_DIR) + "/tests/support/" + script;
#else
  return "tests/support/" + script;
#endif
}

}  // namespace

ScriptServer::ScriptServer(const std::string& script, const std::vector<std::string>& args) {
  int in[2], out[2];
  // Close-on-exec keeps the pipe's write end out of the child, which would otherwise never see its
  // own input end. The dup2 copies below lose the flag.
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
  std::string path = ScriptPath(script);
  std::vector<char*> argv = {const_cast<char*>(kPython), path.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // With this copy closed, read returns 0 once the script's output ends.
  close(out[1]);
  stdinFd_ = in[1];
  if (rc != 0) {
    pid_ = -1;
    close(out[0]);
    return;
  }
  // The interpreter's start (and whatever the script prepares) gets 20 s.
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
  // "40123\n" gives 40123; without a whole line the port stays 0.
  if (line.find('\n') != std::string::npos) port_ = std::atoi(line.c_str());
}

ScriptServer::~ScriptServer() {
  if (stdinFd_ >= 0) close(stdinFd_);
  if (pid_ <= 0) return;
  // 50 tries 50 ms apart give about 2.5 s to exit before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace testsupport
