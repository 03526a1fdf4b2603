// Memo files cross-checked with Perl XBase (dBASE III, IV and FoxPro memos)
// and python3-dbf (dBASE III and FoxPro), used as black boxes.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "base/oem437.h"
#include "dbase/dbf4.h"
#include "dbase/memo.h"
#include "dbase/utzfds.h"
#include "peers.h"
#include "support.h"

namespace dbase::test {
namespace {


// Prints every memo of field NOTE as "<recno>:<hex of the stored bytes>".
const char* kPerlDump = R"(
use XBase;
my $t = XBase->new(shift) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my ($del, $name, $note) = $t->get_record($i, 'NAME', 'NOTE');
  $note = '' unless defined $note;
  print $i + 1, ':', unpack('H*', $note), "\n";
}
)";

// The same through python3-dbf, re-encoded to the stored code page.
const char* kPythonDump = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp437')
t.open()
for i, rec in enumerate(t):
    v = rec.note
    if isinstance(v, str):
        v = v.encode('cp437')
    print('%d:%s' % (i + 1, (v or b'').hex()))
t.close()
)";

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
  return out;
}

struct MemoInterop : EngineFixture {
  void SetUp() override { engine.SetDispatchErrors(false); }

  std::string Create(uint8_t type, const std::string& name) {
    engine.settings.memoType = type;
    const std::string path = dir.File(name);
    EXPECT_TRUE(CreateDbf(engine, path, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}}));
    return path;
  }
  // Appends records whose NOTE memos hold `notes` (stored bytes).
  void AppendNotes(const std::string& path, const std::vector<std::string>& notes) {
    ASSERT_TRUE(engine.Use(path + " EXCLUSIVE")) << engine.LastErrorText();
    for (size_t i = 0; i < notes.size(); ++i) {
      engine.ClearRecord();
      SetUserText(engine.FieldAddress(1), 'r' + std::to_string(i + 1), 10);
      int32_t block = 0;
      ASSERT_TRUE(WriteMemoText(engine, block, notes[i])) << engine.LastErrorText();
      SetUserValue<int32_t>(engine.FieldAddress(2), block);
      engine.Append();
    }
    engine.CloseArea();
  }
  // Our reading of every NOTE, as "<recno>:<hex>" lines.
  std::string OurDump(const std::string& path) {
    EXPECT_TRUE(engine.Use(path)) << engine.LastErrorText();
    std::string out;
    for (int32_t n = 1; n <= engine.RecCount(); ++n) {
      engine.Go(n);
      std::string text;
      EXPECT_TRUE(ReadMemoText(engine, UserValue<int32_t>(engine.FieldAddress(2)), text)) << engine.LastErrorText();
      out += std::to_string(n) + ":" + Hex(text) + "\n";
    }
    engine.CloseArea();
    return out;
  }
};

std::string Expected(const std::vector<std::string>& notes) {
  std::string out;
  for (size_t i = 0; i < notes.size(); ++i) out += std::to_string(i + 1) + ":" + Hex(notes[i]) + "\n";
  return out;
}

const std::vector<std::string> kNotes = {
    base::AnsiToOem("Caf\xE9 cr\xE8me\r\nsecond line\r\n"),
    std::string(700, 'w') + " and a tail after a long line",
    "",
    "short",
};

// The same texts as our text writer stores them: every memo ends with its
// last line end.
const std::vector<std::string> kStored = {kNotes[0], kNotes[1] + "\r\n", "", "short\r\n"};

TEST_F(MemoInterop, PeersReadOurMemosAndAppendAfterThem) {
  struct Case {
    uint8_t type;
    bool python;
  } cases[] = {{0x83, true}, {0x8B, false}, {0xF5, true}};
  for (const Case& c : cases) {
    const std::string path = Create(c.type, "ours" + std::to_string(c.type) + ".dbf");
    AppendNotes(path, kNotes);
    PeerResult r = RunPeer("perl -e " + Quote(kPerlDump) + " " + path);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, Expected(kStored)) << int(c.type);
    if (c.python) {
      r = RunPeer(std::string(kPython) + " -c " + Quote(kPythonDump) + " " + path);
      ASSERT_EQ(r.rc, 0) << r.out;
      EXPECT_EQ(r.out, Expected(kStored)) << int(c.type);
    }
    // Perl appends a record with a memo after ours (and rewrites one).
    r = RunPeer("perl -MXBase -e " +
             Quote("$t = XBase->new(shift) or die XBase->errstr; "
                   "$t->set_record($t->last_record + 1, 'perl', 'from perl') or die $t->errstr; "
                   "$t->set_record(3, 'r4', 'rewritten by perl') or die $t->errstr; $t->close") +
             " " + path);
    ASSERT_EQ(r.rc, 0) << r.out;
    std::vector<std::string> now = kStored;
    now[3] = "rewritten by perl";
    now.push_back("from perl");
    if (c.python) {
      r = RunPeer(std::string(kPython) + " -c " +
               Quote("import dbf, sys\nt = dbf.Table(sys.argv[1], codepage='cp437')\nt.open(dbf.READ_WRITE)\n"
                     "t.append(('py', 'from python\\r\\nend'))\nt.close()") +
               " " + path);
      ASSERT_EQ(r.rc, 0) << r.out;
      now.push_back("from python\r\nend");
    }
    EXPECT_EQ(OurDump(path), Expected(now)) << int(c.type);
    // And we append after theirs; everybody still reads everything.
    AppendNotes(path, {"ours again"});
    now.push_back("ours again\r\n");
    EXPECT_EQ(OurDump(path), Expected(now)) << int(c.type);
    r = RunPeer("perl -e " + Quote(kPerlDump) + " " + path);
    EXPECT_EQ(r.out, Expected(now)) << int(c.type);
  }
}

TEST_F(MemoInterop, WeReadPeerTables) {
  // python3-dbf writes dBASE III and FoxPro (128-byte blocks) tables.
  for (const char* kind : {"db3", "fp"}) {
    const std::string path = dir.File(std::string("py") + kind + ".dbf");
    PeerResult r = RunPeer(std::string(kPython) + " -c " +
                 Quote(std::string("import dbf, sys\nt = dbf.Table(sys.argv[1], 'name C(10); note M', dbf_type='") +
                       kind +
                       "', codepage='cp437')\nt.open(dbf.READ_WRITE)\n"
                       "t.append(('a', 'caf\\u00e9\\r\\nline two'))\nt.append(('b', 'x' * 600))\n"
                       "t.append(('c', ''))\nt.close()") +
                 " " + path);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(OurDump(path), Expected({base::AnsiToOem("caf\xE9\r\nline two"), std::string(600, 'x'), ""})) << kind;
  }
  // Perl XBase writes dBASE III and FoxPro tables of its own.
  for (const char* kind : {"3", "fpt"}) {
    const std::string path = dir.File(std::string("pl") + kind + ".dbf");
    const std::string extra = std::string(kind) == "3" ? "version => 3" : "memofile => '" + dir.File("plfpt.fpt") + "'";
    PeerResult r = RunPeer("perl -MXBase -e " +
                 Quote("$t = XBase->create(name => shift, field_names => ['NAME', 'NOTE'], field_types => ['C', 'M'], "
                       "field_lengths => [10, 10], field_decimals => [0, 0], " +
                       extra +
                       ") or die XBase->errstr; $t->set_record(0, 'a', \"perl\\r\\ntext\"); "
                       "$t->set_record(1, 'b', 'y' x 1500); $t->close") +
                 " " + path);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(OurDump(path), Expected({"perl\r\ntext", std::string(1500, 'y')})) << kind;
  }
}

TEST_F(MemoInterop, PicturesThroughBlobStreamsReachThePeersIntact) {
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  for (int i = 0; i < 5000; ++i) jpeg += char((i * 13) & 0xFF);
  jpeg += std::string("\x1A\x1A\x00\x1A\xFF\xD9", 6);
  struct Case {
    uint8_t type;
    bool python;
  } cases[] = {{0x8B, false}, {0xF5, true}};
  for (const Case& c : cases) {
    const std::string path = Create(c.type, "pic" + std::to_string(c.type) + ".dbf");
    ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
    engine.ClearRecord();
    int32_t block = CreateBlobDescriptor(engine, 0, BlobMode::kWrite, 0, true);
    ASSERT_NE(block, 0);
    std::string copy = jpeg;
    WriteBlobStream(engine, copy.data(), int64_t(copy.size()));
    DestroyBlobDescriptor(engine);
    SetUserValue<int32_t>(engine.FieldAddress(2), block);
    engine.Append();
    engine.CloseArea();
    PeerResult r = RunPeer("perl -e " + Quote(kPerlDump) + " " + path);
    EXPECT_EQ(r.out, "1:" + Hex(jpeg) + "\n") << int(c.type);
    if (c.python) {
      r = RunPeer(std::string(kPython) + " -c " + Quote(kPythonDump) + " " + path);
      EXPECT_EQ(r.out, "1:" + Hex(jpeg) + "\n") << int(c.type);
    }
  }
}

// The people tracker's table written through the dataset component: Perl
// reads every field, the notes and the pictures, also after a delete and
// pack; a record Perl appends reads back through the dataset.
TEST_F(MemoInterop, TrackerTableWrittenByTheDatasetReadsInPerl) {
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  for (int i = 0; i < 3000; ++i) jpeg += char((i * 11) & 0xFF);
  jpeg += std::string("\x1A\x1A\xFF\xD9", 4);
  TTzDbf d(engine);
  d.name = "dbf";
  d.dbfFields = {"cat, C, 50, 0", "img, M, 10, 0", "name, C, 35, 0", "notes, M, 10, 0"};
  d.SetDbfFileName(dir.File("notes"));
  for (int i = 1; i <= 3; ++i) {
    d.Open();
    d.First();
    d.ClearRecord();
    d.SetField("cat", "Cat" + std::to_string(i));
    d.SetField("name", "Name \xE9" + std::to_string(i));
    d.SetMField("notes", {"line one of " + std::to_string(i), "line two"});
    d.ClearBlobField("img");
    if (i != 2) {
      auto stream = d.CreateBlobStreamByName("img", 1);
      stream->Write(jpeg.data(), int64_t(jpeg.size()));
    }
    d.ALock();
    d.AppendRec();
    d.UnLock();
    d.Close();
  }
  d.SetExclusive(true);
  d.Open();
  d.Go(1);
  d.DeleteRec();
  ASSERT_TRUE(d.Pack());
  d.Close();
  ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  const std::string path = dir.File("notes.DBF");
  PeerResult r = RunPeer("perl -MXBase -e " +
                   Quote("$t = XBase->new(shift) or die XBase->errstr; for $i (0 .. $t->last_record) { "
                         "($del, $cat, $img, $name, $notes) = $t->get_record($i); "
                         "print join('|', $cat, $name, unpack('H*', $img // ''), $notes), \"\\n\"; } "
                         "$t->set_record($t->last_record + 1, 'Perl', undef, 'from perl', \"a\\r\\nb\") or die; $t->close") +
                   " " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "Cat2|" + base::AnsiToOem("Name \xE9") + "2||line one of 2\r\nline two\r\n\n" + "Cat3|" +
                       base::AnsiToOem("Name \xE9") + "3|" + Hex(jpeg) + "|line one of 3\r\nline two\r\n\n");
  d.Open();
  d.Go(3);
  std::vector<std::string> lines;
  d.GetMField("notes", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(d.GetField("name").substr(0, 9), "from perl");
  d.Close();
}

TEST_F(MemoInterop, DbftoolWritesAndExtractsMemos) {
  const std::string tool = DBFTOOL_PATH;
  const std::string table = dir.File("tool.dbf"), picture = dir.File("in.jpg"), out = dir.File("out.jpg");
  std::string jpeg = std::string("\xFF\xD8\x1A\x1A\x00", 5) + std::string(3000, '\x7F') + "\xFF\xD9";
  WriteFile(picture, jpeg);
  ASSERT_EQ(RunPeer(tool + " create " + table + " 'NAME,C,10' 'NOTE,M,10' 'PIC,M,10'").rc, 0);
  PeerResult r = RunPeer(tool + " append " + table + " NAME=a 'NOTE=caf\xC3\xA9 text' PIC=@" + picture);
  ASSERT_EQ(r.rc, 0) << r.out;
  r = RunPeer(tool + " blob " + table + " 1 PIC " + out);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_TRUE(ReadFile(out) == jpeg);
  r = RunPeer(tool + " blob " + table + " 1 NOTE " + out);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(ReadFile(out), base::AnsiToOem("caf\xE9 text\r\n"));
  r = RunPeer(tool + " dump " + table);
  EXPECT_EQ(r.out, "1\t \ta\tcaf\xC3\xA9 text\\n\t<" + std::to_string(jpeg.size()) + " bytes>\n");
  EXPECT_EQ(RunPeer(tool + " blob " + table + " 1 NAME " + out).rc, 2);
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

std::string CompileFpcPeer(const std::string& folder) {
  const std::string peer = folder + "/fpcpeer";
  PeerResult r = RunPeer("fpc -O2 -v0 -FU" + folder + " -o" + peer + " " + FPCPEER_SOURCE);
  return r.rc == 0 ? peer : "";
}

// A write stream opened and closed without a byte leaves the memo file as
// it was: the next writer (the Free Pascal dataset) appends after the
// memos instead of over the first of them.
TEST_F(MemoInterop, AStreamClosedUnwrittenLeavesTheFileAsItWas) {
  const std::string peer = CompileFpcPeer(dir.Path());
  ASSERT_FALSE(peer.empty());
  for (uint8_t type : {uint8_t(0x8B), uint8_t(0x83), uint8_t(0xF5)}) {
    SCOPED_TRACE(int(type));
    const std::string path = Create(type, "s" + std::to_string(type) + ".dbf");
    AppendNotes(path, {"first", "second"});
    const std::string memo = dir.File("s" + std::to_string(type) + (type == 0xF5 ? ".fpt" : ".dbt"));
    const std::string before = ReadFile(memo);
    ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
    engine.Go(1);
    ASSERT_NE(CreateBlobDescriptor(engine, 0, BlobMode::kWrite, 0), 0) << engine.LastErrorText();
    DestroyBlobDescriptor(engine);
    engine.CloseArea();
    EXPECT_TRUE(ReadFile(memo) == before);
    if (type != 0x8B) continue;
    PeerResult r = RunPeer(peer + " memo " + path + " 'from fpc'");
    ASSERT_EQ(r.rc, 0) << r.out;
    r = RunPeer("perl -e " + Quote(kPerlDump) + " " + path);
    EXPECT_EQ(r.out, Expected({"first\r\n", "second\r\n", "from fpc"}));
    EXPECT_EQ(OurDump(path), Expected({"first\r\n", "second\r\n", "from fpc"}));
  }
}

// A memo whose total length is a whole number of blocks frees exactly the
// blocks it covers: the memo Perl wrote right after it keeps its first
// block, also when the freed place is reused at once.
TEST_F(MemoInterop, AReleasedMemoFreesExactlyTheBlocksItCovers) {
  const std::string path = Create(0x8B, "x.dbf"), memo = dir.File("x.dbt");
  ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
  const std::string a(504, 'a');  // 504 + the 8-byte header: one block
  engine.ClearRecord();
  SetUserValue<int32_t>(engine.FieldAddress(2), StoreBlob(engine, 0, a.data(), int64_t(a.size())));
  engine.Append();
  ASSERT_EQ(UserValue<int32_t>(engine.FieldAddress(2)), 1);
  engine.CloseArea();
  PeerResult r = RunPeer("perl -MXBase -e " +
                         Quote("$t = XBase->new(shift) or die XBase->errstr; "
                               "$t->set_record(1, 'perl', 'perl memo after ours') or die $t->errstr; $t->close") +
                         " " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  // Released blocks at the end of the file, as another writer leaves them:
  // the chain's one run of 3 blocks.
  std::string bytes = ReadFile(memo);
  const uint32_t blocks = uint32_t(bytes.size() / 512);
  ASSERT_EQ(Le32(bytes, 2 * 512), 0x0008FFFFu) << "Perl's memo should follow ours at block 2";
  bytes.resize(size_t(blocks + 3) * 512, '\0');
  PutLe32(bytes, 0, blocks);
  PutLe32(bytes, size_t(blocks) * 512, blocks + 3);
  PutLe32(bytes, size_t(blocks) * 512 + 4, 3);
  const std::string table = ReadFile(path);

  // Released alone: a run of one block heads the chain.
  WriteFile(memo, bytes);
  ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
  EXPECT_EQ(StoreBlob(engine, 1, nullptr, 0), 0);
  engine.CloseArea();
  std::string after = ReadFile(memo);
  EXPECT_EQ(Le32(after, 0), 1u);
  EXPECT_EQ(Le32(after, 512), blocks);
  EXPECT_EQ(Le32(after, 516), 1u);
  EXPECT_EQ(after.substr(1024), bytes.substr(1024));

  // Replaced by a memo of two blocks, then another appended: the new memo
  // takes the released run at the end, and every memo reads back.
  WriteFile(memo, bytes);
  WriteFile(path, table);
  ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
  engine.Go(1);
  const std::string longer(800, 'b');
  SetUserValue<int32_t>(engine.FieldAddress(2),
                        StoreBlob(engine, UserValue<int32_t>(engine.FieldAddress(2)), longer.data(), 800));
  engine.Replace();
  EXPECT_EQ(UserValue<int32_t>(engine.FieldAddress(2)), int32_t(blocks));
  engine.CloseArea();
  AppendNotes(path, {"appended"});
  const std::string expected = Expected({longer, "perl memo after ours", "appended\r\n"});
  r = RunPeer("perl -e " + Quote(kPerlDump) + " " + path);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(OurDump(path), expected);
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Released-block chains damaged in the ways a crash or a foreign writer
// leaves them. After 100 appends and replaces every memo that was not
// replaced is byte for byte where it was, and every memo reads back as it
// was last written, here and in Perl.
TEST_F(MemoInterop, DamagedFreeChainsNeverLandAWriteOnAMemo) {
  const std::string path = Create(0x8B, "c.dbf"), memo = dir.File("c.dbt");
  ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
  // Blocks 1-2: a memo no record points at, free to be reused.
  const std::string orphan(1000, 'o');
  ASSERT_EQ(StoreBlob(engine, 0, orphan.data(), int64_t(orphan.size())), 1);
  std::vector<std::string> notes;
  for (int size : {504, 1016, 100, 1500, 504, 20, 3000}) {
    std::string note(size_t(size), char('a' + notes.size()));
    // What a run's first 8 bytes would be, inside a memo's second block.
    if (size > 1000) note.replace(504, 8, std::string("\0\0\0\0\x01\0\0\0", 8));
    notes.push_back(note);
    engine.ClearRecord();
    SetUserText(engine.FieldAddress(1), "r" + std::to_string(notes.size()), 10);
    SetUserValue<int32_t>(engine.FieldAddress(2), StoreBlob(engine, 0, note.data(), int64_t(note.size())));
    engine.Append();
  }
  std::vector<int32_t> blocks;
  for (int32_t r = 1; r <= 7; ++r) {
    engine.Go(r);
    blocks.push_back(UserValue<int32_t>(engine.FieldAddress(2)));
  }
  engine.CloseArea();
  std::string base = ReadFile(memo);
  const uint32_t f = uint32_t((base.size() + 511) / 512);  // four free blocks from here on
  base.resize(size_t(f + 4) * 512, '\0');
  const uint32_t end = f + 4;
  const std::string table = ReadFile(path);
  auto run = [](std::string& s, uint32_t at, uint32_t next, uint32_t count) {
    PutLe32(s, size_t(at) * 512, next);
    PutLe32(s, size_t(at) * 512 + 4, count);
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> chain;
  } cases[] = {
      {"sound: the orphan, then the end", [&](std::string& s) { PutLe32(s, 0, 1), run(s, 1, f, 2), run(s, f, end, 4); }},
      {"head past the end", [&](std::string& s) { PutLe32(s, 0, 0x00100000); }},
      {"head left by an unfinished write", [&](std::string& s) { PutLe32(s, 0, 0x7FFFFFFF); }},
      {"head on the file header", [&](std::string& s) { PutLe32(s, 0, 0); }},
      {"run linked to itself", [&](std::string& s) { PutLe32(s, 0, f), run(s, f, f, 1); }},
      {"two runs linked to each other", [&](std::string& s) { PutLe32(s, 0, f), run(s, f, f + 2, 1), run(s, f + 2, f, 1); }},
      {"link going back", [&](std::string& s) { PutLe32(s, 0, f + 2), run(s, f + 2, f, 1), run(s, f, end, 1); }},
      {"head on a memo", [&](std::string& s) { PutLe32(s, 0, uint32_t(blocks[1])); }},
      {"head inside a memo", [&](std::string& s) { PutLe32(s, 0, uint32_t(blocks[3] + 1)); }},
      {"run linked inside a memo", [&](std::string& s) { PutLe32(s, 0, 1), run(s, 1, uint32_t(blocks[6] + 1), 2); }},
      {"run over memos", [&](std::string& s) { PutLe32(s, 0, 1), run(s, 1, f, 6), run(s, f, end, 4); }},
      {"run past the end", [&](std::string& s) { PutLe32(s, 0, f), run(s, f, end, 9); }},
      {"run of no blocks", [&](std::string& s) { PutLe32(s, 0, 1), run(s, 1, f, 0), run(s, f, end, 4); }},
  };
  // The first write meets the chain (the header update after it leaves the
  // chain behind): a small memo that a one-block run would take, a memo
  // that outgrows its place (released first), or a memo released.
  const char* const openings[] = {"small memo appended", "memo replaced by a longer one", "memo released"};
  for (const Case& c : cases) {
    for (const char* opening : openings) {
    SCOPED_TRACE(std::string(c.what) + ", " + opening);
    std::string bytes = base;
    c.chain(bytes);
    WriteFile(memo, bytes);
    WriteFile(path, table);
    std::vector<std::string> now = notes;
    std::vector<bool> replaced(notes.size(), false);
    // Every memo not replaced since is where it was, byte for byte.
    auto Untouched = [&](const char* when) {
      const std::string after = ReadFile(memo);
      for (size_t i = 0; i < notes.size(); ++i) {
        const size_t at = size_t(blocks[i]) * 512;
        EXPECT_TRUE(replaced[i] || after.substr(at, notes[i].size() + 8) == bytes.substr(at, notes[i].size() + 8))
            << "the memo of record " << i + 1 << " changed " << when;
      }
    };
    ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
    std::mt19937 rng(5);
    for (int k = -1; k < 100; ++k) {
      const bool append = k == -1 ? opening == openings[0] : k % 2 == 0, text = k % 4 >= 2;
      std::string data(size_t(1 + rng() % 2500), char('A' + (k + 26) % 26));
      if (k == -1) data.resize(opening == openings[0] ? 200 : opening == openings[1] ? 800 : 0);
      int32_t r = int32_t(now.size()) + 1;
      if (append) {
        engine.ClearRecord();
        SetUserText(engine.FieldAddress(1), "n" + std::to_string(k), 10);
      } else {
        r = k == -1 ? (opening == openings[1] ? 1 : 6) : int32_t(1 + rng() % now.size());
        engine.Go(r);
      }
      int32_t block = UserValue<int32_t>(engine.FieldAddress(2));
      if (text) {
        ASSERT_TRUE(WriteMemoText(engine, block, data)) << engine.LastErrorText();
        data += "\r\n";
      } else {
        block = StoreBlob(engine, block, data.data(), int64_t(data.size()));
      }
      ASSERT_EQ(block == 0, data.empty()) << engine.LastErrorText();
      SetUserValue<int32_t>(engine.FieldAddress(2), block);
      if (append) {
        engine.Append();
        now.push_back(data);
      } else {
        engine.Replace();
        now[size_t(r - 1)] = data;
        if (size_t(r) <= replaced.size()) replaced[size_t(r - 1)] = true;
      }
      ASSERT_EQ(engine.ErrorCode(), 0) << k << ": " << engine.LastErrorText();
      if (k == -1) Untouched("after the first write");
    }
    for (int32_t r = 1; r <= int32_t(now.size()); ++r) {
      engine.Go(r);
      std::string back;
      ASSERT_TRUE(ReadMemoBytes(engine, UserValue<int32_t>(engine.FieldAddress(2)), back));
      EXPECT_TRUE(back == now[size_t(r - 1)]) << "record " << r;
    }
    engine.CloseArea();
    Untouched("after the 100 writes");
    PeerResult perl = RunPeer("perl -e " + Quote(kPerlDump) + " " + path);
    EXPECT_EQ(perl.out, Expected(now));
    }
  }
}

}  // namespace
}  // namespace dbase::test
