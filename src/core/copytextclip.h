// "COPYTEXTCLIP=": the text goes to the clipboard, and a notice without
// buttons says so for a few seconds while the main form is disabled. The
// wait runs the event loop under a timer, so the program stays painted.
#pragma once

#include <QWidget>
#include <string>

namespace core {

constexpr const char* kCopiedText = "Text was copied to the clipboard.";

// How long the notice stays, in ms; tests shorten it.
int CopyNoticeMs();
void SetCopyNoticeMs(int ms);

// `text` (Windows-1252, lines joined by CR LF) onto the clipboard as plain
// text with the desktop's line ends, then the notice over `mainForm`.
void ProcessCopyTextClip(QWidget& mainForm, const std::string& text);

}  // namespace core
