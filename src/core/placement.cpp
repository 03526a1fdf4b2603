/*
 * Centres a window by its frame, title bar included, on the main form or on the primary screen's
 * work area.
 */
#include "core/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace core {

void CenterInWorkArea(QWidget& window) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect work = screen->availableGeometry();
  QSize size = window.frameGeometry().size();
  int left = work.left() + (work.width() - size.width()) / 2;
  int top = work.top() + (work.height() - size.height()) / 2;
  // A window 1200 wide in a work area 1000 wide from 0 gives -100, raised to 0 so its top left
  // corner stays visible.
  window.move(std::max(left, work.left()), std::max(top, work.top()));
}

void CenterOverForm(QWidget& window, const QWidget* mainForm) {
  if (!mainForm) {
    CenterInWorkArea(window);
    return;
  }
  QRect main = mainForm->frameGeometry();
  QSize size = window.frameGeometry().size();
  window.move(main.left() + (main.width() - size.width()) / 2, main.top() + (main.height() - size.height()) / 2);
}

}  // namespace core
