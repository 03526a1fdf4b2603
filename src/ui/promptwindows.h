// What the file actions' prompt windows share: their frame (a single border
// with only the system-menu icon) and how a memo's text becomes book text.
#pragma once

#include <QPlainTextEdit>
#include <string>

#include "base/strings.h"
#include "platform/qtext.h"

namespace ui {

inline constexpr Qt::WindowFlags kPromptWindowFlags =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

// The memo's lines joined by CR LF, in Windows-1252.
inline std::string MemoText(const QPlainTextEdit& memo) {
  return base::ReplaceAll(platform::FromQ(memo.toPlainText()), "\n", "\r\n");
}

}  // namespace ui
