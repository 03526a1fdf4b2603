// The action language: line parsing as one table, shapes, and hit-testing.
#include <gtest/gtest.h>

#include "book/actions.h"

using book::GetActionParameters;

TEST(ActionLine, PartsKindsParametersAndPositions) {
  // In the expected values -1 stands for no kind or an unknown one, and for no position.
  struct Case {
    std::string line;
    int overKind; std::string overParam; int overPos;
    int clickKind; std::string clickParam; int clickPos;
  };
  // Positions are a single digit, so "CLICKPOS:12" gives 1. The parameter starts after the first
  // "=", which leaves "a=b" whole, and it is returned even when the keyword is unknown, as with
  // the lower-case "page=".
  const Case cases[] = {
      {"BEGINCLICK:PAGE=intro.jpg:ENDCLICK", -1, "", -1, 5, "intro.jpg", -1},
      {"BEGINCLICK:page=intro.jpg:ENDCLICK", -1, "", -1, -1, "intro.jpg", -1},
      {"BEGINCLICK:PAGE=x:ENDCLICKCLICKPOS:12", -1, "", -1, 5, "x", 1},
      {"CLICKPOS:aBEGINCLICK:PAGE=x:ENDCLICK", -1, "", -1, 5, "x", -1},
      {"BEGINOVER:TEXT=a=b:ENDOVER", 6, "a=b", -1, -1, "", -1},
      {"BEGINOVER:TOOLTIP=Hello:ENDOVEROVERPOS:4", 11, "Hello", 4, -1, "", -1},
      {"BEGINCLICK:TOOLTIP=Hello:ENDCLICK", -1, "", -1, -1, "Hello", -1},
      {"OVERPOS:0BEGINCLICK:RUNWIDGET=a;b:ENDCLICKBEGINOVER:FILEAUDIO=s.ogg:ENDOVERCLICKPOS:8", 0, "s.ogg", 0, 13,
       "a;b", 8},
      {"BEGINCLICK:USERMULTIAUDIO=x:ENDCLICK", -1, "", -1, 46, "x", -1},
      {"BEGINCLICK:7TEXTCLIP=\xE7" "RED:ENDCLICK", -1, "", -1, 38, "\xE7" "RED", -1},
      {"BEGINCLICK:NOEQUALS:ENDCLICK", -1, "", -1, -1, "NOEQUALS", -1},
      {"", -1, "", -1, -1, "", -1},
      {"no markers at all", -1, "", -1, -1, "", -1},
      // A lone end marker: the text from character 10 (11 for a click) up to it.
      {"012345678PAGE=x:ENDOVER", 5, "x", -1, -1, "", -1},
      {"0123456789PAGE=y:ENDCLICK", -1, "", -1, 5, "y", -1},
      {"BEGINCLICK:PAGE=open", -1, "", -1, -1, "", -1},
      {"CLICKPOS:", -1, "", -1, -1, "", -1},
      {"BEGINCLICK:FILE=a.txt:ENDCLICKBEGINCLICK:PAGE=b:ENDCLICK", -1, "", -1, 9, "a.txt", -1},
  };
  for (const auto& c : cases) {
    auto a = GetActionParameters(c.line);
    EXPECT_EQ(a.overKind, c.overKind) << c.line;
    EXPECT_EQ(a.overParam, c.overParam) << c.line;
    EXPECT_EQ(a.overPos, c.overPos) << c.line;
    EXPECT_EQ(a.clickKind, c.clickKind) << c.line;
    EXPECT_EQ(a.clickParam, c.clickParam) << c.line;
    EXPECT_EQ(a.clickPos, c.clickPos) << c.line;
  }
}

TEST(ActionLine, EveryClickKeywordMapsToItsCode) {
  for (int k = 0; k <= 46; ++k) {
    std::string kw = book::ClickKeyword(k);
    // Code 11 is a gap among the click kinds: it has no keyword, so no line can be built for it.
    if (k == 11) {
      EXPECT_EQ(kw, "");
      continue;
    }
    // A round trip through both directions of the keyword table: code 5 gives "PAGE=", and the
    // line built from it must parse back to 5 with the parameter "p".
    auto a = GetActionParameters("BEGINCLICK:" + kw + "p:ENDCLICK");
    EXPECT_EQ(a.clickKind, k) << kw;
    EXPECT_EQ(a.clickParam, "p");
  }
  for (int k = 0; k <= 11; ++k) {
    auto a = GetActionParameters(std::string("BEGINOVER:") + book::OverKeyword(k) + "p:ENDOVER");
    EXPECT_EQ(a.overKind, k);
  }
}

TEST(Hotspots, ShapeLinesAndPairing) {
  // Lines are read in twos, an action and then its shape. A bad shape drops its own pair only, so
  // the pairs after it stay aligned.
  base::StringList lines = {
      "A", "RECT:10,20,30,40",
      "B", "ELLIPSE:100,100,51,31",
      "C", "RECT:1,2,3",          // three numbers
      "D", "CIRCLE:1,2,3,4",      // unknown shape
      "E", "RECT:-1,0,5,5",       // -1 means unreadable
      "F", "RECT:1,x,3,4",
      "G", "ELLIPSE:0,0,5,5",
      "H",                        // unpaired last line
  };
  auto spots = book::ParseHotspots(lines);
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_EQ(spots[0].action, "A");
  EXPECT_EQ(spots[0].shape, book::HotspotShape::Rect);
  EXPECT_EQ((std::vector<int>{spots[0].left, spots[0].top, spots[0].width, spots[0].height}),
            (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(spots[1].shape, book::HotspotShape::Ellipse);
  // An ellipse line gives its centre and size, and the hotspot stores the box: left is 100 - 51/2
  // = 75 and top is 100 - 31/2 = 85, in whole numbers.
  EXPECT_EQ((std::vector<int>{spots[1].left, spots[1].top, spots[1].width, spots[1].height}),
            (std::vector<int>{75, 85, 51, 31}));
  // G survives with a centre of 0,0, so zero counts as a readable number, unlike the -1 in E.
  EXPECT_EQ(spots[2].action, "G");
  EXPECT_EQ(book::ParseHotspots({"A", "RECT:1,1,1,1", "x"}).size(), 1u);  // three lines, one hotspot
}

TEST(Hotspots, RegionsExcludeRightAndBottomEdges) {
  book::Hotspot r{book::HotspotShape::Rect, 10, 20, 30, 40, ""};
  EXPECT_TRUE(book::HotspotContains(r, 10, 20));
  // The last point inside: the edges lie at 10 + 30 = 40 and 20 + 40 = 60 and are themselves
  // outside.
  EXPECT_TRUE(book::HotspotContains(r, 39, 59));
  EXPECT_FALSE(book::HotspotContains(r, 40, 30));
  EXPECT_FALSE(book::HotspotContains(r, 20, 60));
  // Built directly, so these numbers are the box already: centre 50,25 with radii 50 and 25.
  book::Hotspot e{book::HotspotShape::Ellipse, 0, 0, 100, 50, ""};
  EXPECT_TRUE(book::HotspotContains(e, 50, 25));
  EXPECT_FALSE(book::HotspotContains(e, 1, 1));   // a corner of the box
  // (49/50) squared is about 0.96, below 1 and so inside; at x = 100 the sum is exactly 1, which
  // counts as outside.
  EXPECT_TRUE(book::HotspotContains(e, 1, 25));
  EXPECT_FALSE(book::HotspotContains(e, 100, 25));
}

TEST(ActionLine, ALineLongerThanTheCapIsNoAction) {
  const std::string head = "BEGINCLICK:TEXT=";
  const std::string tail = ":ENDCLICK";
  // The cap covers the whole line with its markers, so this is the longest text that still fits;
  // one more character must void the action.
  const size_t room = book::kMaxActionLineBytes - head.size() - tail.size();
  const std::string fits = head + std::string(room, 't') + tail;
  const std::string over = head + std::string(room + 1, 't') + tail;
  EXPECT_EQ(book::GetActionParameters(fits).clickKind, book::ckText);
  EXPECT_EQ(book::GetActionParameters(fits).clickParam.size(), room);
  EXPECT_EQ(book::GetActionParameters(over).clickKind, book::ckNone);
  EXPECT_TRUE(book::GetActionParameters(over).clickParam.empty());
  // The overlong action takes its own shape line with it, so the action that fits still gets the
  // rectangle at 2.
  auto spots = book::ParseHotspots({over, "RECT:1,1,1,1", fits, "RECT:2,2,2,2"});
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots[0].left, 2);
}
