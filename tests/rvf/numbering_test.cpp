#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "base/cp1252.h"
#include "base/streams.h"
#include "rvf/RVError.h"
#include "rvf/RVItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVTable.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVFormat.h"
#include "rvf/RVMarker.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RichText.h"

using namespace rvf;

namespace {
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out = "-8 1 3\r\n";
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string Marker(int list, int level, int start = 1, int reset = 0) {
  return "-11 0 0 0 0 0 " + std::to_string(list) + " " + std::to_string(level) + " " +
         std::to_string(start) + " " + std::to_string(reset);
}

TRVListLevel Level(TRVListType type, std::string format, uint8_t options = rvloLevelReset,
                   int32_t start = 1) {
  TRVListLevel l;
  l.ListType = type;
  l.FormatString = std::move(format);
  l.Options = options;
  l.StartFrom = start;
  return l;
}

struct Doc {
  TRVStyle style;
  TCustomRichText rich{&style};
  bool ok = false;
  explicit Doc(std::vector<TRVListLevel> levels) { style.ListStyles.Add().Levels = std::move(levels); }
  Doc& Load(const std::string& bytes) {
    base::MemoryStream m(bytes);
    ok = rich.LoadRVFStream(m);
    return *this;
  }
  // "counter:display" of every marker, in order.
  std::vector<std::string> Markers() {
    std::vector<std::string> out;
    for (auto& e : rich.RVData().Items)
      if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(e.Item.get()))
        out.push_back(std::to_string(m->Counter) + ":" + m->DisplayString);
    return out;
  }
};
using V = std::vector<std::string>;
}  // namespace

TEST(RVFNumbering, FormatStringsTakeOnlyStringArguments) {
  const std::vector<std::string> args = {"a", "bb", "ccc"};
  const struct {
    const char* format;
    bool ok;
    const char* out;
  } cases[] = {
      {"(%s)", true, "(a)"},
      {"%s.%s.%s", true, "a.bb.ccc"},
      {"%2:s-%0:s-%s", true, "ccc-a-bb"},  // an index moves the next argument
      {"%1:s%s", true, "bbccc"},
      {"[%4s][%-4s]", true, "[   a][bb  ]"},
      {"%.2s|%2:.1s", true, "a|c"},
      {"100%%", true, "100%"},
      {"%3:s", false, ""},   // no such argument
      {"%d", false, ""},     // not a string type
      {"%*s", false, ""},
      {"%", false, ""},
      {"%99999s", false, ""},  // a width past the cap
      {"%4294967297:s", false, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(FormatStrings(c.format, args, out), c.ok) << c.format;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.format;
    }
  }
}

TEST(RVFNumbering, NumberTexts) {
  const std::string m150(150, 'M'), m1000(1000, 'M');
  const struct {
    int32_t value;
    int type;
    std::string text;
  } cases[] = {
      {1, rvseqUpperAlpha, "A"},       {26, rvseqUpperAlpha, "Z"},    {27, rvseqUpperAlpha, "AA"},
      {28, rvseqLowerAlpha, "ab"},     {52, rvseqUpperAlpha, "AZ"},   {0, rvseqUpperAlpha, ""},
      {-3, rvseqLowerAlpha, ""},       {1994, rvseqLowerRoman, "mcmxciv"},
      {3999, rvseqUpperRoman, "MMMCMXCIX"}, {0, rvseqUpperRoman, "?"}, {-1, rvseqLowerRoman, "?"},
      // No upper bound: one M per thousand, as far as the cap.
      {4000, rvseqUpperRoman, "MMMM"},
      {150049, rvseqUpperRoman, m150 + "XLIX"},
      {kMaxRomanCounter, rvseqUpperRoman, m1000},
      {kMaxRomanCounter - 1, rvseqLowerRoman, std::string(999, 'm') + "cmxcix"},
      // Past it, decimal.
      {kMaxRomanCounter + 1, rvseqUpperRoman, "1000001"},
      {1000000000, rvseqLowerRoman, "1000000000"},
      {INT_MAX, rvseqUpperRoman, "2147483647"},
      {INT_MAX, rvseqUpperAlpha, "FXSHRXW"},     {-5, rvseqDecimal, "-5"},
      {7, 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RVNumberText(c.value, c.type), c.text) << c.value << " type " << c.type;
  EXPECT_EQ(NextCounter(INT_MAX), INT_MAX);
}

TEST(RVFNumbering, MarkersCountByLevel) {
  std::vector<TRVListLevel> three = {Level(rvlstDecimal, "%0:s."), Level(rvlstLowerAlpha, "%0:s.%1:s)"),
                                     Level(rvlstUpperRoman, "%0:s.%1:s.%2:s")};
  // Levels 0 1 1 0 1 2: a lower level resets the deeper ones.
  Doc a(three);
  a.Load(Lines({Marker(0, 0), Marker(0, 1), Marker(0, 1), Marker(0, 0), Marker(0, 1), Marker(0, 2)}));
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.Markers(), (V{"1:1.", "1:1.a)", "2:1.b)", "2:2.", "1:2.a)", "1:2.a.I"}));

  // A level-0 marker after only level-1 markers counts from StartFrom + 1;
  // level 5 of a three-level style uses the third level; skipped levels show
  // their StartFrom.
  Doc b(three);
  b.Load(Lines({Marker(0, 1), Marker(0, 1), Marker(0, 0), Marker(0, 5)}));
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.Markers(), (V{"1:.a)", "2:.b)", "2:2.", "1:2.a.I"}));

  // Without the level reset a deeper level goes on counting.
  three[1].Options = 0;
  Doc c(three);
  c.Load(Lines({Marker(0, 0), Marker(0, 1), Marker(0, 0), Marker(0, 1)}));
  EXPECT_EQ(c.Markers(), (V{"1:1.", "1:1.a)", "2:2.", "2:2.b)"}));

  // Legal numbering writes the upper levels in decimal; a reset marker
  // restarts; a counter at the limit stays there.
  Doc d({Level(rvlstUpperRoman, "%0:s"), Level(rvlstDecimal, "%0:s.%1:s", rvloLegalStyleNumbering)});
  d.Load(Lines({Marker(0, 0, 4, 1), Marker(0, 1), Marker(0, 0, INT_MAX, 1), Marker(0, 0)}));
  EXPECT_EQ(d.Markers(), (V{"4:IV", "1:4.1", "2147483647:2147483647", "2147483647:2147483647"}));
}

TEST(RVFNumbering, BulletsAndBadLevels) {
  Doc bullets({Level(rvlstBullet, "*%s*"), Level(rvlstBullet, "%300:s")});
  bullets.Load(Lines({Marker(0, 0), Marker(0, 1)}));
  EXPECT_TRUE(bullets.ok);
  EXPECT_EQ(bullets.Markers(), (V{"1:**", "1:%300:s"}));  // a rejected bullet format shows as is

  Doc wild({Level(rvlstDecimal, "%300:s")});
  EXPECT_FALSE(wild.Load(Lines({Marker(0, 0)})).ok);
  Doc negative({Level(rvlstDecimal, "%0:s")});
  EXPECT_FALSE(negative.Load(Lines({Marker(0, 0), Marker(0, -1)})).ok);
  EXPECT_EQ(negative.Markers().size(), 2u);  // what was read stays
  Doc noLevels({});
  EXPECT_FALSE(noLevels.Load(Lines({Marker(0, 0)})).ok);
  Doc noList({});
  EXPECT_TRUE(noList.Load(Lines({Marker(-1, 0)})).ok);
}

TEST(RVFNumbering, MarkersPayload) {
  TRVMarkerList empty;
  EXPECT_EQ(empty.SavePayload(), std::string(8, '\0'));

  TRVMarkerItemInfo m(nullptr);
  m.ListNo = 2;
  m.Level = -1;
  m.Reset = true;
  m.StartFrom = 7;
  m.Counter = 0x01020304;
  const std::string bytes = MarkersPayload({&m});
  EXPECT_EQ(StringToHex(bytes), "000000000100000002000000FFFFFFFF010700000004030201");
  TRVMarkerList back;
  ASSERT_TRUE(back.LoadPayload(bytes));
  ASSERT_EQ(back.SectionMarkers().size(), 1u);
  EXPECT_EQ(back.SectionMarkers()[0]->Counter, 0x01020304);
  EXPECT_EQ(back.SectionMarkers()[0]->Level, -1);
  EXPECT_TRUE(back.SectionMarkers()[0]->Reset);

  EXPECT_FALSE(back.LoadPayload(bytes.substr(0, bytes.size() - 1)));  // an entry cut short
  std::string huge = std::string(4, '\0') + "\xFF\xFF\xFF\x7F";       // 2^31-1 entries in 8 bytes
  EXPECT_FALSE(back.LoadPayload(huge));
  EXPECT_FALSE(back.LoadPayload(std::string(4, '\0') + "\xFF\xFF\xFF\xFF"));
}

TEST(RVFNumbering, SectionMarkersComeBeforeTheDocument) {
  // A partial document continuing a list: the section says the list stood at
  // 4 (level 0) and 2 (level 1).
  TRVMarkerItemInfo a(nullptr), b(nullptr);
  a.ListNo = b.ListNo = 0;
  a.Counter = 4;
  b.Level = 1;
  b.Counter = 2;
  const std::string section = "-9 2 0 0 0 0 6\r\n\r\n" + StringToHex(MarkersPayload({&a, &b}));
  Doc d({Level(rvlstDecimal, "%0:s."), Level(rvlstDecimal, "%0:s.%1:s")});
  d.Load(Lines({section, Marker(0, 1), Marker(0, 0)}));
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.Markers(), (V{"3:4.3", "5:5."}));

  Doc bad({Level(rvlstDecimal, "%0:s.")});
  EXPECT_FALSE(bad.Load(Lines({"-9 2 0 0 0 0 6", "", "00000000FFFFFF7F"})).ok);
}

namespace {
// Documents whose sequences, footnotes and list markers stand in the text,
// in table cells, in tables nested in cells and in a note's text.
struct Built {
  TRVStyle style;
  TCustomRichText rich{&style};
  TCustomRVData& d = rich.RVData();
  Built() {
    rich.Options |= rvoTagsArePChars;
    style.ListStyles.Add().Levels = {Level(rvlstDecimal, "%0:s.")};
  }
};

std::unique_ptr<TCustomRVItemInfo> Seq(TCustomRVData& d, const char* name) {
  auto item = CreateItemByStyleNo(-202, &d);
  static_cast<TRVSeqItemInfo*>(item.get())->SeqName = name;
  item->ParaNo = -1;
  item->Tag = RVTag::NoString();
  return item;
}
std::unique_ptr<TCustomRVItemInfo> Footnote(TCustomRVData& d) {
  auto item = CreateItemByStyleNo(-203, &d);
  static_cast<TRVFootnoteItemInfo*>(item.get())->Document()->AppendText("note", 0, RVTag::NoString(), 0);
  item->ParaNo = -1;
  item->Tag = RVTag::NoString();
  return item;
}
void AddMarker(TCustomRVData& d) {
  auto item = CreateItemByStyleNo(-11, &d);
  static_cast<TRVMarkerItemInfo*>(item.get())->ListNo = 0;
  item->Tag = RVTag::NoString();
  d.AppendItem({}, std::move(item));
  d.AppendText("item", 0, RVTag::NoString(), -1);
}
std::unique_ptr<TRVTableItemInfo> Table(TCustomRVData& d, int rows, int cols) {
  auto t = std::make_unique<TRVTableItemInfo>(&d);
  t->Reset(rows, cols);
  t->Tag = RVTag::NoString();
  return t;
}

// Figures a..f, footnotes 1..4 and markers 1..4 where a reader meets them:
//   a b [n1] [m1] | table: (0,0) c [n2]  (0,1) table: (0,0) d  (0,1) [m2]
//                          (1,0) e [m3]  (1,1) [n3]
//   | f [n4] [m4] [note whose text holds a table with its own figure]
// `placeFirst` puts each table in its document before filling its cells,
// else fills them first.
void Build(TCustomRVData& d, bool placeFirst) {
  d.AppendText("start", 0, RVTag::NoString(), 0);
  d.AppendItem({}, Seq(d, "fig"));
  d.AppendItem({}, Seq(d, "Fig"));  // names count together whatever their case
  d.AppendItem({}, Footnote(d));
  AddMarker(d);
  auto fill = [&](TCustomRVData& into, std::unique_ptr<TRVTableItemInfo> table, auto fillCells) {
    TRVTableItemInfo* t = table.get();
    if (placeFirst) into.AppendItem({}, std::move(table));
    fillCells(*t);
    if (!placeFirst) into.AppendItem({}, std::move(table));
  };
  fill(d, Table(d, 2, 2), [&](TRVTableItemInfo& t) {
    t.Cell(0, 0)->AppendItem({}, Seq(*t.Cell(0, 0), "fig"));
    t.Cell(0, 0)->AppendItem({}, Footnote(*t.Cell(0, 0)));
    TCustomRVData& c01 = *t.Cell(0, 1);
    fill(c01, Table(c01, 1, 2), [&](TRVTableItemInfo& u) {
      u.Cell(0, 0)->AppendItem({}, Seq(*u.Cell(0, 0), "fig"));
      AddMarker(*u.Cell(0, 1));
    });
    t.Cell(1, 0)->AppendItem({}, Seq(*t.Cell(1, 0), "fig"));
    AddMarker(*t.Cell(1, 0));
    t.Cell(1, 1)->AppendItem({}, Footnote(*t.Cell(1, 1)));
  });
  d.AppendText("end", 0, RVTag::NoString(), 0);
  d.AppendItem({}, Seq(d, "FIG"));
  d.AppendItem({}, Footnote(d));
  AddMarker(d);
  auto note = Footnote(d);
  TCustomRVData& text = *static_cast<TRVFootnoteItemInfo*>(note.get())->Document();
  fill(text, Table(text, 1, 1), [&](TRVTableItemInfo& t) { t.Cell(0, 0)->AppendItem({}, Seq(*t.Cell(0, 0), "fig")); });
  d.AppendItem({}, std::move(note));
}

// The numbers as a reader meets them, by sequence name (markers under
// "list"), into cells row by row; a note's text is listed on its own under
// "note:" and the name.
void Numbers(TCustomRVData& d, std::map<std::string, std::vector<std::string>>& out, const std::string& prefix = "") {
  for (auto& e : d.Items) {
    TCustomRVItemInfo* item = e.Item.get();
    if (auto* s = dynamic_cast<TRVSeqItemInfo*>(item))
      out[prefix + base::LowerCase(s->SeqName)].push_back(std::to_string(s->Counter) + "=" + s->Text);
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(item))
      out[prefix + "list"].push_back(std::to_string(m->Counter) + "=" + m->DisplayString);
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(item))
      for (TCustomRVData* cell : t->SubDocuments()) Numbers(*cell, out, prefix);
    if (auto* n = dynamic_cast<TCustomRVNoteItemInfo*>(item)) Numbers(*n->Document(), out, "note:" + prefix);
  }
}
using NumberMap = std::map<std::string, std::vector<std::string>>;
NumberMap Numbers(TCustomRVData& d) {
  NumberMap out;
  Numbers(d, out);
  return out;
}
const NumberMap kInReadingOrder = {
    {"fig", {"1=1", "2=2", "3=3", "4=4", "5=5", "6=6"}},
    {"@footnote@", {"1=1", "2=2", "3=3", "4=4", "5=5"}},
    {"list", {"1=1.", "2=2.", "3=3.", "4=4."}},
    {"note:fig", {"1=1"}},
};
}  // namespace

TEST(RVFNumbering, NumbersRunThroughCellsAndNotesInReadingOrder) {
  for (bool placeFirst : {true, false}) {
    Built b;
    Build(b.d, placeFirst);
    EXPECT_EQ(Numbers(b.d), kInReadingOrder) << "placed first " << placeFirst;

    // Written and read again, the same numbers.
    base::MemoryStream m;
    ASSERT_TRUE(b.rich.SaveRVFStream(m));
    Built again;
    m.SetPosition(0);
    ASSERT_TRUE(again.rich.LoadRVFStream(m));
    EXPECT_EQ(Numbers(again.d), kInReadingOrder) << "read back, placed first " << placeFirst;
  }
}

TEST(RVFNumbering, RemovingCellsAndTablesRenumbersWhatFollows) {
  Built b;
  Build(b.d, true);
  TRVTableItemInfo* table = nullptr;
  for (int i = 0; i < b.d.CountItems() && !table; ++i) table = dynamic_cast<TRVTableItemInfo*>(b.d.ItemObject(i));
  ASSERT_NE(table, nullptr);

  // Items taken from a cell, then a whole cell, then the table.
  table->Cell(0, 0)->DropItems(1, 1);  // figure 3
  NumberMap n = Numbers(b.d);
  EXPECT_EQ(n["fig"], (std::vector<std::string>{"1=1", "2=2", "3=3", "4=4", "5=5"}));
  table->Rows[1].Cells[0].reset();  // figure 4 (now 3) and marker 3
  n = Numbers(b.d);
  EXPECT_EQ(n["fig"], (std::vector<std::string>{"1=1", "2=2", "3=3", "4=4"}));
  EXPECT_EQ(n["list"], (std::vector<std::string>{"1=1.", "2=2.", "3=3."}));
  b.d.DropItems(b.d.ItemIndexOf(table), 1);
  n = Numbers(b.d);
  EXPECT_EQ(n["fig"], (std::vector<std::string>{"1=1", "2=2", "3=3"}));
  EXPECT_EQ(n["@footnote@"], (std::vector<std::string>{"1=1", "2=2", "3=3"}));
  EXPECT_EQ(n["list"], (std::vector<std::string>{"1=1.", "2=2."}));
  EXPECT_EQ(n["note:fig"], (std::vector<std::string>{"1=1"}));
  ASSERT_NE(b.d.SeqList(false), nullptr);
  EXPECT_EQ(b.d.SeqList(false)->Items().size(), 6u);  // nothing of the table stays listed
  EXPECT_EQ(b.d.MarkerList(false)->Items().size(), 2u);
}

TEST(RVFNumbering, AppendedItemsAreNumberedAtOnce) {
  Built b;
  b.d.AppendItem({}, Seq(b.d, "fig"));
  b.d.AppendItem({}, Seq(b.d, "fig"));
  auto* second = static_cast<TRVSeqItemInfo*>(b.d.ItemObject(1));
  EXPECT_EQ(second->Counter, 2);
  EXPECT_EQ(second->Text, "2");
  AddMarker(b.d);
  AddMarker(b.d);
  auto* marker = static_cast<TRVMarkerItemInfo*>(b.d.ItemObject(4));
  EXPECT_EQ(marker->Counter, 2);
  EXPECT_EQ(marker->DisplayString, "2.");
  // A marker whose list has no levels cannot be numbered: appending it fails
  // as inserting it does.
  Built bad;
  bad.style.ListStyles[0].Levels.clear();
  auto item = CreateItemByStyleNo(-11, &bad.d);
  static_cast<TRVMarkerItemInfo*>(item.get())->ListNo = 0;
  EXPECT_THROW(bad.d.AppendItem({}, std::move(item)), ERichTextError);
}
