// Typing into a widget as a keyboard would: one key press and release per
// character, carrying the character as the event's text, so that letters no
// key of a US keyboard names (ł, €, ω, a character beyond the 16-bit plane)
// reach the widget as a reader's input method would deliver them.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace testsupport {

inline void Type(QWidget& widget, const QString& text) {
  for (char32_t code : text.toUcs4()) {
    const QString one = QString::fromUcs4(&code, 1);
    const Qt::Key key = code == '\n' ? Qt::Key_Return : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, code == '\n' ? QString("\r") : one);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, code == '\n' ? QString("\r") : one);
    QApplication::sendEvent(&widget, &release);
  }
}

// Typing into a web page, which takes a reader's characters as an input
// method commits them (key events without a key it knows carry none there):
// one commit per character.
inline void Commit(QWidget& widget, const QString& text) {
  for (char32_t code : text.toUcs4()) {
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUcs4(&code, 1));
    QApplication::sendEvent(&widget, &commit);
  }
}

}  // namespace testsupport
