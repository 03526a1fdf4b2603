// The ZIP widget's archive work against real peers: Info-ZIP unzip, 7-Zip and
// Python's zipfile read what it writes; archives it opens are made by zip and
// Python. Faults (a full disk, a read-only folder, a missing file) run in a
// child process and must leave the archive byte for byte as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "base/streams.h"
#include "support/bookbuilder.h"
#include "zipftp/logic/zipwork.h"

using testsupport::TempDir;
using zipftp::ZipRow;
using zipftp::ZipWork;
namespace fs = std::filesystem;

namespace {

// A peer program's exit status; its output goes to `out`.
int Peer(const std::vector<std::string>& argv, std::string* out) { return testsupport::Run(argv, out); }

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(base::WriteWholeFile(path, bytes)) << path;
}

std::string Python(const std::string& script, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  int rc = testsupport::Run(argv, &out);
  EXPECT_EQ(rc, 0) << out;
  return out;
}

// "name size compress_type" per line, as Python's zipfile reads the archive.
std::string PeerListing(const std::string& archive) {
  return Python(
      "import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.file_size, i.compress_type)",
      {archive});
}

std::vector<std::string> Names(const ZipWork& zip) {
  std::vector<ZipRow> rows;
  EXPECT_EQ(zip.List(rows), "");
  std::vector<std::string> names;
  for (const ZipRow& r : rows) names.push_back(r.storedName);
  return names;
}

// Runs `change` in a child process (after `setup` there) and returns its
// message: limits and a changed user stay in the child.
std::string InChild(const std::function<void()>& setup, const std::function<std::string()>& change) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setup();
    std::string message = change();
    if (write(fds[1], message.data(), message.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string message;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return message;
}

class ZipWorkTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string archive = dir.File("work.zip");
};

}  // namespace

TEST_F(ZipWorkTest, CreateReplacesAnExistingFileWithAnEmptyArchive) {
  Write(archive, "the reader said Yes to losing this");
  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 6, ""), "");
  EXPECT_TRUE(zip.IsOpen());
  EXPECT_TRUE(Names(zip).empty());
  EXPECT_EQ(Read(archive).size(), 22u);
  EXPECT_EQ(PeerListing(archive), "");
}

TEST_F(ZipWorkTest, AddsAFolderTreeUnderItsOwnNameAndSingleFilesWithoutPaths) {
  std::string text(5000, 'x');
  Write(dir.File("outer/docs/a.txt"), text);
  Write(dir.File("outer/docs/sub/b.bin"), std::string("\0\1\2\3", 4));
  fs::create_directories(dir.File("outer/docs/empty"));
  fs::create_directory_symlink(dir.File("outer"), dir.File("outer/docs/loop"));
  Write(dir.File("elsewhere/a.txt"), "a different a.txt");

  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 9, ""), "");
  ASSERT_EQ(zip.AddFolder(dir.File("outer/docs/")), "");
  ASSERT_EQ(zip.AddFiles({dir.File("elsewhere/a.txt")}), "");
  // Adding again replaces, never duplicates.
  ASSERT_EQ(zip.AddFiles({dir.File("elsewhere/a.txt")}), "");

  std::vector<ZipRow> rows;
  ASSERT_EQ(zip.List(rows), "");
  ASSERT_EQ(rows.size(), 3u);  // folders are not listed
  EXPECT_EQ(rows[0].storedName, "docs/a.txt");
  EXPECT_EQ(rows[0].name, "a.txt");
  EXPECT_EQ(rows[0].path, "docs/");
  EXPECT_EQ(rows[0].size, 5000u);
  EXPECT_LT(rows[0].packed, 100u);
  EXPECT_GE(rows[0].ratio, 98);
  EXPECT_FALSE(rows[0].encrypted);
  EXPECT_NE(rows[0].dosDate, 0);
  EXPECT_EQ(rows[1].storedName, "docs/sub/b.bin");
  EXPECT_EQ(rows[1].path, "docs/sub/");
  EXPECT_EQ(rows[2].storedName, "a.txt");
  EXPECT_EQ(rows[2].path, "");

  EXPECT_EQ(PeerListing(archive),
            "docs/ 0 0\ndocs/a.txt 5000 8\ndocs/empty/ 0 0\ndocs/sub/ 0 0\ndocs/sub/b.bin 4 8\na.txt 17 8\n");
  std::string out;
  EXPECT_EQ(Peer({"unzip", "-t", archive}, &out), 0) << out;
  EXPECT_EQ(Peer({"unzip", "-p", archive, "a.txt"}, &out), 0);
  EXPECT_EQ(out, "a different a.txt");
  EXPECT_EQ(Peer({"unzip", "-p", archive, "docs/a.txt"}, &out), 0);
  EXPECT_EQ(out, text);
}

TEST_F(ZipWorkTest, LevelZeroStoresAndOtherLevelsDeflate) {
  Write(dir.File("f.txt"), std::string(3000, 'q'));
  for (int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    ZipWork zip;
    ASSERT_EQ(zip.Create(archive, level, ""), "");
    ASSERT_EQ(zip.AddFiles({dir.File("f.txt")}), "");
    EXPECT_EQ(PeerListing(archive), level == 0 ? "f.txt 3000 0\n" : "f.txt 3000 8\n");
    std::vector<ZipRow> rows;
    zip.List(rows);
    EXPECT_EQ(rows[0].ratio, level == 0 ? 0 : 99);
  }
}

TEST_F(ZipWorkTest, APasswordEncryptsEveryEntryWithAes256) {
  Write(dir.File("t/one.txt"), "first file");
  Write(dir.File("t/deep/two.txt"), std::string(10000, 'z'));
  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 5, "Tr0ub4dor"), "");
  ASSERT_EQ(zip.AddFolder(dir.File("t")), "");
  std::vector<ZipRow> rows;
  ASSERT_EQ(zip.List(rows), "");
  ASSERT_EQ(rows.size(), 2u);
  for (const ZipRow& r : rows) {
    EXPECT_TRUE(r.encrypted) << r.storedName;
    EXPECT_EQ(zipftp::ListName(r), r.name + "*");
  }

  std::string out;
  EXPECT_EQ(Peer({"7z", "t", "-pTr0ub4dor", archive}, &out), 0) << out;
  EXPECT_EQ(Peer({"7z", "l", "-slt", archive}, &out), 0) << out;
  EXPECT_NE(out.find("Method = AES-256 Deflate"), std::string::npos) << out;
  for (const char* wrong : {"-p", "-pTr0ub4dox"}) {
    EXPECT_NE(Peer({"7z", "t", wrong, archive}, &out), 0) << wrong;
    EXPECT_NE(out.find("Wrong password"), std::string::npos) << out;
  }

  // Opening checks the password on an entry, for our AES archive and for
  // one Info-ZIP encrypted with the traditional method.
  testsupport::BookBuilder traditional;
  traditional.Add("big.txt", std::string(5000, 't')).Add("small.txt", "s");
  traditional.Build(dir.File("trad.zip"), "Tr0ub4dor");
  for (const std::string& path : {archive, dir.File("trad.zip")}) {
    SCOPED_TRACE(path);
    ZipWork again;
    EXPECT_EQ(again.Open(path, 5, "Tr0ub4dor"), "");
    std::string message = again.Open(path, 5, "nope");
    EXPECT_EQ(message.rfind("The archive " + path + " could not be opened.\nThe password is wrong", 0), 0u) << message;
    EXPECT_FALSE(again.IsOpen());
    // Without a password the archive still opens and lists.
    EXPECT_EQ(again.Open(path, 5, ""), "");
    EXPECT_EQ(Names(again).size(), 2u);
  }
}

TEST_F(ZipWorkTest, DeleteTouchesOnlyTheExactStoredNames) {
  for (const char* name : {"report.txt", "report.txt.old", "rep*.txt", "report"})
    Write(dir.File(std::string("files/") + name), name);
  Write(dir.File("docs/report.txt"), "in docs");
  for (const std::string password : {"", "pw"}) {
    SCOPED_TRACE(password);
    ZipWork zip;
    ASSERT_EQ(zip.Create(archive, 6, password), "");
    ASSERT_EQ(zip.AddFiles({dir.File("files/report.txt"), dir.File("files/report.txt.old"),
                            dir.File("files/rep*.txt"), dir.File("files/report")}),
              "");
    ASSERT_EQ(zip.AddFolder(dir.File("docs")), "");

    ASSERT_EQ(zip.Delete({"rep*.txt"}), "");
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"report.txt", "report.txt.old", "report", "docs/report.txt"}));
    ASSERT_EQ(zip.Delete({"report.txt", "REPORT", "no such entry"}), "");
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"report.txt.old", "report", "docs/report.txt"}));
    std::string out;
    if (password.empty()) EXPECT_EQ(Peer({"unzip", "-t", archive}, &out), 0) << out;
    else EXPECT_EQ(Peer({"7z", "t", "-p" + password, archive}, &out), 0) << out;
  }
}

TEST_F(ZipWorkTest, DeletingTheLastEntryLeavesAnEmptyArchive) {
  Write(dir.File("only.txt"), "only");
  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 6, ""), "");
  ASSERT_EQ(zip.AddFiles({dir.File("only.txt")}), "");
  ASSERT_EQ(zip.Delete({"only.txt"}), "");
  EXPECT_TRUE(fs::exists(archive));
  EXPECT_TRUE(Names(zip).empty());
  EXPECT_EQ(PeerListing(archive), "");
}

TEST_F(ZipWorkTest, ListsDosTimesAndEntriesOfOtherTools) {
  // Python writes the times as given; midnight is the MS-DOS time 0.
  Python(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "z.writestr(zipfile.ZipInfo('noon.txt', (2021, 6, 15, 12, 30, 44)), 'n' * 10)\n"
      "z.writestr(zipfile.ZipInfo('midnight.txt', (1999, 12, 31, 0, 0, 0)), '')\n"
      "z.writestr(zipfile.ZipInfo('sub/'), '')\n",
      {archive});
  ZipWork zip;
  ASSERT_EQ(zip.Open(archive, 9, ""), "");
  std::vector<ZipRow> rows;
  ASSERT_EQ(zip.List(rows), "");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].dosDate, ((2021 - 1980) << 9) | (6 << 5) | 15);
  EXPECT_EQ(rows[0].dosTime, (12 << 11) | (30 << 5) | 22);
  EXPECT_EQ(rows[0].ratio, 0);  // stored
  EXPECT_EQ(rows[1].dosTime, 0);
  EXPECT_EQ(rows[1].size, 0u);
  EXPECT_EQ(rows[1].ratio, 0);
}

TEST_F(ZipWorkTest, ListsSizesBeyondFourGigabytes) {
  // A ZIP64 central directory entry that claims 5,000,000,000 bytes; the
  // list reads only the directory, so five stored bytes stand in for them.
  Python(
      "import struct, sys\n"
      "name, data = b'huge.bin', b'hello'\n"
      "z64 = struct.pack('<HHQQ', 1, 16, 5000000000, len(data))\n"
      "local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 0, 0x6000, 0x5022, 0, 0xFFFFFFFF, 0xFFFFFFFF,"
      " len(name), len(z64)) + name + z64 + data\n"
      "cd = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 0, 0x6000, 0x5022, 0, 0xFFFFFFFF,"
      " 0xFFFFFFFF, len(name), len(z64), 0, 0, 0, 0, 0) + name + z64\n"
      "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(cd), len(local), 0)\n"
      "open(sys.argv[1], 'wb').write(local + cd + end)\n",
      {archive});
  std::string out;
  ASSERT_EQ(Peer({"unzip", "-l", archive}, &out), 0) << out;
  ASSERT_NE(out.find("5000000000"), std::string::npos) << out;
  ZipWork zip;
  ASSERT_EQ(zip.Open(archive, 9, ""), "");
  std::vector<ZipRow> rows;
  ASSERT_EQ(zip.List(rows), "");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size, 5000000000u);
  EXPECT_EQ(rows[0].packed, 5u);
  EXPECT_EQ(rows[0].ratio, 100);
}

TEST_F(ZipWorkTest, DamagedArchivesGiveAMessage) {
  testsupport::BookBuilder book;
  book.Add("a.txt", std::string(2000, 'a')).Add("b.txt", "b");
  std::string good = book.Bytes("");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a zip", std::string(500, '\x42')},
      {"cut short", good.substr(0, good.size() - 30)},
      {"directory offset wrong", [&] {
         std::string b = good;
         b[b.size() - 6] ^= 0x40;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(archive, c.bytes);
    ZipWork zip;
    std::string message = zip.Open(archive, 9, "");
    EXPECT_EQ(message, "The archive " + archive + " could not be opened.\nIt is damaged or is not a ZIP archive.");
    EXPECT_FALSE(zip.IsOpen());
  }
  ZipWork zip;
  EXPECT_EQ(zip.Open(dir.File("missing.zip"), 9, ""),
            "The archive " + dir.File("missing.zip") + " could not be opened.\nThe file does not exist.");
}

TEST_F(ZipWorkTest, AFailedChangeLeavesTheArchiveAsItWas) {
  Write(dir.File("in/small.txt"), "small");
  std::string big;
  for (int i = 0; i < 200000; ++i) big += std::to_string(i * 7919u % 104729u);
  Write(dir.File("in/big.txt"), big);
  fs::create_directories(dir.File("ro"));
  std::string kept = dir.File("ro/kept.zip");
  {
    ZipWork zip;
    ASSERT_EQ(zip.Create(kept, 6, ""), "");
    ASSERT_EQ(zip.AddFiles({dir.File("in/small.txt")}), "");
  }
  const std::string before = Read(kept);
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.File("ro"))) names.push_back(e.path().filename());
    return names;
  };
  // The tests run as root, who may write anywhere: a child turns into nobody.
  fs::permissions(dir.Path(), fs::perms(0755));
  fs::permissions(dir.File("in"), fs::perms(0755));
  auto asNobody = [] {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
  };
  auto fileLimit = [] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  struct Case {
    const char* what;
    bool readOnlyFolder;
    std::function<void()> setup;
    std::function<std::string(ZipWork&)> change;
    std::string reason;
  };
  const Case cases[] = {
      {"missing file", false, [] {},
       [&](ZipWork& z) { return z.AddFiles({dir.File("in/small.txt"), dir.File("in/gone.txt")}); },
       "The file " + dir.File("in/gone.txt") + " could not be read: The file does not exist."},
      {"read-only folder, add", true, asNobody, [&](ZipWork& z) { return z.AddFiles({dir.File("in/big.txt")}); },
       "The file or its folder is locked or read-only."},
      {"read-only folder, delete", true, asNobody, [&](ZipWork& z) { return z.Delete({"small.txt"}); },
       "The file or its folder is locked or read-only."},
      {"read-only archive", false, [&] { fs::permissions(kept, fs::perms(0444)); },
       [&](ZipWork& z) { return z.AddFiles({dir.File("in/small.txt")}); },
       "The file or its folder is locked or read-only."},
      {"read-only archive, delete", false, [&] { fs::permissions(kept, fs::perms(0444)); },
       [&](ZipWork& z) { return z.Delete({"small.txt"}); }, "The file or its folder is locked or read-only."},
      {"full disk", false, fileLimit, [&](ZipWork& z) { return z.AddFiles({dir.File("in/big.txt")}); },
       "There is not enough room on the disk."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(dir.File("ro"), fs::perms(c.readOnlyFolder ? 0555 : 0755));
    std::string message = InChild(c.setup, [&] {
      ZipWork zip;
      std::string open = zip.Open(kept, 6, "");
      return open.empty() ? c.change(zip) : "open: " + open;
    });
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("The archive was not changed."), std::string::npos) << message;
    EXPECT_EQ(Read(kept), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"kept.zip"});
    fs::permissions(kept, fs::perms(0644));
  }
  fs::permissions(dir.File("ro"), fs::perms(0755));
}
