/*
 * Pushes one override cursor onto Qt's stack and pops it once, however often Restore runs.
 */
#include "ui/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { Restore(); }

void WaitCursor::Restore() {
  if (!shown_) return;
  shown_ = false;
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace ui
