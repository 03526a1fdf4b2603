// The archive reader against damaged, hostile and unusual books: caps by the
// sizes the directory declares, zip64 end records, messages that say what is
// wrong, and a kept directory that follows the file it describes. Books are
// made by Info-ZIP's zip and then patched where a case needs a lie.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "platform/base/ZipArchive.h"
#include "platform/base/archivelimits.h"
#include "platform/base/zipformat.h"
#include "support/bookbuilder.h"

using testsupport::BookBuilder;
using testsupport::TempDir;
namespace zf = platform::zipformat;

namespace {
const std::string kPassword = "abcdefghijklmnopqrstuvwxyzabcdefghijklm";

const unsigned char* U(const std::string& s, size_t at) { return reinterpret_cast<const unsigned char*>(s.data()) + at; }
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& b, size_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// Positions of the directory headers of a plain (not shifted) archive, by name.
std::map<std::string, size_t> Headers(const std::string& zip) {
  std::map<std::string, size_t> at;
  size_t end = zip.size() - 22;
  size_t p = zf::Le32(U(zip, end + 16));
  size_t count = zf::Le16(U(zip, end + 10));
  if (p == 0xFFFFFFFF) {  // zip64: the record before the locator
    size_t record = zip.size() - 22 - 20 - 56;
    p = static_cast<size_t>(zf::Le64(U(zip, record + 48)));
    count = static_cast<size_t>(zf::Le64(U(zip, record + 32)));
  }
  for (size_t i = 0; i < count; ++i) {
    size_t n = zf::Le16(U(zip, p + 28));
    at[zip.substr(p + 46, n)] = p;
    p += 46 + n + zf::Le16(U(zip, p + 30)) + zf::Le16(U(zip, p + 32));
  }
  return at;
}

// What extracting `name` from the book in `bytes` says: the member's bytes,
// or "error: " and the message.
std::string Outcome(const TempDir& dir, const std::string& bytes, const std::string& name) {
  static int n = 0;
  std::string path = dir.File("book" + std::to_string(++n) + ".zip");
  base::WriteWholeFile(path, bytes);
  try {
    book::BookArchive book(path, kPassword);
    base::MemoryStream m;
    if (!book.GetFromZipAsStream(name, m)) return "missing";
    return m.Bytes();
  } catch (const platform::ArchiveError& e) {
    return std::string("error: ") + e.what();
  }
}

// Shifts a zip64 archive behind `stub` as AppendArchive does for plain ones:
// every stored offset moves by `bias`.
std::string AppendZip64(const std::string& stub, std::string zip, int64_t bias) {
  const size_t end = zip.size() - 22, locator = end - 20, record = locator - 56;
  for (const auto& [name, h] : Headers(zip)) {
    // Info-ZIP's -fz keeps the local offset in the zip64 extra field.
    size_t x = h + 46 + zf::Le16(U(zip, h + 28)), xEnd = x + zf::Le16(U(zip, h + 30));
    for (; x + 4 <= xEnd; x += 4 + zf::Le16(U(zip, x + 2))) {
      if (zf::Le16(U(zip, x)) != 1) continue;
      size_t v = x + 4;
      if (zf::Le32(U(zip, h + 24)) == 0xFFFFFFFF) v += 8;
      if (zf::Le32(U(zip, h + 20)) == 0xFFFFFFFF) v += 8;
      if (zf::Le32(U(zip, h + 42)) == 0xFFFFFFFF) Put64(zip, v, zf::Le64(U(zip, v)) + bias);
    }
    if (zf::Le32(U(zip, h + 42)) != 0xFFFFFFFF) Put32(zip, h + 42, static_cast<uint32_t>(zf::Le32(U(zip, h + 42)) + bias));
  }
  Put64(zip, record + 48, zf::Le64(U(zip, record + 48)) + bias);
  Put64(zip, locator + 8, zf::Le64(U(zip, locator + 8)) + bias);
  return stub + zip;
}

std::string Zip64Bytes(const TempDir& dir) {
  // Info-ZIP writes the zip64 end records when forced to: the same records a
  // book of more than 65,535 members carries.
  std::string path = dir.File("z64.zip");
  std::vector<std::string> argv = {"zip", "-q", "-X", "-j", "-fz", "-P", kPassword, path};
  std::filesystem::create_directory(dir.File("src"));
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"settings.dat", "BookTitle=Wide\r\n"}, {"one.kzv", std::string(3000, 'q')}, {"two.kzv", "second"}}) {
    base::WriteWholeFile(dir.File("src/" + name), bytes);
    argv.push_back(dir.File("src/" + name));
  }
  EXPECT_EQ(testsupport::Run(argv), 0);
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}
}  // namespace

TEST(ArchiveZip64, EndRecordsAreNotTakenForAShift) {
  TempDir dir;
  std::string zip = Zip64Bytes(dir);
  ASSERT_EQ(zf::Le32(U(zip, zip.size() - 22 - 20)), zf::kZip64LocatorSignature);
  EXPECT_EQ(testsupport::Run({"unzip", "-qq", "-t", "-P", kPassword, dir.File("z64.zip")}), 0);
  for (int64_t bias : {int64_t{0}, int64_t{5000}, int64_t{777}}) {
    std::string exe = dir.File("exe" + std::to_string(bias));
    base::WriteWholeFile(exe, bias == 0 ? zip : AppendZip64(std::string(5000, '\x90'), zip, bias));
    platform::ZipArchive z;
    z.Open(exe, kPassword);
    EXPECT_TRUE(z.IsZip64());
    EXPECT_EQ(z.Shift(), bias == 0 ? 0 : 5000 - bias) << bias;
    book::BookArchive book(exe, kPassword);
    base::MemoryStream m;
    ASSERT_TRUE(book.GetFromZipAsStream("one.kzv", m)) << bias;
    EXPECT_EQ(m.Bytes(), std::string(3000, 'q')) << bias;
  }
}

// Each case patches one thing and names the words the reader must see.
TEST(ArchiveBounds, DeclaredSizesAndDamageGiveClearMessages) {
  TempDir dir;
  BookBuilder b;
  b.Add("settings.dat", "BookTitle=Bounded\r\n")
      .Add("page.kzv", std::string(4000, 'p'))
      .Add("music.ogg", std::string(3000, 'm'))
      .Add("zeros.txt", std::string(2 << 20, '\0'));
  const std::string zip = b.Bytes(kPassword);
  const auto h = Headers(zip);
  const size_t firstLocal = 0;

  struct Case {
    const char* what;
    const char* member;
    std::function<void(std::string&)> patch;
    std::vector<std::string> says;  // words the message holds
  };
  const Case cases[] = {
      {"a directory entry claiming 4 GB", "page.kzv",
       [&](std::string& z) { Put32(z, h.at("page.kzv") + 24, 0xFFFFFFF0u); },
       {"too large", "picture", "4295.0 MB"}},
      {"text beyond its cap", "settings.dat",
       [&](std::string& z) { Put32(z, h.at("settings.dat") + 24, 17u << 20); },
       {"too large", "text", "16.8 MB"}},
      {"audio within its cap, but more than its data can hold", "music.ogg",
       [&](std::string& z) { Put32(z, h.at("music.ogg") + 24, 17u << 20); },
       {"damaged", "size does not fit"}},
      {"a deflate bomb declaring less than it holds", "zeros.txt",
       [&](std::string& z) { Put32(z, h.at("zeros.txt") + 24, 1000); },
       {"Compressed data invalid"}},
      {"a local header overwritten", "settings.dat",
       [&](std::string& z) { Put32(z, firstLocal, 0x11111111); },
       {"damaged", "no entry where its directory says"}},
      {"a wrong shift: the directory offset one byte off", "page.kzv",
       [&](std::string& z) { Put32(z, z.size() - 22 + 16, zf::Le32(U(z, z.size() - 22 + 16)) + 1); },
       {"damaged"}},
      {"a directory larger than the file", "page.kzv",
       [&](std::string& z) { Put32(z, z.size() - 22 + 12, 0x7FFFFFFF); },
       {"damaged", "outside the file"}},
      {"a directory cut short", "page.kzv",
       [&](std::string& z) { z[z.size() - 22 + 10] = 9; },
       {"damaged"}},
  };
  for (const auto& c : cases) {
    std::string bytes = zip;
    c.patch(bytes);
    std::string got = Outcome(dir, bytes, c.member);
    ASSERT_EQ(got.rfind("error: ", 0), 0u) << c.what << ": " << got.substr(0, 80);
    for (const auto& word : c.says) EXPECT_NE(got.find(word), std::string::npos) << c.what << ": " << got;
    EXPECT_EQ(got.find("Wrong password"), std::string::npos) << c.what << ": " << got;
    EXPECT_EQ(got.find("No such file"), std::string::npos) << c.what << ": " << got;
  }
  // The unpatched book reads, the bomb's member whole.
  EXPECT_EQ(Outcome(dir, zip, "zeros.txt"), std::string(2 << 20, '\0'));
  EXPECT_EQ(Outcome(dir, zip, "settings.dat"), "BookTitle=Bounded\r\n");
}

TEST(ArchiveBounds, CapsFollowTheMemberKind) {
  struct Case { const char* name; const char* kind; };
  const Case cases[] = {{"settings.dat", "text"}, {"Page1.KZV", "picture"}, {"br_bgaudio.ogg", "audio"},
                        {"people.dbf", "table"},  {"intro.flv", "movie"},   {"letter.rvf", "document"},
                        {"noextension", "member"}, {"odd.xyz", "member"},   {"a.b.ckl", "text"}};
  for (const auto& c : cases) EXPECT_STREQ(platform::KindOfMember(c.name).kind, c.kind) << c.name;
  for (const auto& k : platform::kMemberKinds) EXPECT_GT(k.maxBytes, 0u) << k.kind;
}

TEST(ArchiveBounds, MembersGoToDiskOnlyWhenTheDiskCanTakeThem) {
  TempDir dir;
  EXPECT_NO_THROW(platform::EnsureDiskRoom(dir.File("small.ckl"), 1000));
  try {
    platform::EnsureDiskRoom(dir.File("huge.flv"), uint64_t{1} << 60);
    ADD_FAILURE() << "no refusal";
  } catch (const platform::ArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("Not enough free disk space"), std::string::npos) << e.what();
  }

  // A member declaring more than its cap never reaches the disk.
  BookBuilder b;
  b.Add("list.ckl", "item\r\n");
  std::string zip = b.Bytes(kPassword);
  Put32(zip, Headers(zip).at("list.ckl") + 24, 20u << 20);
  base::WriteWholeFile(dir.File("book.zip"), zip);
  book::BookArchive book(dir.File("book.zip"), kPassword);
  EXPECT_THROW(book.GetFromZip("list.ckl", dir.File("list.ckl")), platform::ArchiveError);
  // Nothing was written: no member, no partial file.
  std::vector<std::string> left;
  for (const auto& f : std::filesystem::directory_iterator(dir.Path())) left.push_back(f.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"book.zip"});
}

// The directory is kept for the run; a book rewritten under the same name,
// even at once and with the same size, is read as it now is.
TEST(ArchiveDirectory, KeptDirectoryFollowsARewrittenBook) {
  TempDir dir;
  std::string path = dir.File("book.zip");
  auto book = [](char fill, const char* extra) {
    BookBuilder b;
    b.Add("settings.dat", "BookTitle=Same\r\n").Add("page.kzv", std::string(2000, fill)).Add(extra, "x");
    return b.Bytes(kPassword);
  };
  const std::string first = book('a', "one.txt"), sameSize = book('b', "one.txt"), other = book('c', "another.txt");
  ASSERT_EQ(first.size(), sameSize.size());
  book::BookArchive archive(path, kPassword);
  for (int round = 0; round < 3; ++round) {
    struct Step { const std::string* bytes; char fill; const char* present; };
    for (const Step& s : {Step{&first, 'a', "one.txt"}, Step{&sameSize, 'b', "one.txt"},
                          Step{&other, 'c', "another.txt"}, Step{&first, 'a', "one.txt"}}) {
      base::WriteWholeFile(path, *s.bytes);
      base::MemoryStream m;
      ASSERT_TRUE(archive.GetFromZipAsStream("PAGE.KZV", m));
      EXPECT_EQ(m.Bytes(), std::string(2000, s.fill));
      book::BookArchive::Session session(archive);
      EXPECT_TRUE(session.Has(s.present));
      std::string target = dir.File(std::string("out-") + s.fill + std::to_string(round));
      ASSERT_TRUE(session.ExtractToFile("page.kzv", target));
      std::string written;
      base::ReadWholeFile(target, written);
      EXPECT_EQ(written, std::string(2000, s.fill));
    }
  }
}

// Plain names go through the name index, masks through the names in order:
// both find the same entries, letter case ignored.
TEST(ArchiveDirectory, NamesAndMasksFindTheSameEntries) {
  TempDir dir;
  BookBuilder b;
  for (int i = 0; i < 300; ++i) b.Add("Screen" + std::to_string(i) + ".kzv", std::to_string(i));
  b.Add("br_bgaudio.ogg", "music");
  std::string path = dir.File("book.zip");
  b.Build(path, kPassword);
  platform::ZipArchive z;
  z.Open(path, kPassword);
  for (int i : {0, 1, 150, 299}) {
    std::string name = "SCREEN" + std::to_string(i) + ".KZV";
    int byName = z.FindFirst(name);
    ASSERT_GE(byName, 0) << name;
    EXPECT_EQ(z.FindFirst("s?reen" + std::to_string(i) + ".kzv"), byName);
    EXPECT_EQ(z.FindNext(name, byName + 1), -1);
    EXPECT_EQ(z.FindNext(name, byName), byName);
  }
  EXPECT_EQ(z.FindFirst("screen300.kzv"), -1);
  EXPECT_EQ(z.FindFirst("*.ogg"), 300);
}

// Entries this reader does not inflate itself (here bzip2, as Info-ZIP
// writes it with -Z bzip2) are read through libzip, behind a shift as well.
TEST(ArchiveOtherKinds, Bzip2EntriesReadThroughTheSameRules) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("src"));
  base::WriteWholeFile(dir.File("src/a.txt"), "hello");
  base::WriteWholeFile(dir.File("src/b.kzv"), std::string(3000, 'b'));
  ASSERT_EQ(testsupport::Run({"zip", "-q", "-X", "-j", "-Z", "bzip2", "-P", kPassword, dir.File("bz.zip"),
                              dir.File("src/a.txt"), dir.File("src/b.kzv")}),
            0);
  std::string zip;
  base::ReadWholeFile(dir.File("bz.zip"), zip);
  base::WriteWholeFile(dir.File("exe"), testsupport::AppendArchive(std::string(999, '\x90'), zip, 0));
  for (const char* file : {"bz.zip", "exe"}) {
    book::BookArchive book(dir.File(file), kPassword);
    base::MemoryStream m;
    ASSERT_TRUE(book.GetFromZipAsStream("B.KZV", m)) << file;
    EXPECT_EQ(m.Bytes(), std::string(3000, 'b')) << file;
    book::BookArchive wrong(dir.File(file), "not the password");
    EXPECT_THROW(wrong.GetFromZipAsStream("b.kzv", m), platform::ArchiveError) << file;
  }
}
