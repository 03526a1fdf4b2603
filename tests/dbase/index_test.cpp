// The multi-tag index: key encodings, hand-built files (sound and broken),
// builds, navigation and seek, key maintenance and the semaphore file.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dbase/dbf4.h"
#include "dbase/tzndx.h"
#include "dbase/tzndxlow.h"
#include "dbase/tzparser.h"
#include "dbase/tzsema.h"
#include "faultfiles.h"
#include "support.h"

namespace dbase::test {
namespace {

// Turns key bytes into "35 29 50" style text and drops trailing 00 bytes, so a padded key can be
// compared by its leading bytes. The first byte stays even when it is 00, because the stripping
// looks for a space before the pair.
std::string Hex(const std::string& bytes) {
  std::string out;
  // Room for two hex digits, the space and the terminating NUL.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  while (out.size() >= 3 && out.compare(out.size() - 3, 3, " 00") == 0) out.resize(out.size() - 3);
  return out;
}

// The comparison is given no lengths, so both strings must be complete numeric keys. The result is
// -1, 0 or 1, by value and not by bytes.
int CompareNumbers(const std::string& a, const std::string& b) {
  return mdx::CompareNumeric(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()));
}

TEST(IndexKeys, NumericEncoding) {
  struct Case {
    const char* text;
    int decimals;
    const char* hex;
  } cases[] = {
      {"5", 0, "35 29 50"},        {"5.00", 2, "35 29 50"},   {"5.50", 2, "35 0D 55"},
      {"-12.5", 1, "36 8D 12 50"}, {"0.05", 2, "33 05 50"},   {"0", 0, "34 01"},
      {"0.00", 2, "34 01"},        {"123456.78", 2, "3A 21 12 34 56 78"},
  };
  // The middle column of the table is the number of decimals. 5 with none and 5.00 with two must
  // give the same bytes, and so must 0 and 0.00. Zero bytes at the end of a key do not show, since
  // Hex strips them.
  for (const auto& c : cases) EXPECT_EQ(Hex(mdx::EncodeNumericKey(c.text, c.decimals)), c.hex) << c.text;
  EXPECT_EQ(mdx::NumericKeyOf(7, 0), mdx::NumericKeyOf(7, 2));
  // One value can have more than one encoding: 7.5 with one decimal and with two differ in bytes
  // yet compare equal. Numeric keys therefore have to be matched with CompareNumeric, not byte by
  // byte.
  std::string a = mdx::NumericKeyOf(7.5, 1), b = mdx::NumericKeyOf(7.5, 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(CompareNumbers(a, b), 0);
  // Zero has its own place in the order, between the smallest positive value and the negative
  // ones. Among negatives the larger magnitude comes first, so -2 sorts below -1.
  const std::string zero = mdx::NumericKeyOf(0, 0);
  EXPECT_EQ(CompareNumbers(zero, mdx::NumericKeyOf(0.001, 3)), -1);
  EXPECT_EQ(CompareNumbers(zero, mdx::NumericKeyOf(-0.5, 1)), 1);
  EXPECT_EQ(CompareNumbers(mdx::NumericKeyOf(-2, 0), mdx::NumericKeyOf(-1, 0)), -1);
  // A sorted sweep of values keeps its order through the encoding.
  std::vector<double> values = {-1e9, -123.45, -12, -2, -1, -0.5, -0.05, 0, 0.05, 0.5, 1, 2, 9.99, 10, 12, 99, 100, 1e9};
  // Neighbours must compare strictly less. The list crosses the sign, zero, and changes in digit
  // count such as 9.99 to 10 and 99 to 100; two decimals are enough to hold each value exactly.
  for (size_t i = 1; i < values.size(); ++i)
    EXPECT_EQ(CompareNumbers(mdx::NumericKeyOf(values[i - 1], 2), mdx::NumericKeyOf(values[i], 2)), -1) << values[i];
  // A blank date is keyed as the huge number 1e100, so it sorts after a real date such as day
  // 2451545, 1 January 2000. The build test below relies on this when it expects the blank date
  // last.
  const std::string blank = mdx::DateKeyOf(1e100), y2k = mdx::DateKeyOf(2451545);
  EXPECT_EQ(mdx::CompareDate(reinterpret_cast<const uint8_t*>(blank.data()), reinterpret_cast<const uint8_t*>(y2k.data())), 1);
  // An entry is a 4-byte number plus the key: 20 + 4 = 24. A 1024-byte node has 8 bytes before its
  // entries, leaving 1016: 63 entries of 16 bytes or 84 of 12 take 1008 bytes, and the rest has
  // room for the extra child number a branch needs.
  EXPECT_EQ(mdx::EntryLengthOf(20), 24);
  EXPECT_EQ(mdx::MaxKeysOf(mdx::EntryLengthOf(12)), 63);
  EXPECT_EQ(mdx::MaxKeysOf(mdx::EntryLengthOf(8)), 84);
}

// A table NAME C20, AMOUNT N8, BORN D8 opened exclusively.
struct Index : EngineFixture {
  // Dispatching is off so that the tests can read a failure from ErrorCode and the error texts
  // after the call. The table is opened with no records; tests add their own.
  void SetUp() override {
    engine.SetDispatchErrors(false);
    WriteFile(dir.File("t.dbf"), BuildTable(0x03, {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 8, 0}, {"BORN", 'D', 8, 0}}, {}));
    ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " EXCLUSIVE"));
  }
  // Fills the field buffers of the current area and writes nothing: the caller must follow with
  // Append or Replace. Fields count from 1. The date buffer takes 10 characters of MM/DD/YYYY text
  // although the field is 8 wide on disk, and an empty text gives a blank date.
  void Put(const std::string& name, int amount, const std::string& born = "") {
    SetUserText(engine.FieldAddress(1), name, 20);
    SetUserValue<int32_t>(engine.FieldAddress(2), amount);
    SetUserText(engine.FieldAddress(3), born, 10);
  }
  // Appends one record, which also adds its keys to the tags of an open index. A failed assertion
  // here leaves this helper but not the calling test, which runs on.
  void Add(const std::string& name, int amount, const std::string& born = "") {
    Put(name, amount, born);
    engine.Append();
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  }
  // Walks the area in its current order, tag or natural, and returns the record numbers met. It
  // moves the current record and normally leaves the area at the end. The cap stops a walk that
  // never reaches the end.
  std::vector<int32_t> Order() {
    std::vector<int32_t> out;
    engine.GoTop();
    while (!engine.dEOF() && out.size() < 1000000) {
      out.push_back(engine.RecNo());
      engine.Skip(1);
    }
    return out;
  }
  // Reads the entries of the given tag, counted from 1, whatever order is current. This lets a
  // test look at a tag without selecting it.
  std::vector<int32_t> EntryRecords(int tag) {
    std::vector<int32_t> out;
    for (auto& e : TagEntries(engine, tag)) out.push_back(e.second);
    return out;
  }
  std::string Name() { return UserText(engine.FieldAddress(1)); }
};

TEST_F(Index, BuildOrdersCharacterNumericAndDateTags) {
  Add("SMITH", 30, "03/01/2000");
  Add("ADAMS", -5, "01/01/2000");
  Add("JONES", 100, "");
  Add("BROWN", 7, "12/31/1999");
  Add("SMITHERS", 0, "01/01/2000");
  // A tag is given as name, key, FOR condition, descending and unique. An empty file name means
  // the production index, t.mdx beside t.dbf.
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false},
                                      {"AMOUNT", "AMOUNT", "", false, false},
                                      {"BORN", "BORN", "", false, false},
                                      {"NAMEDESC", "UPPER(NAME)", "", true, false},
                                      {"BIG", "AMOUNT", "AMOUNT > 10", false, false}}))
      << engine.LastErrorText();
  EXPECT_EQ(CheckIndexes(engine), "");
  EXPECT_EQ(TagCount(engine), 5);
  // A build leaves the new index open with its first tag as the current order, so Order needs no
  // call to SetOrderTo here.
  EXPECT_EQ(CurrentOrder(engine), 1);
  // ADAMS 2, BROWN 4, JONES 3, SMITH 1, SMITHERS 5: the shorter of two names with a common start
  // comes first.
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 4, 3, 1, 5}));
  // The amounts in order are -5, 0, 7, 30 and 100, which are records 2, 5, 4, 1 and 3. Sorting
  // them as text would give another order.
  EXPECT_EQ(EntryRecords(2), (std::vector<int32_t>{2, 5, 4, 1, 3}));
  EXPECT_EQ(EntryRecords(3), (std::vector<int32_t>{4, 2, 5, 1, 3}));  // blank date last
  EXPECT_EQ(EntryRecords(4), (std::vector<int32_t>{5, 1, 3, 4, 2}));
  // The condition AMOUNT > 10 keeps records 1 (30) and 3 (100) only.
  EXPECT_EQ(EntryRecords(5), (std::vector<int32_t>{1, 3}));
  // A tag name may be shortened. NAMED selects NAMEDESC, and the shorter tag NAME does not match
  // it.
  ASSERT_TRUE(SetOrderToTag(engine, "NAMED"));
  EXPECT_EQ(CurrentOrder(engine), 4);
  EXPECT_EQ(Order(), (std::vector<int32_t>{5, 1, 3, 4, 2}));
  // Order 0 is the natural order, by record number, with the index still open.
  ASSERT_TRUE(SetOrderTo(engine, 0));
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // The file has five tags, so 6 is out of range and sets error 220.
  EXPECT_FALSE(SetOrderTo(engine, 6));
  EXPECT_EQ(engine.ErrorCode(), 220);
  EXPECT_FALSE(SetOrderToTag(engine, "NOPE"));
  EXPECT_EQ(engine.TakeErrorDetail(),
            "Invalid Index Order Specified: SET_ORDER_TO. [SetOrderToTag(NOPE)] (DBF=" + dir.File("t.dbf") + ")");
  // Reopening reads the same file.
  ASSERT_TRUE(SetIndexTo(engine, ""));
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 4, 3, 1, 5}));
  auto listed = ListTags(engine, "");
  // The list has two strings per tag, the description and then the FOR condition. Tag 4 is
  // therefore at index 6, tag 5 at 8 and its condition at 9. The letters after the name are
  // descending and unique.
  ASSERT_EQ(listed.size(), 10u);
  EXPECT_EQ(listed[6], "NAMEDESC,T,F,UPPER(NAME)");
  EXPECT_EQ(listed[8], "BIG,F,F,AMOUNT");
  EXPECT_EQ(listed[9], "AMOUNT > 10");
  EXPECT_TRUE(engine.HasProductionIndex());
}

TEST_F(Index, SeekPrefixExactNumericAndDate) {
  Add("SMITH", 5, "01/01/2000");
  Add("ADAMS", 7, "02/01/2000");
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}, {"AMOUNT", "AMOUNT", "", false, false},
                                      {"BORN", "BORN", "", false, false}}));
  // Find accepts the beginning of a character key; FindExact below needs the whole key without its
  // padding blanks, so SMI misses there.
  EXPECT_TRUE(Find(engine, "SMI"));
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_FALSE(FindExact(engine, "SMI"));
  EXPECT_TRUE(engine.dEOF());
  EXPECT_FALSE(Found(engine));
  // A failed seek leaves the area at the end, and a skip forward from there stays at the end.
  engine.Skip(1);
  EXPECT_TRUE(engine.dEOF());
  EXPECT_TRUE(FindExact(engine, "ADAMS"));
  EXPECT_EQ(engine.RecNo(), 2);
  EXPECT_FALSE(Find(engine, "ZZZ"));
  // At the end the record number is one past the last record: 2 records give 3.
  EXPECT_EQ(engine.RecNo(), 3);
  // An empty text finds nothing, although it could count as the beginning of every key.
  EXPECT_FALSE(Find(engine, ""));
  ASSERT_TRUE(SetOrderToTag(engine, "AMOUNT"));
  EXPECT_TRUE(Find(engine, "5"));
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_FALSE(Find(engine, "6"));
  ASSERT_TRUE(SetOrderToTag(engine, "BORN"));
  // For a numeric or date tag the text is converted to a key first. Blanks around a date do not
  // matter.
  EXPECT_TRUE(Find(engine, " 01/01/2000 "));
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_TRUE(Find(engine, "02/01/2000"));
  EXPECT_EQ(engine.RecNo(), 2);
  ASSERT_TRUE(SetOrderTo(engine, 0));
  // Natural order has no keys to search, so Find is refused with an error text and not treated as
  // an ordinary miss.
  EXPECT_FALSE(Find(engine, "x"));
  EXPECT_EQ(engine.TakeErrorDetail(), "Cannot use Find() with index order 0 (natural order) [Find]");
}

TEST_F(Index, DescendingSeekAndOrderChangesAtTheEnd) {
  Add("SMITH", 1);
  Add("SMITHERS", 2);
  Add("JONES", 3);
  ASSERT_TRUE(MakeIndex(engine, "", {{"DOWN", "NAME", "", true, false}, {"UP", "NAME", "", false, false}}));
  // Descending puts SMITHERS 2 before SMITH 1, then JONES 3. The prefix SMI thus meets record 2
  // first, while the exact SMITH must pass over it to record 1.
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_TRUE(Find(engine, "SMI"));
  EXPECT_EQ(engine.RecNo(), 2);  // the first of the keys that begin with the text
  EXPECT_TRUE(FindExact(engine, "SMITH"));
  EXPECT_EQ(engine.RecNo(), 1);
  EXPECT_TRUE(Find(engine, "J"));
  EXPECT_EQ(engine.RecNo(), 3);
  EXPECT_FALSE(Find(engine, "A"));
  EXPECT_TRUE(engine.dEOF());
  // An order change at the end stays at the end.
  ASSERT_TRUE(SetOrderToTag(engine, "UP"));
  EXPECT_TRUE(engine.dEOF());
  // Ascending, the last key is SMITHERS. Record 2 shows that the new order is in use, since the
  // bottom of DOWN is record 3.
  engine.GoBottom();
  EXPECT_EQ(engine.RecNo(), 2);
  // From a record, the new order continues from that record.
  engine.Go(1);
  ASSERT_TRUE(SetOrderToTag(engine, "DOWN"));
  // After SMITH in DOWN comes JONES, record 3. Had the position stayed in the UP tag, the skip
  // would have given SMITHERS, record 2.
  engine.Skip(1);
  EXPECT_EQ(engine.RecNo(), 3);
}

TEST_F(Index, NavigationEdges) {
  // The names run from N999 for record 1 down to N800 for record 200, so tag order is the reverse
  // of record order. With 24-byte entries a node holds 42 keys, so the walks below cross several
  // leaves.
  for (int i = 1; i <= 200; ++i) Add('N' + std::to_string(1000 - i), i);
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}}));
  EXPECT_EQ(Order().size(), 200u);
  engine.GoTop();
  EXPECT_EQ(engine.RecNo(), 200);
  // Skipping back from the first record sets the beginning flag and stays on that record. The end
  // works differently: it is a place after the last record, and a skip back from it lands on that
  // last record.
  engine.Skip(-1);
  EXPECT_TRUE(engine.dBOF());
  EXPECT_EQ(engine.RecNo(), 200);
  engine.GoBottom();
  EXPECT_EQ(engine.RecNo(), 1);
  engine.Skip(1);
  EXPECT_TRUE(engine.dEOF());
  engine.Skip(-1);
  EXPECT_EQ(engine.RecNo(), 1);
  engine.Go(100);
  // Ten steps forward in the reversed order lead from record 100 to 90, and twenty back lead to
  // 110.
  engine.Skip(10);
  EXPECT_EQ(engine.RecNo(), 90);
  engine.Skip(-20);
  EXPECT_EQ(engine.RecNo(), 110);
  // Deleted records are hidden from the walk when the area hides them.
  engine.Go(150);
  engine.DeleteRec();
  engine.SetIgnoreDel(true);
  std::vector<int32_t> order = Order();
  EXPECT_EQ(order.size(), 199u);
  EXPECT_EQ(std::count(order.begin(), order.end(), 150), 0);
}

TEST_F(Index, EmptyTableAndEmptyForTag) {
  // Both tags start without a key. Later appends must put the first key into the empty root of
  // NAME, while NONE stays empty because amounts 1 and 2 fail its condition.
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}, {"NONE", "NAME", "AMOUNT > 99", false, false}}));
  EXPECT_EQ(Order(), std::vector<int32_t>{});
  EXPECT_TRUE(engine.dEOF());
  Add("A", 1);
  Add("B", 2);
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
  ASSERT_TRUE(SetOrderToTag(engine, "NONE"));
  EXPECT_EQ(Order(), std::vector<int32_t>{});
  EXPECT_FALSE(Find(engine, "A"));
  EXPECT_EQ(CheckIndexes(engine), "");
}

TEST_F(Index, UniqueTags) {
  Add("B", 1);
  Add("A", 2);
  Add("B", 3);
  ASSERT_TRUE(MakeIndex(engine, "", {{"U", "NAME", "", false, true}}));
  // A unique tag keeps the first record of equal keys: A is record 2, and B is record 1 and not 3.
  EXPECT_EQ(EntryRecords(1), (std::vector<int32_t>{2, 1}));
  Add("A", 4);  // a duplicate of a unique key: no entry
  EXPECT_EQ(EntryRecords(1), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(CheckIndexes(engine), "");
}

TEST_F(Index, MaintenanceSplitsAndForConditions) {
  ASSERT_TRUE(MakeIndex(engine, "", {{"AMOUNT", "AMOUNT", "", false, false}, {"SMALL", "NAME", "AMOUNT < 50", false, false}}));
  // AMOUNT keys are 12 bytes, 16 with the record number, so 63 of them fill one node exactly.
  // SMALL takes the first 49 records only, so the append of record 64 does not touch it.
  for (int i = 1; i <= 63; ++i) Add('R' + std::to_string(i), i);
  const int64_t before = std::filesystem::file_size(dir.File("t.mdx"));
  Add("R64", 64);  // the root leaf splits: left, right and a new root
  // The old root keeps its place as the left node, and two nodes of 1024 bytes are added: the
  // right half and the new root.
  EXPECT_EQ(int64_t(std::filesystem::file_size(dir.File("t.mdx"))), before + 2048);
  EXPECT_EQ(CheckIndexes(engine), "");
  std::string bytes = ReadFile(dir.File("t.mdx"));
  // The 4 bytes at offset 32 of the file header count 512-byte blocks. They must match the file
  // size after a split, since the next new node is placed there.
  const uint32_t counter = mdx::Get32(reinterpret_cast<const uint8_t*>(bytes.data()) + 32);
  EXPECT_EQ(counter, uint32_t(before + 2048) / 512);  // the blocks the file has: the next free one
  {
    // The new root holds one key over the old root (32 keys) and the new
    // node (31 moved keys plus the new one).
    auto at = [&](uint32_t block) { return reinterpret_cast<const uint8_t*>(bytes.data()) + size_t(block) * 512; };
    // The first tag entry lies at byte 544. It begins with the block of the tag header, which
    // begins with the block of the root, hence the two lookups below.
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(bytes.data()) + 512 + 32;
    const uint8_t* root = at(mdx::Get32(at(mdx::Get32(entry))));
    ASSERT_EQ(mdx::Get16(root), 1);
    // A node starts with its key count, and its entries start at byte 8. In a branch an entry
    // begins with a child block, so the second child is 16 bytes after the first. The halves hold
    // 32 + 32 = 64 keys; the key in the root is a copy used for finding the way.
    EXPECT_EQ(mdx::Get16(at(mdx::Get32(root + 8))), 32);
    EXPECT_EQ(mdx::Get16(at(mdx::Get32(root + 8 + 16))), 32);
  }
  // Replacing to fail the FOR removes the entry; back again adds it.
  engine.Go(10);
  // With amount 70, record 10 leaves SMALL, going from 49 entries to 48, and its key in AMOUNT
  // moves from 10 to 70. One Replace has to update both tags.
  Put("R10", 70);
  engine.Replace();
  EXPECT_EQ(CheckIndexes(engine), "");
  EXPECT_EQ(EntryRecords(2).size(), 48u);
  engine.Go(10);
  Put("R10", 10);
  engine.Replace();
  EXPECT_EQ(EntryRecords(2).size(), 49u);
  // Replacing without a key change writes no node.
  const std::string snapshot = ReadFile(dir.File("t.mdx"));
  // The whole file is compared, so the test would also notice a rewritten header or a changed
  // counter.
  engine.Go(11);
  Put("R11", 11);
  engine.Replace();
  EXPECT_EQ(ReadFile(dir.File("t.mdx")), snapshot);
  EXPECT_EQ(CheckIndexes(engine), "");
}

TEST_F(Index, RandomAppendsAndReplacesKeepEveryTagSound) {
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false},
                                      {"AMOUNT", "AMOUNT", "", false, false},
                                      {"DESC", "NAME", "AMOUNT > 0", true, false},
                                      {"UNI", "AMOUNT", "", false, true}}));
  // A fixed seed repeats the same sequence of steps on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  int records = 0;
  for (int step = 0; step < 3000; ++step) {
    // 300 names and amounts from -50 to 149 over 3000 steps give many equal keys, records that
    // enter and leave the FOR tag, and duplicates for the unique tag.
    const std::string name = 'K' + std::to_string(rng() % 300);
    const int amount = int(rng() % 200) - 50;
    if (records == 0 || rng() % 3 == 0) {
      Add(name, amount);
      ++records;
    } else {
      // Go makes the chosen record current before its fields are overwritten, so that Replace
      // works on that record and its former keys.
      engine.Go(int32_t(1 + rng() % uint32_t(records)));
      Put(name, amount);
      engine.Replace();
      ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
    }
    // Checking every 500 steps narrows down where a tag went wrong without scanning all tags at
    // each step.
    if (step % 500 == 499) {
      ASSERT_EQ(CheckIndexes(engine), "") << step;
    }
  }
  ASSERT_EQ(CheckIndexes(engine), "");
  std::vector<int32_t> order = Order();
  ASSERT_EQ(int(order.size()), records);
  std::vector<std::string> names;
  // The walk is finished and stored first, because Go would move the position it depends on.
  for (int32_t r : order) {
    engine.Go(r);
    names.push_back(Name());
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Packing rebuilds the index.
  engine.Go(3);
  engine.DeleteRec();
  ASSERT_TRUE(engine.Pack());
  EXPECT_EQ(CheckIndexes(engine), "");
  // Pack really removes the deleted record and renumbers those behind it, so the old entries would
  // be wrong; one record fewer must remain in the rebuilt tag.
  EXPECT_EQ(int(Order().size()), records - 1);
}

// A table of one N8 field, too many rows to sort in memory, in no order.
std::string UnsortedNumbers() {
  std::vector<std::string> rows;
  for (int i = 0; i < 20000; ++i) {
    char buf[16];
    // 7919 and 20011 share no factor, so the 20000 values are distinct, from -10000 up to at most
    // 10010. The first ones are -10000, -2081, 5838 and -6254. The product stays within an int.
    std::snprintf(buf, sizeof buf, "%8d", (i * 7919) % 20011 - 10000);
    rows.push_back(buf);
  }
  return BuildTable(0x03, {{"N", 'N', 8, 0}}, rows);
}

TEST_F(Index, BuildThroughRunsOfTheExternalSort) {
  WriteFile(dir.File("big.dbf"), UnsortedNumbers());
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("big.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine, "", {{"N", "N", "", false, false}, {"ND", "N", "", true, false}}));
  EXPECT_EQ(CheckIndexes(engine), "");
  auto entries = TagEntries(engine, 1);
  ASSERT_EQ(entries.size(), 20000u);
  auto desc = TagEntries(engine, 2);
  ASSERT_EQ(desc.size(), 20000u);
  // With distinct keys, the first ascending key must be the last descending one.
  EXPECT_EQ(entries.front().first, desc.back().first);
}

// The sort runs go to a temporary file made through the file layer: a
// failure to make it or to write it fails the build with its code, and the
// file made is always removed.
TEST_F(Index, SortRunFileFailuresAreReported) {
  WriteFile(dir.File("big.dbf"), UnsortedNumbers());
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("big.dbf") + " EXCLUSIVE"));
  // A failed build leaves the index the table had, and its flag.
  ASSERT_TRUE(MakeIndex(engine, "", {{"OLD", "N", "", true, false}}));
  CloseIndexes(engine);
  // The bytes of the finished index. A failed build must leave exactly these.
  const std::string former = ReadFile(dir.File("big.mdx"));
  struct Case {
    uint16_t createFails;
    int failWrite;
    uint16_t code;
  };
  // The failures are making the file, the first write and the second write; the last case has
  // none. It must stay last, because its build replaces the file that the others compare with.
  for (const Case& c : {Case{4, 0, 4}, Case{0, 1, 101}, Case{0, 2, 101}, Case{0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.createFails << " " << c.failWrite);
    // The object is not passed to the engine: its existence puts it in place, and it goes away at
    // the end of the case.
    FaultFiles files;
    files.createUniqueFails = c.createFails;
    files.countWrites = c.failWrite > 0;
    files.failWrite = c.failWrite;
    // Clears the code of the previous case, which would otherwise be read as this one's.
    engine.SetErrorCode(0);
    EXPECT_EQ(MakeIndex(engine, "", {{"N", "N", "", false, false}}), c.code == 0);
    EXPECT_EQ(engine.ErrorCode(), c.code) << engine.LastErrorText();
    // A run file is made unless making it is what fails. This also shows that the build really
    // uses the external sort.
    EXPECT_EQ(files.madeUnique.empty(), c.createFails != 0);
    for (const auto& path : files.madeUnique) {
      // Looks for the path among the removals made through the file layer, then checks the disk
      // itself.
      EXPECT_NE(std::find(files.removed.begin(), files.removed.end(), path), files.removed.end());
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_TRUE(engine.HasProductionIndex());
    EXPECT_FALSE(std::filesystem::exists(dir.File("big.mdx.tmp")));
    if (c.code != 0) {
      // EXPECT_TRUE on the comparison keeps a failure from printing two whole index files.
      EXPECT_TRUE(ReadFile(dir.File("big.mdx")) == former);
    }
  }
  EXPECT_EQ(CheckIndexes(engine), "");
  EXPECT_EQ(TagEntries(engine, 1).size(), 20000u);
}

// A pack whose index rebuild fails leaves no index that points at the
// records where they were: the index file is gone, the flag stays, and
// the index cannot be opened until it is built again.
TEST_F(Index, PackWhoseRebuildFailsLeavesNoStaleIndex) {
  std::string table = UnsortedNumbers();
  WriteFile(dir.File("big.dbf"), table);
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("big.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine, "", {{"N", "N", "", false, false}}));
  for (int32_t n = 1; n <= 100; ++n) {
    // Deletes records 7, 14 and so on up to 700. That is 100 records, which leaves 19900 of the
    // 20000.
    engine.Go(n * 7);
    engine.DeleteRec();
  }
  {
    // The inner block ends the simulated failure before the index is built again below.
    FaultFiles files;
    files.createUniqueFails = 4;  // the sort runs of the rebuild
    EXPECT_FALSE(engine.Pack());
  }
  // The pack of the table itself has been carried out although Pack returned false, so old entries
  // would point at moved records.
  EXPECT_EQ(engine.RecCount(), 19900);
  EXPECT_TRUE(engine.HasProductionIndex());
  EXPECT_FALSE(std::filesystem::exists(dir.File("big.mdx")));
  EXPECT_FALSE(SetIndexTo(engine, ""));
  engine.SetErrorCode(0);
  ASSERT_TRUE(MakeIndex(engine, "", {{"N", "N", "", false, false}}));
  EXPECT_EQ(CheckIndexes(engine), "");
}

// A key or FOR expression is checked before anything is built: each
// failure has its own code.
TEST_F(Index, KeyAndConditionChecksGiveTheirCodes) {
  struct Case {
    const char* what;
    std::string key, condition;
    uint16_t code;
  } cases[] = {
      {"empty key", "  ", "", 359},         {"key over 220 characters", "NAME+" + std::string(216, 'X'), "", 360},
      {"logical key", "NAME = 'x'", "", 361}, {"key syntax", "NAME +", "", 351},
      {"numeric condition", "NAME", "AMOUNT", 362},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.SetErrorCode(0);
    // The over-long key is 5 + 216 = 221 characters, one over the limit.
    EXPECT_FALSE(MakeIndex(engine, "", {{"T", c.key, c.condition, false, false}}));
    EXPECT_EQ(engine.ErrorCode(), c.code) << engine.LastErrorText();
    // A refused expression must leave neither a file nor the table's index flag, as the checks
    // come before the build.
    EXPECT_FALSE(std::filesystem::exists(dir.File("t.mdx")));
    EXPECT_FALSE(engine.HasProductionIndex());
  }
}

// ---- hand-built files

struct FileFixture : Index {
  // A file with one C tag of key length 4 over NAME's first 4 characters,
  // the root leaf at block 4, the tag header at block 6.
  std::string Build(const std::vector<std::pair<std::string, uint32_t>>& keys, const std::string& expr = "LEFT(NAME,4)") {
    // Eight blocks of 512 bytes, zeroed, so what is not set below reads as 0 and the texts are
    // ended by NUL. Byte 28 holds the number of tags.
    std::string f(4096, '\0');
    auto* p = reinterpret_cast<uint8_t*>(f.data());
    p[0] = 2;
    mdx::Put16(p + 20, 2);
    mdx::Put16(p + 22, 1024);
    p[24] = 1, p[25] = 48;
    mdx::Put16(p + 26, 32);
    p[28] = 1;
    // The first tag entry, at byte 544: the block of its header, 6 (byte 3072), then the name.
    uint8_t* e = p + 512 + 32;
    mdx::Put32(e, 6);
    std::memcpy(e + 4, "FIRST", 5);
    e[19] = 2, e[20] = 'C';
    uint8_t* leaf = p + 2048;
    // The number of keys, then from byte 8 on one entry per key: the record number and 4 key
    // bytes. Each key must have at least 4 characters, and the caller has to pass them in
    // ascending order and within the node's capacity.
    mdx::Put16(leaf, uint32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      mdx::Put32(leaf + 8 + i * 8, keys[i].second);
      std::memcpy(leaf + 12 + i * 8, keys[i].first.data(), 4);
    }
    // The tag header points to the root at block 4 and holds the key length 4, the capacity 126
    // and the entry length 8. These three must agree with the entries written above. The key
    // expression starts at byte 24 and is cut to what is left of the 1024 bytes.
    uint8_t* h = p + 3072;
    mdx::Put32(h, 4);
    h[8] = 0x10, h[9] = 'C';
    mdx::Put16(h + 12, 4);
    mdx::Put16(h + 14, 126);
    mdx::Put16(h + 18, 8);
    std::memcpy(h + 24, expr.data(), std::min<size_t>(expr.size(), 1024 - 24));
    return f;
  }
  // The name is given without its extension, and hand.mdx is found. The file is written over on
  // each call, so an index opened before should be closed first.
  bool Open(const std::string& bytes) {
    WriteFile(dir.File("hand.mdx"), bytes);
    return SetIndexTo(engine, "hand");
  }
};

TEST_F(FileFixture, HandBuiltLeafReadsInOrder) {
  Add("CCCC", 1);
  Add("AAAA", 2);
  Add("BBBB", 3);
  ASSERT_TRUE(Open(Build({{"AAAA", 2}, {"BBBB", 3}, {"CCCC", 1}}))) << engine.LastErrorText();
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_TRUE(Find(engine, "BB"));
  EXPECT_EQ(engine.RecNo(), 3);
  EXPECT_EQ(CheckIndexes(engine), "");
}

TEST_F(FileFixture, BrokenFilesFailCleanly) {
  Add("AAAA", 1);
  const std::string good = Build({{"AAAA", 1}});
  struct Case {
    const char* what;
    std::string bytes;
    uint16_t open;  // error of SetIndexTo (the file opens when a walk fails)
    uint16_t walk;  // error of the walks over an opened file
  };
  std::vector<Case> cases;
  // 3000 bytes end before the tag header at byte 3072.
  cases.push_back({"short file", good.substr(0, 3000), 222, 0});
  std::string tooMany = good;
  tooMany[28] = 48;
  cases.push_back({"48 tags", tooMany, 222, 0});
  std::string keyLength = good;
  // Clears the key length of 4 in the tag header. This case has its own code, 266.
  keyLength[3072 + 12] = 0;
  cases.push_back({"key length 0", keyLength, 266, 0});
  // 12 + 230 = 242 characters: trailing blanks count towards the limit of 220.
  std::string longExpr = Build({{"AAAA", 1}}, "LEFT(NAME,4)" + std::string(230, ' '));
  cases.push_back({"expression over 220", longExpr, 222, 0});
  std::string badExpr = Build({{"AAAA", 1}}, "NAME .AND.");
  cases.push_back({"bad expression", badExpr, 222, 0});
  std::string tagBlock = good;
  // Block 4000 would be at byte 2048000, far past the 4096 bytes of the file.
  mdx::Put32(reinterpret_cast<uint8_t*>(tagBlock.data()) + 544, 4000);
  cases.push_back({"tag header beyond the end", tagBlock, 222, 0});
  std::string count = good;
  mdx::Put16(reinterpret_cast<uint8_t*>(count.data()) + 2048, 200);
  cases.push_back({"key count beyond capacity", count, 222, 222});
  std::string loop = good;  // a branch whose only child is itself
  {
    auto* leaf = reinterpret_cast<uint8_t*>(loop.data()) + 2048;
    std::memset(leaf, 0, 1024);
    // With a key count of 0 and block 4 as its only child, the root at block 4 leads back to
    // itself.
    mdx::Put32(leaf + 8, 4);
  }
  cases.push_back({"child link loops", loop, 222, 222});
  for (auto& c : cases) {
    engine.SetErrorCode(0);
    const bool opened = Open(c.bytes);
    // The last two cases open although SetIndexTo also sets 222: the headers are sound, and the
    // damage shows on going to the first record. Such a case is marked by a walk code other than
    // 0.
    EXPECT_EQ(opened, c.open == 0 || c.walk != 0) << c.what;
    EXPECT_EQ(engine.ErrorCode(), c.open) << c.what << " " << engine.LastErrorText();
    if (!opened) continue;
    // Cleared so that the 222 checked below comes from the walks and not from the opening.
    engine.SetErrorCode(0);
    (void)TagEntries(engine, 1);
    engine.GoTop();
    EXPECT_EQ(engine.ErrorCode(), c.walk) << c.what;
    CloseIndexes(engine);
  }
}

TEST_F(FileFixture, StoredExpressionsWithLogicalOperatorsReopen) {
  Add("AAAA", 5);
  ASSERT_TRUE(MakeIndex(engine, "", {{"F", "NAME", "AMOUNT > 1 .AND. .NOT. DELETED()", false, false}}))
      << engine.LastErrorText();
  // Reopening parses the condition from the text stored in the file, so the dotted operators must
  // survive being written and read.
  ASSERT_TRUE(SetIndexTo(engine, ""));
  EXPECT_EQ(TagCount(engine), 1);
  EXPECT_EQ(Order(), std::vector<int32_t>{1});
}

TEST_F(Index, BuildingNeedsTheTableAlone) {
  Add("A", 1);
  // Drops the exclusive opening made by SetUp. Shared use by two areas is the case tested here.
  engine.CloseAll();
  ASSERT_TRUE(engine.Use(dir.File("t.dbf")));
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS OTHER"));
  engine.Select(1);
  EXPECT_FALSE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}}));
  EXPECT_EQ(engine.ErrorCode(), 225);
  EXPECT_EQ(engine.TakeErrorDetail(), dir.File("t.dbf") + " MakeIndex(" + dir.File("t.mdx") + ")");
  engine.Select(2);
  engine.CloseArea();
  engine.Select(1);
  // A shared table is enough once no other area has it open. The area is still shared after the
  // build.
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}})) << engine.LastErrorText();
  EXPECT_FALSE(engine.Area()->exclusive);
  EXPECT_TRUE(engine.HasProductionIndex());
  EXPECT_EQ(Order(), std::vector<int32_t>{1});
}

TEST_F(Index, BuildProgressIsCalledTheGivenNumberOfTimes) {
  for (int i = 0; i < 1000; ++i) Add('R' + std::to_string(i), i);
  int calls = 0;
  BuildProgress progress{[&] { ++calls; }, 100};
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}, {"AMT", "AMOUNT", "AMOUNT < 10", false, false}},
                        &progress));
  // The number is per tag: 100 calls for each of 2 tags. The second tag gets its full share
  // although only 10 of the 1000 records meet its condition.
  EXPECT_EQ(calls, 200);
  calls = 0;
  engine.CloseAll();
  WriteFile(dir.File("e.dbf"), BuildTable(0x03, {{"NAME", 'C', 4, 0}}, {}));
  ASSERT_TRUE(engine.Use(dir.File("e.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}}, &progress));
  // The calls are made even when there is no record to count them by.
  EXPECT_EQ(calls, 100);
}

TEST_F(Index, TagNameReplacesPrefixedNames) {
  Add("A", 1);
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAMES", "NAME", "", false, false}, {"NAME", "NAME", "", true, false}}));
  // NAME is the beginning of NAMES, so the later tag takes the place of the earlier one. Both
  // could not be told apart by shortened names.
  EXPECT_EQ(TagCount(engine), 1);
  EXPECT_EQ(TagName(engine, 1), "NAME");
}

// ---- the semaphore file

TEST_F(Index, SemaphoreLoginsCountAndTheLastLogoutDeletes) {
  // Network mode must be set before the table is opened again, and a shared opening is needed for
  // two areas to hold it.
  engine.CloseAll();
  engine.settings.network = true;
  ASSERT_TRUE(engine.Use(dir.File("t.dbf")));
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS SECOND"));
  Semaphore first(engine), second(engine);
  // A login is made from the area that is current, so each semaphore gets its own area selected
  // first.
  engine.Select(1);
  ASSERT_TRUE(first.Login(dir.File("t.dbf")));
  engine.Select(2);
  ASSERT_TRUE(second.Login(dir.File("t.dbf")));
  EXPECT_EQ(first.LoginNumber(), 1);
  EXPECT_EQ(second.LoginNumber(), 2);
  Semaphore::Record r;
  ASSERT_TRUE(second.ReadRecord(r));
  // The count comes from the file, so it includes the login made by the other object.
  EXPECT_EQ(r.programs, 2);
  // Nested reads touch the file at the outermost pair only.
  ASSERT_TRUE(first.IncRead());
  ASSERT_TRUE(first.IncRead());
  ASSERT_TRUE(second.ReadRecord(r));
  // Two IncRead calls of one object count as one reader. The first DecRead leaves the 1 in the
  // file, and the second takes it back to 0.
  EXPECT_EQ(r.readers, 1);
  ASSERT_TRUE(first.DecRead());
  ASSERT_TRUE(second.ReadRecord(r));
  EXPECT_EQ(r.readers, 1);
  ASSERT_TRUE(first.DecRead());
  ASSERT_TRUE(second.ReadRecord(r));
  EXPECT_EQ(r.readers, 0);
  // An update moves the counter; the other side sees it once.
  ASSERT_TRUE(first.LockWrite());
  ASSERT_TRUE(first.UnlockWrite());
  // Changed compares the counter in the file with the one last seen and remembers the new value,
  // so a second call without an update in between returns false.
  EXPECT_TRUE(second.Changed());
  EXPECT_FALSE(second.Changed());
  // The write lock was already given back above, so this call has no partner.
  EXPECT_FALSE(first.UnlockWrite());
  EXPECT_EQ(engine.ErrorCode(), 254);
  EXPECT_EQ(engine.TakeErrorDetail().rfind("Unbalanced Lock/Unlock for semaphore file: ", 0), 0u);
  // A reader left behind makes a writer wait and fail.
  second.timeoutSeconds = 1;
  // The timeout of one second, set above, keeps the wait for this reader short.
  ASSERT_TRUE(first.IncRead());
  EXPECT_FALSE(second.LockWrite());
  EXPECT_EQ(engine.ErrorCode(), 1202);
  ASSERT_TRUE(first.DecRead());
  ASSERT_TRUE(first.Logout());
  // The second login is still counted, so the first logout has to leave the file.
  EXPECT_TRUE(std::filesystem::exists(dir.File("t.@S@")));
  ASSERT_TRUE(second.Logout());
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.@S@")));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Two processes update one indexed, shared table at random; afterwards
// every tag holds every record exactly once, in order.
TEST(IndexSharing, TwoProcessesKeepEveryTagConsistent) {
  TempDir dir;
  WriteFile(dir.File("s.dbf"), BuildTable(0x03, {{"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 8, 0}}, {}));
  {
    // The block ends this engine and its exclusive opening before the two workers open the table
    // shared.
    RecordingGui gui;
    FixedClock clock{CivilTime{2026, 1, 15, 10, 0, 0}};
    Engine engine(gui, clock, Locale{"M/d/yyyy", '/', '.'});
    engine.SetDispatchErrors(false);
    ASSERT_TRUE(engine.Use(dir.File("s.dbf") + " EXCLUSIVE"));
    ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false},
                                        {"AMOUNT", "AMOUNT", "AMOUNT > 20", true, false}}))
        << engine.LastErrorText();
  }
  // Runs in both processes and returns an empty string or a description of the problem. It makes
  // its own engine after the fork, so the processes share no open table, only the files.
  auto work = [&](unsigned seed, int steps) -> std::string {
    RecordingGui gui;
    SystemClock clock;
    Engine engine(gui, clock, Locale{"M/d/yyyy", '/', '.'});
    engine.SetDispatchErrors(false);
    if (!engine.Use(dir.File("s.dbf"))) return "use: " + engine.LastErrorText();
    if (!SetIndexTo(engine, "")) return "index: " + engine.LastErrorText();
    std::mt19937 rng(seed);
    for (int step = 0; step < steps; ++step) {
      const std::string name = 'P' + std::to_string(seed) + '-' + std::to_string(rng() % 500);
      const int amount = int(rng() % 100);
      const int32_t count = engine.RecCount();
      if (count == 0 || rng() % 2 == 0) {
        if (!engine.ALock()) {
          // Undoes the loop's step, so a table lock that was not free costs no append. The random
          // numbers already drawn are not repeated.
          --step;
          continue;
        }
        engine.ClearRecord();
        SetUserText(engine.FieldAddress(1), name, 12);
        SetUserValue<int32_t>(engine.FieldAddress(2), amount);
        engine.Append();
      } else {
        // The count may be out of date as the other process appends, but records 1 to count still
        // exist.
        const int32_t r = int32_t(1 + rng() % uint32_t(count));
        engine.Go(r);
        if (!engine.RLock()) {
          engine.Unlock();
          continue;
        }
        // The other process may have changed the record between the first read and the lock.
        // Without this second read, Replace would work from old contents and could look for a key
        // that is no longer there.
        engine.Go(r);  // read again under the lock
        SetUserText(engine.FieldAddress(1), name, 12);
        SetUserValue<int32_t>(engine.FieldAddress(2), amount);
        engine.Replace();
      }
      if (engine.ErrorCode() != 0) return "step " + std::to_string(step) + ": " + engine.LastErrorText();
      engine.Unlock();
    }
    return "";
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string problem = work(2, 5000);
    // Assertions in the child would not reach the parent's results, so the problem goes to stderr
    // and the exit status carries the verdict. Leaving by _exit skips destructors and test
    // clean-up that belong to the parent.
    if (!problem.empty()) std::fprintf(stderr, "child: %s\n", problem.c_str());
    ::_exit(problem.empty() ? 0 : 1);
  }
  // Kept in a variable and checked after waitpid, so the child has finished before anything is
  // judged.
  const std::string mine = work(1, 5000);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(mine, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "child status " << status << " signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);

  RecordingGui gui;
  FixedClock clock{CivilTime{2026, 1, 15, 10, 0, 0}};
  Engine engine(gui, clock, Locale{"M/d/yyyy", '/', '.'});
  engine.SetDispatchErrors(false);
  ASSERT_TRUE(engine.Use(dir.File("s.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  EXPECT_EQ(CheckIndexes(engine), "");
  // NAME has no condition and is not unique, so it must hold one entry per record.
  EXPECT_EQ(int(TagEntries(engine, 1).size()), engine.RecCount());
  EXPECT_FALSE(std::filesystem::exists(dir.File("s.@S@")));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A key that cannot be written during an append takes back the keys the
// other tags already got: no tag holds the new record.
TEST_F(Index, FailedKeyInsertRollsBackTheOtherTags) {
  FaultFiles files;
  // Restricts the fault to writes of index files, so the table's own writes are not counted.
  files.writeSuffix = ".mdx";
  Add("BRAVO", 2);
  Add("ALPHA", 1);
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}, {"AMOUNT", "AMOUNT", "", false, false}}));
  Add("CHARLIE", 3);
  // The first tag's leaf and header go in; the second tag's leaf fails.
  files.countWrites = true;
  // Writes are counted from here, inside the append of DELTA, so the number depends on the order
  // in which a tag writes its nodes. A change to that order needs a new number.
  files.failWrite = 3;
  Put("DELTA", 4);
  engine.Append();
  files.countWrites = false;
  EXPECT_EQ(engine.ErrorCode(), 101) << engine.LastErrorText();
  // Both tags give 2, 1, 3, by name and by amount alike, with no trace of record 4. The first tag
  // had already taken DELTA and must have given it back.
  EXPECT_EQ(EntryRecords(1), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(EntryRecords(2), (std::vector<int32_t>{2, 1, 3}));
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// Damaged links in a two-level tag: every walk ends with 222 within a
// bounded number of steps instead of giving a silently short order.
TEST_F(Index, DamagedLinksEndWalksWith222) {
  for (int i = 1; i <= 200; ++i) {
    char name[16];  // room for any int
    // Three digits keep the names in record order, and 200 keys at 42 to a node need several
    // leaves under a branch.
    std::snprintf(name, sizeof name, "R%03d", i);
    Add(name, i);
  }
  ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}}));
  // Closes the file so that it can be read whole and then overwritten by the cases.
  CloseIndexes(engine);
  const std::string good = ReadFile(dir.File("t.mdx"));
  auto u = [](std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); };
  std::string probe = good;
  // Follows the links from the tag entry at byte 544 to the tag header and on to the root; block
  // numbers count 512 bytes.
  const uint32_t header = mdx::Get32(u(probe) + 544);
  const uint32_t root = mdx::Get32(u(probe) + size_t(header) * 512);
  const size_t rootAt = size_t(root) * 512;
  ASSERT_GT(mdx::Get16(u(probe) + rootAt), 1) << "the tag needs a branch root";
  // Past the 8 bytes at the start of the node and one entry of 4 + 20 bytes. The assertion above
  // makes sure that this child is neither the first nor the last, so both directions must pass it.
  const size_t secondChild = rootAt + 8 + 24;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"root without keys", [&](std::string& s) { mdx::Put16(u(s) + rootAt, 0); }},
      {"child in the file header", [&](std::string& s) { mdx::Put32(u(s) + secondChild, 1); }},
      {"child on the tag header", [&](std::string& s) { mdx::Put32(u(s) + secondChild, header); }},
      {"child loops to the root", [&](std::string& s) { mdx::Put32(u(s) + secondChild, root); }},
      {"two children share a leaf",
       [&](std::string& s) { mdx::Put32(u(s) + secondChild, mdx::Get32(u(s) + rootAt + 8)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    WriteFile(dir.File("t.mdx"), bytes);
    // Both directions are tried on a freshly opened file, as each meets the damaged link from
    // another side.
    for (bool forward : {true, false}) {
      engine.SetErrorCode(0);
      ASSERT_TRUE(SetIndexTo(engine, "")) << engine.LastErrorText();
      int steps = 0;
      if (forward) {
        // The limit on steps ends a walk that goes round in a loop. An undamaged walk takes
        // exactly 200, so the error must come before that.
        for (engine.GoTop(); !engine.dEOF() && engine.ErrorCode() == 0 && steps <= 200; engine.Skip(1)) ++steps;
      } else {
        for (engine.GoBottom(); !engine.dBOF() && !engine.dEOF() && engine.ErrorCode() == 0 && steps <= 200;
             engine.Skip(-1))
          ++steps;
      }
      EXPECT_EQ(engine.ErrorCode(), err::kCorruptedIndex) << (forward ? "forward " : "backward ") << steps << " records";
      EXPECT_LT(steps, 200);
      CloseIndexes(engine);
    }
  }
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// The last LOGOUT deletes the semaphore file only under the table's
// semaphore byte: while another program's LOGIN holds it, the file stays.
TEST_F(Index, LogoutDeletesTheSemaphoreFileOnlyUnderTheTableLock) {
  engine.CloseAll();
  engine.settings.network = true;
  ASSERT_TRUE(engine.Use(dir.File("t.dbf")));
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS OTHER"));
  // A second open handle on the same table, which stands in for the other program.
  FileIo& other = *engine.Area()->table.file;
  engine.Select(1);
  const std::string file = dir.File("t.@S@");
  for (bool loginUnderway : {true, false}) {
    SCOPED_TRACE(loginUnderway ? "another LOGIN underway" : "alone");
    Semaphore s(engine);
    // Few attempts keep the logout short when the byte is held.
    s.tableLockAttempts = 3;
    ASSERT_TRUE(s.Login(dir.File("t.dbf")));
    ASSERT_TRUE(std::filesystem::exists(file));
    if (loginUnderway) {
      // Taken after the login, which needs the same byte itself. The first argument is false to
      // lock and true to unlock.
      ASSERT_EQ(engine.LockRange(false, other, engine.settings.lockBase, 1), 0);
    }
    EXPECT_TRUE(s.Logout());
    // The logout succeeds either way; what the held byte changes is whether the file is deleted.
    // The second round therefore starts with the file left by the first, and must remove it.
    EXPECT_EQ(std::filesystem::exists(file), loginUnderway);
    if (loginUnderway) engine.LockRange(true, other, engine.settings.lockBase, 1);
  }
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// One process appends 5,000 records to a shared indexed table while another,
// which opened the table before, walks the tag again and again: no walk
// returns a record twice, keys come in order, and a walk begun after the
// appends ended meets every record, with no count read at the start.
TEST(IndexSharing, AWalkSeesWhatAnotherProcessAppended) {
  TempDir dir;
  WriteFile(dir.File("w.dbf"), BuildTable(0x03, {{"NAME", 'C', 12, 0}}, {"start"}));
  FixedClock clock{CivilTime{2026, 1, 15, 10, 0, 0}};
  auto open = [&](Engine& engine) {
    engine.SetDispatchErrors(false);
    return engine.Use(dir.File("w.dbf")) && SetIndexTo(engine, "");
  };
  {
    RecordingGui gui;
    Engine engine(gui, clock, Locale{"M/d/yyyy", '/', '.'});
    engine.SetDispatchErrors(false);
    ASSERT_TRUE(engine.Use(dir.File("w.dbf") + " EXCLUSIVE"));
    ASSERT_TRUE(MakeIndex(engine, "", {{"NAME", "NAME", "", false, false}}));
  }
  constexpr int kAppends = 5000;
  RecordingGui gui;
  Engine walker(gui, clock, Locale{"M/d/yyyy", '/', '.'});
  ASSERT_TRUE(open(walker)) << walker.LastErrorText();
  // The walker has opened the table with one record, before the fork. What it finds later it must
  // learn from the files.
  ASSERT_EQ(walker.RecCount(), 1);
  // Carries two bytes from the child: one after it has tried to open the table, one when half of
  // the appends are done.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordingGui childGui;
    Engine engine(childGui, clock, Locale{"M/d/yyyy", '/', '.'});
    bool ok = open(engine);
    (void)!::write(ready[1], "x", 1);
    for (int i = 0; ok && i < kAppends; ++i) {
      if (i == kAppends / 2) (void)!::write(ready[1], "x", 1);
      ok = engine.ALock();
      engine.ClearRecord();
      // Scrambled keys: the new entries land all over the tree.
      SetUserText(engine.FieldAddress(1), "K" + std::to_string((i * 7919) % 100003), 12);
      // 7919 and 100003 share no factor, so the keys are all different. They compare as text:
      // K7919 for i = 1 sorts after K2944 for i = 13.
      engine.Append();
      ok = ok && engine.ErrorCode() == 0;
      engine.Unlock();
    }
    if (!ok) std::fprintf(stderr, "child: %s\n", engine.LastErrorText().c_str());
    ::_exit(ok ? 0 : 1);
  }
  char byte;
  // Blocks until the child is about to append, and takes the first byte so that poll below reacts
  // to the second.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // Makes one whole walk, fills records and returns an empty string or the problem. The returns
  // are all std::string, since a lambda without a stated type must return the same one throughout.
  auto walk = [&](std::vector<int32_t>& records) {
    records.clear();
    std::string last;
    for (walker.GoTop(); !walker.dEOF() && walker.ErrorCode() == 0; walker.Skip(1)) {
      const std::string key = UserText(walker.FieldAddress(1));
      // Checks the order while walking. The message lists up to six of the first records, to show
      // where the walk started.
      if (!records.empty() && key < last) {
        std::string seen;
        for (size_t i = 0; i < records.size() && i < 6; ++i) seen += " " + std::to_string(records[i]);
        return "key " + key + " of " + std::to_string(walker.RecNo()) + " after " + last + ", walked" + seen;
      }
      last = key;
      records.push_back(walker.RecNo());
    }
    if (walker.ErrorCode() != 0) return walker.LastErrorText();
    // Sorts a copy, so that a record met twice lies beside itself while records keeps the order of
    // the walk.
    std::vector<int32_t> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::string("a record twice");
    return std::string();
  };
  // Walks during the first half of the appends; the second half happens
  // while this process leaves the table alone.
  std::vector<int32_t> records;
  int walks = 0, status = 0;
  // Polled without waiting: 0 means the halfway byte has not come yet. The loop body runs first,
  // so at least one walk is made.
  pollfd half{ready[0], POLLIN, 0};
  do {
    ASSERT_EQ(walk(records), "") << "walk " << walks;
    ++walks;
  } while (::poll(&half, 1, 0) == 0);
  // Once the child has ended, no append can follow, so the next walk can be held to the full
  // count.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(walk(records), "");
  // The 5000 appended records and the one the table started with.
  EXPECT_EQ(records.size(), size_t(kAppends + 1)) << walks << " walks during the appends";
}

}  // namespace
}  // namespace dbase::test
