// Index files cross-checked with Perl XBase's XBase::Index as a black box:
// its walk of every tag we build must give our (key, record) sequence.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "dbase/dbf4.h"
#include "dbase/tzndx.h"
#include "dbase/tzndxlow.h"
#include "dbase/tzparser.h"
#include "dbase/tzutils.h"
#include "dbase/utzfds.h"
#include "peers.h"
#include "support.h"

namespace dbase::test {
namespace {

std::string PeerOutput(const std::string& command, int& rc) {
  PeerResult r = RunPeer(command);
  rc = r.rc;
  return r.out;
}


std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
  return out;
}

// The peer's walk of one tag: "hex-of-key <TAB> record" lines.
std::string PeerWalk(const std::string& mdx, const std::string& tag) {
  int rc = -1;
  std::string out = PeerOutput(
      "perl -MXBase::Index -e '"
      "my $i = XBase::Index->new($ARGV[0], tag => $ARGV[1]) or die XBase::Index->errstr;"
      "$i->prepare_select; while (my ($k, $r) = $i->fetch) { print unpack(\"H*\", $k), \"\\t$r\\n\" }' " +
          mdx + " " + tag,
      rc);
  return rc == 0 ? out : "peer failed: " + out;
}

std::string OurWalk(Engine& engine, int tag) {
  std::string out;
  for (auto& [key, rec] : TagEntries(engine, tag)) out += Hex(key) + "\t" + std::to_string(rec) + "\n";
  return out;
}

struct IndexPeers : EngineFixture {};

TEST_F(IndexPeers, PerlWalksEveryTagInOurOrder) {
  std::mt19937 rng(11);
  std::vector<std::string> rows;
  const int kRecords = 100000;
  for (int i = 0; i < kRecords; ++i) {
    char buf[64];
    std::string name;
    for (int k = 0; k < 6; ++k) name += char('A' + rng() % 26);
    const double amount = double(int(rng() % 2000000) - 1000000) / 100;
    const int year = 1950 + int(rng() % 70), month = 1 + int(rng() % 12), day = 1 + int(rng() % 28);
    if (i % 97 == 0) std::snprintf(buf, sizeof buf, "%-10s%10.2f        ", name.c_str(), amount);
    else std::snprintf(buf, sizeof buf, "%-10s%10.2f%04d%02d%02d", name.c_str(), amount, year, month, day);
    rows.push_back(buf);
  }
  WriteFile(dir.File("big.dbf"),
            BuildTable(0x03, {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}}, rows));
  ASSERT_TRUE(engine.Use(dir.File("big.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false},
                                      {"AMOUNT", "AMOUNT", "", false, false},
                                      {"BORN", "BORN", "", false, false},
                                      {"RICH", "UPPER(NAME)", "AMOUNT > 5000", true, false},
                                      {"YEARS", "DTOS(BORN)", "", false, true}}))
      << engine.LastErrorText();
  // Our own walk is in order, by meaning.
  auto amounts = TagEntries(engine, 2);
  ASSERT_EQ(amounts.size(), size_t(kRecords));
  double last = -1e300;
  for (auto& [key, rec] : amounts) {
    engine.Go(rec);
    auto e = AssignExpr(engine, "AMOUNT");
    double v = Evaluate(engine, *e).number;
    ASSERT_LE(last, v);
    last = v;
  }
  for (int tag = 1; tag <= TagCount(engine); ++tag) {
    const std::string ours = OurWalk(engine, tag);
    EXPECT_EQ(PeerWalk(dir.File("big.mdx"), TagName(engine, tag)), ours) << TagName(engine, tag);
  }
  // After maintenance the peer still agrees.
  for (int i = 0; i < 300; ++i) {
    engine.Go(int32_t(1 + rng() % kRecords));
    SetUserText(engine.FieldAddress(1), 'Z' + std::to_string(i), 10);
    SetUserValue<double>(engine.FieldAddress(2), double(i * 37 % 9000));
    engine.Replace();
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  }
  for (int i = 0; i < 300; ++i) {
    SetUserText(engine.FieldAddress(1), "NEW" + std::to_string(i), 10);
    SetUserValue<double>(engine.FieldAddress(2), double(i % 7000));
    engine.Append();
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  }
  EXPECT_EQ(CheckIndexes(engine), "");
  for (int tag = 1; tag <= TagCount(engine); ++tag)
    EXPECT_EQ(PeerWalk(dir.File("big.mdx"), TagName(engine, tag)), OurWalk(engine, tag)) << TagName(engine, tag);
}

// The Free Pascal dBASE dataset: we open and seek in its index files, and
// it walks ours in our order.
TEST_F(IndexPeers, FreePascalReadsOursAndWeReadTheirs) {
  const std::string peer = dir.File("fpcpeer");
  int rc = -1;
  std::string log = PeerOutput("fpc -O2 -v0 -FU" + dir.Path() + " -o" + peer + " " + FPCPEER_SOURCE, rc);
  ASSERT_EQ(rc, 0) << log;
  const int kRecords = 20000;
  log = PeerOutput(peer + " make " + dir.File("t.dbf") + ' ' + std::to_string(kRecords), rc);
  ASSERT_EQ(rc, 0) << log;
  auto walk = [&](const std::string& tag) {
    int code = -1;
    std::string out = PeerOutput(peer + " walk " + dir.File("t.dbf") + " " + tag, code);
    return code == 0 ? out : "peer failed: " + out;
  };
  const std::string theirName = walk("NAME"), theirAmount = walk("AMOUNT");
  engine.SetDispatchErrors(false);
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(SetIndexTo(engine, "")) << engine.LastErrorText();
  ASSERT_EQ(TagCount(engine), 2);
  auto ourOrder = [&](const std::string& tag) {
    std::string out;
    EXPECT_TRUE(SetOrderToTag(engine, tag));
    for (engine.GoTop(); !engine.dEOF(); engine.Skip(1)) out += std::to_string(engine.RecNo()) + "\n";
    return out;
  };
  EXPECT_EQ(ourOrder("NAME"), theirName);
  EXPECT_EQ(ourOrder("AMOUNT"), theirAmount);
  EXPECT_EQ(CheckIndexes(engine), "");
  ASSERT_TRUE(SetOrderToTag(engine, "NAME"));
  EXPECT_TRUE(FindExact(engine, "N7919"));
  EXPECT_EQ(engine.RecNo(), 1);
  ASSERT_TRUE(SetOrderToTag(engine, "AMOUNT"));
  EXPECT_TRUE(Find(engine, "-1331.5"));  // record 1: (104729 mod 20011 - 10000) / 4
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_FALSE(Find(engine, "0.3"));
  // Our build of the same tags, walked by the peer.
  engine.CloseAll();
  std::filesystem::remove(dir.File("t.mdx"));
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}, {"AMOUNT", "AMOUNT", "", false, false}}));
  engine.CloseAll();
  EXPECT_EQ(walk("NAME"), theirName);
  EXPECT_EQ(walk("AMOUNT"), theirAmount);
  // Keys added by maintenance (node splits at every level) read the same.
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  for (int i = 0; i < 5000; ++i) {
    SetUserText(engine.FieldAddress(1), 'M' + std::to_string(i * 7 % 5000), 12);
    SetUserValue<double>(engine.FieldAddress(2), double(i % 301) - 150.25);
    engine.Append();
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  }
  EXPECT_EQ(CheckIndexes(engine), "");
  const std::string name = ourOrder("NAME"), amount = ourOrder("AMOUNT");
  engine.CloseAll();
  EXPECT_EQ(walk("NAME"), name);
  EXPECT_EQ(walk("AMOUNT"), amount);
}

// The tool's index commands, end to end, with the peer walking the result.
TEST_F(IndexPeers, ToolIndexOrderSeekEval) {
  const std::string tool = DBFTOOL_PATH, t = dir.File("p.dbf");
  int rc = -1;
  auto run = [&](const std::string& args) { return PeerOutput(tool + " " + args, rc); };
  ASSERT_EQ(run("create " + t + " 'NAME,C,10' 'AGE,N,5,1' 'BORN,D,8'"), "");
  run("append " + t + " NAME=smith AGE=30.5 BORN=19900102");
  run("append " + t + " NAME=adams AGE=-2 BORN=20000101");
  run("append " + t + " NAME=jones AGE=12");
  EXPECT_EQ(run("index " + t + " 'NAME,F,F,UPPER(NAME)'"), "");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(run("index " + t + " 'AGE,F,F,AGE' 'FOR AGE > 0'"), "");
  EXPECT_EQ(run("index " + t + " 'BORN,T,F,BORN'"), "");
  EXPECT_EQ(run("order " + t + " NAME"), "2\n3\n1\n");
  EXPECT_EQ(run("order " + t + " AGE"), "3\n1\n");
  EXPECT_EQ(run("order " + t + " BORN"), "3\n2\n1\n");
  EXPECT_EQ(run("seek " + t + " NAME SM"), "1\n");
  EXPECT_EQ(run("seek " + t + " AGE 12"), "3\n");
  EXPECT_EQ(run("seek " + t + " NAME X"), "not found\n");
  EXPECT_EQ(rc, 1);
  // Several keys: one check of the index, then a walk from the root each.
  EXPECT_EQ(run("seek " + t + " NAME SM X JO AD"), "1\nnot found\n3\n2\n");
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(run("seek " + t + " AGE 30.5 12"), "1\n3\n");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(run("eval " + t + " 1 \"UPPER(NAME) + DTOS(BORN)\""), "SMITH     19900102\n");
  EXPECT_EQ(run("eval " + t + " 2 'AGE * 2'"), "-4\n");
  // Editing commands keep the tags.
  run("append " + t + " NAME=brown AGE=1");
  run("replace " + t + " 1 NAME=aaron");
  EXPECT_EQ(run("order " + t + " NAME"), "1\n2\n4\n3\n");
  EXPECT_EQ(run("order " + t + " AGE"), "4\n3\n1\n");
  EXPECT_EQ(PeerWalk(dir.File("p.mdx"), "AGE").size(), 3u * (24 + 3));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// dbftool answers nothing wrong from a damaged index. `order` checks the
// whole index against the table first and fails with 222; `seek` reads
// only the nodes its walk meets and fails with 222 when one of them is
// damaged, and otherwise answers from the sound path it walked.
TEST_F(IndexPeers, ToolRefusesDamagedIndexes) {
  const std::string tool = DBFTOOL_PATH, t = dir.File("p.dbf");
  engine.SetDispatchErrors(false);
  ASSERT_TRUE(CreateDbf(engine, t, {{"NAME", 'C', 20, 0}}));
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  for (int i = 1; i <= 200; ++i) {
    std::string name = std::to_string(i);
    name = "R" + std::string(3 - name.size(), '0') + name;
    engine.ClearRecord();
    SetUserText(engine.FieldAddress(1), name, 20);
    engine.Append();
  }
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}}));
  engine.CloseArea();
  const std::string good = ReadFile(dir.File("p.mdx"));
  auto u = [](std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); };
  std::string probe = good;
  const uint32_t root = mdx::Get32(u(probe) + size_t(mdx::Get32(u(probe) + 544)) * 512);
  const size_t rootAt = size_t(root) * 512;
  const size_t firstLeafAt = size_t(mdx::Get32(u(probe) + rootAt + 8)) * 512;
  const std::string refused = "222";
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* seekOne;    // seek R150
    const char* seekThree;  // seek R001 R150 R200
  } cases[] = {
      // Every walk starts at the root.
      {"root without keys", [&](std::string& s) { mdx::Put16(u(s) + rootAt, 0); }, "222", "222"},
      // The short leaf reads as a branch whose children are record numbers:
      // the walk to R001 meets it, the walk to R150 does not.
      {"leaf one key short", [&](std::string& s) { mdx::Put16(u(s) + firstLeafAt, mdx::Get16(u(s) + firstLeafAt) - 1); },
       "150\n", "222"},
  };
  int rc = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    WriteFile(dir.File("p.mdx"), bytes);
    const std::pair<std::string, std::string> runs[] = {
        {"order " + t + " NAME", refused}, {"seek " + t + " NAME R150", c.seekOne},
        {"seek " + t + " NAME R001 R150 R200", c.seekThree}};
    for (const auto& [args, expected] : runs) {
      PeerResult r = RunPeer(tool + " " + args);
      if (expected != refused) {
        EXPECT_EQ(r.rc, 0) << args;
        EXPECT_EQ(r.out, expected) << args;
        continue;
      }
      EXPECT_EQ(r.rc, 222) << args;
      // Only messages: no line that is a record number.
      std::istringstream lines(r.out);
      for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find_first_not_of("0123456789"), std::string::npos) << args << ": " << r.out;
    }
  }
  WriteFile(dir.File("p.mdx"), good);
  EXPECT_EQ(PeerOutput(tool + " seek " + t + " NAME R150", rc), "150\n");
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Built trees in which a level's last node gets no key (85 keys of 100
// characters, 3,970 numeric keys): dbftool walks them, and both peers walk
// them in the same order (the Free Pascal dataset only when every leaf lies
// at one depth).
TEST_F(IndexPeers, TreesWithAnEmptyLastNodeReadEverywhere) {
  const std::string tool = DBFTOOL_PATH;
  const std::string peer = dir.File("fpcpeer");
  PeerResult built = RunPeer("fpc -O2 -v0 -FU" + dir.Path() + " -o" + peer + " " + FPCPEER_SOURCE);
  ASSERT_EQ(built.rc, 0) << built.out;
  struct Case {
    const char* name;
    const char* field;
    int records;
    std::function<std::string(int)> value;
  } cases[] = {
      {"t100", "TXT,C,100", 85,
       [](int i) { return "value " + std::to_string((i * 37) % 97) + " " + std::string(size_t(i % 50), 'x'); }},
      {"amt", "AMT,N,12,2", 3970, [](int i) { return FixedText(((i * 7919) % 4001 - 2000) / 4.0, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string t = dir.File(std::string(c.name) + ".dbf");
    const std::string field = std::string(c.field).substr(0, 3);
    ASSERT_EQ(RunPeer(tool + " create " + t + " '" + c.field + "'").rc, 0);
    if (c.records < 100) {
      // The reproduction as a user makes it: one append per record.
      for (int i = 1; i <= c.records; ++i)
        ASSERT_EQ(RunPeer(tool + " append " + t + " " + Quote(field + "=" + c.value(i))).rc, 0);
    } else {
      engine.SetDispatchErrors(false);
      ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
      for (int i = 1; i <= c.records; ++i) {
        engine.ClearRecord();
        SetUserValue<double>(engine.FieldAddress(1), TextToDouble(c.value(i)));
        engine.Append();
      }
      engine.CloseAll();
    }
    PeerResult r = RunPeer(tool + " index " + t + " '" + field + ",F,F," + field + "'");
    ASSERT_EQ(r.rc, 0) << r.out;
    r = RunPeer(tool + " order " + t + " " + field);
    ASSERT_EQ(r.rc, 0) << r.out;
    std::string perl;
    std::istringstream walk(PeerWalk(dir.File(std::string(c.name) + ".mdx"), field));
    for (std::string line; std::getline(walk, line);) perl += line.substr(line.find('\t') + 1) + "\n";
    EXPECT_EQ(perl, r.out);
    PeerResult fpc = RunPeer(peer + " walk " + t + " " + field);
    ASSERT_EQ(fpc.rc, 0) << fpc.out;
    EXPECT_EQ(fpc.out, r.out);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.records);
  }
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A sound index the Free Pascal dataset wrote, its table's header counting
// one record less than the file holds (the state that program leaves after
// a crash): dbftool checks the index against the records in the file and
// answers, in the peer's order.
TEST_F(IndexPeers, ToolTakesTheRecordsTheFileHoldsWhenCheckingAPeerIndex) {
  const std::string tool = DBFTOOL_PATH, t = dir.File("t.dbf");
  const std::string peer = dir.File("fpcpeer");
  PeerResult r = RunPeer("fpc -O2 -v0 -FU" + dir.Path() + " -o" + peer + " " + FPCPEER_SOURCE);
  ASSERT_EQ(r.rc, 0) << r.out;
  r = RunPeer(peer + " make " + t + " 300");
  ASSERT_EQ(r.rc, 0) << r.out;
  const PeerResult theirs = RunPeer(peer + " walk " + t + " NAME");
  ASSERT_EQ(theirs.rc, 0) << theirs.out;
  std::string bytes = ReadFile(t);
  ASSERT_EQ(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8, 300);
  bytes[4] = char(299 & 0xFF), bytes[5] = char(299 >> 8);
  WriteFile(t, bytes);
  r = RunPeer(tool + " order " + t + " NAME");
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, theirs.out);
  // Record 300's key: (300 * 7919) mod 100003.
  r = RunPeer(tool + " seek " + t + " NAME N" + std::to_string(300 * 7919 % 100003));
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "300\n");
}

// The index header's block counter is the next free block to other
// programs: the Free Pascal dataset appends 2,000 records to an index we
// built and grew, and afterwards it and we walk every tag alike, and the
// whole index checks against the table.
TEST_F(IndexPeers, FreePascalAppendsToAnIndexWeBuilt) {
  const std::string tool = DBFTOOL_PATH, t = dir.File("o4.dbf"), mdx = dir.File("o4.mdx");
  const std::string peer = dir.File("fpcpeer");
  PeerResult r = RunPeer("fpc -O2 -v0 -FU" + dir.Path() + " -o" + peer + " " + FPCPEER_SOURCE);
  ASSERT_EQ(r.rc, 0) << r.out;
  auto blocks = [&] { return uint32_t(std::filesystem::file_size(mdx) / 512); };
  auto counter = [&] {
    std::string bytes = ReadFile(mdx);
    return mdx::Get32(reinterpret_cast<const uint8_t*>(bytes.data()) + 32);
  };
  ASSERT_EQ(RunPeer(tool + " create " + t + " NAME,C,20 AMT,N,10,2 NOTE,M,10").rc, 0);
  ASSERT_EQ(RunPeer(tool + " index " + t + " 'NAME,F,F,NAME'").rc, 0);
  ASSERT_EQ(RunPeer(tool + " index " + t + " 'AMT,F,F,AMT'").rc, 0);
  EXPECT_EQ(counter(), blocks()) << "after the build";
  for (int i = 1; i <= 20; ++i)
    ASSERT_EQ(RunPeer(tool + " append " + t + " NAME=n" + std::to_string(i) + " AMT=" + std::to_string(i) + ".5").rc, 0);
  // Enough keys for the engine to add nodes of its own.
  engine.SetDispatchErrors(false);
  ASSERT_TRUE(engine.Use(t + " EXCLUSIVE"));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  for (int i = 0; i < 300; ++i) {
    engine.ClearRecord();
    SetUserText(engine.FieldAddress(1), "e" + std::to_string(i * 37 % 300), 20);
    SetUserValue<double>(engine.FieldAddress(2), double(i % 41) - 20.25);
    engine.Append();
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  }
  engine.CloseAll();
  EXPECT_EQ(counter(), blocks()) << "after the appends";

  r = RunPeer(peer + " append " + t + " 2000");
  ASSERT_EQ(r.rc, 0) << r.out;
  for (const char* tag : {"NAME", "AMT"}) {
    SCOPED_TRACE(tag);
    const PeerResult theirs = RunPeer(peer + " walk " + t + " " + tag);
    ASSERT_EQ(theirs.rc, 0) << theirs.out;
    const PeerResult ours = RunPeer(tool + " order " + t + " " + tag);  // checks the whole index first
    ASSERT_EQ(ours.rc, 0) << ours.out;
    EXPECT_EQ(std::count(ours.out.begin(), ours.out.end(), '\n'), 2320);
    EXPECT_EQ(theirs.out, ours.out);
  }
}

// The dataset builds the index of "fnd.dbf" as "fnd.mdx", which the Free
// Pascal dataset opens and walks in our order.
TEST_F(IndexPeers, FreePascalOpensTheIndexTheDatasetBuilds) {
  const std::string peer = dir.File("fpcpeer");
  PeerResult r = RunPeer("fpc -O2 -v0 -FU" + dir.Path() + " -o" + peer + " " + FPCPEER_SOURCE);
  ASSERT_EQ(r.rc, 0) << r.out;
  engine.SetDispatchErrors(false);
  {
    TTzDbf d(engine);
    d.name = "fnd";
    d.dbfFields = {"name, C, 12, 0", "amount, N, 10, 2"};
    d.indexList = {"NAME,F,F,NAME", ""};
    d.SetDbfFileName(dir.File("fnd.dbf"));
    d.Open();
    for (const char* name : {"delta", "alpha", "charlie", "bravo"}) {
      d.ClearRecord();
      d.SetField("name", name);
      d.ALock();
      d.AppendRec();
      d.UnLock();
    }
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
    d.Close();
  }
  EXPECT_TRUE(std::filesystem::exists(dir.File("fnd.mdx")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("fnd.MDX")));
  r = RunPeer(peer + " walk " + dir.File("fnd.dbf") + " NAME");
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "2\n4\n3\n1\n");
}

}  // namespace
}  // namespace dbase::test
