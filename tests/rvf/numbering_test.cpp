#include <gtest/gtest.h>

#include <climits>

#include "base/streams.h"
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
  const struct {
    int32_t value;
    int type;
    const char* text;
  } cases[] = {
      {1, rvseqUpperAlpha, "A"},       {26, rvseqUpperAlpha, "Z"},    {27, rvseqUpperAlpha, "AA"},
      {28, rvseqLowerAlpha, "ab"},     {52, rvseqUpperAlpha, "AZ"},   {0, rvseqUpperAlpha, ""},
      {-3, rvseqLowerAlpha, ""},       {1994, rvseqLowerRoman, "mcmxciv"},
      {3999, rvseqUpperRoman, "MMMCMXCIX"}, {0, rvseqUpperRoman, "?"}, {-1, rvseqLowerRoman, "?"},
      {INT_MAX, rvseqUpperRoman, "2147483647"},  // too many letters: decimal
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
  TRVMarkerList one;
  one.Items.push_back(&m);
  const std::string bytes = one.SavePayload();
  EXPECT_EQ(StringToHex(bytes), "000000000100000002000000FFFFFFFF010700000004030201");
  TRVMarkerList back;
  ASSERT_TRUE(back.LoadPayload(bytes));
  ASSERT_EQ(back.SectionMarkers.size(), 1u);
  EXPECT_EQ(back.SectionMarkers[0]->Counter, 0x01020304);
  EXPECT_EQ(back.SectionMarkers[0]->Level, -1);
  EXPECT_TRUE(back.SectionMarkers[0]->Reset);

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
  TRVMarkerList earlier;
  earlier.Items = {&a, &b};
  const std::string section = "-9 2 0 0 0 0 6\r\n\r\n" + StringToHex(earlier.SavePayload());
  Doc d({Level(rvlstDecimal, "%0:s."), Level(rvlstDecimal, "%0:s.%1:s")});
  d.Load(Lines({section, Marker(0, 1), Marker(0, 0)}));
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.Markers(), (V{"3:4.3", "5:5."}));

  Doc bad({Level(rvlstDecimal, "%0:s.")});
  EXPECT_FALSE(bad.Load(Lines({"-9 2 0 0 0 0 6", "", "00000000FFFFFF7F"})).ok);
}
