/*
 * Exercises the base library's text, number, file name and stream helpers, mostly by running small
 * tables of inputs against exact results. The text tests work on single-byte strings in which byte
 * E7 separates fields, so conversion, letter case and cutting all have to treat high bytes alike.
 * The stream and save tests use real files under the system's temporary folder. Those steps build
 * on one another: a later check relies on the bytes and rights an earlier one left, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp1252.h"
#include "base/cutting.h"
#include "base/filenames.h"
#include "base/numbers.h"
#include "base/streams.h"
#include "base/strings.h"

using namespace base;

TEST(Cp1252, EveryByteSurvivesARoundTripThroughUtf8AndUtf16) {
  std::string all;
  // Takes in the zero byte and the five bytes Windows-1252 leaves unassigned, such as 81; these
  // too must map to something distinct to come back unchanged.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
}

TEST(Cp1252, MapsTheHighRangeAndRefusesWhatItCannotHold) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(Cp1252ToUtf8("\xE7"), "\xC3\xA7");      // c cedilla, the separator
  // The literal is split because a hex escape takes in every hex digit after it: joined, the
  // letter a would become part of the escape.
  EXPECT_EQ(Utf8ToCp1252("\xE2\x80\x9C" "a"), "\x93" "a");
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");   // a CJK character
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");           // truncated sequence
}

TEST(Cp1252, LetterCaseCoversAccentedLetters) {
  EXPECT_TRUE(SameText("BookTitle", "BOOKTITLE"));
  EXPECT_TRUE(SameText("\xE7" "a", "\xC7" "A"));
  // F7 and D7 lie 20 hex apart, just as the letters E7 and C7 do, so folding case by a plain
  // offset would wrongly make them equal.
  EXPECT_FALSE(SameText("\xF7", "\xD7"));  // division and multiplication signs
  // These pairs have other distances: 9A goes down by 10 hex to 8A, FF by 60 hex to 9F.
  EXPECT_EQ(UpperCase("\x9A\xFF"), "\x8A\x9F");
}

TEST(StringList, SplitsAtCrLfAndCrLfWithoutAPhantomLastLine) {
  struct Case { std::string text; StringList lines; };
  // A line end closes a line and does not open another: "a\r\n" is one line, "\r\n" alone is one
  // empty line, and empty text has no lines at all.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\n", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\r", {"a", ""}},  // LF then a lone CR: two line ends
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(StringList, FirstMatchingKeyIgnoringCaseWithTheValueUntrimmed) {
  // The first entry's leading blank is part of its key, so it does not match; the second matches
  // despite its case and wins over the third.
  StringList lines = {" BookTitle=skipped", "booktitle= First ", "BookTitle=Second", "Empty=", "NoEquals"};
  EXPECT_EQ(ValueOf(lines, "BookTitle"), " First ");
  EXPECT_EQ(ValueOf(lines, "Empty"), "");
  // A line without an equals sign, a missing key and an empty value all give the same empty
  // string, so a caller cannot tell them apart by the result.
  EXPECT_EQ(ValueOf(lines, "NoEquals"), "");
  EXPECT_EQ(ValueOf(lines, "Missing"), "");
  EXPECT_EQ(ValueOf({"a=b=c"}, "a"), "b=c");
}

TEST(Cutting, TakeFieldAndSplitTail) {
  std::string rest = "one\xE7two\xE7three";
  EXPECT_EQ(TakeField(rest), "one");
  EXPECT_EQ(rest, "two\xE7three");
  EXPECT_EQ(TakeField(rest), "two");
  EXPECT_EQ(rest, "three");
  EXPECT_EQ(TakeField(rest), "");  // no separator: empty field, rest stays whole
  EXPECT_EQ(rest, "three");

  // The cut is at the first separator only; later ones stay in the tail for further cutting.
  auto ht = SplitTail("text\xE7RED\xE7more", "YELLOW");
  EXPECT_EQ(ht.head, "text");
  EXPECT_EQ(ht.tail, "RED\xE7more");
  ht = SplitTail("text", "YELLOW");
  EXPECT_EQ(ht.head, "text");
  EXPECT_EQ(ht.tail, "YELLOW");
  // The default stands in for a missing separator, not for an empty tail: here the separator is
  // present, so the tail is empty.
  ht = SplitTail("\xE7", "YELLOW");
  EXPECT_EQ(ht.head, "");
  EXPECT_EQ(ht.tail, "");
}

TEST(Numbers, WholeNumbersWithADefault) {
  struct Case { const char* text; int32_t value; };
  // Leading blanks are accepted but trailing ones are not. No valid row expects -1, so a refusal
  // cannot pass for a parsed number.
  const Case cases[] = {
      {"0", 0}, {"24", 24}, {"-5", -5}, {"+7", 7}, {"  12", 12}, {"$FF", 255},
      {"0x10", 16}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"0xFF0000", 0xFF0000},
      // malformed: the default
      {"", -1}, {"abc", -1}, {"12 ", -1}, {"1.5", -1}, {"2147483648", -1}, {"-", -1}, {"$", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, -1), c.value) << c.text;
}

TEST(Numbers, RoundsHalfWayCasesToEven) {
  struct Case { long double v; int64_t r; };
  // Halves are exact in binary, so these are true ties: 2.5 goes down to 2 and 3.5 up to 4. The
  // last two rows lie just off a tie and go to the nearest number.
  const Case cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.r) << static_cast<double>(c.v);
}

TEST(FileNames, BareNamesRejectWhatCouldLeaveTheFolderOrMatchMany) {
  struct Case { const char* in; const char* out; };  // nullptr: refused
  // A drive or backslash path is cut to its last part, which is then judged: "folder\\.." leaves
  // ".." and "x\\" leaves nothing, both refused. A forward slash is refused outright, not cut.
  const Case cases[] = {
      {"intro.jpg", "intro.jpg"}, {"C:\\books\\intro.jpg", "intro.jpg"}, {"d:x.txt", "x.txt"},
      {"", nullptr}, {".", nullptr}, {"..", nullptr}, {"folder\\..", nullptr}, {"a/b.txt", nullptr},
      {"../x", nullptr}, {"/", nullptr}, {"x\\", nullptr},
      {"*", nullptr}, {"*.pdf", nullptr}, {"page?.jpg", nullptr}, {"C:\\docs\\*", nullptr},
  };
  for (const auto& c : cases) {
    auto r = SafeBareName(c.in);
    if (c.out) {
      ASSERT_TRUE(r.has_value()) << c.in;
      EXPECT_EQ(*r, c.out);
    } else {
      EXPECT_FALSE(r.has_value()) << c.in;
    }
  }
  // The length is given because a plain literal would end at the zero byte and arrive as the
  // acceptable name "a".
  EXPECT_FALSE(SafeBareName(std::string("a\0b", 3)).has_value());
  EXPECT_EQ(ChangeFileExt("page1.jpg", ".cfg"), "page1.cfg");
  // The dot in the folder's name does not count as an extension, so the new one is appended.
  EXPECT_EQ(ChangeFileExt("dir.x/page", ".cfg"), "dir.x/page.cfg");
  EXPECT_EQ(NameWithoutExt("/opt/book/vantle"), "vantle");
  EXPECT_EQ(ExtractFileExt("a.b.RVF"), ".RVF");
}

TEST(Streams, MemoryAndFileStreamsReadWriteAndSeek) {
  MemoryStream m("abc");
  m.Seek(0, SeekOrigin::End);
  m.WriteAll("def");
  EXPECT_EQ(m.Bytes(), "abcdef");
  m.SetPosition(1);
  // Zero-filled, so the five bytes read are followed by a terminator, which the string comparison
  // below needs.
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 5u);
  EXPECT_STREQ(buf, "bcdef");
  EXPECT_EQ(m.Seek(-1, SeekOrigin::Begin), -1);

  auto path = (std::filesystem::temp_directory_path() / "vantle_stream_test.bin").string();
  {
    // The inner block destroys the writer before the same path is opened for reading.
    FileStream f(path, FileStream::Mode::Create);
    ASSERT_TRUE(f.IsOpen());
    f.WriteAll("hello world");
    EXPECT_EQ(f.Size(), 11);
  }
  FileStream f(path, FileStream::Mode::Read);
  f.Seek(6, SeekOrigin::Begin);
  MemoryStream copy;
  // Copying starts at the source's current position: 11 bytes less the 6 skipped leaves 5.
  EXPECT_EQ(copy.CopyFrom(f), 5);
  EXPECT_EQ(copy.Bytes(), "world");
  std::filesystem::remove(path);
}

// A whole file read holds exactly the file's bytes, whatever its size; the
// memory is shown to `prepare` before the bytes go in; a folder is no file.
TEST(Streams, WholeFileReadInPlaceOrRefused) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "vantle_whole_file_test";
  // The folder's name is fixed, so remains of an interrupted run are cleared first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // 196625 bytes, not a multiple of 64 KB, so reading in blocks of that size would end on a
  // partial one.
  std::string big(3 * 65536 + 17, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before repeating, so bytes lost
  // or shifted within a block show up.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + 3);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"one.bin", "x"}, {"big.bin", big}, {"empty.bin", ""}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile((dir / c.name).string(), c.bytes));
    // Old content must be replaced, not appended to, even when the file is empty.
    std::string bytes = "left over";
    size_t prepared = 0;
    ASSERT_TRUE(ReadWholeFile((dir / c.name).string(), bytes, [&](char* at, size_t size) {
      prepared = size;
      EXPECT_NE(at, nullptr);
    })) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(prepared, c.bytes.size()) << c.name;
  }
  std::string bytes;
  EXPECT_FALSE(ReadWholeFile((dir / "missing.bin").string(), bytes));
  // A folder opens as a file does; it is refused, not taken for one of
  // endless size.
  EXPECT_FALSE(ReadWholeFile(dir.string(), bytes));
  fs::remove_all(dir);
}

TEST(SaveFile, ReplacesWholeOrLeavesTheOldFileAndNoTemporary) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "vantle_save_file_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Reports every entry but the target, so other files a step creates in the folder must be
  // removed before this is called.
  auto only_target_left = [&](const fs::path& target) {
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path() != target) ADD_FAILURE() << "left behind: " << entry.path();
  };
  const fs::path file = dir / "list.txt";
  std::string read;

  // A new file gets the usual rights, not a temporary file's private ones.
  ASSERT_TRUE(ReplaceWholeFile(file.string(), "first"));
  ASSERT_TRUE(ReadWholeFile(file.string(), read));
  EXPECT_EQ(read, "first");
  EXPECT_NE(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none);

  // The old file's own rights stay.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(ReplaceWholeFile(file.string(), "second"));
  ASSERT_TRUE(ReadWholeFile(file.string(), read));
  EXPECT_EQ(read, "second");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  only_target_left(file);

  // Owner-only rights asked for: a new file has them from before its first
  // byte; a file that is there keeps its own.
  const fs::path login = dir / "login.ini";
  {
    FileSaver saver(login.string(), 0600);
    ASSERT_TRUE(saver.IsOpen());
    // Checked before anything is written, while the content would still go to the temporary path.
    EXPECT_EQ(fs::status(saver.TempPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(saver.Write("User=ann") && saver.Commit());
  }
  EXPECT_EQ(fs::status(login).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Group read makes the file's rights 0640, unlike the 0600 asked for below, so the result shows
  // which of the two won.
  fs::permissions(login, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    FileSaver saver(login.string(), 0600);
    ASSERT_TRUE(saver.Write("User=bob") && saver.Commit());
  }
  EXPECT_EQ(fs::status(login).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::remove(login);

  // A saver dropped before its commit, or one whose writer used the path,
  // leaves the old bytes or the new ones and nothing else.
  {
    // Leaving the block without a commit must discard "half" along with its temporary file.
    FileSaver dropped(file.string());
    ASSERT_TRUE(dropped.IsOpen());
    ASSERT_TRUE(dropped.Write("half"));
  }
  ASSERT_TRUE(ReadWholeFile(file.string(), read));
  EXPECT_EQ(read, "second");
  {
    FileSaver by_path(file.string());
    // The bytes bypass the saver's own Write, so the commit has to take whatever stands at the
    // temporary path.
    ASSERT_TRUE(WriteWholeFile(by_path.TempPath(), "third"));
    ASSERT_TRUE(by_path.Commit());
  }
  ASSERT_TRUE(ReadWholeFile(file.string(), read));
  EXPECT_EQ(read, "third");
  only_target_left(file);

  // A target that cannot be replaced: a folder in its place, or a missing folder.
  fs::create_directories(dir / "taken");
  // Starts at zero so that a nonzero value proves the failed call reported its reason.
  int error = 0;
  EXPECT_FALSE(ReplaceWholeFile((dir / "taken").string(), "x", &error));
  EXPECT_NE(error, 0);
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  fs::remove(dir / "taken");
  EXPECT_FALSE(ReplaceWholeFile((dir / "none" / "x.txt").string(), "x", &error));
  EXPECT_EQ(error, ENOENT);
  only_target_left(file);
  fs::remove_all(dir);
}
