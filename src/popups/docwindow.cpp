/*
 * Sizes the document popups from the screen, whose size a replaceable provider can supply, and
 * mirrors a bar's Close button against its first one.
 */
#include "popups/docwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace popups {

namespace {
std::function<QSize()>& Provider() {
  static std::function<QSize()> provider;
  return provider;
}
}  // namespace

QSize ScreenSize() {
  if (Provider()) return Provider()();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

void SetScreenSizeProvider(std::function<QSize()> provider) { Provider() = std::move(provider); }

QSize DocumentWindowSize(QSize screen, bool tall) {
  const long double p = screen.width() == 800 ? 50 : 40;
  auto part = [](int length, long double percent) {
    // The fraction is cut, not rounded: 1024 pixels at 40 percent make 409.6, so 409.
    return int(std::trunc(static_cast<long double>(length) / 100 * percent));
  };
  return QSize(part(screen.width(), p), part(screen.height(), tall ? 80 : p));
}

void KeepCloseButtonPlace(QWidget& bar, QWidget& first, QWidget& close) {
  // On a 400 wide bar with `first` at 6, a 58 wide Close lands at 336.
  close.move(bar.width() - first.x() - close.width(), close.y());
}

}  // namespace popups
