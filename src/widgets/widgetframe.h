// What the widget windows share: the fixed frame with only the system menu
// and close box, and the background panel in the design colour that the
// action's colour word may change.
#pragma once

#include <QDialog>
#include <QWidget>

#include "platform/qtext.h"
#include "ui/promptwindows.h"

namespace widgets {

inline void UseWidgetFrame(QDialog& window, const QString& caption, QSize client) {
  window.setWindowTitle(caption);
  window.setWindowFlags(Qt::Dialog | ui::kSystemMenuOnly);
  window.setFixedSize(client);
}

inline QWidget* DesignPanel(QWidget& window) {
  auto* panel = new QWidget(&window);
  panel->setGeometry(window.rect());
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, platform::WinColor(0x00FFF2E6));
  panel->setPalette(pal);
  panel->setAutoFillBackground(true);
  return panel;
}

}  // namespace widgets
