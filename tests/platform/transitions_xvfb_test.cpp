// Screen transitions on a real X server: halfway through, what the server
// shows is neither the old screen nor the new one, for every kind. Set
// VANTLE_SCREENSHOT_DIR to keep the grabs as PNG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include "platform/transitions.h"
#include "support/qt/eventwait.h"

using testsupport::WaitFor;

namespace {
const QRect kPlace(60, 50, 300, 200);
const QColor kOld(0, 0, 255), kNew(255, 0, 0);

bool Near(QRgb p, const QColor& c) {
  return std::abs(qRed(p) - c.red()) < 24 && std::abs(qGreen(p) - c.green()) < 24 && std::abs(qBlue(p) - c.blue()) < 24;
}
}  // namespace

TEST(TransitionsOnX, EveryKindShowsAFrameBetweenTheScreens) {
  QWidget container;
  container.setWindowFlags(Qt::FramelessWindowHint);
  container.setGeometry(kPlace);
  auto* view = new QWidget(&container);  // the new screen
  view->setGeometry(0, 0, kPlace.width(), kPlace.height());
  view->setAutoFillBackground(true);
  QPalette pal = view->palette();
  pal.setColor(QPalette::Window, kNew);
  view->setPalette(pal);
  container.show();
  ASSERT_TRUE(WaitFor([&] { return container.windowHandle() && container.windowHandle()->isExposed(); }));
  QPixmap old(kPlace.size());
  old.fill(kOld);

  for (int k = 0; k < platform::kTransitionCount; ++k) {
    auto kind = static_cast<platform::Transition>(k);
    const QString name = platform::TransitionName(kind);
    QVariantAnimation* anim = platform::RunTransition(&container, old, kind, 10000);
    ASSERT_NE(anim, nullptr);
    anim->pause();
    anim->setCurrentTime(5000);
    // The half-way frame reaches the server once it is painted there.
    QImage shot;
    int olds = 0, news = 0, all = 0;
    auto halfWay = [&] {
      shot = QGuiApplication::primaryScreen()
                 ->grabWindow(container.winId(), 0, 0, kPlace.width(), kPlace.height())
                 .toImage();
      olds = news = all = 0;
      for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4, ++all) {
          QRgb p = shot.pixel(x, y);
          olds += Near(p, kOld);
          news += Near(p, kNew);
        }
      return olds < all * 9 / 10 && news < all * 9 / 10;
    };
    WaitFor(halfWay);
    const QString dir = qEnvironmentVariable("VANTLE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) shot.save(QDir(dir).filePath("transition-" + name + ".png"));
    EXPECT_LT(olds, all * 9 / 10) << name.toStdString() << ": still the old screen";
    EXPECT_LT(news, all * 9 / 10) << name.toStdString() << ": already the new screen";
    QPointer<QVariantAnimation> running(anim);
    anim->setCurrentTime(anim->duration());  // ends it: the cover goes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(running.isNull()) << name.toStdString();
  }
}
