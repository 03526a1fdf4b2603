// Window placement by position code, centring rules and colour words.
#include <gtest/gtest.h>

#include <QDialog>
#include <QWindow>

#include "support/qt/eventwait.h"
#include "ui/placement.h"

using ui::PlacementRule;
using ui::PositionForCode;

TEST(Placement, PositionCodesInTheWorkArea) {
  // A task bar of 40 pixels on the left and one of 30 on top.
  QRect work(40, 30, 1240, 994);  // L=40 T=30 R=1280 B=1024
  QSize w(200, 100);
  struct Case { int code; PlacementRule rule; std::optional<QPoint> at; };
  const Case cases[] = {
      {0, PlacementRule::Popup, QPoint(40, 30)},
      {1, PlacementRule::Popup, QPoint(560, 30)},
      {2, PlacementRule::Popup, QPoint(1080, 30)},
      {3, PlacementRule::Popup, QPoint(40, 477)},
      {4, PlacementRule::Popup, QPoint(560, 477)},
      {5, PlacementRule::Popup, QPoint(1080, 477)},
      {6, PlacementRule::Popup, QPoint(40, 924)},
      {7, PlacementRule::Popup, QPoint(560, 924)},
      {8, PlacementRule::Popup, QPoint(1080, 924)},
      {-1, PlacementRule::Popup, QPoint(560, 477)},
      {9, PlacementRule::Popup, std::nullopt},
      {-1, PlacementRule::Widget, std::nullopt},
      {8, PlacementRule::Widget, QPoint(1080, 924)},
      {5, PlacementRule::CheckList, QPoint(1080, 477)},
      {6, PlacementRule::CheckList, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PositionForCode(c.code, c.rule, work, w), c.at) << c.code;
}

TEST(Placement, LargerThanTheAreaOverhangsEquallyAndTheFloorVariant) {
  QRect work(0, 0, 800, 560);
  EXPECT_EQ(PositionForCode(4, PlacementRule::Popup, work, QSize(1000, 700)), QPoint(-100, -70));
  EXPECT_EQ(PositionForCode(4, PlacementRule::Popup, work, QSize(1001, 701)), QPoint(-100, -70));  // toward zero
  EXPECT_EQ(ui::CenterWithFloor(QRect(10, 10, 300, 200), QSize(400, 100)), QPoint(0, 60));
  EXPECT_EQ(ui::CenterOver(QRect(100, 50, 794, 554), QSize(415, 213)), QPoint(289, 220));
}

TEST(Placement, ColourWordsAreExact) {
  EXPECT_EQ(ui::ThemeColor("YELLOW"), 0x00FFFF);
  EXPECT_EQ(ui::ThemeColor("RED"), 0x7272FF);
  EXPECT_EQ(ui::ThemeColor("BLUE"), 0xFF8F52);
  EXPECT_EQ(ui::ThemeColor("yellow"), std::nullopt);
  EXPECT_EQ(ui::ThemeColor(""), std::nullopt);
}

// The rule on a platform that frames windows (the offscreen platform gives
// every window a frame of its own): frames, not client areas, land where the
// codes say, a window filling the work area fits it frame and all, and a
// frame larger than the area keeps its title bar in it.
TEST(Placement, FramesGoWhereTheRuleSays) {
  const QRect work(40, 30, 1000, 700);
  ui::SetWorkAreaProvider([work] { return work; });
  auto placed = [](QWidget& w) {
    w.show();
    return testsupport::WaitFor([&w] { return ui::FramePlaced(w); });
  };
  struct Case {
    std::function<void(QWidget&)> place;
    QSize size;
    QRect frameIn;     // the frame lies inside this rect, touching the corner named
    bool topLeft;      // which corner: the top-left, else the bottom-right
  };
  const Case cases[] = {
      {[](QWidget& w) { ui::PlaceByCode(w, 0, PlacementRule::Popup); }, {300, 200}, work, true},
      {[](QWidget& w) { ui::PlaceByCode(w, 8, PlacementRule::Widget); }, {300, 200}, work, false},
      {[](QWidget& w) { ui::MoveFrameTo(w, QPoint(-50, -50)); }, {300, 200}, work, true},       // kept inside
      {[](QWidget& w) { ui::PlaceByCode(w, 4, PlacementRule::Popup); }, {1200, 900}, work, true},  // too large
  };
  for (const auto& c : cases) {
    QDialog w;
    w.resize(c.size);
    c.place(w);
    ASSERT_TRUE(placed(w));
    const QRect frame = w.frameGeometry();
    EXPECT_FALSE(w.windowHandle()->frameMargins().isNull());
    if (c.topLeft) {
      EXPECT_EQ(frame.topLeft(), c.frameIn.topLeft());
    } else {
      EXPECT_EQ(frame.bottomRight(), c.frameIn.bottomRight());
    }
  }
  QDialog full;
  ui::FillWorkArea(full);
  ASSERT_TRUE(placed(full));
  EXPECT_EQ(full.frameGeometry(), work);
  ui::SetWorkAreaProvider(nullptr);
}
