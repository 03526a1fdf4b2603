// The ticker on a real X server: a screen-like window with the strip along its
// bottom edge, scrolling. Set VANTLE_SCREENSHOT_DIR to keep the grabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

#include "ui/Ticker.h"
#include "support/qt/eventwait.h"

using namespace ui;

namespace {


}  // namespace

// Puts a ticker at the bottom of a frameless 640 by 200 window, starts it and judges it by pixels
// grabbed from the screen. Two polling waits fill the images first and second, and the
// expectations after Stop() look at those same images, so a wait that runs out shows up as a
// failed expectation. The grabs use fixed screen coordinates, so the window's geometry, the
// ticker's height and y0 must change together.
TEST(TickerOnScreen, ScrollsAlongTheBottomOfAView) {
  // QApplication keeps references to argc and argv for as long as it lives, so they are static.
  static int argc = 1;
  static char name[] = "ticker_xvfb_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);

  QWidget view;
  view.setWindowFlags(Qt::FramelessWindowHint);
  view.setGeometry(50, 50, 640, 200);
  auto* layout = new QVBoxLayout(&view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* page = new QLabel(QStringLiteral("Screen 1 of the sample book"));
  page->setAlignment(Qt::AlignCenter);
  page->setStyleSheet("background: #f0f0e0; font-size: 22px;");
  layout->addWidget(page, 1);
  auto* ticker = new TTicker;
  ticker->setFixedHeight(17);
  QFont arial("Liberation Sans");
  arial.setPixelSize(13);
  ticker->SetTopFont({arial, Qt::white});
  ticker->SetTopSeparatorFont({arial, Qt::white});
  QFont bold = arial;
  bold.setBold(true);
  ticker->SetTopHighlighterFont({bold, QColor(255, 255, 0)});
  ticker->SetTopFadeTime(500);
  ticker->SetTopText({"Welcome to the sample book", "#Special offer: the second volume is out"});
  layout->addWidget(ticker);
  view.show();
  ASSERT_TRUE(testsupport::WaitFor([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));

  ticker->Start();
  QScreen* screen = QGuiApplication::primaryScreen();
  // The strip's top row: 183, so its 17 rows are 183 to 199.
  const int y0 = 200 - 17;
  // The strip on the screen: the ticker's blue with white text in it.
  auto whiteIn = [&](const QImage& shot) {
    int white = 0;
    // Lightness is the mean of the largest and smallest colour channel, so the yellow highlighter
    // text (255, 255, 0) comes to about 127 and is not counted.
    for (int y = y0; y < 200; ++y)
      for (int x = 0; x < 640; ++x) white += QColor(shot.pixel(x, y)).lightness() > 200;
    return white;
  };
  QImage first, second;
  testsupport::WaitFor([&] {
    first = screen->grabWindow(0, 50, 50, 640, 200).toImage();
    return QColor(first.pixel(639, y0)) == WinColor(12937777) && whiteIn(first) > 50;
  });
  // ... and it moves.
  testsupport::WaitFor([&] {
    second = screen->grabWindow(0, 50, 50, 640, 200).toImage();
    // A changed picture and a moved position are both required before the wait ends.
    return second.copy(0, y0, 640, 17) != first.copy(0, y0, 640, 17) && ticker->Line(0).Position < -5;
  });
  ticker->Stop();
  const QString dir = qEnvironmentVariable("VANTLE_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    first.save(QDir(dir).filePath("ticker-1.png"));
    second.save(QDir(dir).filePath("ticker-2.png"));
  }

  EXPECT_EQ(QColor(first.pixel(639, y0)), WinColor(12937777));
  EXPECT_GT(whiteIn(first), 50);
  EXPECT_NE(first.copy(0, y0, 640, 17), second.copy(0, y0, 640, 17));
  EXPECT_LT(ticker->Line(0).Position, -5);
}
