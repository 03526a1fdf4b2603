// The ticker on a real X server: a screen-like window with the strip along its
// bottom edge, scrolling. Set VANTLE_SCREENSHOT_DIR to keep the grabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

TEST(TickerOnScreen, ScrollsAlongTheBottomOfAView) {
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
  QElapsedTimer clock;
  clock.start();
  while (!(view.windowHandle() && view.windowHandle()->isExposed()) && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

  ticker->Start();
  testsupport::PumpFor(600);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QImage first = screen->grabWindow(0, 50, 50, 640, 200).toImage();
  testsupport::PumpFor(400);
  const QImage second = screen->grabWindow(0, 50, 50, 640, 200).toImage();
  ticker->Stop();
  const QString dir = qEnvironmentVariable("VANTLE_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    first.save(QDir(dir).filePath("ticker-1.png"));
    second.save(QDir(dir).filePath("ticker-2.png"));
  }

  // The strip is the ticker's blue with white text in it, and it moved.
  const int y0 = 200 - 17;
  EXPECT_EQ(QColor(first.pixel(639, y0)), WinColor(12937777));
  int white = 0;
  for (int y = y0; y < 200; ++y)
    for (int x = 0; x < 640; ++x) white += QColor(first.pixel(x, y)).lightness() > 200;
  EXPECT_GT(white, 50);
  EXPECT_NE(first.copy(0, y0, 640, 17), second.copy(0, y0, 640, 17));
  EXPECT_LT(ticker->Line(0).Position, -5);
}
