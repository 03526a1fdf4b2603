// The ZIP widget's archive work against real peers: Info-ZIP unzip, 7-Zip and
// Python's zipfile read what it writes; archives it opens are made by zip and
// Python. Faults (a full disk, a read-only folder, a missing file) run in a
// child process and must leave the archive byte for byte as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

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

// Used to compare whole archives byte for byte before and after a change.
std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

// Parent folders are made on the way, so a test can name a nested path directly. A failed ASSERT
// leaves only this helper, and the test itself goes on.
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(base::WriteWholeFile(path, bytes)) << path;
}

// The script is passed inline, so args begin at sys.argv[1]. A failing script is recorded but does
// not stop the test, and its output is still returned.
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

// Takes a fresh listing on each call, so it shows the archive as it stands after the latest
// change. Stored names are returned rather than shown ones, because two different stored names can
// read alike.
std::vector<std::string> Names(ZipWork& zip) {
  std::vector<ZipRow> rows;
  EXPECT_EQ(zip.List(rows), "");
  std::vector<std::string> names;
  for (const ZipRow& r : rows) names.push_back(r.storedName);
  return names;
}

// Runs `change` in a child process (after `setup` there) and returns its
// message: limits and a changed user stay in the child.
std::string InChild(const std::function<void()>& setup, const std::function<std::string()>& change) {
  // The pipe carries the child's message back. Only that text and the exit status reach the
  // parent; other changes to the child's memory stay there.
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setup();
    std::string message = change();
    if (write(fds[1], message.data(), message.size()) < 0) _exit(2);
    // _exit skips the exit handlers and stdio buffers inherited from the parent, and the child
    // never returns into the test that forked it. Any status other than 0 fails the check in the
    // parent.
    _exit(0);
  }
  // The parent must give up its own copy of the writing end, or the read loop below would never
  // see the end of the message.
  close(fds[1]);
  std::string message;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained. The other way round, a message larger than the pipe's
  // buffer would block the child while the parent waited for it.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return message;
}

// The rows of the last listing whose stored names are these, in order.
std::vector<ZipRow> RowsNamed(ZipWork& zip, const std::vector<std::string>& storedNames) {
  // The result follows the listing's order, not that of storedNames. When an archive holds a name
  // twice, both rows are picked.
  std::vector<ZipRow> rows, picked;
  EXPECT_EQ(zip.List(rows), "");
  for (const ZipRow& r : rows)
    if (std::find(storedNames.begin(), storedNames.end(), r.storedName) != storedNames.end()) picked.push_back(r);
  return picked;
}

// An archive written byte by byte, for what no ZIP tool writes: lying sizes,
// names that are not what their flag says. Each entry's data is stored as
// given; the sizes in both headers are the given ones.
struct RawEntry {
  std::string name;
  std::string data;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  // Neither size is derived from data when the archive is written, so an entry can claim any size
  // while its real bytes still decide where the next entry begins.
  uint32_t compressedSize = 0;
  uint32_t size = 0;
};

// Appends the low bytes of v, least significant first, as ZIP fields are stored: 0x5022 in two
// bytes becomes 22 50.
void Le(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

RawEntry Stored(std::string name, std::string data, uint16_t flags = 0) {
  RawEntry e{std::move(name), std::move(data), flags};
  // Reads e.data and not the parameter, whose content has been moved away by now.
  e.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
  e.compressedSize = e.size = static_cast<uint32_t>(e.data.size());
  return e;
}

// Local entries and the directory grow side by side in two strings and are joined at the end.
// Offsets are therefore positions in local, which is placed at the start of the file.
std::string RawArchive(const std::vector<RawEntry>& entries) {
  std::string local, central;
  for (const RawEntry& e : entries) {
    // The run of fields both headers share, from the flags to the length of the extra field, which
    // is 0. Writing it once keeps the two accounts of an entry equal.
    auto common = [&](std::string& h) {
      Le(h, e.flags, 2), Le(h, e.method, 2), Le(h, 0x6000, 2), Le(h, 0x5022, 2);
      Le(h, e.crc, 4), Le(h, e.compressedSize, 4), Le(h, e.size, 4), Le(h, e.name.size(), 2), Le(h, 0, 2);
    };
    std::string c;
    Le(c, 0x02014b50, 4), Le(c, 20, 2), Le(c, 20, 2), common(c);
    // The last field is where the entry's local header starts, so it must be taken before that
    // header is appended below. After a first entry "good.txt" holding "hello" the second starts
    // at 30 + 8 + 5 = 43.
    Le(c, 0, 2), Le(c, 0, 2), Le(c, 0, 2), Le(c, 0, 4), Le(c, local.size(), 4);
    central += c + e.name;
    Le(local, 0x04034b50, 4), Le(local, 20, 2), common(local);
    local += e.name + e.data;
  }
  std::string end;
  // The end record counts the entries twice, for this disk and in total, then gives the
  // directory's size and its offset. The offset equals local.size() because the directory directly
  // follows the entries.
  Le(end, 0x06054b50, 4), Le(end, 0, 4), Le(end, entries.size(), 2), Le(end, entries.size(), 2);
  Le(end, central.size(), 4), Le(end, local.size(), 4), Le(end, 0, 2);
  return local + central + end;
}

// The traditional password method on `plain`, as a writer applies it: the
// 12-byte header (ending in the check byte) and the data, both encrypted.
std::string TraditionalEncrypt(const std::string& password, uint8_t check, const std::string& plain) {
  // The CRC-32 table for single bytes, built on the first call and kept for later ones.
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
  // Order matters: k1 takes the low byte of the new k0, and k2 the top byte of the new k1.
  auto step = [&](uint8_t p) {
    k0 = table[(k0 ^ p) & 0xFF] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
  };
  // The password only sets the keys. Nothing is put out until all of its bytes have been mixed in.
  for (unsigned char c : password) step(c);
  // The first eleven header bytes are a fixed filler, so equal input gives equal output. A reader
  // decrypts the twelfth and compares it with the expected check byte to test the password.
  std::string header(11, '\x5a');
  header += static_cast<char>(check);
  std::string out;
  out.reserve(12 + plain.size());
  // The cast gives both pointers the same type, which the braced list needs for its element type
  // to be deduced.
  for (const std::string* part : {static_cast<const std::string*>(&header), &plain})
    for (unsigned char p : *part) {
      uint32_t t = (k2 & 0xFFFF) | 2;
      out += static_cast<char>(p ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8));
      // The keys advance with the plain byte, after it has been encrypted. A decrypting reader
      // recovers the same byte and so stays in step.
      step(p);
    }
  return out;
}

// Bytes this process has read through system calls so far.
uint64_t BytesRead() {
  // Linux counts here the bytes returned by read calls, including those served from the cache. The
  // figure is a running total, so callers take the difference of two calls.
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

class ZipWorkTest : public ::testing::Test {
 protected:
  // Must stay above archive, whose initial value asks dir for the path. Each test gets a new
  // fixture, so work.zip does not exist until the test makes it.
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
  // The old text is longer than 22 bytes, so this also shows that the file was cut down to a bare
  // end record and not written over in place.
  EXPECT_EQ(Read(archive).size(), 22u);
  EXPECT_EQ(PeerListing(archive), "");
}

TEST_F(ZipWorkTest, AddsAFolderTreeUnderItsOwnNameAndSingleFilesWithoutPaths) {
  std::string text(5000, 'x');
  Write(dir.File("outer/docs/a.txt"), text);
  Write(dir.File("outer/docs/sub/b.bin"), std::string("\0\1\2\3", 4));
  fs::create_directories(dir.File("outer/docs/empty"));
  // The link points back to the folder's own parent, so a walk that followed it would go round
  // without end. The listings below have no entry for it.
  fs::create_directory_symlink(dir.File("outer"), dir.File("outer/docs/loop"));
  Write(dir.File("elsewhere/a.txt"), "a different a.txt");

  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 9, ""), "");
  // The trailing slash must not lose the folder's name: the entries still begin with "docs/", and
  // nothing of "outer" appears.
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
  // The packed size is not 0, but the saving is above 99.5 percent and is rounded to a whole
  // number.
  EXPECT_EQ(rows[0].ratio, "100%");
  EXPECT_FALSE(rows[0].encrypted);
  EXPECT_NE(rows[0].dosDate, 0);
  EXPECT_EQ(rows[1].storedName, "docs/sub/b.bin");
  EXPECT_EQ(rows[1].path, "docs/sub/");
  EXPECT_EQ(rows[2].storedName, "a.txt");
  EXPECT_EQ(rows[2].path, "");

  // Python also shows the folder entries the widget's list leaves out, including the empty folder.
  // They are stored with size 0, and b.bin is deflated although it has only 4 bytes.
  EXPECT_EQ(PeerListing(archive),
            "docs/ 0 0\ndocs/a.txt 5000 8\ndocs/empty/ 0 0\ndocs/sub/ 0 0\ndocs/sub/b.bin 4 8\na.txt 17 8\n");
  std::string out;
  EXPECT_EQ(Peer({"unzip", "-t", archive}, &out), 0) << out;
  EXPECT_EQ(Peer({"unzip", "-p", archive, "a.txt"}, &out), 0);
  // Both files are called a.txt, and the folder prefix alone keeps them apart. Reading each one
  // back shows that neither replaced the other.
  EXPECT_EQ(out, "a different a.txt");
  EXPECT_EQ(Peer({"unzip", "-p", archive, "docs/a.txt"}, &out), 0);
  EXPECT_EQ(out, text);
}

TEST_F(ZipWorkTest, LevelZeroStoresAndOtherLevelsDeflate) {
  Write(dir.File("f.txt"), std::string(3000, 'q'));
  // Every round creates the same archive again, so each level starts from an empty one. In the
  // peer's listing method 0 is stored and 8 is deflated.
  for (int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    ZipWork zip;
    ASSERT_EQ(zip.Create(archive, level, ""), "");
    ASSERT_EQ(zip.AddFiles({dir.File("f.txt")}), "");
    EXPECT_EQ(PeerListing(archive), level == 0 ? "f.txt 3000 0\n" : "f.txt 3000 8\n");
    std::vector<ZipRow> rows;
    zip.List(rows);
    EXPECT_EQ(rows[0].ratio, level == 0 ? "0%" : "99%");
  }
}

TEST_F(ZipWorkTest, ANewArchiveGetsTheTraditionalMethodThatEveryPeerReads) {
  Write(dir.File("t/one.txt"), "first file");
  Write(dir.File("t/deep/two.txt"), std::string(10000, 'z'));
  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 5, "Tr0ub4dor"), "");
  ASSERT_EQ(zip.AddFolder(dir.File("t")), "");
  std::vector<ZipRow> rows;
  ASSERT_EQ(zip.List(rows), "");
  ASSERT_EQ(rows.size(), 2u);
  for (const ZipRow& r : rows) {
    // No method was asked for: with a password and no encrypted entries to follow, the traditional
    // one is the default.
    EXPECT_EQ(r.encryption, zipftp::Encryption::Traditional) << r.storedName;
    EXPECT_EQ(zipftp::ListName(r), r.name + "*");
  }

  std::string out;
  EXPECT_EQ(Peer({"unzip", "-t", "-P", "Tr0ub4dor", archive}, &out), 0) << out;
  EXPECT_EQ(Peer({"unzip", "-p", "-P", "Tr0ub4dor", archive, "t/one.txt"}, &out), 0) << out;
  EXPECT_EQ(out, "first file");
  EXPECT_EQ(Peer({"7z", "t", "-pTr0ub4dor", archive}, &out), 0) << out;
  EXPECT_EQ(Peer({"7z", "l", "-slt", archive}, &out), 0) << out;
  EXPECT_NE(out.find("Method = ZipCrypto Deflate"), std::string::npos) << out;
  EXPECT_EQ(Python("import sys, zipfile\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "print(len(z.read('t/deep/two.txt', pwd=b'Tr0ub4dor')), z.read('t/one.txt', pwd=b'Tr0ub4dor'))",
                   {archive}),
            "10000 b'first file'\n");
  // An empty password and one with a wrong last letter must both fail, otherwise the successes
  // above would not prove that the data is encrypted.
  for (const char* wrong : {"-p", "-pTr0ub4dox"}) EXPECT_NE(Peer({"7z", "t", wrong, archive}, &out), 0) << wrong;

  // Opening checks the password on an entry, for ours and for one Info-ZIP
  // encrypted.
  testsupport::BookBuilder infozip;
  infozip.Add("big.txt", std::string(5000, 't')).Add("small.txt", "s");
  infozip.Build(dir.File("infozip.zip"), "Tr0ub4dor");
  for (const std::string& path : {archive, dir.File("infozip.zip")}) {
    SCOPED_TRACE(path);
    ZipWork again;
    EXPECT_EQ(again.Open(path, 5, "Tr0ub4dor"), "");
    // The object still has the archive open from the line before. The failed attempt must also end
    // that, as IsOpen shows below.
    std::string message = again.Open(path, 5, "nope");
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves its ending open.
    EXPECT_EQ(message.rfind("The archive " + path + " could not be opened.\nThe password is wrong", 0), 0u) << message;
    EXPECT_FALSE(again.IsOpen());
    // Without a password the archive still opens and lists.
    EXPECT_EQ(again.Open(path, 5, ""), "");
    EXPECT_EQ(Names(again).size(), 2u);
  }
}

// Each round lets a peer make an archive with one encrypted entry, adds a second through ZipWork,
// and asks 7-Zip which method both carry.
TEST_F(ZipWorkTest, EntriesAddedToAnArchiveTakeTheMethodItsEncryptedEntriesUse) {
  Write(dir.File("old.txt"), "made elsewhere");
  Write(dir.File("new.txt"), std::string(3000, 'n'));
  struct Case {
    const char* what;
    std::vector<std::string> make;  // the peer's command, without the archive and the file
    const char* method;             // as 7z names it for both entries afterwards
  };
  const Case cases[] = {
      {"7-Zip AES-256", {"7z", "a", "-tzip", "-mem=AES256", "-pPw0rd"}, "AES-256"},
      {"7-Zip AES-128", {"7z", "a", "-tzip", "-mem=AES128", "-pPw0rd"}, "AES-128"},
      {"Info-ZIP traditional", {"zip", "-q", "-j", "-P", "Pw0rd"}, "ZipCrypto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The peer commands add to an archive that exists, so the one from the round before has to go
    // first.
    fs::remove(archive);
    std::vector<std::string> argv = c.make;
    argv.push_back(archive);
    argv.push_back(dir.File("old.txt"));
    std::string out;
    ASSERT_EQ(Peer(argv, &out), 0) << out;
    ZipWork zip;
    // The wrong password is tried on the same object first, to show that a refused opening does
    // not hinder the next one.
    EXPECT_NE(zip.Open(archive, 6, "wrong"), "");
    ASSERT_EQ(zip.Open(archive, 6, "Pw0rd"), "");
    ASSERT_EQ(zip.AddFiles({dir.File("new.txt")}), "");
    EXPECT_EQ(Peer({"7z", "t", "-pPw0rd", archive}, &out), 0) << out;
    EXPECT_EQ(Peer({"7z", "l", "-slt", archive}, &out), 0) << out;
    size_t methods = 0;
    for (size_t at = out.find("Method = "); at != std::string::npos; at = out.find("Method = ", at + 1)) {
      // 7-Zip may name the compression after the encryption, so only the beginning of the value is
      // compared. The 9 skips the length of "Method = ".
      ++methods;
      EXPECT_EQ(out.compare(at + 9, strlen(c.method), c.method), 0) << out.substr(at, 40);
    }
    // Without this count the loop would pass when nothing was found. Two means the old and the new
    // entry were both checked.
    EXPECT_EQ(methods, 2u) << out;
  }
}

TEST_F(ZipWorkTest, OpeningWithAPasswordReadsABoundedPartOfTheProbedEntry) {
  // One entry declares a single byte, but its deflated data holds 4 GiB of
  // zeros: blocks of 1 MiB, each flushed whole so that it can be repeated.
  std::string data;
  {
    z_stream z{};
    // Negative window bits give raw deflate data without the zlib header, the form a ZIP entry
    // holds.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string zeros(1 << 20, '\0');
    std::string block(1 << 16, '\0');
    auto pass = [&](const std::string& in, int flush) {
      std::string got;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
      z.avail_in = static_cast<uInt>(in.size());
      // A full output block means zlib may have more to hand over, so it is called again until it
      // leaves room.
      do {
        z.next_out = reinterpret_cast<Bytef*>(block.data());
        z.avail_out = static_cast<uInt>(block.size());
        deflate(&z, flush);
        got.append(block.data(), block.size() - z.avail_out);
      } while (z.avail_out == 0);
      return got;
    };
    // A full flush ends on a byte boundary and forgets earlier data, so the chunk can be decoded
    // after any copy of itself. 4096 copies of 1 MiB make the 4 GiB.
    const std::string chunk = pass(zeros, Z_FULL_FLUSH);
    for (int i = 0; i < 4096; ++i) data += chunk;
    data += pass("", Z_FINISH);
    deflateEnd(&z);
  }
  const uint32_t crcOfOneZero = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("\0"), 1));
  // The check byte is the top byte of the declared CRC, so "pw" passes the header test and the
  // entry's data really has to be read. Flag 1 marks it encrypted and method 8 deflated.
  RawEntry bomb{"bomb.bin", TraditionalEncrypt("pw", crcOfOneZero >> 24, data), 1, 8, crcOfOneZero};
  // The packed size is the true one, including the 12 bytes of encryption header. Only the full
  // size below is false.
  bomb.compressedSize = static_cast<uint32_t>(bomb.data.size());
  bomb.size = 1;
  // The plain entry comes first, so the check has to pass over it and find the encrypted one.
  Write(archive, RawArchive({Stored("readme.txt", "not encrypted"), bomb}));

  ZipWork zip;
  const uint64_t before = BytesRead();
  std::string message = zip.Open(archive, 9, "pw");
  const uint64_t read = BytesRead() - before;
  // The password is right, but the data runs past the one byte declared. The message therefore
  // names both possible causes.
  EXPECT_EQ(message, "The archive " + archive +
                         " could not be opened.\nThe password is wrong, or the entry bomb.bin is damaged.");
  // The directory, the end of the file twice over and a few blocks of the
  // entry, against the 4 MB that hold it all.
  EXPECT_LT(read, 1024u * 1024) << "of " << bomb.data.size();
}

TEST_F(ZipWorkTest, DeleteRemovesExactlyTheSelectedRows) {
  // Two stored names that read alike ("caf\x82" in the DOS code page, and
  // "caf\xc3\xa9" in UTF-8 without the flag), the same name twice, and names
  // that begin alike or look like a mask.
  Python("import sys, zipfile, warnings\n"
         "warnings.simplefilter('ignore')\n"
         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "z.writestr('same.txt', 'first same')\n"
         "z.writestr('same.txt', 'second same')\n",
         {archive});
  // The five files get a folder of their own, because the shell's * below must match them and
  // nothing else.
  fs::create_directories(dir.File("files"));
  for (const char* name : {"caf\x82.txt", "caf\xc3\xa9.txt", "report.txt", "report.txt.old", "rep*.txt"})
    Write(dir.File(std::string("files/") + name), std::string("bytes of ") + name);
  std::string out;
  ASSERT_EQ(testsupport::Run({"sh", "-c", "cd \"$0\" && zip -q \"$1\" *", dir.File("files"), archive}, &out), 0)
      << out;

  ZipWork zip;
  ASSERT_EQ(zip.Open(archive, 6, ""), "");
  std::vector<ZipRow> rows;
  ASSERT_EQ(zip.List(rows), "");
  std::vector<std::string> shown;
  for (const ZipRow& r : rows) shown.push_back(r.name);
  // Makes sure the trap is set: the two differently stored names really do look the same in the
  // list, so a delete by shown name would take both.
  ASSERT_EQ(std::count(shown.begin(), shown.end(), "caf\xc3\xa9.txt"), 2) << testing::PrintToString(shown);
  ASSERT_EQ(std::count(shown.begin(), shown.end(), "same.txt"), 2);

  // nth is lowered only when the name matches, so it counts matches and not rows:
  // rowOf("same.txt", 1) passes over the first and returns the second. The rows come from the
  // listing made before the delete.
  auto rowOf = [&](const std::string& stored, int nth = 0) {
    for (const ZipRow& r : rows)
      if (r.storedName == stored && nth-- == 0) return r;
    ADD_FAILURE() << "no row " << stored;
    return ZipRow();
  };
  // The DOS-named café, the second "same.txt" and the mask-like name go.
  ASSERT_EQ(zip.Delete({rowOf("caf\x82.txt"), rowOf("same.txt", 1), rowOf("rep*.txt")}), "");
  // Sorted on both sides, since this test is about which entries remain and not about their order.
  std::vector<std::string> left = Names(zip);
  std::sort(left.begin(), left.end());
  // Seven entries less three. Taken as a mask, "rep*.txt" would also have matched report.txt,
  // which is still here.
  EXPECT_EQ(left, (std::vector<std::string>{"caf\xc3\xa9.txt", "report.txt", "report.txt.old", "same.txt"}));
  ASSERT_EQ(Peer({"unzip", "-t", archive}, &out), 0) << out;
  EXPECT_EQ(Peer({"unzip", "-l", archive}, &out), 0);
  EXPECT_NE(out.find("4 files"), std::string::npos) << out;
  EXPECT_EQ(Peer({"unzip", "-p", archive, "same.txt"}, &out), 0);
  EXPECT_EQ(out, "first same");
  EXPECT_EQ(Peer({"unzip", "-p", archive, "caf\xc3\xa9.txt"}, &out), 0);
  EXPECT_EQ(out, "bytes of caf\xc3\xa9.txt");

  // A row of an older listing names nothing once its place holds another
  // entry: nothing is deleted.
  std::string message = zip.Delete({rowOf("report.txt.old")});
  // The row was listed when seven entries existed. After the delete its position no longer belongs
  // to that entry, and the mismatch is reported instead of removing whatever is there now.
  EXPECT_NE(message.find("It was changed by another program since it was listed."), std::string::npos) << message;
  EXPECT_EQ(Names(zip).size(), 4u);
}

TEST_F(ZipWorkTest, DeletingTheLastEntryLeavesAnEmptyArchive) {
  Write(dir.File("only.txt"), "only");
  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 6, ""), "");
  ASSERT_EQ(zip.AddFiles({dir.File("only.txt")}), "");
  ASSERT_EQ(zip.Delete(RowsNamed(zip, {"only.txt"})), "");
  // The file itself must stay, as a valid archive with no entries, so that more can be added
  // later.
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
  // Three entries were written, but "sub/" is a folder and is not listed.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].dosDate, ((2021 - 1980) << 9) | (6 << 5) | 15);
  // The 44 seconds are stored halved, as 22.
  EXPECT_EQ(rows[0].dosTime, (12 << 11) | (30 << 5) | 22);
  EXPECT_EQ(rows[0].ratio, "0%");  // stored
  EXPECT_EQ(rows[1].dosTime, 0);
  EXPECT_EQ(rows[1].size, 0u);
  // An empty entry has no size to divide by, and its ratio is given as 0%.
  EXPECT_EQ(rows[1].ratio, "0%");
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
  // A peer reads the handmade archive first. If the bytes above were wrong, the test would stop
  // here and not blame ZipWork.
  ASSERT_EQ(Peer({"unzip", "-l", archive}, &out), 0) << out;
  ASSERT_NE(out.find("5000000000"), std::string::npos) << out;
  ZipWork zip;
  ASSERT_EQ(zip.Open(archive, 9, ""), "");
  std::vector<ZipRow> rows;
  ASSERT_EQ(zip.List(rows), "");
  ASSERT_EQ(rows.size(), 1u);
  // A size cut to 32 bits would show as 5000000000 - 4294967296 = 705032704.
  EXPECT_EQ(rows[0].size, 5000000000u);
  EXPECT_EQ(rows[0].packed, 5u);
  EXPECT_EQ(rows[0].ratio, "100%");
}

TEST_F(ZipWorkTest, DamagedArchivesGiveAMessage) {
  testsupport::BookBuilder book;
  book.Add("a.txt", std::string(2000, 'a')).Add("b.txt", "b");
  // The second case below takes 30 bytes off this archive: the whole 22-byte end record and the
  // last 8 bytes of the directory.
  std::string good = book.Bytes("");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a zip", std::string(500, '\x42')},
      {"cut short", good.substr(0, good.size() - 30)},
      {"end record only, pointing nowhere", [] {
         // The record claims three entries in a directory of 200 bytes at offset 0, while the
         // whole file is only these 22 bytes.
         std::string end;
         Le(end, 0x06054b50, 4), Le(end, 0, 4), Le(end, 3, 2), Le(end, 3, 2), Le(end, 200, 4), Le(end, 0, 4),
             Le(end, 0, 2);
         return end;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(archive, c.bytes);
    ZipWork zip;
    std::string message = zip.Open(archive, 9, "");
    EXPECT_EQ(message, "The archive " + archive + " could not be opened.\nIt is damaged or is not a ZIP archive.");
    // Unlike an archive damaged in part, these give nothing to list, so the object stays closed.
    EXPECT_FALSE(zip.IsOpen());
  }
  ZipWork zip;
  // A file that does not exist gets its own reason and is not called damaged.
  EXPECT_EQ(zip.Open(dir.File("missing.zip"), 9, ""),
            "The archive " + dir.File("missing.zip") + " could not be opened.\nThe file does not exist.");
}

TEST_F(ZipWorkTest, AnArchiveDamagedInPartListsWhatCanBeReadAndSaysWhatIsWrong) {
  RawEntry lying = Stored("bad.txt", "world");
  // In a ZIP header 0xFFFFFFFF refers to a 64-bit value in the extra field, and RawArchive writes
  // none.
  lying.compressedSize = lying.size = 0xFFFFFFFF;
  testsupport::BookBuilder book;
  book.Add("a.txt", std::string(2000, 'a')).Add("b.txt", "b");
  std::string shifted = book.Bytes("");
  // The offset is the four bytes before the 2-byte comment length, so its lowest byte is sixth
  // from the end. Flipping 0x40 moves the offset by 64.
  shifted[shifted.size() - 6] ^= 0x40;  // the directory's stored offset
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;  // shown names
    std::string problem;
  };
  const Case cases[] = {
      {"a size of 0xFFFFFFFF without its 64-bit value",
       RawArchive({Stored("good.txt", "hello"), lying, Stored("after.txt", "x")}),
       {"good.txt", "after.txt"},
       "The entry \"bad.txt\" gives its size or place as 0xFFFFFFFF without the 64-bit value that should stand "
       "for it; it cannot be read."},
      {"a name flagged as UTF-8 that is not",
       RawArchive({Stored("good.txt", "hello", 0x800), Stored("caf\xe9.txt", "world", 0x800)}),
       {"good.txt", "caf\xef\xbf\xbd.txt"},
       "The name of entry 2, \"caf\xef\xbf\xbd.txt\", is not valid UTF-8 although the entry says it is."},
      {"a directory offset that is wrong", shifted, {"a.txt", "b.txt"}, "The ZIP library refuses it: "},
  };
  Write(dir.File("more.txt"), "more");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(archive, c.bytes);
    ZipWork zip;
    // None of these entries is encrypted, so the password given has nothing to be checked against
    // and must not get in the way.
    std::string message = zip.Open(archive, 9, "pw");
    EXPECT_TRUE(zip.IsOpen());
    // Only the beginning is compared, because in the last case the ZIP library's own wording
    // follows the colon.
    EXPECT_EQ(message.rfind("The archive " + archive + " is damaged:\n" + c.problem, 0), 0u) << message;
    EXPECT_NE(message.find("\nThe entries that can be read are listed; the archive can be read but not changed."),
              std::string::npos)
        << message;
    std::vector<ZipRow> rows;
    ASSERT_EQ(zip.List(rows), "");
    std::vector<std::string> shown;
    for (const ZipRow& r : rows) shown.push_back(r.name);
    EXPECT_EQ(shown, c.rows);
    // Adding and deleting are both refused, even though the delete names rows that were listed
    // properly. The comparison below shows that no byte was touched.
    EXPECT_NE(zip.AddFiles({dir.File("more.txt")}).find("It is damaged and can only be read."), std::string::npos);
    EXPECT_NE(zip.Delete(rows).find("It is damaged and can only be read."), std::string::npos);
    EXPECT_EQ(Read(archive), c.bytes);
  }
}

TEST_F(ZipWorkTest, RatiosAndPackedSizesReadAsUnzipShowsThem) {
  // size, packed, the "Cmpr" column of unzip -v for entries of those sizes.
  struct Case {
    uint64_t size, packed;
    const char* ratio;
  };
  // The figures show two roundings, first to tenths of a percent and then to whole ones. 10000
  // packed to 9955 saves 0.45 percent, which becomes 0.5 and then 1, while 1000 packed to 996
  // saves 0.4 and gives 0. Growth is rounded the same way below zero.
  const Case cases[] = {
      {0, 0, "0%"},          {0, 5, "0%"},           {1, 1, "0%"},
      {100, 1, "99%"},       {100, 50, "50%"},       {100, 149, "-49%"},
      {100, 151, "-51%"},    {1000, 995, "1%"},      {1000, 996, "0%"},
      {10000, 9955, "1%"},   {10000, 9945, "1%"},    {10000, 10045, "-1%"},
      {1000, 1049, "-5%"},   {1000, 1005, "-1%"},    {1, 17, "-1600%"},
      {1, 1000000, "-99999900%"},                    {2000001, 1000, "100%"},
      {3000000, 4000000, "-33%"},                    {2000000000, 3000000000, "-50%"},
      // Past 32 bits unzip itself wraps; the sums here are the true ones.
      {1, 4294967294, "-429496729300%"},             {5000000000, 5, "100%"},
      {1, UINT64_MAX, "-1844674407370955161400%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zipftp::CompressionRatio(c.size, c.packed), c.ratio) << c.size << " " << c.packed;

  // Entries Info-ZIP made, each shown as unzip -v shows it: stored, empty,
  // deflated, incompressible, with and without the password.
  Write(dir.File("in/empty.txt"), "");
  Write(dir.File("in/text.txt"), std::string(10000, 't'));
  Write(dir.File("in/two.txt"), "ab");
  std::string noise;
  // A small generator with a fixed start gives the same bytes on every run, and its top byte
  // varies enough that deflate gains nothing.
  for (uint32_t i = 0, x = 1; i < 3000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  Write(dir.File("in/noise.bin"), noise);
  std::vector<std::string> files = {dir.File("in/empty.txt"), dir.File("in/text.txt"), dir.File("in/two.txt"),
                                    dir.File("in/noise.bin")};
  const std::vector<std::vector<std::string>> makes = {
      {"zip", "-q", "-j", "-9"}, {"zip", "-q", "-j", "-0"}, {"zip", "-q", "-j", "-P", "pw"},
      {"zip", "-q", "-j", "-0", "-P", "pw"}};
  for (const auto& make : makes) {
    SCOPED_TRACE(testing::PrintToString(make));
    fs::remove(archive);
    std::vector<std::string> argv = make;
    argv.push_back(archive);
    argv.insert(argv.end(), files.begin(), files.end());
    std::string out;
    ASSERT_EQ(Peer(argv, &out), 0) << out;
    ASSERT_EQ(Peer({"unzip", "-v", archive}, &out), 0) << out;
    ZipWork zip;
    // Opened without a password even where the entries are encrypted, since sizes and names can be
    // read from the directory.
    ASSERT_EQ(zip.Open(archive, 9, ""), "");
    std::vector<ZipRow> rows;
    ASSERT_EQ(zip.List(rows), "");
    ASSERT_EQ(rows.size(), 4u);
    for (const ZipRow& r : rows) {
      // " Length  Method  Size  Cmpr  Date  Time  CRC-32  Name"
      std::string line = out.substr(out.rfind('\n', out.find("  " + r.name + "\n")) + 1);
      // The line found above is the one ending in this file's name. It is cut at its line break so
      // that no column comes from the next row.
      std::istringstream columns(line.substr(0, line.find('\n')));
      std::string length, method, size, cmpr;
      columns >> length >> method >> size >> cmpr;
      EXPECT_EQ(std::to_string(r.size), length) << r.name;
      // Encryption adds its 12-byte header to the packed size, so the two bytes of two.txt stored
      // with a password take 14, a ratio of -600%.
      EXPECT_EQ(std::to_string(r.packed), size) << r.name;
      EXPECT_EQ(r.ratio, cmpr) << r.name;
    }
  }
}

TEST_F(ZipWorkTest, FolderEntriesKeepTheirFoldersOwnRights) {
  Write(dir.File("top/open/a.txt"), "a");
  Write(dir.File("top/closed/b.txt"), "b");
  // Set after the files are written and set exactly, so the umask of the test run has no influence
  // on the expected rights.
  fs::permissions(dir.File("top"), fs::perms(0750));
  fs::permissions(dir.File("top/open"), fs::perms(0755));
  fs::permissions(dir.File("top/closed"), fs::perms(0700));
  ZipWork zip;
  ASSERT_EQ(zip.Create(archive, 6, ""), "");
  ASSERT_EQ(zip.AddFolder(dir.File("top")), "");
  // The upper 16 bits of an entry's external attributes hold the Unix mode, which stat.filemode
  // spells out: 0750 on a folder reads drwxr-x---.
  EXPECT_EQ(Python("import sys, zipfile, stat\n"
                   "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                   "  if i.is_dir(): print(i.filename, stat.filemode(i.external_attr >> 16))",
                   {archive}),
            "top/ drwxr-x---\ntop/closed/ drwx------\ntop/open/ drwxr-xr-x\n");
}

TEST_F(ZipWorkTest, AFailedChangeLeavesTheArchiveAsItWas) {
  Write(dir.File("in/small.txt"), "small");
  std::string big;
  // The number series repeats only after 104729 steps, far beyond deflate's 32 KB window, so the
  // packed file stays much larger than the 4096 bytes allowed in the full-disk case.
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
  // Lists everything in the archive's folder, so a temporary file left behind by a failed change
  // shows up beside kept.zip.
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.File("ro"))) names.push_back(e.path().filename());
    return names;
  };
  // The tests run as root, who may write anywhere: a child turns into nobody.
  fs::permissions(dir.Path(), fs::perms(0755));
  // The child that turns into nobody still has to enter these folders and read the input files, or
  // it would fail for another reason than the one tested.
  fs::permissions(dir.File("in"), fs::perms(0755));
  // An ordinary user is already bound by the folder's rights and is left as is. If the switch
  // fails, status 3 makes the check in InChild fail.
  auto asNobody = [] {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
  };
  auto fileLimit = [] {
    // Going past the file size limit normally kills the process. With the signal ignored the write
    // fails with an error instead, which stands in for a full disk.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  // setup and change both run in the child, in that order, with the archive opened in between.
  // reason is the part of the message that tells the cases apart.
  struct Case {
    const char* what;
    bool readOnlyFolder;
    std::function<void()> setup;
    std::function<std::string(ZipWork&)> change;
    std::string reason;
  };
  // In the first case one file can be read and one cannot, and even the good one must not be
  // added. The read-only archive cases do not switch users, so they must be refused even for root,
  // whose writes the file's mode would not stop.
  const Case cases[] = {
      {"missing file", false, [] {},
       [&](ZipWork& z) { return z.AddFiles({dir.File("in/small.txt"), dir.File("in/gone.txt")}); },
       "The file " + dir.File("in/gone.txt") + " could not be read: The file does not exist."},
      {"read-only folder, add", true, asNobody, [&](ZipWork& z) { return z.AddFiles({dir.File("in/big.txt")}); },
       "The file or its folder is locked or read-only."},
      {"read-only folder, delete", true, asNobody, [&](ZipWork& z) { return z.Delete(RowsNamed(z, {"small.txt"})); },
       "The file or its folder is locked or read-only."},
      {"read-only archive", false, [&] { fs::permissions(kept, fs::perms(0444)); },
       [&](ZipWork& z) { return z.AddFiles({dir.File("in/small.txt")}); },
       "The file or its folder is locked or read-only."},
      {"read-only archive, delete", false, [&] { fs::permissions(kept, fs::perms(0444)); },
       [&](ZipWork& z) { return z.Delete(RowsNamed(z, {"small.txt"})); }, "The file or its folder is locked or read-only."},
      {"full disk", false, fileLimit, [&](ZipWork& z) { return z.AddFiles({dir.File("in/big.txt")}); },
       "There is not enough room on the disk."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set here in the parent, before the child gives up the right to do it.
    fs::permissions(dir.File("ro"), fs::perms(c.readOnlyFolder ? 0555 : 0755));
    std::string message = InChild(c.setup, [&] {
      ZipWork zip;
      std::string open = zip.Open(kept, 6, "");
      // The prefix marks a failure to open, so that it is not mistaken for the failed change the
      // case is about.
      return open.empty() ? c.change(zip) : "open: " + open;
    });
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("The archive was not changed."), std::string::npos) << message;
    EXPECT_EQ(Read(kept), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"kept.zip"});
    // A changed user ends with the child, but file rights do not. Some cases made kept.zip
    // read-only, and the next one needs it writable.
    fs::permissions(kept, fs::perms(0644));
  }
  // The folder is made writable again so that its content can be removed when the test is done.
  fs::permissions(dir.File("ro"), fs::perms(0755));
}

// Archives whose entry "b.txt" is told of twice, in its local header and in
// the list of entries, and unzip -t passes them: where the two accounts
// differ, deleting another row would copy one of them and lose the other,
// so the delete is refused and the archive stays as it was. Where they
// agree (sizes and checksum after the data, as a streaming writer puts
// them) the delete goes through.
TEST_F(ZipWorkTest, DeleteRefusesWhereAKeptEntryCannotBeCopiedExactly) {
  // Equal lengths but different letters, so the three entries differ in checksum and not in size.
  Write(dir.File("files/a.txt"), std::string(300, 'a'));
  Write(dir.File("files/b.txt"), std::string(300, 'b'));
  Write(dir.File("files/c.txt"), std::string(300, 'c'));
  std::string out;
  ASSERT_EQ(testsupport::Run({"sh", "-c", "cd \"$0\" && zip -q \"$1\" a.txt b.txt c.txt", dir.File("files"),
                              dir.File("made.zip")}, &out), 0) << out;
  // Variants of made.zip, or entries written byte by byte with a data
  // descriptor after b.txt's data: MODE NAME.
  const std::string script =
      "import sys, struct, zlib\n"
      "mode, made, out = sys.argv[1:4]\n"
      "data = bytearray(open(made, 'rb').read())\n"
      "b = [i for i in range(len(data)) if data[i:i+4] == b'PK\\x03\\x04' and data[i+30:i+35] == b'b.txt'][0]\n"
      "if mode == 'local-packed-size':\n"
      "    data[b+18:b+22] = struct.pack('<I', struct.unpack('<I', data[b+18:b+22])[0] + 7)\n"
      "else:\n"
      "    local, central = b'', b''\n"
      "    for name, body, described in ((b'a.txt', b'a' * 300, False), (b'b.txt', b'b' * 300, True),\n"
      "                                  (b'c.txt', b'c' * 300, False)):\n"
      "        crc = zlib.crc32(body)\n"
      "        flags = 8 if described else 0\n"
      "        head = (0, 0, 0) if described else (crc, len(body), len(body))\n"
      "        at = len(local)\n"
      "        local += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, flags, 0, 0x6000, 0x5022, *head, len(name), 0)\n"
      "        local += name + body\n"
      "        if described:\n"
      "            told = 0 if mode == 'checksum-in-directory-only' else crc\n"
      "            local += struct.pack('<IIII', 0x08074b50, told, len(body), len(body))\n"
      "        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, flags, 0, 0x6000, 0x5022, crc,\n"
      "                               len(body), len(body), len(name), 0, 0, 0, 0, 0, at) + name\n"
      "    data = local + central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 3, 3, len(central), len(local), 0)\n"
      "open(out, 'wb').write(data)\n";
  // The first mode adds 7 to the packed size in b.txt's local header. The second writes checksum 0
  // after the data while the directory holds the real one. The third has zeros in the local header
  // and the true values after the data, which is a proper streamed entry.
  struct Case {
    const char* mode;
    bool refused;
  } cases[] = {{"local-packed-size", true}, {"checksum-in-directory-only", true}, {"described-after-data", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string path = dir.File(std::string(c.mode) + ".zip");
    Python(script, {c.mode, dir.File("made.zip"), path});
    // The peer accepts all three archives, so a refusal below comes from ZipWork's own comparison
    // and not from an archive that nobody can read.
    ASSERT_EQ(Peer({"unzip", "-t", path}, &out), 0) << out;
    const std::string before = Read(path);
    ZipWork zip;
    ASSERT_EQ(zip.Open(path, 6, ""), "");
    // a.txt is the first entry, so removing it means that b.txt has to be copied to a new place.
    const std::string message = zip.Delete(RowsNamed(zip, {"a.txt"}));
    if (c.refused) {
      EXPECT_NE(message.find("The entry \"b.txt\" says one thing"), std::string::npos) << message;
      EXPECT_NE(message.find("The archive was not changed."), std::string::npos) << message;
      EXPECT_EQ(Read(path), before);
    } else {
      EXPECT_EQ(message, "");
      EXPECT_EQ(Names(zip), (std::vector<std::string>{"b.txt", "c.txt"}));
    }
    // Run again after the attempt: a refused archive still passes as before, and the rewritten one
    // is sound to the peer as well.
    EXPECT_EQ(Peer({"unzip", "-t", path}, &out), 0) << out;
  }
}
