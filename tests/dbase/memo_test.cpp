// Memo files of the three kinds: layout, lines, the text driver, blob
// streams, space reuse, pack and damaged files.
#include "dbase/memo.h"

#include <filesystem>

#include "base/oem437.h"
#include "dbase/dbf4.h"
#include "dbase/tzutils.h"
#include "faultfiles.h"
#include "support.h"

namespace dbase::test {
namespace {

uint32_t Le32At(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

struct Memo : EngineFixture {
  void SetUp() override { engine.SetDispatchErrors(false); }

  // A table NAME C 10, NOTE M, PIC M with a memo file of `type`.
  std::string Create(uint8_t type, uint16_t blockSize = 512, const std::string& name = "notes.dbf") {
    engine.settings.memoType = type;
    engine.settings.memoBlockSize = blockSize;
    const std::string path = dir.File(name);
    EXPECT_TRUE(CreateDbf(engine, path, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}, {"PIC", 'M', 10, 0}}));
    return path;
  }
  std::string MemoPath(const std::string& table) {
    return std::filesystem::path(table).replace_extension(engine.settings.memoType == 0xF5 ? "fpt" : "dbt");
  }
  int32_t Block(int field) { return UserValue<int32_t>(engine.FieldAddress(field)); }
  void SetBlock(int field, int32_t block) { SetUserValue<int32_t>(engine.FieldAddress(field), block); }
  // Appends a record whose NOTE holds `text`; answers its block.
  int32_t AppendNote(const std::string& name, const std::string& text) {
    engine.ClearRecord();
    SetUserText(engine.FieldAddress(1), name, 10);
    int32_t block = 0;
    EXPECT_TRUE(WriteMemoText(engine, block, text)) << engine.LastErrorText();
    SetBlock(2, block);
    engine.Append();
    return block;
  }
  std::string Note() {
    std::string text;
    EXPECT_TRUE(ReadMemoText(engine, Block(2), text)) << engine.LastErrorText();
    return text;
  }
  // A text as the text writer keeps it: its last line ends like the others.
  static std::string Lined(const std::string& text) {
    return text.empty() || text.back() == '\n' ? text : text + "\r\n";
  }
};

TEST_F(Memo, NewFilesAndFirstMemoPerKind) {
  // dBASE IV: a 24-byte file; the first memo pads it to a block and sits
  // at block 1 behind FF FF 08 00 and its total length. The text writer
  // ends the memo with its last line end, in every kind of file.
  std::string t4 = Create(0x8B);
  EXPECT_EQ(ReadFile(MemoPath(t4)).size(), 24u);
  ASSERT_TRUE(engine.Use(t4 + " EXCLUSIVE"));
  EXPECT_EQ(AppendNote("a", "hello\r\nworld"), 1);
  std::string f = ReadFile(MemoPath(t4));
  EXPECT_EQ(f.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
  EXPECT_EQ(Le32At(f, 516), 14u + 8u);
  EXPECT_EQ(f.substr(520), "hello\r\nworld\r\n");
  EXPECT_EQ(Le32At(f, 0), 2u);
  EXPECT_EQ(Note(), "hello\r\nworld\r\n");
  engine.CloseArea();

  // dBASE III: 513 bytes ending in 0x1A; the first memo overwrites it.
  std::string t3 = Create(0x83, 512, "three.dbf");
  f = ReadFile(MemoPath(t3));
  ASSERT_EQ(f.size(), 513u);
  EXPECT_EQ(Le32At(f, 0), 1u);
  EXPECT_EQ(f[512], '\x1A');
  ASSERT_TRUE(engine.Use(t3 + " EXCLUSIVE"));
  EXPECT_EQ(AppendNote("a", "abc"), 1);
  f = ReadFile(MemoPath(t3));
  EXPECT_EQ(f.size(), 1024u);
  EXPECT_EQ(f.substr(512, 8), std::string("abc\r\n\x1A\x1A\0", 8));
  EXPECT_EQ(Le32At(f, 0), 2u);
  engine.CloseArea();

  // FoxPro with 64-byte blocks: next free block 8, block size at 6.
  std::string tf = Create(0xF5, 64, "fox.dbf");
  f = ReadFile(MemoPath(tf));
  ASSERT_EQ(f.size(), 512u);
  EXPECT_EQ(f.substr(0, 8), std::string("\0\0\0\x08\0\0\0\x40", 8));
  ASSERT_TRUE(engine.Use(tf + " EXCLUSIVE"));
  EXPECT_EQ(AppendNote("a", "fox text"), 8);
  f = ReadFile(MemoPath(tf));
  EXPECT_EQ(f.substr(512, 8), std::string("\0\0\0\x01\0\0\0\x0A", 8));
  EXPECT_EQ(f.substr(520), "fox text\r\n");
  EXPECT_EQ(f.substr(0, 4), std::string("\0\0\0\x09", 4));
}

TEST_F(Memo, RewritesReuseThePlaceOnlyInDbase4) {
  struct Case {
    uint8_t type;
    bool inPlace;
  } cases[] = {{0x8B, true}, {0x83, false}, {0xF5, false}};
  for (const Case& c : cases) {
    std::string t = Create(c.type, 512, 'r' + std::to_string(c.type) + ".dbf");
    ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
    int32_t first = AppendNote("a", std::string(300, 'x'));
    AppendNote("b", "second");
    int32_t block = first;
    ASSERT_TRUE(WriteMemoText(engine, block, "short"));
    EXPECT_EQ(block == first, c.inPlace) << int(c.type);
    int32_t longer = block;
    ASSERT_TRUE(WriteMemoText(engine, longer, std::string(2000, 'y')));
    EXPECT_NE(longer, block) << int(c.type);
    std::string back;
    ASSERT_TRUE(ReadMemoText(engine, longer, back));
    EXPECT_EQ(back, Lined(std::string(2000, 'y')));
    // The second memo is untouched by either rewrite.
    engine.Go(2);
    EXPECT_EQ(Note(), Lined("second"));
    engine.CloseArea();
  }
}

TEST_F(Memo, LinesAndTheTextDriver) {
  ASSERT_TRUE(engine.Use(Create(0x8B) + " EXCLUSIVE"));
  // 300 characters with blanks and no break: two stored lines, the first
  // ending with the blank before the word that crossed the width; the
  // reader gets one line back.
  std::string words;
  while (words.size() < 300) words += "word" + std::to_string(words.size() % 7) + " ";
  words.resize(300);
  int32_t block = AppendNote("a", words);
  MemoLines lines;
  ASSERT_TRUE(GetMemo(engine, block, lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0].text.size(), 254u);
  EXPECT_EQ(lines[0].text.back(), ' ');
  EXPECT_EQ(lines[0].end, 0);
  EXPECT_EQ(lines[0].text + lines[1].text, words);
  EXPECT_EQ(Note(), Lined(words));
  // A long line without blanks keeps 253 characters per stored line.
  block = AppendNote("b", std::string(600, 'z'));
  ASSERT_TRUE(GetMemo(engine, block, lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text.size(), 253u);
  EXPECT_EQ(Note(), Lined(std::string(600, 'z')));

  // Two short lines are stored with CR LF each and read back the same.
  block = AppendNote("c", "one\r\ntwo\r\n");
  std::string f = ReadFile(dir.File("notes.dbt"));
  EXPECT_EQ(f.substr(size_t(block) * 512 + 8, 10), "one\r\ntwo\r\n");
  EXPECT_EQ(Le32At(f, size_t(block) * 512 + 4), 18u);
  ASSERT_TRUE(GetMemo(engine, block, lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "two");
  EXPECT_EQ(lines[1].end, '\r');
  EXPECT_EQ(Note(), "one\r\ntwo\r\n");
  // Soft line ends join the lines for the reader.
  block = AppendNote("d", "soft\x8D\nend");
  EXPECT_EQ(Note(), "softend\r\n");

  // An OEM i-grave (0x8D) not followed by LF is a letter, not a line end.
  const std::string oemText = base::AnsiToOem("cos\xEC bello\r\nper\xEC");
  ASSERT_EQ(oemText[3], '\x8D');
  block = AppendNote("i", oemText);
  EXPECT_EQ(Note(), Lined(oemText));

  // Block 0 reads as no lines; an empty write leaves the field at 0.
  ASSERT_TRUE(GetMemo(engine, 0, lines));
  EXPECT_TRUE(lines.empty());
  int32_t none = 0;
  ASSERT_TRUE(WriteMemoText(engine, none, ""));
  EXPECT_EQ(none, 0);

  // More lines than the old 1024-line table are neither dropped on read
  // nor refused on write: a memo survives being read and saved again.
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "line " + std::to_string(i) + "\r\n";
  block = AppendNote("e", many);
  ASSERT_NE(block, 0);
  EXPECT_EQ(Note(), many);
  MemoText driver(engine, block);
  ASSERT_EQ(driver.Append(), 0);
  ASSERT_EQ(driver.Write("tail"), 0);
  ASSERT_EQ(driver.Close(), 0);
  std::string back;
  ASSERT_TRUE(ReadMemoText(engine, block, back));
  EXPECT_EQ(back, many + "tail\r\n");
  // A limit stops reading.
  ASSERT_TRUE(GetMemo(engine, block, lines, 10));
  EXPECT_EQ(lines.size(), 10u);
}

std::string FakeJpeg() {
  std::string b = "\xFF\xD8\xFF\xE0";
  for (int i = 0; i < 70000; ++i) b += char((i * 7) & 0xFF);
  b += "\x1A\x1A\x00\x1A";
  b += "\xFF\xD9";
  return b;
}

TEST_F(Memo, BlobStreamsKeepPicturesAndTranslateText) {
  for (uint8_t type : {uint8_t(0x8B), uint8_t(0x83), uint8_t(0xF5)}) {
    std::string t = Create(type, 512, 'b' + std::to_string(type) + ".dbf");
    ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
    const std::string jpeg = FakeJpeg();
    // Through a stream with the OEM switch on: the first chunk is binary.
    int32_t block = CreateBlobDescriptor(engine, 0, BlobMode::kWrite, 0, true);
    ASSERT_NE(block, 0) << engine.LastErrorText();
    EXPECT_EQ(block < 0, type == 0x83);
    std::string copy = jpeg;
    EXPECT_EQ(WriteBlobStream(engine, copy.data(), int64_t(copy.size())), int64_t(jpeg.size()));
    DestroyBlobDescriptor(engine);
    block = std::abs(block);
    std::string raw;
    ASSERT_TRUE(ReadMemoBytes(engine, block, raw));
    EXPECT_TRUE(raw == jpeg) << int(type);
    ASSERT_NE(CreateBlobDescriptor(engine, block, BlobMode::kRead, 0, true), 0);
    EXPECT_EQ(SeekBlobStream(engine, 0, 2), int64_t(jpeg.size()));
    SeekBlobStream(engine, 0, 0);
    std::string back(jpeg.size() + 100, '\0');
    EXPECT_EQ(ReadBlobStream(engine, back.data(), int64_t(back.size())), int64_t(jpeg.size()));
    back.resize(jpeg.size());
    EXPECT_TRUE(back == jpeg);
    DestroyBlobDescriptor(engine);

    // StoreBlob (no translation) and a later memo do not overlap it.
    int32_t stored = StoreBlob(engine, 0, jpeg.data(), int64_t(jpeg.size()));
    ASSERT_GT(stored, block);
    int32_t after = AppendNote("n", "next");
    ASSERT_TRUE(ReadMemoBytes(engine, stored, raw));
    EXPECT_TRUE(raw == jpeg);
    EXPECT_EQ(Note(), Lined("next"));
    EXPECT_GT(after, stored);

    // Text through a stream with the switch on is stored in OEM.
    std::string text = "caf\xE9 au lait";
    block = std::abs(CreateBlobDescriptor(engine, 0, BlobMode::kWrite, int64_t(text.size()), true));
    WriteBlobStream(engine, text.data(), int64_t(text.size()));
    DestroyBlobDescriptor(engine);
    ASSERT_TRUE(ReadMemoBytes(engine, block, raw));
    EXPECT_EQ(raw, base::AnsiToOem("caf\xE9 au lait"));
    EXPECT_EQ(StoreBlob(engine, block, nullptr, 0), 0);
    engine.CloseArea();
  }
}

TEST_F(Memo, HeaderlessBlocksEndAtTheFirst1A) {
  std::string t = Create(0x8B);
  std::string f(512, '\0');
  f[0] = 3;
  f[18] = 2, f[19] = 1, f[21] = 2;
  f += std::string("plain text\x1Arest", 15) + std::string(497, '\0');
  WriteFile(MemoPath(t), f);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  ASSERT_NE(CreateBlobDescriptor(engine, 1, BlobMode::kRead, 0), 0);
  char buf[100];
  EXPECT_EQ(ReadBlobStream(engine, buf, 100), 10);
  EXPECT_EQ(std::string(buf, 10), "plain text");
  EXPECT_EQ(ReadBlobStream(engine, buf, 100), 0);
  EXPECT_EQ(SeekBlobStream(engine, -3, 2), 7);
  DestroyBlobDescriptor(engine);
  std::string text;
  ASSERT_TRUE(ReadMemoText(engine, 1, text));
  EXPECT_EQ(text, "plain text");
}

// Memo files damaged in the ways a crash or a foreign writer leaves them.
TEST_F(Memo, DamagedFilesFailCleanly) {
  std::string t = Create(0x8B);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  const int32_t good = AppendNote("a", "good text");
  engine.CloseArea();
  std::string base = ReadFile(MemoPath(t));
  auto withTotal = [&](uint32_t total) {
    std::string f = base;
    for (int i = 0; i < 4; ++i) f[size_t(good) * 512 + 4 + size_t(i)] = char(total >> (8 * i));
    return f;
  };
  struct Case {
    const char* what;
    std::string file;
    int32_t block;
    uint16_t code;
    std::string text;
  } cases[] = {
      {"block past the end", base, 99, 1003, ""},
      {"negative block counts as its size", base, -good, 0, "good text"},
      {"length below the header", withTotal(4), good, 30, ""},
      {"length past the end", withTotal(100000), good, 0, "good text"},
      {"unfinished write", withTotal(0x7FFFFFFF), good, 0, "good text"},
      {"header cut short", base.substr(0, size_t(good) * 512 + 6), good, 0, std::string("\xFF\xFF\x08\x00\x13\x00", 6)},
  };
  for (const Case& c : cases) {
    WriteFile(MemoPath(t), c.file);
    ASSERT_TRUE(engine.Use(t + " EXCLUSIVE")) << c.what;
    std::string raw;
    const bool ok = ReadMemoBytes(engine, c.block, raw);
    EXPECT_EQ(engine.ErrorCode(), c.code) << c.what;
    EXPECT_EQ(ok, c.code == 0) << c.what;
    if (ok) {
      EXPECT_EQ(raw.substr(0, c.text.size()), c.text) << c.what;
      EXPECT_LE(raw.size(), c.file.size()) << c.what;
    }
    MemoLines lines;
    EXPECT_EQ(GetMemo(engine, c.block, lines), c.code == 0) << c.what;
    EXPECT_EQ(CreateBlobDescriptor(engine, c.block, BlobMode::kRead, 0) != 0, c.code == 0) << c.what;
    DestroyBlobDescriptor(engine);
    engine.CloseArea();
  }

  // A released-block chain that loops: writes still finish, at the end.
  std::string looped = base;
  looped[0] = 1;  // head: block 1, whose "run" points back to block 1
  for (int i = 0; i < 4; ++i) looped[512 + size_t(i)] = "\x01\x00\x00\x00"[i];
  looped[516] = 0, looped[517] = 0, looped[518] = 0, looped[519] = 0;
  std::string withRoom = looped + std::string(4096, '\0');
  WriteFile(MemoPath(t), withRoom);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  int32_t block = 0;
  EXPECT_TRUE(WriteMemoText(engine, block, "after the loop")) << engine.LastErrorText();
  EXPECT_GE(block, 1);
  std::string back;
  ASSERT_TRUE(ReadMemoText(engine, block, back));
  EXPECT_EQ(back, Lined("after the loop"));
  engine.CloseArea();

  // No memo file: USE fails with the memo error and leaves the area empty.
  std::filesystem::remove(MemoPath(t));
  engine.SetDispatchErrors(true);
  EXPECT_FALSE(engine.Use(t));
  EXPECT_EQ(engine.ErrorCode(), 2);
  EXPECT_EQ(engine.FieldCount(), 0);
  ASSERT_EQ(gui.halts.size(), 1u);
  EXPECT_NE(gui.halts[0].find("Problem opening memo file [USE("), std::string::npos);
}

TEST_F(Memo, PackRenumbersAndReplacesTheFile) {
  for (uint8_t type : {uint8_t(0x8B), uint8_t(0x83), uint8_t(0xF5)}) {
    std::string t = Create(type, 512, 'p' + std::to_string(type) + ".dbf");
    ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
    const std::string jpeg = FakeJpeg();
    for (int i = 1; i <= 6; ++i) {
      AppendNote('r' + std::to_string(i), "note " + std::to_string(i) + std::string(size_t(i) * 200, '.'));
      if (i % 2 == 0) {
        engine.Go(i);
        SetBlock(3, StoreBlob(engine, 0, jpeg.data(), int64_t(jpeg.size())));
        engine.Replace();
      }
    }
    // Rewrites leave dead memos behind.
    engine.Go(1);
    int32_t b = Block(2);
    WriteMemoText(engine, b, std::string(3000, 'w'));
    SetBlock(2, b);
    engine.Replace();
    for (int i : {2, 3, 5}) {
      engine.Go(i);
      engine.DeleteRec();
    }
    const auto before = std::filesystem::file_size(MemoPath(t));
    ASSERT_TRUE(engine.Pack()) << engine.LastErrorText();
    EXPECT_LT(std::filesystem::file_size(MemoPath(t)), before);
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      EXPECT_NE(e.path().extension(), ".$$$");
    }
    ASSERT_EQ(engine.RecCount(), 3);
    const int kept[] = {1, 4, 6};
    for (int n = 1; n <= 3; ++n) {
      engine.Go(n);
      const int i = kept[n - 1];
      EXPECT_EQ(Note(), Lined(i == 1 ? std::string(3000, 'w') : "note " + std::to_string(i) + std::string(size_t(i) * 200, '.')));
      std::string raw;
      ASSERT_TRUE(ReadMemoBytes(engine, Block(3), raw));
      EXPECT_TRUE(i % 2 != 0 ? raw.empty() : raw == jpeg) << int(type) << " " << i;
    }
    engine.Go(1);
    EXPECT_EQ(Block(2), type == 0xF5 ? 1 : 1);
    engine.CloseArea();
  }
}

TEST_F(Memo, FailedPackKeepsTheOldMemoFile) {
  const std::string t = Create(0x8B);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  AppendNote("a", "first");
  AppendNote("b", "second");
  AppendNote("c", "third");
  engine.Go(2);
  engine.DeleteRec();
  // Record 3 points past the end of the memo file.
  engine.Poke(IntToStrWidth(9999, 10), 2, 3);
  const std::string before = ReadFile(MemoPath(t));
  EXPECT_FALSE(engine.Pack());
  EXPECT_EQ(engine.ErrorCode(), 1003);
  EXPECT_NE(engine.LastErrorText().find("Memo block # 9999 Record # 2 [PackMemo]"), std::string::npos);
  EXPECT_EQ(ReadFile(MemoPath(t)), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("notes.$$$")));
  engine.Go(1);
  EXPECT_EQ(Note(), Lined("first"));
}

// Two programs sharing a table: the memo lock keeps their writes apart.
TEST_F(Memo, SharedWritersTakeTheMemoLock) {
  const std::string t = Create(0xF5);
  RecordingGui otherGui;
  Engine other(otherGui, clock, locale);
  other.SetDispatchErrors(false);
  ASSERT_TRUE(engine.Use(t));
  ASSERT_TRUE(other.Use(t));
  int32_t a = 0, b = 0;
  ASSERT_TRUE(WriteMemoText(engine, a, "from the first"));
  ASSERT_TRUE(WriteMemoText(other, b, "from the second"));
  EXPECT_GT(b, a);
  // An open write stream holds the lock: the other writer gives up with 1017.
  int32_t streaming = CreateBlobDescriptor(engine, 0, BlobMode::kWrite, 0);
  ASSERT_NE(streaming, 0);
  int32_t c = 0;
  EXPECT_FALSE(WriteMemoText(other, c, "blocked"));
  EXPECT_EQ(other.ErrorCode(), 1017);
  std::string data = "streamed data";
  WriteBlobStream(engine, data.data(), int64_t(data.size()));
  DestroyBlobDescriptor(engine);
  other.SetErrorCode(0);
  ASSERT_TRUE(WriteMemoText(other, c, "after the stream"));
  std::string text;
  ASSERT_TRUE(ReadMemoText(other, a, text));
  EXPECT_EQ(text, Lined("from the first"));
  ASSERT_TRUE(ReadMemoBytes(other, streaming, text));
  EXPECT_EQ(text, "streamed data");
  ASSERT_TRUE(ReadMemoText(engine, c, text));
  EXPECT_EQ(text, Lined("after the stream"));
  other.CloseAll();
}

TEST_F(Memo, LocateSearchesMemoText) {
  ASSERT_TRUE(engine.Use(Create(0x8B) + " EXCLUSIVE"));
  AppendNote("a", "nothing here");
  std::string longText(250, 'a');
  longText += " needle in the second stored line";
  AppendNote("b", longText);
  AppendNote("c", "Needle at the start");
  // A memo matches by substring, whatever the exact switch says.
  EXPECT_TRUE(engine.LocateField("NOTE", "needle", false, true));
  EXPECT_EQ(engine.RecNo(), 2);
  engine.Continue();
  EXPECT_TRUE(engine.dEOF());
  EXPECT_TRUE(engine.LocateField("NOTE", "needle", true, false));
  EXPECT_EQ(engine.RecNo(), 2);
  engine.Continue();
  EXPECT_EQ(engine.RecNo(), 3);
  EXPECT_FALSE(engine.LocateField("NOTE", "absent", true, false));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// The new memo file cannot take the old one's name: the records keep
// pointing into the old file, which is left as it was.
TEST_F(Memo, RefusedRenameAtPackKeepsTheRecordsOnTheOldFile) {
  const std::string t = Create(0x8B);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  AppendNote("a", "first");
  AppendNote("b", "second");
  AppendNote("c", "third");
  engine.Go(2);
  engine.DeleteRec();
  const std::string before = ReadFile(MemoPath(t));
  {
    FaultFiles files;
    files.renameFails = [](const std::string&, const std::string&) -> uint16_t { return 5; };
    EXPECT_FALSE(engine.Pack());
  }
  EXPECT_EQ(engine.ErrorCode(), 5);
  EXPECT_NE(engine.LastErrorText().find("Cannot replace"), std::string::npos) << engine.LastErrorText();
  EXPECT_EQ(ReadFile(MemoPath(t)), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("notes.$$$")));
  ASSERT_EQ(engine.RecCount(), 2);
  engine.Go(1);
  EXPECT_EQ(Note(), Lined("first"));
  engine.Go(2);
  EXPECT_EQ(Note(), Lined("third"));
  // Once the rename goes through, the pack finishes.
  EXPECT_TRUE(engine.Pack()) << engine.LastErrorText();
  EXPECT_LT(ReadFile(MemoPath(t)).size(), before.size());
  engine.Go(2);
  EXPECT_EQ(Note(), Lined("third"));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A released-block chain damaged into live memos: new memos go to the end
// of the file and every stored memo stays as it was.
TEST_F(Memo, DamagedFreeChainNeverHandsOutALiveMemo) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"head on a live memo", [](std::string& f) { f[0] = 2, f[1] = f[2] = f[3] = 0; }},
      {"released run linked to a live memo",
       [](std::string& f) {
         // Block 4 (past the three memos) becomes a released run whose link
         // points at memo 2.
         f.resize(5 * 512, '\0');
         f[0] = 4, f[1] = f[2] = f[3] = 0;
         const char run[8] = {2, 0, 0, 0, 1, 0, 0, 0};
         std::copy(run, run + 8, f.begin() + 4 * 512);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    engine.settings.memoType = 0x8B;
    const std::string t = folder.File("notes.dbf");
    ASSERT_TRUE(CreateDbf(engine, t, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}, {"PIC", 'M', 10, 0}}));
    ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
    EXPECT_EQ(AppendNote("a", "first"), 1);
    EXPECT_EQ(AppendNote("b", "second"), 2);
    EXPECT_EQ(AppendNote("c", "third"), 3);
    engine.CloseArea();
    std::string memo = ReadFile(MemoPath(t));
    c.damage(memo);
    WriteFile(MemoPath(t), memo);
    ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
    AppendNote("d", "a new memo longer than one would think");
    engine.Go(1);
    int32_t released = Block(2);
    WriteMemoText(engine, released, std::string(700, 'x'));  // releases block 1
    const char* expected[] = {nullptr, "second", "third", "a new memo longer than one would think"};
    for (int r = 2; r <= 4; ++r) {
      engine.Go(r);
      EXPECT_EQ(Note(), Lined(expected[r - 1])) << "record " << r;
    }
    engine.CloseArea();
  }
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Memo fields four bytes wide hold binary block numbers; the extreme ones
// point at no memo and say so instead of reading as empty.
TEST_F(Memo, BinaryBlockNumbersAndTheirExtremes) {
  const std::string t = Create(0xF5);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  ASSERT_EQ(AppendNote("a", "hello"), 1);  // FoxPro memos start past the header
  engine.CloseArea();
  const std::string memo = ReadFile(MemoPath(t));
  const std::string binary = dir.File("bin.dbf");
  WriteFile(binary, BuildTable(0xF5, {{"NAME", 'C', 3, 0}, {"NOTE", 'M', 4, 0}},
                               {std::string("one\x01\0\0\0", 7), std::string("min\0\0\0\x80", 7),
                                std::string("max\xFF\xFF\xFF\x7F", 7), std::string("no \0\0\0\0", 7)}));
  WriteFile(dir.File("bin.fpt"), memo);
  ASSERT_TRUE(engine.Use(binary + " EXCLUSIVE"));
  struct Case {
    int32_t record, block;
    uint16_t code;
    const char* text;
  } cases[] = {{1, 1, 0, "hello\r\n"}, {2, INT32_MIN, 1003, ""}, {3, INT32_MAX, 1003, ""}, {4, 0, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    engine.Go(c.record);
    EXPECT_EQ(Block(2), c.block);
    engine.SetErrorCode(0);
    std::string raw;
    EXPECT_EQ(ReadMemoBytes(engine, Block(2), raw), c.code == 0);
    EXPECT_EQ(engine.ErrorCode(), c.code);
    EXPECT_EQ(raw, c.text);
  }
  // A replaced record keeps its binary number.
  engine.Go(1);
  SetUserText(engine.FieldAddress(1), "uno", 3);
  engine.Replace();
  engine.CloseArea();
  const std::string after = ReadFile(binary);
  EXPECT_EQ(after.substr(after.size() - 33, 8), std::string(" uno\x01\0\0\0", 8));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A record's memos cost one write for each memo and one for the header,
// and one size query each: no padding write ahead of a memo, no header
// written twice, a blob's header written with its data.
TEST_F(Memo, EachMemoIsOneWritePlusTheHeader) {
  for (uint8_t type : {uint8_t(0x83), uint8_t(0x8B), uint8_t(0xF5)}) {
    SCOPED_TRACE(int(type));
    TempDir folder;
    FaultFiles files;
    files.writeSuffix = type == 0xF5 ? ".fpt" : ".dbt";
    engine.settings.memoType = type;
    const std::string t = folder.File("notes.dbf");
    ASSERT_TRUE(CreateDbf(engine, t, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}, {"PIC", 'M', 10, 0}}));
    ASSERT_TRUE(engine.Use(t));
    const std::string picture(2048, 'p');
    constexpr int kRecords = 20;
    files.countWrites = true;
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_TRUE(engine.ALock());
      engine.ClearRecord();
      int32_t note = 0;
      ASSERT_TRUE(WriteMemoText(engine, note, "a note of some length " + std::to_string(i)));
      SetBlock(2, note);
      SetBlock(3, StoreBlob(engine, 0, picture.data(), int64_t(picture.size())));
      engine.Append();
      engine.Unlock();
    }
    files.countWrites = false;
    EXPECT_LE(files.writes, 4 * kRecords);
    EXPECT_LE(files.sizes, 2 * kRecords);
    engine.Go(kRecords);
    EXPECT_EQ(Note(), Lined("a note of some length 19"));
    std::string bytes;
    ASSERT_TRUE(ReadMemoBytes(engine, Block(3), bytes));
    EXPECT_TRUE(bytes == picture);
    engine.CloseArea();
  }
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Packing a table with binary block numbers keeps them binary and keeps
// every memo of the records that stay.
TEST_F(Memo, PackKeepsBinaryBlockNumbers) {
  const std::string t = Create(0xF5);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  std::vector<int32_t> blocks;
  for (const char* note : {"first", "second", "third"}) blocks.push_back(AppendNote("x", note));
  engine.CloseArea();
  auto binary = [](int32_t b) { return std::string(reinterpret_cast<const char*>(&b), 4); };
  const std::string table = dir.File("bin.dbf");
  WriteFile(table, BuildTable(0xF5, {{"NAME", 'C', 3, 0}, {"NOTE", 'M', 4, 0}},
                              {"one" + binary(blocks[0]), "two" + binary(blocks[1]), "six" + binary(blocks[2])}));
  WriteFile(dir.File("bin.fpt"), ReadFile(MemoPath(t)));
  ASSERT_TRUE(engine.Use(table + " EXCLUSIVE"));
  engine.Go(2);
  engine.DeleteRec();
  ASSERT_TRUE(engine.Pack()) << engine.LastErrorText();
  ASSERT_EQ(engine.RecCount(), 2);
  const char* expected[] = {"first", "third"};
  for (int r = 1; r <= 2; ++r) {
    engine.Go(r);
    EXPECT_EQ(Note(), Lined(expected[r - 1]));
  }
  engine.CloseArea();
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A pack that cannot finish takes its new memo file away through the file
// layer, so a layer underneath sees (and may refuse) the deletion too.
TEST_F(Memo, FailedPackRemovesItsNewFileThroughTheFileLayer) {
  const std::string t = Create(0x8B);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  AppendNote("a", "first");
  AppendNote("b", "second");
  engine.Poke(IntToStrWidth(9999, 10), 2, 2);
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "deletion refused" : "deletion done");
    FaultFiles files;
    if (refused) files.removeFails = [](const std::string&) -> uint16_t { return 5; };
    EXPECT_FALSE(engine.Pack());
    EXPECT_EQ(engine.ErrorCode(), 1003);
    EXPECT_EQ(files.removed, std::vector<std::string>{dir.File("notes.$$$")});
    EXPECT_EQ(std::filesystem::exists(dir.File("notes.$$$")), refused);
  }
}

}  // namespace
}  // namespace dbase::test
