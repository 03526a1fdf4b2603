// The book archive: where it is found, the offset-shift rule, and the two
// ways members come out of it. Archives are made by Info-ZIP's zip.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "book/selfexe.h"
#include "platform/base/ZipArchive.h"
#include "support/bookbuilder.h"

using testsupport::AppendArchive;
using testsupport::BookBuilder;
using testsupport::TempDir;

namespace {
// Builds small encrypted books in a temporary directory and reads them back through BookArchive,
// or through ZipArchive where the offset shift itself is checked. The tests go from finding the
// end record, through correcting stored offsets, to choosing and extracting members, and end with
// damaged archives. A test has its own directory and shares only the password and the two helpers
// below. Constructing a BookArchive succeeds even for a missing or broken file; the error comes
// with the first read.
const std::string kPassword = "abcdefghijklmnopqrstuvwxyzabcdefghijklm";

// The order matters: settings.dat comes first, so its local header starts at byte 0, which the
// damage test relies on. Three.OGG has mixed case so that a lookup in lower case proves something.
BookBuilder SmallBook() {
  BookBuilder b;
  b.Add("settings.dat", "BookTitle=Shifted\r\n")
      .Add("one.kzv", std::string(5000, 'x'))
      .Add("two.kzv", "second")
      .Add("Three.OGG", "audio");
  return b;
}

// A member that is not found is recorded as a failure but does not stop the test; the bytes
// gathered so far are still returned. An ArchiveError passes through to the caller.
std::string Member(const std::string& path, const std::string& name, const std::string& password = kPassword) {
  book::BookArchive book(path, password);
  base::MemoryStream m;
  EXPECT_TRUE(book.GetFromZipAsStream(name, m)) << name;
  return m.Bytes();
}
}  // namespace

TEST(ArchiveLocation, OnlyAnEndRecordWithoutCommentCounts) {
  TempDir dir;
  std::string zip = SmallBook().Bytes(kPassword);
  std::string withComment = zip;
  // An end record without a comment is 22 bytes, and its last two hold the comment length, low
  // byte first. Setting the low byte alone declares 3 bytes that do not follow.
  withComment[withComment.size() - 2] = 3;  // comment length 3, no comment bytes
  struct Case { std::string name, bytes; int expected; };
  const Case cases[] = {
      {"plain", "just an executable", -1},
      {"short", "PK", -1},
      {"archive", zip, 0},
      {"commented", withComment, -1},
  };
  for (const auto& c : cases) {
    std::string p = dir.File(c.name);
    base::WriteWholeFile(p, c.bytes);
    EXPECT_EQ(book::CheckAppendedArchive(p), c.expected) << c.name;
  }
  // A file that is not there gives -3, apart from the -1 of a file that was read but holds no
  // acceptable end record.
  EXPECT_EQ(book::CheckAppendedArchive(dir.File("missing")), -3);
}

TEST(ArchiveLocation, FindZipEndRecordRestoresThePositionWhenAbsent) {
  TempDir dir;
  std::string p = dir.File("exe");
  base::WriteWholeFile(p, std::string(100, 'a'));
  {
    base::FileStream file(p, base::FileStream::Mode::Read);
    // Neither the start nor the end of the file, so a search that rewinds or stops at the end
    // would be noticed.
    file.SetPosition(7);
    // All bits set stands for "not found", since 0 is a possible offset.
    EXPECT_EQ(book::FindZipEndRecord(file), 0xFFFFFFFFu);
    EXPECT_EQ(file.Position(), 7);
  }
  std::string zip = SmallBook().Bytes(kPassword);
  base::WriteWholeFile(p, zip);
  base::FileStream file(p, base::FileStream::Mode::Read);
  // With no comment the record is the last 22 bytes. On success the stream stays at the record,
  // ready to be read, instead of going back.
  EXPECT_EQ(book::FindZipEndRecord(file), zip.size() - 22);
  EXPECT_EQ(file.Position(), static_cast<int64_t>(zip.size() - 22));
}

TEST(ArchiveLocation, AppendedArchiveWinsOverBookZipAndCommentedTailFallsBack) {
  TempDir dir;
  std::string exe = dir.File("vantle");
  std::string zip = SmallBook().Bytes(kPassword);
  // The literal is split because a hex escape takes every hex digit after it, and the E of ELF is
  // one.
  base::WriteWholeFile(exe, AppendArchive("\x7f" "ELF stub", zip, 0));
  base::WriteWholeFile(dir.File("book.zip"), zip);
  EXPECT_EQ(book::LocateArchive(exe), exe);

  base::WriteWholeFile(exe, "\x7f" "ELF stub only");
  // With nothing appended, the book.zip in the executable's own directory is taken; without that
  // too, the result is an empty string.
  EXPECT_EQ(book::LocateArchive(exe), dir.File("book.zip"));
  std::filesystem::remove(dir.File("book.zip"));
  EXPECT_EQ(book::LocateArchive(exe), "");
}

// The stored offsets of an appended archive may count from anywhere: before
// the stub, at its start, or past the data.
TEST(ArchiveShift, AppendedArchivesReadWhateverTheShift) {
  TempDir dir;
  std::string zip = SmallBook().Bytes(kPassword);
  std::string stub(12345, '\x90');
  // The archive really starts at 12345 and its stored offsets are raised by the bias, so the shift
  // to add is 12345 - bias: 12345 for 0, 12338 for 7, 0 for 12345, and -1000 for 13345. It must
  // therefore be signed.
  for (int64_t bias : {int64_t{0}, int64_t{7}, int64_t{12345}, int64_t{12345 + 1000}, int64_t{1} << 20}) {
    std::string exe = dir.File("exe" + std::to_string(bias));
    base::WriteWholeFile(exe, AppendArchive(stub, zip, bias));
    ASSERT_EQ(book::CheckAppendedArchive(exe), 0);
    EXPECT_EQ(Member(exe, "one.kzv"), std::string(5000, 'x')) << "bias " << bias;
    EXPECT_EQ(Member(exe, "three.ogg"), "audio") << "bias " << bias;
    platform::ZipArchive z;
    z.Open(exe, kPassword);
    EXPECT_EQ(z.Shift(), 12345 - bias);
  }
}

TEST(ArchiveMembers, MasksVisitEntriesInArchiveOrderIgnoringCase) {
  TempDir dir;
  std::string path = dir.File("book.zip");
  BookBuilder b;
  b.Add("b.kzv", "1").Add("a.KZV", "2").Add("c.jpg", "3").Add("d.kzv", "4");
  b.Build(path, kPassword);
  book::BookArchive book(path, kPassword);
  book::BookArchive::Session s(book);
  std::vector<std::string> seen;
  // The callback gets names as stored, so a.KZV keeps its capitals, and b.kzv comes before it
  // because entries are not sorted.
  s.ForEach("*.kzv", [&](const std::string& n) { seen.push_back(n); });
  EXPECT_EQ(seen, (std::vector<std::string>{"b.kzv", "a.KZV", "d.kzv"}));
  EXPECT_TRUE(s.Has("?.jpg"));
  EXPECT_FALSE(s.Has("*.ogg"));

  struct Case { const char* name; const char* mask; bool match; };
  // A question mark needs exactly one character, so "a" fails "a?". A star may take none, as both
  // do in "a*b*c" against "abc", or run past a dot, as in "*.c" against "a.b.c".
  const Case cases[] = {{"page1.kzv", "*.kzv", true}, {"page1.kzv.bak", "*.kzv", false},
                        {"x.ckl", "*.CKL", true},      {"ab", "a?", true},
                        {"a", "a?", false},            {"anything", "*", true},
                        {"a.b.c", "*.c", true},        {"abc", "a*b*c", true}};
  for (const auto& c : cases) EXPECT_EQ(platform::MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(ArchiveMembers, StreamAppendsAndMissingMemberLeavesStreamUntouched) {
  TempDir dir;
  std::string path = dir.File("book.zip");
  SmallBook().Build(path, kPassword);
  book::BookArchive book(path, kPassword);
  base::MemoryStream m("head:");
  // Extraction writes at the current position, so the stream has to stand at its end for the 6
  // bytes to land behind the 5 of the head.
  m.Seek(0, base::SeekOrigin::End);
  ASSERT_TRUE(book.GetFromZipAsStream("two.kzv", m));
  EXPECT_EQ(m.Bytes(), "head:second");
  EXPECT_EQ(m.Position(), 11);  // not rewound

  EXPECT_FALSE(book.GetFromZipAsStream("nothere.txt", m));
  EXPECT_EQ(m.Bytes(), "head:second");
  EXPECT_EQ(m.Position(), 11);
}

TEST(ArchiveMembers, GetFromZipKeepsAnExistingFileWithoutOpeningTheArchive) {
  TempDir dir;
  std::string path = dir.File("book.zip");
  SmallBook().Build(path, kPassword);
  book::BookArchive book(path, kPassword);

  std::string target = dir.File("two.kzv");
  ASSERT_TRUE(book.GetFromZip("two.kzv", target));
  std::string bytes;
  base::ReadWholeFile(target, bytes);
  EXPECT_EQ(bytes, "second");

  // Different bytes from the member's, so that a kept file can be told from one extracted again.
  base::WriteWholeFile(target, "reader's own");
  EXPECT_TRUE(book.GetFromZip("two.kzv", target));
  // An existing file counts even when the entry is not in the archive, and
  // even when the archive is gone.
  book::BookArchive gone(dir.File("missing.zip"), kPassword);
  EXPECT_TRUE(gone.GetFromZip("not-in-archive.txt", target));
  base::ReadWholeFile(target, bytes);
  EXPECT_EQ(bytes, "reader's own");

  // A member that is not found must not leave an empty file behind, because the next call would
  // take that file as already extracted.
  EXPECT_FALSE(book.GetFromZip("not-in-archive.txt", dir.File("new.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.txt")));
}

TEST(ArchiveErrors, WrongPasswordDamageAndTruncationAreErrorsNotCrashes) {
  TempDir dir;
  std::string path = dir.File("book.zip");
  SmallBook().Build(path, kPassword);
  book::BookArchive wrong(path, "not the password");
  base::MemoryStream m;
  EXPECT_THROW(wrong.GetFromZipAsStream("one.kzv", m), platform::ArchiveError);

  std::string bytes;
  base::ReadWholeFile(path, bytes);
  // Flip bytes inside the first entry's compressed data, behind its
  // encryption header: inflating or the CRC check fails.
  std::string damaged = bytes;
  // A local header is 30 fixed bytes, then the name and the extra field, whose lengths stand at 26
  // and 28. Only the low bytes are read, so both must stay below 256. With the 12 letters of
  // settings.dat and no extra field, the data starts at 42.
  size_t dataStart = 30 + static_cast<unsigned char>(bytes[26]) + static_cast<unsigned char>(bytes[28]);
  for (size_t i = dataStart + 12; i < dataStart + 18; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  base::WriteWholeFile(dir.File("damaged.zip"), damaged);
  book::BookArchive d(dir.File("damaged.zip"), kPassword);
  base::MemoryStream m2;
  EXPECT_THROW(d.GetFromZipAsStream("settings.dat", m2), platform::ArchiveError);

  // Cut in the middle: no end record any more.
  base::WriteWholeFile(dir.File("cut.zip"), bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(book::CheckAppendedArchive(dir.File("cut.zip")), -1);
  book::BookArchive cut(dir.File("cut.zip"), kPassword);
  EXPECT_THROW(cut.GetFromZipAsStream("one.kzv", m2), platform::ArchiveError);

  // A central directory that claims more than the file holds.
  std::string lying = bytes;
  // Bytes 12 to 15 of the end record hold the directory's size. Filling the lower two makes it
  // 65535, more than this whole archive, while the record itself is still found.
  lying[lying.size() - 22 + 12] = static_cast<char>(0xFF);
  lying[lying.size() - 22 + 13] = static_cast<char>(0xFF);
  base::WriteWholeFile(dir.File("lying.zip"), lying);
  book::BookArchive l(dir.File("lying.zip"), kPassword);
  EXPECT_THROW(l.GetFromZipAsStream("one.kzv", m2), platform::ArchiveError);
}
