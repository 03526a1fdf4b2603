// Desktop shortcuts and the autostart entry, as Desktop Entry files: the
// shortcut in the reader's desktop folder, the autostart entry in
// ~/.config/autostart. Every text that goes into a field is escaped as the
// Desktop Entry rules require, so a name or path from the book cannot add
// keys or change the command line.
#pragma once

#include <QString>
#include <string>

namespace core {

// The folders; tests point them elsewhere. An empty text restores the
// desktop's own folder.
QString DesktopFolder();
QString AutostartFolder();
void SetDesktopFolder(const QString& folder);
void SetAutostartFolder(const QString& folder);

// A string value with "\", newlines, tabs and carriage returns escaped.
QString EscapeDesktopValue(const QString& value);
// One argument of the Exec key: quoted when it needs it, with "%" doubled;
// the result still needs EscapeDesktopValue.
QString QuoteExecArgument(const QString& argument);

// The whole file for a program `target` named `name` with `icon`.
QString DesktopEntryText(const QString& name, const QString& target, const QString& icon);

// "DESKTOPICON=": `name` + ".desktop" in the desktop folder (replaced when
// there). Shows the outcome.
void CreateDesktopShortcut(const std::string& name, const std::string& iconPath, const std::string& target);

// "STARTWINDOWS=": adds or removes the executable's autostart entry. Shows
// the outcome.
void ProcessWindowsStartup(bool add, const std::string& exePath);

}  // namespace core
