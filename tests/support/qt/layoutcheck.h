// What a reader would see wrong in a window's layout, found without looking
// at pixels: a text cut short, a control past the window's edge or its
// parent's, a label that takes outside text for markup. And pictures of a
// window with its frame, for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "support/qt/eventwait.h"
#include "ui/placement.h"

namespace testsupport {

inline std::string Describe(const QWidget& w, const QString& text) {
  return (w.metaObject()->className() + std::string(" ") + w.objectName().toStdString() + " \"" +
          text.toStdString() + "\"");
}

// Whether `edit` shows all of its text at once: with the cursor at the end,
// a text that fits has not scrolled, so the cursor stands as far from the
// start as the text is wide.
inline bool ShowsWhole(QLineEdit& edit) {
  auto cursorAt = [&edit](int position) {
    edit.setCursorPosition(position);
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
  };
  const QString shown = edit.displayText();
  const int start = cursorAt(0);
  const int end = cursorAt(static_cast<int>(shown.size()));
  const bool unscrolled = cursorAt(0) == start;
  return unscrolled && end - start == edit.fontMetrics().horizontalAdvance(shown);
}

// Whether `text`, drawn in `font`, stands whole in `contents`, the part of
// a widget that shows it (a label's contents rectangle, a tree cell less its
// text margins): as wide as the text's advance and as high as a line.
inline bool TextStandsWhole(const QString& text, const QFont& font, const QRect& contents) {
  const QFontMetrics metrics(font);
  return contents.width() >= metrics.horizontalAdvance(text) && contents.height() >= metrics.height();
}

// Whether `text` stands whole in `widget`'s font within `room` pixels (the
// widget's contents when `room` is left out): for the texts of list rows
// and columns, which a scroll area would otherwise hide from the checks
// below.
inline bool StandsWhole(const QWidget& widget, const QString& text, int room = -1) {
  const int width = room >= 0 ? room : widget.contentsRect().width();
  return TextStandsWhole(text, widget.font(), QRect(0, 0, width, QFontMetrics(widget.font()).height()));
}

// Problems of `window` as it is laid out now: every visible label, button
// and box must have room for its text, every visible control must lie inside
// its parent and the window, and a label whose text looks like markup must
// show it as plain text. What scroll areas hold is theirs to scroll.
inline std::vector<std::string> LayoutProblems(QWidget& window) {
  std::vector<std::string> problems;
  const QRect area = window.rect();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || w->isWindow()) continue;
    bool scrolled = false;
    for (QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
      if (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p)) scrolled = true;
    if (scrolled) continue;
    const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
    if (!area.contains(inWindow))
      problems.push_back(Describe(*w, "") + " lies past the window's edge");
    else if (w->parentWidget() != &window && !w->parentWidget()->rect().contains(w->geometry()))
      problems.push_back(Describe(*w, "") + " lies past its parent's edge");

    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      if (text.isEmpty() || label->pixmap().isNull() == false) continue;
      if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText)
        problems.push_back(Describe(*w, text) + " takes its text for markup");
      const QSize hint = label->sizeHint();
      if (label->wordWrap()) {
        if (label->height() < label->heightForWidth(label->width()))
          problems.push_back(Describe(*w, text) + " is too low for its wrapped text");
      } else if (label->width() < hint.width() || label->height() < label->fontMetrics().height()) {
        problems.push_back(Describe(*w, text) + " is " + std::to_string(label->width()) + " wide, its text needs " +
                           std::to_string(hint.width()));
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      QString text = button->text();
      text.remove('&');
      if (text.isEmpty()) continue;
      int needed = button->fontMetrics().horizontalAdvance(text);
      if (auto* tool = qobject_cast<QToolButton*>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) needed += tool->iconSize().width() + 4;
      } else if (qobject_cast<QCheckBox*>(button)) {
        needed += button->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;  // the box
      } else {
        needed += 6;  // a push button's bevel
      }
      if (button->width() < needed)
        problems.push_back(Describe(*w, text) + " is " + std::to_string(button->width()) + " wide, its text needs " +
                           std::to_string(needed));
    }
  }
  return problems;
}

// Shows `w`, waits until it is on the screen where it was placed, and saves
// what the screen shows of it, frame included, as
// build/screenshots/<name>-<screen width>x<screen height>.png.
inline QImage ShootFramed(QWidget& w, const QString& name) {
  w.show();
  // Under a window manager (with-openbox.sh names it) the frame arrives a
  // moment after the window is mapped, and a window placed for another
  // window's frame is placed again for its own; a bare X server gives none.
  // A window that asks for no frame (a calendar drop-down) gets none.
  const bool managed = qEnvironmentVariableIsSet("VANTLE_WINDOW_MANAGER");
  const bool frameless = w.windowFlags().testFlag(Qt::FramelessWindowHint);
  const bool shown = WaitFor([&] {
    QWindow* handle = w.windowHandle();
    return handle && handle->isExposed() &&
           (!managed || ((frameless || !handle->frameMargins().isNull()) && ui::FramePlaced(w)));
  });
  EXPECT_TRUE(shown) << name.toStdString() << ": never on the screen" << (managed ? " in its frame" : "");
  w.repaint();
  QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  const QRect frame = ui::FrameGeometry(w).intersected(screen->geometry());
  QImage image = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  const QString folder = QString(VANTLE_BINARY_DIR) + "/screenshots";
  QDir().mkpath(folder);
  const QSize size = screen->size();
  image.save(folder + "/" + name + QString("-%1x%2.png").arg(size.width()).arg(size.height()));
  return image;
}

}  // namespace testsupport
