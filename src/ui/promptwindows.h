// What the file actions' prompt windows share: their frame (a single border
// with only the system-menu icon) and how a memo's text becomes book text.
#pragma once

#include <QPlainTextEdit>
#include <string>

#include "base/strings.h"
#include "platform/qtext.h"

namespace ui {

// A fixed single border whose only icon is the system menu with its close
// box. Without CustomizeWindowHint Qt asks the window manager for every
// button, minimise and maximise included, whatever else the flags say.
inline constexpr Qt::WindowFlags kSystemMenuOnly = Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                                                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                   Qt::WindowCloseButtonHint;
inline constexpr Qt::WindowFlags kPromptWindowFlags = Qt::Dialog | kSystemMenuOnly;

// The memo's lines joined by CR LF, in Windows-1252.
inline std::string MemoText(const QPlainTextEdit& memo) {
  return base::ReplaceAll(platform::FromQ(memo.toPlainText()), "\n", "\r\n");
}

}  // namespace ui
