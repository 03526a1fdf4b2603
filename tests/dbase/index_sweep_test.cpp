// Every index the engine writes reads back: trees built bottom-up, trees
// grown by appends, and trees after deletions and key updates, for every key
// type, each walked forward and backward in full order with every key
// sought. Built trees are also read in the shape earlier builds gave them,
// with leaves at different depths, as index files already on disk have it.
//
// Which sizes. A built tree's shape depends on the record count n only
// through the count of full leaves f = (n - 1) div M (M keys per node) and
// its digits in base M: level j's last node gets as many keys as digit j - 1
// of f says, so a 0 digit leaves that level's last node with only its
// pointer (earlier builds left such a node out, the level above pointing
// straight at the level below). Which digit leads, and which non-zero value
// a digit has, fills nodes more or less but changes no level's emptiness.
// So for every length of f and every choice of which of its lower digits
// are 0 (the others 1), with 1 leading, the sweep takes n = M * f + 1 (the
// last leaf holds one key) and M * f + M (the last leaf is full); with the
// largest leading digit for the longest f, and 0, 1, 2, M - 1, M and
// 20,000, that meets every pattern of empty levels that up to 20,000
// records can make. Every integer in between repeats one of these shapes
// with other keys and is left out to keep the run short. M is 9 for a
// 100-character key (82 and 90 records give the shape of 85), 63 for
// numeric and 10-character keys (3,970 and 4,032 records bound the range
// of that shape), 84 for dates.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "dbase/dbf4.h"
#include "dbase/tzndx.h"
#include "dbase/tzndxlow.h"
#include "dbase/tzutils.h"
#include "support.h"

namespace dbase::test {
namespace {

constexpr int kMaxRecords = 20000;

std::vector<int> ShapeSizes(int m) {
  std::set<int> sizes = {0, 1, 2, m - 1, m, kMaxRecords};
  const int64_t most = (kMaxRecords - 1) / m;  // full leaves of the largest table
  auto add = [&](int64_t f) {
    for (int64_t n : {m * f + 1, m * f + m})
      if (n <= kMaxRecords) sizes.insert(int(n));
  };
  int64_t top = 1;
  for (int digits = 0; top <= most; ++digits, top *= m) {
    // A leading 1 and every choice of lower digits that are 0 or 1.
    for (int64_t mask = 0; mask < (int64_t(1) << digits); ++mask) {
      int64_t f = top;
      for (int i = 0, power = 1; i < digits; ++i, power *= m)
        if (mask & (int64_t(1) << i)) f += power;
      add(f);
    }
  }
  // The largest leading digit of the longest count, lower digits all 0.
  top /= m;
  add(most / top * top);
  return {sizes.begin(), sizes.end()};
}

// One record. The values follow one scrambled number h, so a tag's order is
// h's order (reversed for the descending tag); every fifth record repeats
// its predecessor's values and CODE repeats for each hundred of h.
struct Row {
  std::string txt, code, day;  // day: YYYYMMDD or blanks
  double amt = 0;
  bool deleted = false;
};

const std::string kFiller(80, 'f');

Row MakeRow(int i, int version) {
  int h = int((int64_t(i) * 7919) % 100003);
  if (i % 5 == 0) h = int((int64_t(i - 1) * 7919) % 100003);
  char buf[32];
  Row r;
  std::snprintf(buf, sizeof buf, "%06d", h);
  r.txt = std::string(buf) + " " + kFiller;
  std::snprintf(buf, sizeof buf, "C%05d", h / 100);
  r.code = buf;
  r.amt = (h - 50000) / 4.0;
  int days = 2451545 + h / 10;
  // The lowest third moves to the top of every order, and a slice of the
  // rest leaves the FOR tag (AMT > 0) for the bottom of AMT.
  if (version == 1 && h < 33334) {
    r.txt = "Z" + r.txt.substr(0, 99);
    r.code = "Z" + r.code.substr(0, 9);
    r.amt = (h + 200000) / 4.0;
    days += 20000;
  } else if (version == 1 && h >= 60000 && h < 65000) {
    r.amt = -h / 4.0 - 20000;
  }
  int y = 0, mo = 0, d = 0;
  DecodeDate(days - 2415019, y, mo, d);  // Julian day to days since 1899-12-30
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, mo, d);
  r.day = i % 11 == 0 ? std::string(8, ' ') : std::string(buf);
  return r;
}

std::string Padded(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string RecordText(const Row& r) {
  return Padded(r.txt, 100) + Padded(r.code, 10) + FixedText(r.amt, 2, 10) + r.day;
}

int Sign(int c) { return (c > 0) - (c < 0); }

struct TagCase {
  TagDefinition def;
  char type;
  int maxKeys;
  // The order of two rows by meaning, before a descending tag reverses it.
  std::function<int(const Row&, const Row&)> compare;
  // The text a user seeks the row's key with; empty: not sought.
  std::function<std::string(Engine&, const Row&)> seekText;
  bool exact = false;
  bool holds(const Row& r) const { return def.forExpr.empty() || r.amt > 0; }
};

std::vector<TagCase> Tags() {
  auto byTxt = [](const Row& a, const Row& b) { return Sign(Padded(a.txt, 100).compare(Padded(b.txt, 100))); };
  auto byCode = [](const Row& a, const Row& b) { return Sign(Padded(a.code, 10).compare(Padded(b.code, 10))); };
  auto byAmt = [](const Row& a, const Row& b) { return (a.amt > b.amt) - (a.amt < b.amt); };
  // A blank date sorts after every date.
  auto byDay = [](const Row& a, const Row& b) {
    const bool ab = a.day[0] == ' ', bb = b.day[0] == ' ';
    if (ab || bb) return int(ab) - int(bb);
    return Sign(a.day.compare(b.day));
  };
  auto txt = [](Engine&, const Row& r) { return RTrim(r.txt); };
  auto code = [](Engine&, const Row& r) { return RTrim(r.code); };
  auto amt = [](Engine&, const Row& r) { return FixedText(r.amt, 2); };
  auto day = [](Engine& e, const Row& r) { return r.day[0] == ' ' ? std::string() : e.dates.StoredToText(r.day); };
  return {
      {{"TXT", "TXT", "", false, false}, 'C', 9, byTxt, txt, true},
      {{"TXTP", "TXT", "AMT > 0", false, false}, 'C', 9, byTxt, txt, true},
      {{"AMT", "AMT", "", false, false}, 'N', 63, byAmt, amt},
      {{"CODED", "CODE", "", true, false}, 'C', 63, byCode, code, true},
      {{"UCODE", "CODE", "", false, true}, 'C', 63, byCode, code, true},
      {{"DAY", "DAY", "", false, false}, 'D', 84, byDay, day},
  };
}

// Gives the index file the shape earlier builds wrote: a branch holding
// only a pointer is left out, its parent pointing at its child. True when
// some tag changed.
bool LeavesAtDifferentDepths(const std::string& path) {
  std::string f = ReadFile(path);
  auto* u = reinterpret_cast<uint8_t*>(f.data());
  auto at = [&](uint32_t block) { return u + size_t(block) * 512; };
  bool changed = false;
  for (int t = 1; t <= u[28]; ++t) {
    const uint8_t* header = at(mdx::Get32(u + 512 + 32 * t));
    const int entry = mdx::Get16(header + 18);
    std::function<void(uint32_t)> visit = [&](uint32_t block) {
      uint8_t* node = at(block);
      const int n = mdx::Get16(node);
      if (mdx::Get32(node + 8 + n * entry) == 0) return;
      for (int i = 0; i <= n; ++i) {
        uint8_t* slot = node + 8 + i * entry;
        while (mdx::Get16(at(mdx::Get32(slot))) == 0 && mdx::Get32(at(mdx::Get32(slot)) + 8) != 0) {
          mdx::Put32(slot, mdx::Get32(at(mdx::Get32(slot)) + 8));
          changed = true;
        }
        visit(mdx::Get32(slot));
      }
    };
    visit(mdx::Get32(header));
  }
  if (changed) WriteFile(path, f);
  return changed;
}

const std::vector<FieldDef> kFields = {{"TXT", 'C', 100, 0}, {"CODE", 'C', 10, 0}, {"AMT", 'N', 10, 2}, {"DAY", 'D', 8, 0}};

struct Sweep : EngineFixture {
  std::vector<Row> rows;  // rows[r - 1] is record r
  bool hideDeleted = false;

  void SetUp() override { engine.SetDispatchErrors(false); }

  void BuildTableOf(int n, const std::string& path) {
    rows.clear();
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) {
      rows.push_back(MakeRow(i, 0));
      records.push_back(RecordText(rows.back()));
    }
    WriteFile(path, BuildTable(0x03, kFields, records));
  }

  void PutRow(const Row& r) {
    SetUserText(engine.FieldAddress(1), r.txt, 100);
    SetUserText(engine.FieldAddress(2), r.code, 10);
    SetUserValue<double>(engine.FieldAddress(3), r.amt);
    SetUserText(engine.FieldAddress(4), r.day[0] == ' ' ? std::string() : engine.dates.StoredToText(r.day), 10);
  }

  // Every seventh record deleted and hidden; the updated keys of version 1
  // through REPLACE, which empties the lowest leaves and fills the highest.
  void DeleteAndUpdate() {
    for (size_t i = 0; i < rows.size(); ++i) {
      const int32_t r = int32_t(i + 1);
      if (r % 7 == 3) {
        engine.Go(r);
        engine.DeleteRec();
        rows[i].deleted = true;
      }
      Row next = MakeRow(r, 1);
      if (next.txt == rows[i].txt && next.amt == rows[i].amt) continue;
      next.deleted = rows[i].deleted;
      engine.Go(r);
      PutRow(next);
      engine.Replace();
      ASSERT_EQ(engine.ErrorCode(), 0) << "record " << r << ": " << engine.LastErrorText();
      rows[i] = next;
    }
    engine.SetIgnoreDel(true);
    hideDeleted = true;
  }

  bool Visible(int32_t r) const { return !hideDeleted || !rows[size_t(r - 1)].deleted; }

  // The walks and seeks of one tag against the rows; `exactSet` says the
  // records the walk visits are known (a unique tag after updates keeps the
  // record it had for a key while a duplicate may have taken the key).
  void Verify(const TagCase& tag, bool exactSet, const std::string& where) {
    SCOPED_TRACE(where + " tag " + tag.def.name);
    ASSERT_TRUE(SetOrderToTag(engine, tag.def.name)) << engine.LastErrorText();
    const int dir = tag.def.descending ? -1 : 1;
    auto cmp = [&](int32_t a, int32_t b) { return dir * tag.compare(rows[size_t(a - 1)], rows[size_t(b - 1)]); };
    const size_t n = rows.size();

    std::vector<int32_t> forward;
    engine.GoTop();
    while (!engine.dEOF() && engine.ErrorCode() == 0 && forward.size() <= n) {
      forward.push_back(engine.RecNo());
      engine.Skip(1);
    }
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
    std::vector<int32_t> backward;
    engine.GoBottom();
    while (!engine.dEOF() && engine.ErrorCode() == 0 && backward.size() <= n) {
      backward.push_back(engine.RecNo());
      engine.Skip(-1);
      if (engine.dBOF()) break;
    }
    ASSERT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward) << "the backward walk is not the forward walk reversed";

    std::vector<char> seen(n + 1, 0);
    for (size_t i = 0; i < forward.size(); ++i) {
      const int32_t r = forward[i];
      ASSERT_TRUE(r >= 1 && size_t(r) <= n) << "record " << r;
      ASSERT_FALSE(seen[size_t(r)]) << "record " << r << " twice";
      seen[size_t(r)] = 1;
      ASSERT_TRUE(Visible(r) && tag.holds(rows[size_t(r - 1)])) << "record " << r << " should be left out";
      if (i > 0) {
        const int c = cmp(forward[i - 1], r);
        ASSERT_LE(c, 0) << "records " << forward[i - 1] << " and " << r << " out of order at " << i;
        if (tag.def.unique) {
          ASSERT_NE(c, 0) << "a unique key twice at " << i;
        }
      }
    }
    if (exactSet) {
      std::vector<int32_t> wanted;
      if (tag.def.unique) {
        // The first record of each key holds it.
        std::vector<int32_t> all(n);
        for (size_t i = 0; i < n; ++i) all[i] = int32_t(i + 1);
        std::stable_sort(all.begin(), all.end(), [&](int32_t a, int32_t b) { return cmp(a, b) < 0; });
        for (size_t i = 0; i < n; ++i)
          if ((i == 0 || cmp(all[i - 1], all[i]) != 0) && Visible(all[i])) wanted.push_back(all[i]);
        std::sort(wanted.begin(), wanted.end());
      } else {
        for (size_t r = 1; r <= n; ++r)
          if (Visible(int32_t(r)) && tag.holds(rows[r - 1])) wanted.push_back(int32_t(r));
      }
      std::vector<int32_t> got = forward;
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got.size(), wanted.size());
      EXPECT_TRUE(got == wanted) << "the walk does not visit the records the tag should hold";
    }

    // Each key, sought, is found on the first record of the walk that has it.
    for (size_t i = 0; i < forward.size(); ++i) {
      if (i > 0 && cmp(forward[i - 1], forward[i]) == 0) continue;
      const std::string text = tag.seekText(engine, rows[size_t(forward[i] - 1)]);
      if (text.empty()) continue;
      const bool found = tag.exact ? FindExact(engine, text) : Find(engine, text);
      ASSERT_TRUE(found) << "seeking \"" << text << "\": " << engine.LastErrorText();
      ASSERT_EQ(engine.RecNo(), forward[i]) << "seeking \"" << text << "\"";
    }
    // A key above every key is not found and leaves the table at its end.
    const std::string absent = tag.type == 'N' ? "777777" : tag.type == 'C' ? "~~~" : "";
    if (!absent.empty() && !tag.def.descending) {
      EXPECT_FALSE(Find(engine, absent));
      EXPECT_TRUE(engine.dEOF());
    }
    EXPECT_EQ(engine.ErrorCode(), 0) << engine.LastErrorText();
  }
};

// The tags of one node capacity, over every size where their trees change
// shape.
struct SweepByCapacity : Sweep, ::testing::WithParamInterface<int> {
  std::vector<TagDefinition> Definitions(std::vector<TagCase>& cases) {
    std::vector<TagCase> all = Tags();
    cases.clear();
    std::vector<TagDefinition> defs;
    for (auto& t : all)
      if (t.maxKeys == GetParam()) cases.push_back(t), defs.push_back(t.def);
    return defs;
  }
  // Built trees as they are written and in the shape of earlier builds;
  // with `change`, the earlier shape after deletions and key updates.
  void Run(bool change) {
    std::vector<TagCase> cases;
    const std::vector<TagDefinition> defs = Definitions(cases);
    const std::string path = dir.File("sweep.dbf");
    auto verifyAll = [&](const std::string& where) {
      for (const TagCase& t : cases) {
        Verify(t, !change || !t.def.unique, where);
        if (HasFatalFailure()) return;
      }
    };
    for (int n : ShapeSizes(GetParam())) {
      hideDeleted = false;
      BuildTableOf(n, path);
      ASSERT_TRUE(engine.Use(path + " EXCLUSIVE")) << engine.LastErrorText();
      ASSERT_TRUE(MakeIndex(engine, "", defs)) << engine.LastErrorText();
      if (!change) verifyAll(std::to_string(n) + " records");
      if (HasFatalFailure()) return;
      engine.CloseAll();
      const bool uneven = LeavesAtDifferentDepths(dir.File("sweep.mdx"));
      if (!change && !uneven) continue;
      ASSERT_TRUE(engine.Use(path + " EXCLUSIVE")) << engine.LastErrorText();
      ASSERT_TRUE(SetIndexTo(engine, "")) << engine.LastErrorText();
      if (change) {
        DeleteAndUpdate();
        if (HasFatalFailure()) return;
      }
      verifyAll(std::to_string(n) + " records" + (uneven ? ", leaves at different depths" : "") +
                (change ? ", after deletions and key updates" : ""));
      if (HasFatalFailure()) return;
      engine.CloseAll();
    }
  }
};

TEST_P(SweepByCapacity, BuiltTreesReadBack) { Run(false); }
TEST_P(SweepByCapacity, BuiltTreesReadBackAfterDeletionsAndKeyUpdates) { Run(true); }

INSTANTIATE_TEST_SUITE_P(KeysPerNode, SweepByCapacity, ::testing::Values(9, 63, 84),
                         [](const auto& info) { return std::to_string(info.param); });

// Trees grown from empty by appends in scrambled key order (node splits at
// every level), checked along the way, then changed by deletions and key
// updates.
TEST_F(Sweep, TreesGrownByAppendsReadBack) {
  const std::vector<TagCase> cases = Tags();
  std::vector<TagDefinition> defs;
  for (const auto& t : cases) defs.push_back(t.def);
  const std::string path = dir.File("grown.dbf");
  WriteFile(path, BuildTable(0x03, kFields, {}));
  ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine, "", defs)) << engine.LastErrorText();
  const std::set<int> checks = {0, 1, 2, 9, 10, 63, 64, 84, 85, 90, 91, 127, 500, 3969, 3970, 4032, 7057, kMaxRecords};
  rows.clear();
  for (int n = 0;; ++n) {
    if (checks.count(n)) {
      for (const TagCase& t : cases) {
        Verify(t, true, std::to_string(n) + " records appended");
        if (HasFatalFailure()) return;
      }
    }
    if (n == kMaxRecords) break;
    rows.push_back(MakeRow(n + 1, 0));
    engine.ClearRecord();
    PutRow(rows.back());
    engine.Append();
    ASSERT_EQ(engine.ErrorCode(), 0) << "record " << n + 1 << ": " << engine.LastErrorText();
  }
  DeleteAndUpdate();
  for (const TagCase& t : cases) Verify(t, !t.def.unique, "after deletions and key updates");
  EXPECT_EQ(CheckIndexes(engine), "");
}

}  // namespace
}  // namespace dbase::test
