// Reading books of three shapes, each generated here and encrypted, deflated
// by Info-ZIP's zip:
//   mixed   100 members, ~50 MB: text-like and incompressible members
//   jpeg    1,000 JPEG screens of realistic size, each with its hotspots
//   small   10,000 small screens, each with its hotspots and settings
//   screens 10,000 screens of 320 x 240 pictures with their hotspots and
//           settings (for the title page: the settings lie a picture apart)
// For each, every member is extracted through GetFromZipAsStream, one archive
// session per member as the engine reads, against Info-ZIP's
// `unzip -P ... -p` writing the same members to a pipe, in the same run
// (goal: ratio at most 1.0 on the jpeg book).
// Then the title page: a fresh engine process (offscreen) from start to its
// title page shown, on the screens book against a book of 100 small screens
// (goal: ratio at most 1.5), with the bytes the process read from files
// (its own count of what it asked the kernel for, cached or not) beside the
// time. Medians of several runs; below 1.0 means the first figure is faster.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "book/settings.h"
#include "core/Unit1.h"
#include "support/bookbuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Text-like content: words from a small vocabulary, so deflate works as it
// does on real books' text and markup, or incompressible bytes standing in
// for audio.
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

// A screen picture as books carry them: shapes and lettering, JPEG quality 85.
std::string Picture(int seed, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor(rng() % 256, rng() % 256, rng() % 256));
  for (int i = 0; i < w * h / 4000; ++i) {
    p.setBrush(QColor(rng() % 256, rng() % 256, rng() % 256));
    p.drawEllipse(rng() % w, rng() % h, 10 + rng() % (w / 8), 10 + rng() % (h / 8));
  }
  p.setFont(QFont("Liberation Sans", std::max(8, h / 30)));
  for (int y = h / 20; y < h; y += h / 14) p.drawText(w / 30, y, "A screen of a book, with its text drawn over it");
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 85);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The same picture made a distinct member: a comment segment after the start
// marker.
std::string WithComment(const std::string& jpeg, const std::string& text) {
  std::string seg = "\xFF\xFE";
  seg += static_cast<char>((text.size() + 2) >> 8);
  seg += static_cast<char>((text.size() + 2) & 0xFF);
  return jpeg.substr(0, 2) + seg + text + jpeg.substr(2);
}

struct Book {
  std::string label;
  std::string path;
  std::vector<std::string> names;
  size_t bytes = 0;
};

Book MakeBook(const std::string& label, const testsupport::TempDir& dir, int kind, int screens,
              const std::string& password) {
  Book b;
  b.label = label;
  b.path = dir.File(label + "/book.zip");
  std::string folder = dir.File(label);
  mkdir(folder.c_str(), 0700);
  testsupport::BookBuilder builder;
  std::mt19937 rng(42);
  auto add = [&](const std::string& name, std::string bytes) {
    b.bytes += bytes.size();
    b.names.push_back(name);
    builder.Add(name, std::move(bytes));
  };
  if (kind == 0) {
    for (int i = 0; i < 100; ++i) {
      bool binary = i % 4 == 0;
      add("member" + std::to_string(i) + (binary ? ".ogg" : ".txt"), Member(rng, 200000 + rng() % 600000, binary));
    }
  } else {
    add("settings.dat", "BookTitle=A book of " + std::to_string(screens) + " screens\r\nBookSubTitle=generated\r\n");
    std::vector<std::string> pictures;
    const QSize size = kind == 1 ? QSize(1024, 768) : kind == 3 ? QSize(320, 240) : QSize(64, 48);
    for (int i = 0; i < 16; ++i) pictures.push_back(Picture(i, size.width(), size.height()));
    for (int i = 0; i < screens; ++i) {
      std::string page = "screen" + std::to_string(i);
      add(page + ".kzv", WithComment(pictures[static_cast<size_t>(i) % pictures.size()], page));
      add(page + ".act", "BEGINCLICK:PAGE=screen" + std::to_string((i + 1) % screens) +
                             ".kzv:ENDCLICK\r\nRECT:10,10,100,100\r\n");
      if (kind != 1 || i % 4 == 0) add(page + ".cfg", "TocEntry=Screen " + std::to_string(i) + "\r\nGroup=All\r\n");
    }
  }
  builder.Build(b.path, password);
  return b;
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
  return Seconds(t0);
}

// Every member, one session each, as GetFromZipAsStream reads. The first
// call of a run reads the directory; the rest find it kept.
double TimeOurs(const Book& b, const std::string& password) {
  book::BookArchive book(b.path, password);
  auto t0 = Clock::now();
  size_t got = 0;
  for (const auto& n : b.names) {
    base::MemoryStream m;
    if (!book.GetFromZipAsStream(n, m)) {
      std::fprintf(stderr, "missing %s\n", n.c_str());
      std::exit(1);
    }
    got += m.Bytes().size();
  }
  double t = Seconds(t0);
  if (got != b.bytes) {
    std::fprintf(stderr, "extracted %zu of %zu bytes\n", got, b.bytes);
    std::exit(1);
  }
  return t;
}

// The bytes this process has read through read calls so far.
long long BytesRead() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (!io) return -1;
  long long rchar = -1;
  char key[64];
  long long value;
  while (std::fscanf(io, "%63s %lld", key, &value) == 2)
    if (std::strcmp(key, "rchar:") == 0) rchar = value;
  std::fclose(io);
  return rchar;
}

// In a child: start the engine on the book beside `exe`, stop at the title
// page, and write the bytes read into the file `argv[4]`.
int TitlePageChild(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  core::StartupEnvironment env;
  env.exePath = argv[2];
  env.appDataFolder = argv[3];
  env.screenWidth = 1920;
  env.isRunningFromCD = 0;
  core::TForm1 form(env);
  if (!form.FormCreate()) return 1;
  form.show();
  app.processEvents();
  if (FILE* out = std::fopen(argv[4], "w")) {
    std::fprintf(out, "%lld\n", BytesRead());
    std::fclose(out);
  }
  return 0;
}

// Wall time, the child's processor time (user + system) in `cpu` (on a
// loaded machine the second says more) and the bytes it read in `bytes`.
double TimeTitlePage(const std::string& self, const Book& b, double& cpu, long long& bytes) {
  std::string folder = b.path.substr(0, b.path.rfind('/'));
  std::string exe = folder + "/reader";
  base::WriteWholeFile(exe, "stub");
  std::string appData = folder + "/appdata";
  std::string count = folder + "/bytes-read";
  std::remove(count.c_str());
  std::fflush(stdout);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl(self.c_str(), self.c_str(), "--title-page", exe.c_str(), appData.c_str(), count.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage use {};
  wait4(pid, &status, 0, &use);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "title page run failed\n");
  cpu = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
  const double wall = Seconds(t0);
  std::string text;
  bytes = base::ReadWholeFile(count, text) ? std::atoll(text.c_str()) : -1;
  return wall;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--title-page") == 0 && argc > 4) return TitlePageChild(argc, argv);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // for making the pictures
  const std::string password = book::DefaultEngineSettings().archivePassword;
  const std::string self = "/proc/self/exe";
  char selfPath[4096];
  ssize_t n = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (n <= 0) return 1;
  selfPath[n] = 0;

  testsupport::TempDir dir;
  std::vector<Book> books = {MakeBook("mixed", dir, 0, 0, password), MakeBook("jpeg", dir, 1, 1000, password),
                             MakeBook("small", dir, 2, 10000, password), MakeBook("small100", dir, 2, 100, password),
                             MakeBook("screens", dir, 3, 10000, password)};
  for (const auto& b : books) {
    std::string zip;
    base::ReadWholeFile(b.path, zip);
    std::printf("book %-8s %6zu members, %7.1f MB uncompressed, %7.1f MB archive\n", b.label.c_str(), b.names.size(),
                b.bytes / 1e6, zip.size() / 1e6);
  }

  std::printf("\nEvery member, one operation each (ours: GetFromZipAsStream into memory; peer: unzip -p to a pipe)\n");
  for (size_t i = 0; i < 3; ++i) {
    const Book& b = books[i];
    std::vector<double> ours, theirs;
    for (int r = 0; r < runs + 1; ++r) {  // the first round warms the page cache
      double t = TimeOurs(b, password), u = TimeUnzip(b.path, password);
      if (r > 0) {
        ours.push_back(t);
        theirs.push_back(u);
      }
    }
    double a = Median(ours), c = Median(theirs);
    std::printf("  %-8s ours %8.3f s   unzip %8.3f s   ratio ours/unzip %.2f%s (median of %d)\n", b.label.c_str(), a, c,
                a / c, i == 1 ? " [goal <= 1.0]" : "", runs);
  }

  std::printf("\nStart to title page, a fresh engine process each (offscreen; includes process and Qt start-up)\n");
  std::vector<double> big, small, bigCpu, smallCpu, bigBytes, smallBytes;
  for (int r = 0; r < runs + 1; ++r) {
    double tc = 0, uc = 0;
    long long tb = 0, ub = 0;
    double t = TimeTitlePage(selfPath, books[4], tc, tb), u = TimeTitlePage(selfPath, books[3], uc, ub);
    if (r > 0) {
      big.push_back(t);
      small.push_back(u);
      bigCpu.push_back(tc);
      smallCpu.push_back(uc);
      bigBytes.push_back(static_cast<double>(tb));
      smallBytes.push_back(static_cast<double>(ub));
    }
  }
  double a = Median(big), c = Median(small);
  std::printf("  wall: 10,000 screens %.3f s   100 screens %.3f s   ratio %.2f [goal <= 1.5] (median of %d)\n", a, c,
              a / c, runs);
  a = Median(bigCpu), c = Median(smallCpu);
  std::printf("  processor time: 10,000 screens %.3f s   100 screens %.3f s   ratio %.2f (median of %d)\n", a, c, a / c,
              runs);
  std::string zip;
  base::ReadWholeFile(books[4].path, zip);
  a = Median(bigBytes), c = Median(smallBytes);
  std::printf("  bytes read: 10,000 screens %.1f MB (archive %.1f MB)   100 screens %.1f MB (median of %d)\n", a / 1e6,
              zip.size() / 1e6, c / 1e6, runs);
  return 0;
}
