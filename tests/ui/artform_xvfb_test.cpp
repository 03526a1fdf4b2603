// Window effects on a real X server: the masks reach the screen. Set
// VANTLE_SCREENSHOT_DIR to keep the screen grabs as PNG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

#include "ui/ArtForm.h"
#include "support/qt/eventwait.h"

using namespace ui;

namespace {

using testsupport::WaitFor;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "ui_xvfb_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}



const QRect kPlace(100, 80, 400, 300);
const QColor kYellow(255, 255, 0);

class ArtOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    window = std::make_unique<QLabel>(QStringLiteral("Effect text in a yellow popup"));
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->setAlignment(Qt::AlignCenter);
    window->setStyleSheet("background: #ffff00; color: #000080; font-size: 20px;");
    window->setGeometry(kPlace);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    ASSERT_TRUE(WaitFor([&] {
      const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, kPlace.x(), kPlace.y(), 2, 2).toImage();
      return Yellow(shot, 1, 1);
    }));
  }

  // What the server shows at the window's place, once `shows` holds for it
  // (a mask reaches the screen after it was set); the last grab when it
  // never does, for the checks to name what is wrong.
  QImage Grab(const QString& name, const std::function<bool(const QImage&)>& shows) {
    QImage shot;
    WaitFor([&] {
      shot = QGuiApplication::primaryScreen()
                 ->grabWindow(0, kPlace.x(), kPlace.y(), kPlace.width(), kPlace.height())
                 .toImage();
      return shows(shot);
    });
    const QString dir = qEnvironmentVariable("VANTLE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) shot.save(QDir(dir).filePath(name + ".png"));
    return shot;
  }

  static bool Yellow(const QImage& shot, int x, int y) { return QColor(shot.pixel(x, y)) == kYellow; }

  std::unique_ptr<QLabel> window;
};

}  // namespace

TEST_F(ArtOnScreen, MidWayMaskShowsOnlyTheShape) {
  struct Case { int effect; int n; QPoint in, out; } cases[] = {
      {7, 50, {200, 60}, {5, 5}},      // ellipse from the centre
      {21, 50, {200, 20}, {20, 20}},   // four-pointed star
      {14, 25, {3, 3}, {200, 40}},     // four corners
      {41, 40, {200, 60}, {5, 5}},     // a turning ellipse
  };
  for (const auto& c : cases) {
    const QRegion region = ArtStepRegion(c.effect, c.n, kPlace.size(), 100, false).region;
    ASSERT_TRUE(region.contains(c.in) && !region.contains(c.out)) << c.effect;
    window->setMask(region);
    const QImage shot = Grab(QStringLiteral("effect-%1-step-%2").arg(c.effect).arg(c.n), [&](const QImage& s) {
      return Yellow(s, c.in.x(), c.in.y()) && !Yellow(s, c.out.x(), c.out.y());
    });
    EXPECT_TRUE(Yellow(shot, c.in.x(), c.in.y())) << c.effect;
    EXPECT_FALSE(Yellow(shot, c.out.x(), c.out.y())) << c.effect;
  }
}

TEST_F(ArtOnScreen, ShowEndsWholeAndHideEndsGone) {
  auto* art = new TArtForm(window.get());
  art->SetSteps(20);
  art->SetTyp(4);
  art->StartAnimation();
  ASSERT_TRUE(WaitFor([&] { return !art->Running(); }));
  const std::vector<QPoint> corners = {{1, 1}, {398, 1}, {1, 298}, {398, 298}};
  QImage shot = Grab("shown", [&](const QImage& s) {
    for (QPoint p : corners)
      if (!Yellow(s, p.x(), p.y())) return false;
    return true;
  });
  for (QPoint p : corners) EXPECT_TRUE(Yellow(shot, p.x(), p.y())) << p.x() << "," << p.y();

  art->AnimateAndWait();
  EXPECT_TRUE(art->Done());
  const std::vector<QPoint> spots = {{1, 1}, {200, 60}, {398, 298}};
  shot = Grab("hidden", [&](const QImage& s) {
    for (QPoint p : spots)
      if (Yellow(s, p.x(), p.y())) return false;
    return true;
  });
  for (QPoint p : spots) EXPECT_FALSE(Yellow(shot, p.x(), p.y())) << p.x() << "," << p.y();
}

TEST_F(ArtOnScreen, RunningShowIsPartlyVisibleMidWay) {
  auto* art = new TArtForm(window.get());
  art->SetSteps(200);
  art->SetTyp(35);  // the rectangle from the centre, turning
  art->StartAnimation();
  // Wait by steps, not by the clock: a loaded machine runs fewer per second.
  ASSERT_TRUE(WaitFor([&] { return art->Step() >= 60; }));
  ASSERT_TRUE(art->Running());
  int yellow = 0, all = 0;
  Grab("running-effect-35", [&](const QImage& shot) {
    yellow = all = 0;
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4, ++all) yellow += Yellow(shot, x, y);
    return yellow > 0 && yellow < all;
  });
  EXPECT_GT(yellow, 0);
  EXPECT_LT(yellow, all);
  ASSERT_TRUE(WaitFor([&] { return !art->Running(); }));
}
