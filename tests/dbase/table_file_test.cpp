// The table file layer: every version byte, creation, header states,
// record conversions and bad headers.
#include "dbase/tzdbflow.h"

#include <algorithm>
#include <filesystem>

#include "dbase/dbf4.h"
#include "dbase/tzndx.h"
#include "support.h"

namespace dbase::test {
namespace {

// Exercises the table layer from raw bytes to converted values and back. Most tests write a table
// with BuildTable, open it through OpenDbf, load a record into t.record with GetDbfRecord and turn
// it into a user buffer with RecordToUser; UserToRecord, PutDbfRecord and AppendDbfRecord go the
// other way, and CloseDbf finishes the header. Error dispatch is switched off, so a failure is
// read from the return value, ErrorCode and LastErrorText. Later tests swap the file for
// memory-backed input to damage headers or make writes fail, and the last ones go through the
// engine's work area calls.
struct TableFile : EngineFixture {
  // Opens `path` alone (exclusive), dispatch off; true when it opened.
  bool Open(Table& t, const std::string& path) {
    t.fileName = path;
    return OpenDbf(engine, t);
  }
  void SetUp() override { engine.SetDispatchErrors(false); }
};

}  // namespace
// The widths add up to 30, and the delete flag makes the record 31 bytes. PAY starts at 1 + 10 + 8
// + 3 = 22. Tests below assert these numbers, so a change here has to be carried into them.
const std::vector<FieldDef> kFields = {{"NAME", 'C', 10, 0}, {"BORN", 'D', 8, 0}, {"AGE", 'N', 3, 0},
                                       {"PAY", 'N', 8, 2}, {"OK", 'L', 1, 0}};
// The second record has a blank date, a negative amount and a false logical, which the conversion
// checks rely on.
const std::vector<std::string> kRecords = {"Ann       20010203 42 1234.50T", "Bob               7   -1.25F"};
namespace {

// Writes the same fields and records under seven version bytes and expects the same values from
// each; only the header length and the memo flag may differ.
TEST_F(TableFile, EveryVersionByteOpens) {
  for (uint8_t version : {0x02, 0x03, 0x04, 0x83, 0x8B, 0x8C, 0xF5}) {
    std::string path = dir.File('v' + std::to_string(version) + ".dbf");
    WriteFile(path, BuildTable(version, kFields, kRecords));
    Table t;
    ASSERT_TRUE(Open(t, path)) << int(version) << " " << engine.LastErrorText();
    EXPECT_EQ(t.fields.size(), 5u);
    EXPECT_EQ(t.recordCount, 2);
    EXPECT_EQ(t.recordLength, 31);
    // The flag follows the high bit of the version byte alone: kFields has no memo field and no
    // memo file exists, yet 0x83 must report one.
    EXPECT_EQ(t.hasMemo, (version & 0x80) != 0);
    // For five fields this gives 521 for version 0x02, 309 for the 48-byte descriptors and 193 for
    // the 32-byte ones.
    EXPECT_EQ(t.headerLength, version == 0x02 ? 521 : (version == 0x04 || version == 0x8C) ? 68 + 5 * 48 + 1 : 32 + 5 * 32 + 1);
    EXPECT_EQ(t.fields[3].name, "PAY");
    EXPECT_EQ(t.fields[3].offset, 22);
    EXPECT_EQ(t.fields[3].decimals, 2);
    ASSERT_TRUE(GetDbfRecord(engine, t, 2));
    std::vector<uint8_t> user(t.UserRecordSize());
    RecordToUser(engine, t, user.data());
    EXPECT_EQ(UserText(&user[t.fields[0].userOffset]), "Bob       ");
    // A blank date keeps its separators, with four blanks for the year.
    EXPECT_EQ(UserText(&user[t.fields[1].userOffset]), "  /  /    ");
    EXPECT_EQ(UserValue<int32_t>(&user[t.fields[2].userOffset]), 7);
    EXPECT_EQ(UserValue<double>(&user[t.fields[3].userOffset]), -1.25);
    EXPECT_EQ(user[t.fields[4].userOffset], 0);
    CloseDbf(engine, t);
  }
}

// Each case damages one part of a good table and expects its own error code and message detail, so
// a header rejected for the wrong reason fails the test as well.
TEST_F(TableFile, BadHeadersFailCleanly) {
  auto base = BuildTable(0x03, kFields, kRecords);
  // Overwrites bytes in a fresh copy without changing its length, so the other offsets stay valid.
  // Values holding a zero byte are passed with an explicit length, since a plain literal would end
  // at the zero.
  auto with = [&](size_t at, std::string bytes) {
    std::string b = base;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // The header length is the 16-bit value at offset 8, low byte first: "\x21\x20" is 0x2021 =
  // 8225, and (8225 - 33) / 32 gives 256 fields. In header_past_end the length still says 193
  // while the file stops after 100 bytes.
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t code;
    const char* detail;
  } cases[] = {
      {"empty", "", 210, "(Prolog is less than 32 bytes)"},
      {"short_prolog", base.substr(0, 31), 210, "(Prolog is less than 32 bytes)"},
      {"bad_version", with(0, "\x30"), 210, "(Invalid version byte)"},
      {"no_fields", with(32, "\x0D"), 222, "Error reading"},
      {"too_many_fields", with(8, std::string("\x21\x20", 2)), 210, "Number of fields is out of range"},
      {"header_shorter_than_prolog", with(8, std::string("\x10\x00", 2)), 210, "Number of fields is out of range"},
      {"record_length_zero", with(10, std::string("\0\0", 2)), 210, "Record length is out of range"},
      {"record_length_below_fields", with(10, std::string("\x05\0", 2)), 210, "Record length is out of range"},
      {"header_past_end", base.substr(0, 100), 100, "Error reading"},
      {"bad_field_type", with(32 + 11, "X"), 211, "is not a valid field type"},
      {"dbase2_short", BuildTable(0x02, kFields, {}).substr(0, 300), 210, "Header is less than 521 bytes"},
  };
  for (const auto& c : cases) {
    std::string path = dir.File(std::string(c.name) + ".dbf");
    WriteFile(path, c.bytes);
    Table t;
    EXPECT_FALSE(Open(t, path)) << c.name;
    EXPECT_EQ(engine.ErrorCode(), c.code) << c.name;
    EXPECT_NE(engine.LastErrorText().find(c.detail), std::string::npos) << c.name;
    // A failed open must not leave the file attached to the table.
    EXPECT_FALSE(t.file) << c.name;
  }
}

TEST_F(TableFile, DescriptorListWithoutEndMark) {
  // The positions are walked as far as the header length allows; a position
  // of zeros is no field.
  std::string bytes = BuildTable(0x03, {{"A", 'C', 5, 0}, {"", '\0', 0, 0}}, {"hello"}, false);
  // Without the mark the header length is 32 + 2 * 32 = 96, so the reader gets to the second
  // position and rejects its zero type byte.
  WriteFile(dir.File("noend.dbf"), bytes);
  Table t;
  EXPECT_FALSE(Open(t, dir.File("noend.dbf")));
  EXPECT_EQ(engine.ErrorCode(), 211);
  // With all positions holding good fields the table opens.
  WriteFile(dir.File("noend2.dbf"), BuildTable(0x03, {{"A", 'C', 5, 0}}, {"hello"}, false));
  Table t2;
  EXPECT_TRUE(Open(t2, dir.File("noend2.dbf")));
}

TEST_F(TableFile, Dbase2DescriptorList) {
  std::vector<FieldDef> three = {{"A", 'C', 2, 0}, {"B", 'N', 3, 0}, {"C", 'L', 1, 0}};
  WriteFile(dir.File("two.dbf"), BuildTable(0x02, three, {"xy 12T"}));
  Table t;
  ASSERT_TRUE(Open(t, dir.File("two.dbf")));
  EXPECT_EQ(t.fields.size(), 3u);
  EXPECT_EQ(t.headerLength, 521);
  std::vector<FieldDef> full;
  for (int i = 0; i < 32; ++i) full.push_back({'F' + std::to_string(i), 'C', 1, 0});
  WriteFile(dir.File("full.dbf"), BuildTable(0x02, full, {}));
  Table t2;
  // All 32 descriptor positions are taken and no end mark follows them, which counts as too many
  // fields.
  EXPECT_FALSE(Open(t2, dir.File("full.dbf")));
  EXPECT_EQ(engine.ErrorCode(), 210);
  EXPECT_NE(engine.LastErrorText().find("Number of fields is out of range"), std::string::npos);
}

TEST_F(TableFile, RecordCountAsStoredOrFixed) {
  std::string bytes = BuildTable(0x03, kFields, kRecords);
  bytes[4] = 9;               // the header claims 9 records
  bytes.insert(bytes.size() - 1, "partial");  // and a partial third follows
  WriteFile(dir.File("count.dbf"), bytes);
  Table t;
  ASSERT_TRUE(Open(t, dir.File("count.dbf")));
  EXPECT_EQ(t.recordCount, 9);
  // Number 5 lies within the claimed 9, but it would start at 193 + 4 * 31 = 317 and the file has
  // only 263 bytes. The error is therefore 213, not the 212 given for a number beyond the count.
  EXPECT_FALSE(GetDbfRecord(engine, t, 5));
  EXPECT_EQ(engine.ErrorCode(), 213);
  CloseDbf(engine, t);
  engine.settings.fixRecordCount = true;
  Table t2;
  ASSERT_TRUE(Open(t2, dir.File("count.dbf")));
  // Behind the header are 70 bytes: two records of 31, the 7 partial ones and the end mark. 70 /
  // 31 gives 2, so the partial record is not counted.
  EXPECT_EQ(t2.recordCount, 2);
}

TEST_F(TableFile, EmptyTableAndRange) {
  WriteFile(dir.File("empty.dbf"), BuildTable(0x03, kFields, {}));
  Table t;
  ASSERT_TRUE(Open(t, dir.File("empty.dbf")));
  // With no record to stand on, the record number is 0 and both end flags are set at once.
  EXPECT_EQ(t.recNo, 0);
  EXPECT_TRUE(t.atBegin);
  EXPECT_TRUE(t.atEnd);
  EXPECT_FALSE(GetDbfRecord(engine, t, 1));
  EXPECT_EQ(engine.ErrorCode(), 212);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 212 (Request beyond range)\r\nInvalid record number = 1 (" + dir.File("empty.dbf") +
                ")  [GetDbfRecord]");
}

TEST_F(TableFile, AppendWritesRecordEndMarkAndHeader) {
  std::vector<std::string> five(5, "x");
  std::vector<FieldDef> one = {{"A", 'C', 4, 0}};
  WriteFile(dir.File("five.dbf"), BuildTable(0x03, one, five));
  // Another program's multi-user bytes survive the header write.
  std::string before = ReadFile(dir.File("five.dbf"));
  before.replace(16, 4, "MUAR");
  // The old year makes the date update visible; the builder already writes the fixture's own date,
  // so an untouched header would pass otherwise.
  before[1] = 90;  // an old date
  WriteFile(dir.File("five.dbf"), before);
  Table t;
  ASSERT_TRUE(Open(t, dir.File("five.dbf")));
  std::fill(t.record.begin(), t.record.end(), ' ');
  // Byte 0 of the record buffer is the delete flag, so field data starts at 1.
  std::copy_n("new!", 4, t.record.begin() + 1);
  ASSERT_TRUE(AppendDbfRecord(engine, t));
  EXPECT_EQ(t.state, HeaderState::kAppended);
  EXPECT_EQ(t.recNo, 6);
  // Closing comes before the file is read back, because the header is completed only then.
  ASSERT_TRUE(CloseDbf(engine, t));
  std::string after = ReadFile(dir.File("five.dbf"));
  const size_t hl = 32 + 32 + 1, rl = 5;
  // The sixth record takes the place of the old end mark and a new one follows: 65 + 6 * 5 + 1 =
  // 96 bytes.
  ASSERT_EQ(after.size(), hl + 6 * rl + 1);
  EXPECT_EQ(after.substr(hl + 5 * rl, rl), " new!");
  EXPECT_EQ(after.back(), '\x1A');
  // Years are stored from 1900, so 2026 becomes 126.
  EXPECT_EQ(after[1], 126);
  EXPECT_EQ(after[2], 1);
  EXPECT_EQ(after[3], 15);
  EXPECT_EQ(after[4], 6);
  EXPECT_EQ(after.substr(16, 4), "MUAR");
}

TEST_F(TableFile, RewriteKeepsWhatFollowsTheLastRecord) {
  std::vector<FieldDef> one = {{"A", 'C', 4, 0}};
  std::string bytes = BuildTable(0x03, one, {"abcd"});
  // A stand-out byte here shows whether a rewrite touches anything past the record. Only an append
  // may put an end mark there.
  bytes.back() = 'Z';  // no end mark, something else there
  WriteFile(dir.File("rw.dbf"), bytes);
  Table t;
  ASSERT_TRUE(Open(t, dir.File("rw.dbf")));
  ASSERT_TRUE(GetDbfRecord(engine, t, 1));
  t.record[1] = 'X';
  ASSERT_TRUE(PutDbfRecord(engine, t, 1));
  EXPECT_EQ(t.state, HeaderState::kRewritten);
  ASSERT_TRUE(CloseDbf(engine, t));
  std::string after = ReadFile(dir.File("rw.dbf"));
  EXPECT_EQ(after.back(), 'Z');
  EXPECT_EQ(after.substr(after.size() - 6, 5), " Xbcd");
}

TEST_F(TableFile, CreateDbfLayouts) {
  // Names are trimmed and put in upper case, and a memo field gets width 10 whatever was asked
  // for. The record length is 1 + 50 + 10 + 35 + 10 = 106 and the header length 32 + 4 * 32 + 1 =
  // 161.
  std::vector<FieldDef> defs = {{"  name ", 'C', 50, 3}, {"notes", 'M', 0, 0}, {"city", 'c', 35, 0}, {"pic", 'M', 0, 0}};
  ASSERT_TRUE(CreateDbf(engine, dir.File("people"), defs));
  std::string bytes = ReadFile(dir.File("people.dbf"));
  ASSERT_EQ(bytes.size(), 162u);
  EXPECT_EQ(uint8_t(bytes[0]), 0x8B);
  EXPECT_EQ(uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8, 161);
  EXPECT_EQ(uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8, 106);
  EXPECT_EQ(bytes.substr(32, 4), "NAME");
  EXPECT_EQ(bytes[32 + 17], 0);  // decimals only for N and F
  EXPECT_EQ(bytes[160], 0x0D);
  EXPECT_EQ(bytes[161], 0x1A);
  std::string memo = ReadFile(dir.File("people.dbt"));
  ASSERT_EQ(memo.size(), 24u);
  EXPECT_EQ(memo.substr(0, 4), std::string("\x01\0\0\0", 4));
  // The memo header carries the table's base name without folder or extension, filled up with
  // zeros.
  EXPECT_EQ(memo.substr(8, 8), std::string("people\0\0", 8));
  EXPECT_EQ(memo.substr(18, 4), std::string("\x02\x01\x00\x02", 4));

  engine.settings.memoType = 0x83;
  ASSERT_TRUE(CreateDbf(engine, dir.File("III.DBF"), {{"N", 'F', 5, 1}, {"M", 'M', 0, 0}}));
  bytes = ReadFile(dir.File("III.DBF"));
  EXPECT_EQ(uint8_t(bytes[0]), 0x83);
  // Under this memo type a field defined as F is stored as N.
  EXPECT_EQ(bytes[32 + 11], 'N');
  memo = ReadFile(dir.File("III.DBT"));
  ASSERT_EQ(memo.size(), 513u);
  EXPECT_EQ(memo[0], 1);
  EXPECT_EQ(memo[512], 0x1A);

  engine.settings.memoType = 0xF5;
  ASSERT_TRUE(CreateDbf(engine, dir.File("fox.dbf"), {{"M", 'M', 0, 0}}));
  memo = ReadFile(dir.File("fox.fpt"));
  ASSERT_EQ(memo.size(), 512u);
  // The numbers in this memo header have their high byte first, unlike in the two memo files
  // above: the leading four bytes read as 1.
  EXPECT_EQ(memo.substr(0, 8), std::string("\0\0\0\x01\0\0\x02\0", 8));

  engine.settings.memoType = 0x8C;
  ASSERT_TRUE(CreateDbf(engine, dir.File("seven.dbf"), {{"A", 'C', 5, 0}, {"B", 'L', 0, 0}}));
  bytes = ReadFile(dir.File("seven.dbf"));
  // The table has no memo field, so the version byte is 0x04 and not the 0x8C of the setting.
  EXPECT_EQ(uint8_t(bytes[0]), 0x04);
  EXPECT_EQ(bytes.size(), size_t(68 + 2 * 48 + 1 + 1));
  EXPECT_EQ(bytes.substr(32, 8), "DBWINWE0");
  EXPECT_EQ(bytes[68 + 48 + 32], 'L');
  // A logical field defined with width 0 is stored with width 1.
  EXPECT_EQ(bytes[68 + 48 + 33], 1);
  Table t;
  ASSERT_TRUE(Open(t, dir.File("seven.dbf")));
  EXPECT_EQ(t.fields[1].type, 'L');

  // Names without an extension get one in their own case pattern.
  engine.settings.memoType = 0x8B;
  ASSERT_TRUE(CreateDbf(engine, dir.File("NOTES"), {{"M", 'M', 0, 0}}));
  EXPECT_TRUE(std::filesystem::exists(dir.File("NOTES.DBF")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("NOTES.DBT")));
}

// A bad definition has to be refused before a file appears on disk. The name made of blanks counts
// as empty because names are trimmed first.
TEST_F(TableFile, CreateDbfRefusesBadDefinitions) {
  struct Case {
    const char* name;
    std::vector<FieldDef> defs;
  } cases[] = {
      {"width0.dbf", {{"A", 'C', 0, 0}}},
      {"noname.dbf", {{"  ", 'C', 5, 0}}},
      {"type.dbf", {{"A", 'X', 5, 0}}},
      {"none.dbf", {}},
      {"wide.dbf", {{"A", 'C', 256, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(CreateDbf(engine, dir.File(c.name), c.defs)) << c.name;
    EXPECT_EQ(engine.ErrorCode(), 211) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir.File(c.name))) << c.name;
  }
  // Whether type G is allowed depends on the memo type; with 0x83 it is refused.
  engine.settings.memoType = 0x83;
  EXPECT_FALSE(CreateDbf(engine, dir.File("g.dbf"), {{"A", 'G', 0, 0}}));
}

TEST_F(TableFile, OemAndAnsiTranslation) {
  std::vector<FieldDef> one = {{"A", 'C', 3, 0}};
  WriteFile(dir.File("oem.dbf"), BuildTable(0x03, one, {"\x82t\x82"}));
  Table t;
  ASSERT_TRUE(Open(t, dir.File("oem.dbf")));
  ASSERT_TRUE(GetDbfRecord(engine, t, 1));
  // Loading translates the text: the OEM byte 0x82 becomes 0xE9 in the buffer.
  EXPECT_EQ(std::string(t.record.data() + 1, 3), "\xE9t\xE9");
  t.record[1] = '\xFC';  // u-umlaut in ANSI
  t.record[0] = '*';
  ASSERT_TRUE(PutDbfRecord(engine, t, 1));
  EXPECT_EQ(std::string(t.record.data() + 1, 3), "\xFCt\xE9");  // the buffer stays ANSI
  CloseDbf(engine, t);
  std::string bytes = ReadFile(dir.File("oem.dbf"));
  // Record 1 starts at 32 + 32 + 1 = 65. Writing translates back, so 0xFC is stored as 0x81, and
  // the delete flag travels with the record.
  EXPECT_EQ(bytes.substr(65, 4), "*\x81t\x82");
  Table ansi;
  // Set before opening; the stored bytes then reach the buffer untranslated.
  ansi.oem = false;
  ASSERT_TRUE(Open(ansi, dir.File("oem.dbf")));
  ASSERT_TRUE(GetDbfRecord(engine, ansi, 1));
  EXPECT_EQ(std::string(ansi.record.data() + 1, 3), "\x81t\x82");
}

TEST_F(TableFile, UserBufferConversions) {
  std::vector<FieldDef> defs = {{"D", 'D', 8, 0}, {"N", 'N', 5, 2}, {"I", 'N', 3, 0}, {"L", 'L', 1, 0}, {"M", 'M', 10, 0}};
  // The date is 29 February of a year that is no leap year. It must pass through as written,
  // without being checked against the calendar.
  WriteFile(dir.File("conv.dbf"), BuildTable(0x8B, defs, {"20260229" "12.34" "  7" "y" "        12"}));
  Table t;
  ASSERT_TRUE(Open(t, dir.File("conv.dbf")));
  ASSERT_TRUE(GetDbfRecord(engine, t, 1));
  std::vector<uint8_t> u(t.UserRecordSize());
  // After one leading byte come the date as a length byte plus 10 characters, a double, a 32-bit
  // integer for the number without decimals, one byte for the logical and a 32-bit memo block
  // number. The fields therefore start at 1, 12, 20, 24 and 25.
  EXPECT_EQ(u.size(), 1u + 11 + 8 + 4 + 1 + 4);
  RecordToUser(engine, t, u.data());
  EXPECT_EQ(UserText(&u[1]), "02/29/2026");
  EXPECT_EQ(UserValue<double>(&u[12]), 12.34);
  EXPECT_EQ(UserValue<int32_t>(&u[20]), 7);
  EXPECT_EQ(u[24], 1);
  EXPECT_EQ(UserValue<int32_t>(&u[25]), 12);
  // And back, with values that do not fit.
  SetUserText(&u[1], "1/2/03", 10);
  SetUserValue<double>(&u[12], 123.456);
  SetUserValue<int32_t>(&u[20], -42);
  u[24] = 0;
  SetUserValue<int32_t>(&u[25], 0);
  UserToRecord(engine, t, u.data());
  // With two decimals 123.456 needs six characters, one more than the field has, so the field is
  // filled with stars. Memo number 0 is stored as blanks.
  EXPECT_EQ(std::string(t.record.data(), t.record.size()), " 20030102*****-42F          ");
  // An empty text, bare separators in either year width and plain blanks all mean no date.
  for (const char* blank : {"", "  /  /    ", "  /  /  ", "        "}) {
    SetUserText(&u[1], blank, 10);
    UserToRecord(engine, t, u.data());
    EXPECT_EQ(std::string(t.record.data() + 1, 8), "        ") << blank;
  }
  engine.dates.SetFourDigitYears(false);
  // The two-digit year 57 is taken as 1957, while 03 above became 2003.
  SetUserText(&u[1], "03/04/57", 10);
  UserToRecord(engine, t, u.data());
  EXPECT_EQ(std::string(t.record.data() + 1, 8), "19570304");
}

// The header reader needs only t.file and the file name, so a table can be read from memory
// without OpenDbf. The tests below build on this.
TEST_F(TableFile, MemoryFileFeedsTheHeaderReader) {
  Table t;
  t.fileName = "memory.dbf";
  t.file = std::make_unique<MemoryIo>(BuildTable(0x83, kFields, kRecords));
  ASSERT_TRUE(ReadDbfHeader(engine, t));
  EXPECT_EQ(t.fields.size(), 5u);
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Every single-byte change of a table's header, and random bursts of them:
// opening and reading every record must fail cleanly or succeed, never
// crash or read out of bounds (the sanitizer builds check the latter).
TEST(TableFileMutations, DamagedHeadersNeverCrash) {
  SilentGui gui;
  FixedClock clock{CivilTime{2026, 1, 15}};
  Engine engine(gui, clock, Locale{});
  engine.SetDispatchErrors(false);
  std::vector<std::string> seeds;
  for (uint8_t v : {0x02, 0x03, 0x8C}) seeds.push_back(BuildTable(v, kFields, kRecords));
  // The fixed start value makes each run produce the same damage, so a failing round can be
  // repeated.
  uint32_t rng = 12345;
  // Unsigned overflow wraps, as this generator needs. The callers shift the result right because
  // its low bits repeat after short cycles.
  auto next = [&] { return rng = rng * 1103515245u + 12345u; };
  int opened = 0;
  for (const auto& seed : seeds) {
    // The seeds are 584, 256 and 372 bytes long, so the cap of 600 is not reached and the record
    // bytes are damaged too.
    const size_t header = std::min<size_t>(seed.size(), 600);
    for (int round = 0; round < 1500; ++round) {
      std::string bytes = seed;
      // The top four bits give 0 to 15, hence 1 to 16 changes; one position may be hit more than
      // once.
      int changes = 1 + int(next() >> 28);
      for (int c = 0; c < changes; ++c) bytes[(next() >> 8) % header] = char(next() >> 16);
      // Each seventh round also cuts the file to a random shorter length, possibly to nothing.
      if (round % 7 == 0) bytes.resize((next() >> 8) % bytes.size());
      Table t;
      t.fileName = "mutated.dbf";
      t.file = std::make_unique<MemoryIo>(bytes);
      if (!ReadDbfHeader(engine, t)) continue;
      ++opened;
      // Sized from the header just read, since damaged field widths or types change the space a
      // record needs.
      std::vector<uint8_t> user(t.UserRecordSize());
      // A damaged count can be huge, so at most 50 records are tried; a failed read only skips the
      // conversion.
      for (int32_t n = 1; n <= std::min(t.recordCount, 50); ++n)
        if (GetDbfRecord(engine, t, n)) RecordToUser(engine, t, user.data());
    }
  }
  // If no damaged header were accepted, the record reading above would not have run at all.
  EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A file whose writes fail once the disk is "full".
class FullDiskIo : public MemoryIo {
 public:
  using MemoryIo::MemoryIo;
  // Only writes are refused, so the header can still be read from the same object. The returned
  // code is what the engine later reports.
  uint16_t WriteAt(int64_t offset, const void* buffer, size_t count) override {
    if (full) return 101;
    return MemoryIo::WriteAt(offset, buffer, count);
  }
  bool full = false;
};

TEST(TableFileFaults, FailedAppendIsNotCounted) {
  SilentGui gui;
  FixedClock clock{CivilTime{2026, 1, 15}};
  Engine engine(gui, clock, Locale{});
  engine.SetDispatchErrors(false);
  Table t;
  t.fileName = "full.dbf";
  auto io = std::make_unique<FullDiskIo>(BuildTable(0x03, kFields, kRecords));
  // Ownership moves to the table below; this plain pointer stays usable only while the table holds
  // the file.
  FullDiskIo* disk = io.get();
  t.file = std::move(io);
  ASSERT_TRUE(ReadDbfHeader(engine, t));
  disk->full = true;
  std::fill(t.record.begin(), t.record.end(), ' ');
  EXPECT_FALSE(AppendDbfRecord(engine, t));
  EXPECT_EQ(engine.ErrorCode(), 101);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 101 (Disk write error (probable cause: Disk Full).)\r\nFile:  full.dbf [Replace/Append/PutDbfRecord]");
  // Neither the count nor the state may move, or closing would write a header that counts a record
  // missing from the file.
  EXPECT_EQ(t.recordCount, 2);
  EXPECT_EQ(t.state, HeaderState::kUnchanged);
  // The closing header write fails too, and says so.
  t.state = HeaderState::kRewritten;
  EXPECT_FALSE(CloseDbf(engine, t));
  EXPECT_EQ(engine.ErrorCode(), 101);
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A header claiming the largest record count: numbers past the last record
// still fit, and the table takes no further record.
struct Limits : EngineFixture {};

TEST_F(Limits, RecordCountAtTheLimit) {
  engine.SetDispatchErrors(false);
  std::string bytes = BuildTable(0x03, {{"NAME", 'C', 10, 0}}, {"only"});
  // The second value would be negative as a signed 32-bit number. Both claims must end up as the
  // same upper limit.
  for (uint32_t claimed : {0x7FFFFFFFu, 0xFFFFFFF0u}) {
    SCOPED_TRACE(claimed);
    for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char(claimed >> (8 * i));
    WriteFile(dir.File("big.dbf"), bytes);
    ASSERT_TRUE(engine.Use(dir.File("big.dbf") + " EXCLUSIVE"));
    EXPECT_EQ(engine.RecCount(), dbf::kMaxRecords);
    // The file holds one real record, which must stay readable despite the false count.
    engine.Go(1);
    EXPECT_EQ(engine.ErrorCode(), 0);
    engine.ClearRecord();
    engine.Append();
    EXPECT_EQ(engine.ErrorCode(), err::kBeyondRange);
    EXPECT_EQ(engine.RecCount(), dbf::kMaxRecords);
    engine.CloseArea();
  }
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Memo and index files are named in the case of the table's extension
// (a name without extension lends its own case pattern), and an existing
// one is found in either case.
TEST_F(TableFile, CompanionFilesTakeTheCaseOfTheTablesExtension) {
  engine.SetDispatchErrors(false);
  struct Case {
    const char* given;
    uint8_t memoType;
    const char* table;
    const char* memo;
    const char* index;
  } cases[] = {
      {"UP.dbf", 0x8B, "UP.dbf", "UP.dbt", "UP.mdx"},
      {"low.DBF", 0x8B, "low.DBF", "low.DBT", "low.MDX"},
      {"Mixed.Dbf", 0x8B, "Mixed.Dbf", "Mixed.dbt", "Mixed.mdx"},
      {"fox.DBF", 0xF5, "fox.DBF", "fox.FPT", "fox.MDX"},
      {"NOEXT", 0x8B, "NOEXT.DBF", "NOEXT.DBT", "NOEXT.MDX"},
      {"noext", 0x8B, "noext.dbf", "noext.dbt", "noext.mdx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // A fresh folder for each case, so the listing below holds nothing but this case's files.
    TempDir folder;
    engine.settings.memoType = c.memoType;
    ASSERT_TRUE(CreateDbf(engine, folder.File(c.given), {{"NAME", 'C', 8, 0}, {"NOTE", 'M', 10, 0}}));
    ASSERT_TRUE(engine.Use(folder.File(c.table) + " EXCLUSIVE")) << engine.LastErrorText();
    // With an empty index name the tags go into the index file named after the table.
    ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}})) << engine.LastErrorText();
    engine.CloseArea();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so both lists are sorted before comparing. Comparing whole
    // lists also catches an extra file in the wrong case.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {c.table, c.memo, c.index};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Companions another program wrote in the other case open too.
    auto swapCase = [](std::string name) {
      const size_t dot = name.rfind('.');
      // Adds or takes away 32, the distance between upper and lower case in ASCII; this fits
      // extensions made of letters only.
      for (size_t i = dot + 1; i < name.size(); ++i) name[i] = name[i] >= 'a' ? char(name[i] - 32) : char(name[i] + 32);
      return name;
    };
    std::filesystem::rename(folder.File(c.memo), folder.File(swapCase(c.memo)));
    std::filesystem::rename(folder.File(c.index), folder.File(swapCase(c.index)));
    ASSERT_TRUE(engine.Use(folder.File(c.table) + " EXCLUSIVE")) << engine.LastErrorText();
    EXPECT_TRUE(SetIndexTo(engine, "")) << engine.LastErrorText();
    // Finding the one tag shows that the renamed index was really opened and not passed over.
    EXPECT_EQ(TagCount(engine), 1);
    engine.CloseArea();
  }
}

}  // namespace
}  // namespace dbase::test
