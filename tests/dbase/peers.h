// Running the black-box peer programs (Perl XBase, python3-dbf, GDAL,
// shapelib, Free Pascal) from the interop tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace dbase::test {

// The Debian python, which carries the dbf module.
inline constexpr const char* kPython = "/usr/bin/python3";

struct PeerResult {
  int rc = -1;
  std::string out;
};

// Runs a shell command line built from trusted test strings; stderr joins
// stdout so a failure shows why.
inline PeerResult RunPeer(const std::string& command) {
  PeerResult r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  const int status = ::pclose(pipe);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// One shell word, whatever the text holds.
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace dbase::test
