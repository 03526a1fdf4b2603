// Memo files cross-checked with Perl XBase (dBASE III, IV and FoxPro memos)
// and python3-dbf (dBASE III and FoxPro), used as black boxes.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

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
    EXPECT_EQ(r.out, Expected(kNotes)) << int(c.type);
    if (c.python) {
      r = RunPeer(std::string(kPython) + " -c " + Quote(kPythonDump) + " " + path);
      ASSERT_EQ(r.rc, 0) << r.out;
      EXPECT_EQ(r.out, Expected(kNotes)) << int(c.type);
    }
    // Perl appends a record with a memo after ours (and rewrites one).
    r = RunPeer("perl -MXBase -e " +
             Quote("$t = XBase->new(shift) or die XBase->errstr; "
                   "$t->set_record($t->last_record + 1, 'perl', 'from perl') or die $t->errstr; "
                   "$t->set_record(3, 'r4', 'rewritten by perl') or die $t->errstr; $t->close") +
             " " + path);
    ASSERT_EQ(r.rc, 0) << r.out;
    std::vector<std::string> now = kNotes;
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
    now.push_back("ours again");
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
  EXPECT_EQ(r.out, "Cat2|" + base::AnsiToOem("Name \xE9") + "2||line one of 2\r\nline two\n" + "Cat3|" +
                       base::AnsiToOem("Name \xE9") + "3|" + Hex(jpeg) + "|line one of 3\r\nline two\n");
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
  EXPECT_EQ(ReadFile(out), base::AnsiToOem("caf\xE9 text"));
  r = RunPeer(tool + " dump " + table);
  EXPECT_EQ(r.out, "1\t \ta\tcaf\xC3\xA9 text\t<" + std::to_string(jpeg.size()) + " bytes>\n");
  EXPECT_EQ(RunPeer(tool + " blob " + table + " 1 NAME " + out).rc, 2);
}

}  // namespace
}  // namespace dbase::test
