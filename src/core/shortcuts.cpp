// Desktop Entry files for the shortcut and the autostart entry.
#include "core/shortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "base/filenames.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {

namespace {

// Returned by reference so that the setter can assign to it; an empty string means no override.
QString& DesktopOverride() {
  static QString folder;
  return folder;
}

QString& AutostartOverride() {
  static QString folder;
  return folder;
}

// Writes to a temporary file that replaces the target only on commit, so a failed write leaves an
// earlier entry as it was. A folder that could not be made shows up as a failed open.
bool SaveEntry(const QString& path, const QString& text, bool executable) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  // Until the commit the new file does not exist under this path, so its permissions can only be
  // extended afterwards.
  if (!file.commit()) return false;
  // Desktops launch a desktop file from the desktop folder only when it is
  // executable.
  if (executable)
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
  return true;
}

}  // namespace

QString DesktopFolder() {
  if (!DesktopOverride().isEmpty()) return DesktopOverride();
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString AutostartFolder() {
  if (!AutostartOverride().isEmpty()) return AutostartOverride();
  return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/autostart";
}

// An empty folder brings the standard location back.
void SetDesktopFolder(const QString& folder) { DesktopOverride() = folder; }
void SetAutostartFolder(const QString& folder) { AutostartOverride() = folder; }

QString EscapeDesktopValue(const QString& value) {
  QString out;
  // Readers trim the blanks that start a value unless they are escaped.
  qsizetype lead = 0;
  // Only the spaces at the start are escaped: two spaces followed by "a b" become "\s\sa b". A
  // value of nothing but spaces leaves an empty rest for the loop below.
  while (lead < value.size() && value[lead] == ' ') {
    out += "\\s";
    ++lead;
  }
  for (QChar c : value.sliced(lead)) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// Quotes an argument only if it is empty or holds a reserved character; an empty one becomes ""
// and so still counts as an argument. A percent sign is doubled whether quoted or not, because
// Exec reads a single one as the start of a field code: /opt/50% becomes /opt/50%%.
QString QuoteExecArgument(const QString& argument) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = argument.isEmpty();
  for (QChar c : argument)
    if (kReserved.contains(c)) quote = true;
  QString out;
  for (QChar c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return quote ? "\"" + out + "\"" : out;
}

// Exec needs both steps in this order, since readers undo the value escapes first and the quoting
// second: a$b is quoted as "a\$b" and then written as "a\\$b".
QString DesktopEntryText(const QString& name, const QString& target, const QString& icon) {
  QString folder = QFileInfo(target).absolutePath();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + EscapeDesktopValue(name) + "\n"
         "Exec=" + EscapeDesktopValue(QuoteExecArgument(target)) + "\n"
         "Path=" + EscapeDesktopValue(folder) + "\n"
         "Icon=" + EscapeDesktopValue(icon) + "\n"
         "Terminal=false\n";
}

// The file name must pass SafeBareName, while the entry's Name keeps the text as given. A name
// that does not pass is reported without writing anything. An existing shortcut of the same name
// is replaced.
void CreateDesktopShortcut(const std::string& name, const std::string& iconPath, const std::string& target) {
  QString qname = platform::ToQ(name);
  auto bare = base::SafeBareName(platform::PathFromQ(qname) + ".desktop");
  QString path = DesktopFolder() + "/" + (bare ? platform::PathToQ(*bare) : qname + ".desktop");
  if (!bare || !SaveEntry(path, DesktopEntryText(qname, platform::PathToQ(target), platform::PathToQ(iconPath)),
                          true)) {
    platform::ErrorBox("Unable to create shortcut " + path + "!");
    return;
  }
  platform::InfoBox("Desktop Shortcut created.");
}

// The entry is found by file name alone, from the executable's name without its last suffix:
// app.v2.exe gives app.v2.desktop. An entry already there is kept without reading what it starts.
void ProcessWindowsStartup(bool add, const std::string& exePath) {
  QString exe = platform::PathToQ(exePath);
  QFileInfo info(exe);
  QString path = AutostartFolder() + "/" + info.completeBaseName() + ".desktop";
  bool exists = QFileInfo::exists(path);
  if (!add) {
    if (!exists) platform::InfoBox("No autostart entry found.");
    else if (QFile::remove(path)) platform::InfoBox("Autostart entry removed.");
    else platform::ErrorBox("Unable to remove " + path + "!");
    return;
  }
  if (exists) {
    platform::InfoBox("Autostart entry exist already.");
    return;
  }
  // The executable serves as both target and icon.
  if (!SaveEntry(path, DesktopEntryText(info.completeBaseName(), exe, exe), false)) {
    platform::ErrorBox("Unable to create shortcut " + path + "!");
    return;
  }
  platform::InfoBox("Autostart entry created.");
}

}  // namespace core
