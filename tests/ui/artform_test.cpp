// Window effects: the regions as tables, and the effect driving a real
// (offscreen) window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "ui/ArtForm.h"
#include "support/qt/eventwait.h"

using namespace ui;

namespace {

using testsupport::WaitFor;

// Offscreen windows cannot carry a mask on screen; the widget still keeps it,
// which is what these tests read. Keep the platform's complaint out of the log.
void QuietMasks(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("window masks"))) return;
  qt_message_output(type, context, message);
}

bool SameArea(const QRegion& a, const QRegion& b) { return a.xored(b).isEmpty(); }

void EnsureApp() {
  static bool quiet = (qInstallMessageHandler(QuietMasks), true);
  (void)quiet;
  static int argc = 1;
  static char name[] = "ui_artform_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}


// The first step counter with which an effect ends while showing.
int LastStep(int effect, QSize size, int steps) {
  for (int n = 1; n < 10000; ++n)
    if (ArtStepRegion(effect, n, size, steps, false).last) return n;
  return -1;
}

const QSize kSize(400, 300);
const QRegion kFull(0, 0, 400, 300);

}  // namespace

TEST(ArtEffects, PropertiesAreClamped) {
  struct Case { int in, out; };
  for (const auto& c : {Case{3, 5}, Case{5, 5}, Case{100, 100}, Case{200, 200}, Case{500, 200},
                        Case{-1, 5}})
    EXPECT_EQ(ClampArtSteps(c.in), c.out) << c.in;
  for (const auto& c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{54, 54}, Case{55, 0},
                        Case{1000, 0}})
    EXPECT_EQ(ClampArtTyp(c.in), c.out) << c.in;
}

TEST(ArtEffects, MotionFollowsTheEffectsGroup) {
  // 400 x 300 over 100 steps: CX 200, CY 150.
  struct Case { int group; std::vector<int> effects; double dx, dy, angle; } groups[] = {
      {1, {1, 2, 3, 4, 5, 6, 21, 25, 29, 34, 40}, 2.0, 1.5, 1.6},
      {2, {7, 8, 9, 10, 11, 24, 41, 45, 50}, 3.0, 2.25, 1.6},
      {3, {12, 13, 14, 15, 16, 17, 51, 52, 53, 54}, 8.0, 6.0, 3.6},
      {4, {18, 19, 20, 28}, 4.0, 3.0, 1.6},
      {5, {22, 23}, 4.0, 6.0, 1.6},
      {6, {26, 27}, 8.0, 3.0, 1.6},
  };
  for (const auto& g : groups)
    for (int e : g.effects) {
      const ArtMotion m = ArtMotionFor(e, 400, 300, 100);
      EXPECT_DOUBLE_EQ(m.dx, g.dx) << "effect " << e;
      EXPECT_DOUBLE_EQ(m.dy, g.dy) << "effect " << e;
      EXPECT_DOUBLE_EQ(m.angle, g.angle) << "effect " << e;
    }
}

TEST(ArtEffects, EarlyEndingEffectsStopAtTheirStep) {
  struct Case { int effect; int last; } cases[] = {
      {25, 50},  // y reaches CY / 2 = 75 at 1.5 a step
      {24, 67},  // y = round(66 * 2.25) = 148 (half to even), then 151 >= CY
      {19, 50}, {28, 50},
      {12, 50}, {13, 50}, {14, 50}, {15, 50}, {16, 50}, {17, 50},
      {51, 50}, {52, 50}, {53, 50}, {54, 50},
      {22, 50}, {23, 50},
      {1, 100}, {3, 100}, {7, 100}, {8, 100}, {18, 100}, {26, 100}, {29, 100}, {50, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(LastStep(c.effect, kSize, 100), c.last) << c.effect;
  // Every effect ends by its last step at any size, including a window of no size.
  for (QSize size : {QSize(400, 300), QSize(7, 3), QSize(1, 1), QSize(0, 0), QSize(401, 299)})
    for (int e = 1; e <= kArtEffects; ++e) {
      const int last = LastStep(e, size, 100);
      EXPECT_GE(last, 1);
      EXPECT_LE(last, 100) << e << " " << size.width() << "x" << size.height();
    }
}

TEST(ArtEffects, RegionsOfSimpleShapes) {
  // Step 25 of group 1 on 400 x 300: x = 50, y = 38 (37.5 to even).
  struct Case { int effect; int n; QRegion want; } cases[] = {
      {1, 25, QRegion(0, 0, 50, 300).united(QRegion(350, 0, 50, 300))},
      {2, 25, QRegion(0, 0, 400, 38).united(QRegion(0, 262, 400, 38))},
      {3, 25, kFull.subtracted(QRegion(50, 38, 300, 224))},
      {4, 25, QRegion(150, 112, 100, 76)},
      {5, 25, QRegion(150, 0, 100, 300)},
      {6, 25, QRegion(0, 112, 400, 76)},
      {25, 25, kFull.subtracted(QRegion(50, 38, 300, 224)).united(QRegion(150, 112, 100, 76))},
      // The last step of a growing frame or hole is the whole window.
      {3, 100, kFull},
      {8, 100, kFull},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SameArea(ArtStepRegion(c.effect, c.n, kSize, 100, false).region, c.want)) << c.effect;
}

TEST(ArtEffects, CurvedAndPointedShapesHitTheirPoints) {
  struct Case { int effect; int n; QPoint in, out; } cases[] = {
      {7, 50, {200, 150}, {0, 0}},          // ellipse from the centre
      {9, 50, {5, 150}, {200, 150}},        // ellipses on the side edges
      {10, 50, {200, 5}, {200, 150}},       // on the top and bottom edges
      {11, 50, {5, 150}, {200, 150}},
      {12, 25, {2, 2}, {398, 2}},           // top-left, bottom-right corners
      {13, 25, {398, 2}, {2, 2}},           // top-right, bottom-left
      {14, 25, {398, 297}, {200, 150}},
      {15, 25, {397, 5}, {2, 5}},           // wedge hinged at the top-left
      {16, 25, {2, 5}, {300, 100}},
      {18, 25, {200, 5}, {5, 5}},           // cross of two ellipses
      {19, 25, {200, 2}, {200, 150}},       // teeth pointing to the centre
      {20, 25, {2, 60}, {200, 150}},
      {21, 25, {200, 150}, {5, 5}},         // star: the centre is inside
      {22, 25, {200, 2}, {200, 150}},       // teeth from the top and bottom
      {27, 25, {2, 150}, {200, 150}},       // teeth from the left and right
      {28, 25, {200, 100}, {150, 150}},     // two triangles meeting at the centre
  };
  for (const auto& c : cases) {
    const QRegion r = ArtStepRegion(c.effect, c.n, kSize, 100, false).region;
    EXPECT_TRUE(r.contains(c.in)) << c.effect;
    EXPECT_FALSE(r.contains(c.out)) << c.effect;
  }
  // Group 3 in its last step (x = W, y = H): two corner triangles cover the window.
  for (int e : {12, 13, 15, 16})
    EXPECT_TRUE(kFull.subtracted(ArtStepRegion(e, 50, kSize, 100, false).region).isEmpty()) << e;
  // Group 2 in its last step: half-axes of 1.5 times the half window.
  EXPECT_EQ(ArtStepRegion(7, 100, kSize, 100, false).region.boundingRect(),
            QRect(200 - 300, 150 - 225, 600, 450));
}

TEST(ArtEffects, TurnedEffectsTurnTheirBaseShape) {
  // 160 steps make the angle step 1 degree: step 90 is a quarter turn.
  const QSize size(320, 200);
  const QRegion bars = ArtStepRegion(29, 90, size, 160, false).region;
  // The side bars of effect 1 (x = 90) turned about (160, 100) lie along the
  // top and bottom.
  EXPECT_TRUE(bars.contains(QPoint(160, 190)));
  EXPECT_TRUE(bars.contains(QPoint(160, 10)));
  EXPECT_FALSE(bars.contains(QPoint(160, 100)));
  EXPECT_FALSE(bars.contains(QPoint(20, 190)));
  EXPECT_FALSE(bars.contains(QPoint(5, 100)));  // where the unturned bars were

  // Odd effects turn one way, even effects the other, about the bounding box.
  const int n = 20;
  for (int e = 29; e <= kArtEffects; ++e) {
    const int base = (e - 27) / 2;
    const ArtMotion m = ArtMotionFor(e, 400, 300, 100);
    const int x = static_cast<int>(std::nearbyint(n * m.dx));
    const int y = static_cast<int>(std::nearbyint(n * m.dy));
    const double angle = (e % 2 ? n : -n) * m.angle;
    EXPECT_TRUE(SameArea(ArtStepRegion(e, n, kSize, 100, false).region,
                         ArtTurn(ArtShape(base, x, y, kSize), angle).intersected(kFull)))
        << e;
  }
  EXPECT_NE(ArtStepRegion(53, n, kSize, 100, false).region,
            ArtStepRegion(54, n, kSize, 100, false).region);
  // Half a turn of a region maps its box onto itself.
  const QRegion corner = QRegion(0, 0, 10, 4).united(QRegion(0, 4, 4, 6));
  EXPECT_TRUE(SameArea(ArtTurn(corner, 180), QRegion(0, 6, 10, 4).united(QRegion(6, 0, 4, 6))));
  // A quarter turn goes through the general path and lands on whole pixels.
  EXPECT_TRUE(SameArea(ArtTurn(QRegion(0, 0, 10, 4), 90), QRegion(3, -3, 4, 10)));
  EXPECT_EQ(ArtTurn(corner, 0), corner);
  EXPECT_TRUE(ArtTurn(QRegion(), 45).isEmpty());
  // Effects 23 and 26 are 22 and 27 turned half-way round.
  for (auto [turned, base] : {std::pair{23, 22}, std::pair{26, 27}}) {
    const QRegion shape = ArtShape(base, 40, 60, kSize);
    EXPECT_TRUE(SameArea(ArtShape(turned, 40, 60, kSize), ArtTurn(shape, 180)));
    EXPECT_FALSE(SameArea(shape, ArtTurn(shape, 180)));
  }
}

TEST(ArtEffects, HidingShowsTheComplement) {
  for (int e = 1; e <= kArtEffects; ++e)
    for (int n : {2, 30, 60}) {
      const QRegion shown = ArtStepRegion(e, n, kSize, 100, false).region;
      const QRegion hidden = ArtStepRegion(e, n, kSize, 100, true).region;
      EXPECT_TRUE(SameArea(hidden.intersected(kFull), kFull.subtracted(shown))) << e << " step " << n;
    }
}

TEST(ArtEffects, BadEffectNumbersGiveAnEmptyLastStep) {
  for (int e : {-3, 0, 55, 1000}) {
    const ArtStep s = ArtStepRegion(e, 1, kSize, 100, false);
    EXPECT_TRUE(s.region.isEmpty());
    EXPECT_TRUE(s.last);
  }
}

class ArtFormWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    owner = std::make_unique<QWidget>();
    owner->resize(200, 120);
    owner->show();
  }
  std::unique_ptr<QWidget> owner;
};

TEST_F(ArtFormWindow, ShowEndsUnmaskedAndHideEndsDone) {
  auto* art = new TArtForm(owner.get());
  art->SetSteps(5);
  art->SetTyp(4);
  art->StartAnimation();
  EXPECT_TRUE(art->Running());
  EXPECT_EQ(owner->mask(), QRegion(0, 0, 1, 1));
  ASSERT_TRUE(WaitFor([&] { return !art->Running(); }));
  EXPECT_TRUE(owner->mask().isEmpty());
  EXPECT_FALSE(art->Done());
  EXPECT_EQ(art->Step(), 5);

  art->AnimateAndWait();
  EXPECT_TRUE(art->Done());
  EXPECT_FALSE(art->Closing());
  EXPECT_FALSE(art->Running());
  EXPECT_EQ(art->Step(), 6);           // hiding counts two a step: 2, 4, 6
  EXPECT_FALSE(owner->mask().isEmpty());  // nothing of the window left on screen
  EXPECT_FALSE(owner->mask().intersects(QRegion(0, 0, 200, 120)));
}

TEST_F(ArtFormWindow, HideUsesTheSizeTheOwnerHasThen) {
  auto* art = new TArtForm(owner.get());
  art->SetSteps(5);
  art->StartAnimation();
  EXPECT_EQ(art->AnimatedSize(), QSize(200, 120));
  ASSERT_TRUE(WaitFor([&] { return !art->Running(); }));
  owner->resize(320, 90);
  art->AnimateAndWait();
  EXPECT_EQ(art->AnimatedSize(), QSize(320, 90));
  EXPECT_TRUE(art->Done());
}

TEST_F(ArtFormWindow, HideRequestedDuringTheShowTurnsTheShowAround) {
  auto* art = new TArtForm(owner.get());
  art->SetTyp(2);
  art->StartAnimation();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
  art->AnimateAndWait();
  EXPECT_TRUE(art->Done());
  EXPECT_FALSE(art->Running());
}

TEST_F(ArtFormWindow, RandomChoiceCoversTheRange) {
  // A zero-sized owner ends every effect in one step, which keeps this quick.
  QWidget child(owner.get());
  child.resize(0, 0);
  auto* art = new TArtForm(&child);
  art->SetTyp(-1);
  EXPECT_EQ(art->Typ(), 0);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    art->StartAnimation();
    seen.insert(art->Effect());
    ASSERT_TRUE(WaitFor([&] { return !art->Running(); }));
  }
  EXPECT_GE(*seen.begin(), 1);
  EXPECT_LE(*seen.rbegin(), kArtEffects);
  EXPECT_GT(seen.size(), 20u);
}

TEST_F(ArtFormWindow, MinimisedOwnerGetsNoAnimation) {
  auto* art = new TArtForm(owner.get());
  owner->setWindowState(Qt::WindowMinimized);
  art->StartAnimation();
  EXPECT_FALSE(art->Running());
  // A wait would run the event loop, and with it this timer.
  QObject guard;
  bool waited = false;
  QTimer::singleShot(0, &guard, [&] { waited = true; });
  art->AnimateAndWait();
  EXPECT_FALSE(waited) << "it waited for an animation that never ran";
  EXPECT_FALSE(art->Done());
  EXPECT_FALSE(art->Closing());  // a later show is not played as a hide
}

TEST_F(ArtFormWindow, ZeroSizedOwnerEndsAtOnce) {
  QWidget child(owner.get());
  child.resize(0, 0);
  child.show();
  auto* art = new TArtForm(&child);
  for (int typ : {0, 1, 12, 29, 54}) {
    art->SetTyp(typ);
    art->StartAnimation();
    ASSERT_TRUE(WaitFor([&] { return !art->Running(); }));
    EXPECT_TRUE(child.mask().isEmpty());
    art->AnimateAndWait();
    EXPECT_TRUE(art->Done()) << typ;
  }
}

TEST_F(ArtFormWindow, OwnerDestroyedWhileHidingEndsTheWait) {
  QWidget* doomed = new QWidget(owner.get());
  doomed->resize(100, 100);
  doomed->show();
  auto* art = new TArtForm(doomed);  // goes with its owner
  art->SetSteps(200);
  QPointer<QWidget> alive(doomed);
  QTimer::singleShot(30, owner.get(), [doomed] { delete doomed; });
  art->AnimateAndWait();
  // It returned because its owner went, long before two hundred steps.
  EXPECT_TRUE(alive.isNull());
}

TEST_F(ArtFormWindow, InstalledEffectPlaysOnShowAndClose) {
  auto* art = new TArtForm(owner.get());
  art->SetSteps(5);
  art->InstallOnOwner();
  owner->hide();
  owner->show();
  EXPECT_TRUE(art->Running());
  ASSERT_TRUE(WaitFor([&] { return !art->Running(); }));
  owner->close();
  EXPECT_TRUE(art->Done());
  EXPECT_FALSE(owner->isVisible());
}
