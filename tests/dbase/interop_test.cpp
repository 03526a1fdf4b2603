// Tables cross-checked with independent programs used as black boxes:
// Perl XBase (dbf_dump and its API), python3-dbf under the Debian python,
// GDAL ogrinfo/ogr2ogr and shapelib dbfcreate/dbfadd/dbfdump.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/cp1252.h"
#include "base/oem437.h"
#include "dbase/dbf4.h"
#include "dbase/tzlock.h"
#include "dbase/tzutils.h"
#include "peers.h"
#include "support.h"

namespace dbase::test {
namespace {

struct Interop : EngineFixture {
  void SetUp() override { engine.SetDispatchErrors(false); }

  // People with accents, a blank date and negative money, written by us.
  std::string WriteOurs() {
    std::string path = dir.File("ours.dbf");
    EXPECT_TRUE(CreateDbf(engine, path,
                          {{"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}, {"PAY", 'N', 8, 2}, {"BORN", 'D', 8, 0},
                           {"OK", 'L', 1, 0}}));
    EXPECT_TRUE(engine.Use(path));
    EXPECT_TRUE(engine.ALock());
    struct Row {
      const char* name;
      int age;
      double pay;
      const char* born;
      bool ok;
    } rows[] = {{"Zo\xEB M\xFCller", 42, 1234.5, "01/02/1980", true},
                {"Bob", 7, -1.25, "", false},
                {"plain", 0, 0, "01/15/2026", false}};
    for (const auto& r : rows) {
      engine.ClearRecord();
      SetUserText(engine.FieldAddress(1), r.name, 20);
      SetUserValue<int32_t>(engine.FieldAddress(2), r.age);
      SetUserValue<double>(engine.FieldAddress(3), r.pay);
      SetUserText(engine.FieldAddress(4), r.born, 10);
      engine.FieldAddress(5)[0] = r.ok;
      engine.Append();
      EXPECT_EQ(engine.ErrorCode(), 0);
    }
    engine.Unlock();
    engine.CloseArea();
    return path;
  }
};

TEST_F(Interop, PythonDbfReadsWhatWeWrite) {
  std::string path = WriteOurs();
  PeerResult r = RunPeer(std::string(kPython) + " -c " + Quote(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp437')
t.open()
for rec in t:
    print('|'.join(repr(v.rstrip() if isinstance(v, str) else v) for v in rec))
)") + " " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out,
            "'Zoë Müller'|42|1234.5|datetime.date(1980, 1, 2)|True\n"
            "'Bob'|7|-1.25|None|False\n"
            "'plain'|0|0.0|datetime.date(2026, 1, 15)|False\n");
}

TEST_F(Interop, PerlXBaseReadsWhatWeWrite) {
  std::string path = WriteOurs();
  PeerResult r = RunPeer("dbf_dump --fs '|' " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  // XBase hands out the stored (OEM) bytes.
  EXPECT_EQ(r.out, base::AnsiToOem("Zo\xEB M\xFCller|42|1234.5|19800102|1\n") + "Bob|7|-1.25||0\nplain|0|0|20260115|0\n");
}

TEST_F(Interop, GdalReadsWhatWeWrite) {
  std::string path = WriteOurs();
  PeerResult r = RunPeer("ogrinfo --config SHAPE_ENCODING CP437 -q -al " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  for (const char* line : {"NAME (String) = Zoë Müller", "AGE (Integer) = 42", "PAY (Real) = 1234.50",
                           "BORN (Date) = 1980/01/02", "OK (String) = T", "PAY (Real) = -1.25",
                           "BORN (Date) = 2026/01/15", "OGRFeature(ours):2"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST_F(Interop, ShapelibReadsWhatWeWrite) {
  std::string path = WriteOurs();
  PeerResult r = RunPeer("dbfdump " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_NE(r.out.find("Bob                    7    -1.25"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("plain                  0     0.00"), std::string::npos) << r.out;
}

// Reads every record of the table in area 1 as "v|v|..." lines, as ANSI.
std::string ReadAll(Engine& e) {
  std::string out;
  for (e.GoTop(); !e.dEOF(); e.Skip(1)) {
    for (int i = 1; i <= e.FieldCount(); ++i) {
      const uint8_t* u = e.FieldAddress(i);
      const FieldInfo& f = e.Area()->table.fields[size_t(i - 1)];
      if (i > 1) out += "|";
      switch (f.type) {
        case 'C': out += RTrim(std::string(reinterpret_cast<const char*>(u + 1), u[0])); break;
        case 'D': {
          std::string date(reinterpret_cast<const char*>(u + 1), u[0]);
          out += date == e.dates.EmptyDatePicture() ? std::string() : date;
          break;
        }
        case 'N': case 'F':
          if (f.decimals > 0) out += FloatToStrDec(0, f.decimals, UserValue<double>(u), '.');
          else out += std::to_string(UserValue<int32_t>(u));
          break;
        case 'L': out += u[0] ? "T" : "F"; break;
        case 'M': out += UserValue<int32_t>(u) > 0 ? "memo" : "-"; break;
      }
    }
    out += "\n";
  }
  return out;
}

TEST_F(Interop, WeReadShapelibTables) {
  std::string path = dir.File("sl.dbf");
  PeerResult r = RunPeer("dbfcreate " + path + " -s NAME 12 -n AGE 5 0 -n PAY 9 2 && dbfadd " + path +
                    " Ann 42 3.5 && dbfadd " + path + " Bo 7 -1.25");
  ASSERT_EQ(r.rc, 0) << r.out;
  ASSERT_TRUE(engine.Use(path));
  // shapelib writes a two-digit year into the header.
  const Table& t = engine.Area()->table;
  EXPECT_LT(t.prolog[1], 100);
  EXPECT_EQ(t.lastUpdate.substr(0, 2), "19");
  EXPECT_EQ(ReadAll(engine), "Ann|42|3.50\nBo|7|-1.25\n");
}

TEST_F(Interop, WeReadPythonDbfTables) {
  // dBASE III with memo, and FoxPro (263-byte backlink, two-digit header
  // year, lower-case field names as given).
  for (const char* kind : {"db3", "fp"}) {
    std::string path = dir.File(std::string("py_") + kind + ".dbf");
    PeerResult r = RunPeer(std::string(kPython) + " -c " + Quote(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'name C(12); age N(3,0); pay N(7,2); born D; ok L; notes M', dbf_type=sys.argv[2], codepage='cp437')
t.open(dbf.READ_WRITE)
t.append(('Ann', 42, 3.25, dbf.Date(1980, 1, 2), True, 'line1\r\nline2'))
t.append(('B\u00f6', 7, -1.5, None, False, ''))
t.close()
)") + " " + path + " " + kind);
    ASSERT_EQ(r.rc, 0) << r.out;
    engine.Select(1);
    ASSERT_TRUE(engine.Use(path)) << kind << " " << engine.LastErrorText();
    const Table& t = engine.Area()->table;
    EXPECT_EQ(t.Version(), std::string(kind) == "fp" ? 0xF5 : 0x83) << kind;
    if (std::string(kind) == "fp") {
      EXPECT_EQ(t.headerLength, 32 + 6 * 32 + 1 + 263);
    }
    EXPECT_EQ(engine.FieldNo("Notes"), 6);
    std::string all = ReadAll(engine);
    EXPECT_EQ(all.substr(0, all.find('\n')), "Ann|42|3.25|01/02/1980|T|memo") << kind;
    EXPECT_EQ(all.substr(all.find('\n') + 1, 13), "B\xF6|7|-1.50||F") << kind;
    engine.CloseArea();
    PeerResult dump = RunPeer(std::string(DBFTOOL_PATH) + " dump " + path);
    EXPECT_EQ(dump.out.substr(0, dump.out.find('\n')), "1\t \tAnn\t42\t3.25\t01/02/1980\tTrue\tline1\\nline2") << kind;
  }
}

TEST_F(Interop, WeReadPerlXBaseAndGdalTables) {
  std::string perl = dir.File("perl.dbf");
  PeerResult r = RunPeer("perl -MXBase -e " + Quote(R"(
my $t = XBase->create(name => $ARGV[0], field_names => ["id", "name", "born", "ok"],
  field_types => ["N", "C", "D", "L"], field_lengths => [5, 10, 8, 1], field_decimals => [0, undef, undef, undef])
  or die XBase->errstr;
$t->set_record(0, 1, "Ann", "19800102", 1);
$t->set_record(1, 2, "B\x94", undef, 0);
$t->close;
)") + " " + perl);
  ASSERT_EQ(r.rc, 0) << r.out;
  ASSERT_TRUE(engine.Use(perl));
  EXPECT_EQ(ReadAll(engine), "1|Ann|01/02/1980|T\n2|B\xF6||F\n");
  engine.CloseArea();

  std::string csv = dir.File("in.csv"), out = dir.File("gdal.dbf");
  WriteFile(csv, "id,name\n1,Ann\n2,Bob\n");
  r = RunPeer("ogr2ogr -f 'ESRI Shapefile' " + out + " " + csv);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(ReadFile(out).substr(32, 2), "id");  // GDAL keeps the names' case
  ASSERT_TRUE(engine.Use(out));
  EXPECT_EQ(engine.Field(1), "ID");
  EXPECT_EQ(engine.FieldNo("id"), 1);
  EXPECT_EQ(ReadAll(engine), "1|Ann\n2|Bob\n");
}

TEST_F(Interop, EditsOnPeerTablesReadBackByPeers) {
  std::string path = dir.File("edit.dbf");
  PeerResult r = RunPeer("dbfcreate " + path + " -s NAME 12 -n AGE 5 0 && dbfadd " + path + " Ann 42 && dbfadd " + path +
                    " Bo 7 && dbfadd " + path + " Cy 9");
  ASSERT_EQ(r.rc, 0) << r.out;
  ASSERT_TRUE(engine.Use(path));
  engine.Go(2);
  ASSERT_TRUE(engine.RLock());
  engine.DeleteRec();
  engine.Unlock();
  engine.Go(3);
  ASSERT_TRUE(engine.RLock());
  SetUserText(engine.FieldAddress(1), "Cyr\xE8ne", 12);
  engine.Replace();
  engine.Unlock();
  ASSERT_TRUE(engine.ALock());
  engine.ClearRecord();
  SetUserText(engine.FieldAddress(1), "Dee", 12);
  SetUserValue<int32_t>(engine.FieldAddress(2), 11);
  engine.Append();
  engine.Unlock();
  ASSERT_TRUE(engine.Pack());
  engine.CloseArea();
  r = RunPeer(std::string(kPython) + " -c " + Quote(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp437')
t.open()
print(len(t), [(r.name.rstrip(), r.age, dbf.is_deleted(r)) for r in t])
)") + " " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "3 [('Ann', 42, False), ('Cyrène', 9, False), ('Dee', 11, False)]\n");
  // And a peer appends to our table while we have it open shared.
  ASSERT_TRUE(engine.Use(path));
  EXPECT_EQ(engine.RecCount(), 3);
  r = RunPeer("dbfadd " + path + " Eve 5");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(engine.RecCount(), 4);
  engine.Go(4);
  EXPECT_EQ(UserText(engine.FieldAddress(1)), "Eve         ");
}

TEST_F(Interop, DbftoolPrintsInfoAndDump) {
  std::string path = WriteOurs();
  PeerResult r = RunPeer(std::string(DBFTOOL_PATH) + " info " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out,
            "version=0x03 records=3 header=193 reclen=41\nfield NAME C 20 0\nfield AGE N 3 0\n"
            "field PAY N 8 2\nfield BORN D 8 0\nfield OK L 1 0\n");
  r = RunPeer(std::string(DBFTOOL_PATH) + " dump " + path);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out,
            "1\t \tZoë Müller\t42\t1234.5\t01/02/1980\tTrue\n"
            "2\t \tBob\t7\t-1.25\t\tFalse\n"
            "3\t \tplain\t0\t0\t01/15/2026\tFalse\n");
  r = RunPeer(std::string(DBFTOOL_PATH) + " locate " + path + " NAME pl");
  EXPECT_EQ(r.out, "3\n");
  // Memos: text with its line breaks shown, binary data by its size.
  std::string memoTable = dir.File("memo.dbf");
  ASSERT_TRUE(CreateDbf(engine, memoTable, {{"N", 'C', 3, 0}, {"M", 'M', 10, 0}}));
  std::string dbt = ReadFile(dir.File("memo.dbt"));
  dbt.resize(512, '\0');
  auto block = [](const std::string& data) {
    std::string b("\xFF\xFF\x08\x00", 4);
    uint32_t total = uint32_t(data.size() + 8);
    for (int i = 0; i < 4; ++i) b += char(total >> (8 * i));
    b += data;
    b.resize(512, '\0');
    return b;
  };
  dbt += block("caf\x82\r\nline");  // OEM e-acute
  dbt += block(std::string("\xFF\xD8\x00\x01", 4));
  WriteFile(dir.File("memo.dbt"), dbt);
  std::string table = ReadFile(memoTable);
  table.pop_back();
  table += std::string(" one         1") + " two         2" + " 3x 9999999999" + "\x1A";
  table[4] = 3;
  WriteFile(memoTable, table);
  // The damaged memo is shown in its place, the dump goes on, and the tool
  // fails with the memo's error.
  r = RunPeer(std::string(DBFTOOL_PATH) + " dump " + memoTable);
  EXPECT_NE(r.out.find("1\t \tone\tcafé\\nline\n2\t \ttwo\t<4 bytes>\n3\t \t3x\t<error 1003>\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("record 3, field M: Error # 1003 (Invalid memo address)"), std::string::npos) << r.out;
  EXPECT_EQ(r.rc, 1003 & 0xFF);
  r = RunPeer(std::string(DBFTOOL_PATH) + " info " + dir.File("none.dbf"));
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.out.find("Program halted.\nError # 2 (File not found)"), std::string::npos);
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {
TEST(Dbftool, EditingCommands) {
  TempDir dir;
  const std::string tool = DBFTOOL_PATH;
  const std::string t = dir.File("t.dbf");
  auto run = [&](const std::string& args) { return RunPeer(tool + " " + args); };
  ASSERT_EQ(run("create " + t + " 'name,C,10,0' 'qty,N,5,1' 'day,D,8,0'").rc, 0);
  EXPECT_EQ(run("append " + t + " name=Ann qty=1.25 day=20260115").out, "1\n");
  EXPECT_EQ(run("append " + t + " name=Bob").out, "2\n");
  EXPECT_EQ(run("append " + t + " name=Cy qty=-3").out, "3\n");
  EXPECT_EQ(run("replace " + t + " 2 qty=7 day=01/02/2026").rc, 0);
  // 1.25 is stored with one decimal: half-way cases go away from zero.
  EXPECT_EQ(run("delete " + t + " 1").rc, 0);
  EXPECT_EQ(run("dump " + t).out, "1\t*\tAnn\t1.3\t01/15/2026\n2\t \tBob\t7\t01/02/2026\n3\t \tCy\t-3\t\n");
  EXPECT_EQ(run("delete " + t + " 1 --recall").rc, 0);
  EXPECT_EQ(run("delete " + t + " 3").rc, 0);
  EXPECT_EQ(run("pack " + t).rc, 0);
  EXPECT_EQ(run("dump " + t).out, "1\t \tAnn\t1.3\t01/15/2026\n2\t \tBob\t7\t01/02/2026\n");
  EXPECT_EQ(run("locate " + t + " name zz").rc, 1);
  EXPECT_EQ(run("locate " + t + " name bob nocase").out, "2\n");
  PeerResult bad = run("append " + t + " nofield=1");
  EXPECT_NE(bad.rc, 0);
  bad = run("create " + dir.File("bad.dbf") + " 'x,C,0,0'");
  EXPECT_EQ(bad.rc, 211);
  EXPECT_NE(bad.out.find("Invalid dBASE field definition [CreateDBF]"), std::string::npos);
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// dbftool pack names what went wrong: another program only for a sharing
// conflict, the damage for a damaged memo file.
TEST_F(Interop, DbftoolPackSaysWhyItFailed) {
  const std::string tool = DBFTOOL_PATH, t = dir.File("p.dbf");
  ASSERT_EQ(RunPeer(tool + " create " + t + " 'NAME,C,5,0' 'NOTE,M,10,0'").rc, 0);
  ASSERT_EQ(RunPeer(tool + " append " + t + " NAME=a NOTE=first").rc, 0);
  ASSERT_EQ(RunPeer(tool + " append " + t + " NAME=b NOTE=second").rc, 0);
  ASSERT_EQ(RunPeer(tool + " delete " + t + " 1").rc, 0);
  ASSERT_EQ(RunPeer(tool + " replace " + t + " 2 NAME=b").rc, 0);
  // Record 2's memo pointer now points far past the end of the memo file.
  std::string bytes = ReadFile(t);
  const size_t note = bytes.size() - 1 - 10;
  bytes.replace(note, 10, "      9999");
  WriteFile(t, bytes);
  PeerResult damaged = RunPeer(tool + " pack " + t);
  EXPECT_NE(damaged.rc, 0) << damaged.out;
  EXPECT_NE(damaged.out.find("(Invalid memo address)"), std::string::npos) << damaged.out;
  EXPECT_EQ(damaged.out.find("another program"), std::string::npos) << damaged.out;

  // A table another program holds open gets the question.
  bytes.replace(note, 10, "         2");
  WriteFile(t, bytes);
  engine.SetDispatchErrors(false);
  ASSERT_TRUE(engine.Use(t));
  PeerResult busy = RunPeer(tool + " pack " + t);
  EXPECT_NE(busy.rc, 0);
  EXPECT_NE(busy.out.find("is another program using it?"), std::string::npos) << busy.out;
  engine.CloseArea();
}

// Numeric fields of every width from 1 to 20 keep the largest and smallest
// values they can hold, whoever writes them: we (through dbftool) and
// python3-dbf read back what we write; we read what python3-dbf and a
// program writing the ends of each width put there; and editing only NAME
// leaves the number's bytes alone. Up to 18 digits the engine holds whole
// numbers in 64 bits; wider fields are held as doubles, which keep the
// widest values below and refuse the ends themselves with error 201.
TEST(WideNumbers, EveryWidthKeepsItsLargestAndSmallestValues) {
  TempDir dir;
  const std::string tool = DBFTOOL_PATH;
  auto run = [&](const std::string& args) { return RunPeer(tool + " " + args); };
  struct Width {
    int width;
    std::string largest, smallest;  // as we write them
    std::string topEnd, bottomEnd;  // the ends of the width
  };
  std::vector<Width> widths;
  for (int w = 1; w <= 20; ++w) {
    Width c{w, "", "", std::string(size_t(w), '9'), w == 1 ? "0" : "-" + std::string(size_t(w - 1), '9')};
    c.largest = w <= 18 ? c.topEnd : w == 19 ? "9999999999999998000" : "99999999999999980000";
    c.smallest = w <= 18 ? c.bottomEnd : w == 19 ? "-999999999999999900" : "-9999999999999998000";
    widths.push_back(c);
  }
  auto table = [&](const char* prefix, int w) { return dir.File(prefix + std::to_string(w) + ".dbf"); };
  auto pad = [](const std::string& s, int w) { return std::string(size_t(w) - s.size(), ' ') + s; };
  // python3-dbf's view of every table with one prefix: "width: n n" lines.
  auto pythonReads = [&](const char* prefix, int last) {
    PeerResult r = RunPeer(std::string(kPython) + " -c " + Quote(R"(
import dbf, sys
for w in range(1, int(sys.argv[3]) + 1):
    t = dbf.Table(sys.argv[1] + '/' + sys.argv[2] + str(w) + '.dbf')
    t.open()
    print(w, *[r.n for r in t])
    t.close()
)") + " " + Quote(dir.Path()) + " " + prefix + " " + std::to_string(last));
    EXPECT_EQ(r.rc, 0) << r.out;
    return r.out;
  };

  // Written by us.
  std::string expected;
  for (const Width& c : widths) {
    SCOPED_TRACE(c.width);
    const std::string t = Quote(table("ours", c.width));
    ASSERT_EQ(run("create " + t + " N,N," + std::to_string(c.width) + ",0 NAME,C,4").rc, 0);
    EXPECT_EQ(run("append " + t + " N=" + c.largest + " NAME=max").out, "1\n");
    EXPECT_EQ(run("append " + t + " N=" + c.smallest + " NAME=min").out, "2\n");
    if (c.width > 18) {
      const std::string before = ReadFile(table("ours", c.width));
      for (const std::string& end : {c.topEnd, c.bottomEnd}) {
        PeerResult refused = run("append " + t + " N=" + end);
        EXPECT_EQ(refused.rc, 201) << end;
        EXPECT_NE(refused.out.find("more digits than field N can keep"), std::string::npos) << refused.out;
      }
      EXPECT_EQ(ReadFile(table("ours", c.width)), before);
    }
    EXPECT_EQ(run("dump " + t).out, "1\t \t" + c.largest + "\tmax\n2\t \t" + c.smallest + "\tmin\n");
    expected += std::to_string(c.width) + " " + c.largest + " " + c.smallest + "\n";
  }
  EXPECT_EQ(pythonReads("ours", 20), expected);

  // The very ends of every width, written as any program writes them; only
  // NAME is edited, by us.
  expected.clear();
  for (const Width& c : widths) {
    SCOPED_TRACE(c.width);
    WriteFile(table("ends", c.width), BuildTable(0x03, {{"N", 'N', c.width, 0}, {"NAME", 'C', 4, 0}},
                                                {pad(c.topEnd, c.width) + "max ", pad(c.bottomEnd, c.width) + "min "}));
    const std::string t = Quote(table("ends", c.width));
    EXPECT_EQ(run("replace " + t + " 1 NAME=top").rc, 0);
    EXPECT_EQ(run("replace " + t + " 2 NAME=bot").rc, 0);
    EXPECT_EQ(run("dump " + t).out, "1\t \t" + c.topEnd + "\ttop\n2\t \t" + c.bottomEnd + "\tbot\n");
    expected += std::to_string(c.width) + " " + c.topEnd + " " + c.bottomEnd + "\n";
  }
  EXPECT_EQ(pythonReads("ends", 20), expected);

  // Written by python3-dbf: its dBASE III tables go up to 19 digits, and it
  // writes whole numbers through a double, so 15 digits at most.
  PeerResult made = RunPeer(std::string(kPython) + " -c " + Quote(R"(
import dbf, sys
for w in range(1, 20):
    t = dbf.Table(sys.argv[1] + '/py' + str(w) + '.dbf', 'n N(%d,0); name C(4)' % w, dbf_type='db3')
    t.open(dbf.READ_WRITE)
    digits = min(w, 15)
    t.append((10 ** digits - 1, 'max'))
    t.append((-(10 ** min(w - 1, 14) - 1) if w > 1 else 0, 'min'))
    t.close()
)") + " " + Quote(dir.Path()));
  ASSERT_EQ(made.rc, 0) << made.out;
  const std::string before = pythonReads("py", 19);
  for (int w = 1; w <= 19; ++w) {
    SCOPED_TRACE(w);
    const std::string top(size_t(std::min(w, 15)), '9');
    const std::string bottom = w == 1 ? "0" : "-" + std::string(size_t(std::min(w - 1, 14)), '9');
    const std::string t = Quote(table("py", w));
    EXPECT_EQ(run("dump " + t).out, "1\t \t" + top + "\tmax\n2\t \t" + bottom + "\tmin\n");
    EXPECT_EQ(run("replace " + t + " 2 NAME=x").rc, 0);
  }
  EXPECT_EQ(pythonReads("py", 19), before);
}

// dbftool fails where the work failed: a value too wide for its field, an
// expression that cannot be evaluated, a table whose index is missing or
// damaged for the commands that change it, an index build that cannot
// finish. Each leaves the files as the failure found them.
TEST(Dbftool, FailuresAreReported) {
  TempDir dir;
  const std::string tool = DBFTOOL_PATH, t = dir.File("t.dbf"), mdx = dir.File("t.mdx");
  auto run = [&](const std::string& args) { return RunPeer(tool + " " + args); };

  // Too wide: stored as asterisks, and the command says so.
  ASSERT_EQ(run("create " + t + " NAME,C,8 QTY,N,5,0 AMT,N,6,2").rc, 0);
  PeerResult r = run("append " + t + " NAME=wide QTY=123456 AMT=1");
  EXPECT_EQ(r.rc, 201);
  EXPECT_NE(r.out.find("The value of QTY is too wide for its field and is stored as asterisks: record 1"),
            std::string::npos) << r.out;
  EXPECT_EQ(run("append " + t + " NAME=fits QTY=-9999 AMT=999.99").out, "2\n");
  EXPECT_EQ(run("replace " + t + " 2 AMT=1000").rc, 201);
  EXPECT_EQ(run("dump " + t).out, "1\t \twide\t*****\t1\n2\t \tfits\t-9999\t******\n");

  // 1/0 goes on with 1e250 inside the engine; the tool shows no value.
  r = run("eval " + t + " 1 '1/0'");
  EXPECT_EQ(r.rc, 358 & 0xFF);
  EXPECT_NE(r.out.find("Divide by 0"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("999"), std::string::npos) << r.out;

  // An index build that cannot make its sort file (more keys than one
  // sort area holds) leaves no index, no flag and no stray file behind;
  // over an index that exists, it leaves that index as it was.
  std::vector<std::string> rows;
  std::string r42;  // the record holding r0042
  for (int i = 0; i < 9000; ++i) {
    const std::string n = std::to_string(i * 7919 % 9000);
    rows.push_back("r" + std::string(4 - n.size(), '0') + n);
    if (rows.back() == "r0042") r42 = std::to_string(i + 1) + "\n";
  }
  WriteFile(t, BuildTable(0x03, {{"NAME", 'C', 8, 0}}, rows));
  const std::string table = ReadFile(t);
  r = RunPeer("TMPDIR=" + dir.File("none") + " " + tool + " index " + t + " 'NAME,F,F,NAME'");
  EXPECT_EQ(r.rc, 2) << r.out;
  EXPECT_TRUE(ReadFile(t) == table);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "only t.dbf";
  ASSERT_EQ(run("index " + t + " 'NAME,F,F,NAME'").rc, 0);
  const std::string indexed = ReadFile(t), index = ReadFile(mdx);
  r = RunPeer("TMPDIR=" + dir.File("none") + " " + tool + " index " + t + " 'UP,F,F,UPPER(NAME)'");
  EXPECT_EQ(r.rc, 2) << r.out;
  EXPECT_TRUE(ReadFile(t) == indexed);
  EXPECT_TRUE(ReadFile(mdx) == index);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "t.dbf and t.mdx";
  EXPECT_EQ(run("seek " + t + " NAME r0042").out, r42);

  // The header says the table keeps an index: without a sound one, the
  // commands that change the table refuse (221) and change nothing; those
  // that only read still answer.
  struct Damage {
    const char* what;
    std::function<void()> make;
  } damages[] = {
      {"index missing", [&] { std::filesystem::remove(mdx); }},
      {"index only a header", [&] { WriteFile(mdx, index.substr(0, 2048)); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    WriteFile(t, indexed);
    d.make();
    for (const std::string& args : {"append " + t + " NAME=new", "replace " + t + " 1 NAME=new", "delete " + t + " 1",
                                    "pack " + t}) {
      r = run(args);
      EXPECT_EQ(r.rc, 221) << args << ": " << r.out;
      EXPECT_NE(r.out.find("the table takes no changes until it is opened with its index"), std::string::npos) << r.out;
      EXPECT_TRUE(ReadFile(t) == indexed) << args;
    }
    EXPECT_EQ(run("locate " + t + " NAME r0042").out, r42);
  }
}

// python3-dbf looks for a memo file in the case of the table's extension:
// it finds the one we make for "UP.dbf".
TEST(Companions, PythonFindsTheMemoOfUpDotDbf) {
  TempDir dir;
  const std::string tool = DBFTOOL_PATH, t = dir.File("UP.dbf");
  ASSERT_EQ(RunPeer(tool + " create --memo-type=0x83 " + Quote(t) + " NAME,C,8 NOTE,M,10").rc, 0);
  ASSERT_EQ(RunPeer(tool + " append " + Quote(t) + " NAME=a 'NOTE=kept beside'").rc, 0);
  PeerResult r = RunPeer(std::string(kPython) + " -c " + Quote(R"(
import dbf, sys
t = dbf.Table(sys.argv[1])
t.open()
print([(r.name.strip(), r.note.strip()) for r in t])
)") + " " + Quote(t));
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "[('a', 'kept beside')]\n");
}

// dbftool's LOCATE finds what its dump shows, in names and memos, with and
// without letter case; dates and logicals by their whole value.
TEST(Dbftool, LocatesWhatTheDumpShows) {
  TempDir dir;
  const std::string tool = DBFTOOL_PATH, t = Quote(dir.File("um.dbf"));
  auto run = [&](const std::string& args) { return RunPeer(tool + " " + args); };
  ASSERT_EQ(run("create " + t + " NAME,C,20 NOTE,M,10 BORN,D,8 OK,L,1").rc, 0);
  ASSERT_EQ(run("append " + t + " NAME=Müller 'NOTE=Viele Grüße' BORN=19800101 OK=F").rc, 0);
  ASSERT_EQ(run("append " + t + " NAME=Mueller NOTE=none OK=T").rc, 0);
  ASSERT_EQ(run("append " + t + " NAME=Ärger 'NOTE=ÄRGER über alles' BORN=20000303").rc, 0);
  EXPECT_EQ(run("dump " + t).out,
            "1\t \tMüller\tViele Grüße\\n\t01/01/1980\tFalse\n2\t \tMueller\tnone\\n\t\tTrue\n"
            "3\t \tÄrger\tÄRGER über alles\\n\t03/03/2000\tFalse\n");
  struct Case {
    const char* args;
    const char* found;
  } cases[] = {
      {"NAME Müller", "1\n"},   {"NAME müller nocase", "1\n"}, {"NAME Ärger", "3\n"},
      {"NAME ärger nocase", "3\n"}, {"NAME müller", "not found\n"}, {"NOTE grüße nocase", "1\n"},
      {"NOTE 'über'", "3\n"},   {"BORN ''", "2\n"},             {"OK .T.", "2\n"},
      {"BORN 20000303", "3\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run("locate " + t + " " + c.args).out, c.found) << c.args;
}

}  // namespace
}  // namespace dbase::test
