// Extracting every member of a 100-member, ~50 MB encrypted, deflated book
// through GetFromZipAsStream (one archive session per member, as the engine
// reads), against Info-ZIP's `unzip -P ... -p` extracting the same file to a
// pipe in the same run. Prints the median of several runs of each and their
// ratio (ours / unzip; below 1.0 means ours is faster).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "support/bookbuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Text-like content: words from a small vocabulary, so deflate works as it
// does on real books' text and markup, plus a share of incompressible bytes
// standing in for pictures and audio.
std::string Member(std::mt19937& rng, size_t size, bool binary) {
  static const char* words[] = {"the", "screen", "book", "reader", "hotspot", "picture", "audio", "click",
                                "table", "engine", "vantle", "page", "next", "group", "action", "window"};
  std::string s;
  s.reserve(size);
  if (binary) {
    while (s.size() < size) s += static_cast<char>(rng() & 0xFF);
  } else {
    while (s.size() < size) {
      s += words[rng() % 16];
      s += (rng() % 12 == 0) ? "\r\n" : " ";
    }
  }
  s.resize(size);
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TimeUnzip(const std::string& path, const std::string& password) {
  std::fflush(stdout);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    execlp("unzip", "unzip", "-qq", "-P", password.c_str(), "-p", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "unzip failed\n");
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string password = "vantlebookarchivekeyforthereadersengine";
  testsupport::TempDir dir;
  std::string path = dir.File("book.zip");
  std::mt19937 rng(42);
  testsupport::BookBuilder builder;
  std::vector<std::string> names;
  size_t total = 0;
  for (int i = 0; i < 100; ++i) {
    size_t size = 200000 + (rng() % 600000);
    bool binary = i % 4 == 0;
    std::string name = "member" + std::to_string(i) + (binary ? ".jpg" : ".txt");
    std::string bytes = Member(rng, size, binary);
    total += bytes.size();
    builder.Add(name, std::move(bytes));
    names.push_back(name);
  }
  builder.Build(path, password);
  std::string zipBytes;
  base::ReadWholeFile(path, zipBytes);
  std::printf("book: %zu members, %.1f MB uncompressed, %.1f MB archive\n", names.size(), total / 1e6,
              zipBytes.size() / 1e6);

  book::BookArchive book(path, password);
  std::vector<double> ours, theirs;
  for (int r = 0; r < runs + 1; ++r) {  // the first round warms the caches
    auto t0 = Clock::now();
    size_t got = 0;
    for (const auto& n : names) {
      base::MemoryStream m;
      if (!book.GetFromZipAsStream(n, m)) {
        std::fprintf(stderr, "missing %s\n", n.c_str());
        return 1;
      }
      got += m.Bytes().size();
    }
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    if (got != total) {
      std::fprintf(stderr, "extracted %zu of %zu bytes\n", got, total);
      return 1;
    }
    double u = TimeUnzip(path, password);
    if (r > 0) {
      ours.push_back(t);
      theirs.push_back(u);
    }
  }
  double a = Median(ours), b = Median(theirs);
  std::printf("GetFromZipAsStream, every member: %.3f s (median of %d)\n", a, runs);
  std::printf("unzip -P ... -p, every member:    %.3f s (median of %d)\n", b, runs);
  std::printf("ratio ours/unzip: %.2f\n", a / b);
  return 0;
}
