// Where Windows-1252 text meets Qt: the screen, the clipboard, file dialogs.
#pragma once

#include <QColor>
#include <QString>
#include <QTextDocument>
#include <string>

#include "base/cp1252.h"

namespace platform {

inline QString ToQ(const std::string& cp1252) {
  std::u16string u = base::Cp1252ToUtf16(cp1252);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::string FromQ(const QString& text) {
  return base::Utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<size_t>(text.size())));
}

// A hint made of outside text, shown as it stands: Qt takes a hint that
// looks like markup for markup, so such a text goes in escaped.
inline QString PlainToolTip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

// A path or file name for the operating system (UTF-8 on Linux).
inline QString PathToQ(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
inline std::string PathFromQ(const QString& path) { return path.toUtf8().toStdString(); }

// A colour stored in the Windows layout 0x00BBGGRR; 0x80000000 + n names
// system colour n, taken from the application's palette.
QColor WinColor(int32_t value);

}  // namespace platform
