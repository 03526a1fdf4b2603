/*
 * Tests text, one code point at a time, against the single-byte store it is meant for, and words
 * the refusal. Both yes-or-no checks gather the refused characters through the same filter and, if
 * there are any, open a message box before answering false. One lists the characters, the other
 * only says that there are some.
 */
#include "ui/keepabletext.h"

#include "base/cp1252.h"
#include "base/oem437.h"
#include "platform/dialogs.h"

namespace ui {
namespace {

constexpr char32_t kLineMark = 0xE7;  // ç

bool Holds(char32_t code, KeptIn kept) {
  // Every kind passes through Windows-1252, so a character missing there is refused whatever
  // `kept` is.
  if (base::UnicodeToCp1252(code) < 0) return false;
  switch (kept) {
    case KeptIn::Ansi: return true;
    case KeptIn::AnsiLineMarked: return code != kLineMark;
    case KeptIn::OemTable: return base::UnicodeToOem437(code) >= 0;
  }
  return false;
}

// A character as the reader can recognise it in a message: a mark that
// combines with what stands before it on a dotted circle, an invisible one
// by its number.
QString Shown(char32_t code) {
  const QString text = QString::fromUcs4(&code, 1);
  const QChar::Category category = QChar::category(code);
  if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
      category == QChar::Mark_Enclosing)
    return QString(QChar(0x25CC)) + text;
  if (!QChar::isPrint(code) || QChar::isSpace(code))
    return "U+" + QString("%1").arg(static_cast<uint>(code), 4, 16, QChar('0')).toUpper();
  return text;
}

QString Reason(KeptIn kept, const QString& refused) {
  const QString ansi = "It keeps text in the Western European code page (Windows-1252)";
  switch (kept) {
    case KeptIn::Ansi: return ansi + ", which has no room for them.";
    case KeptIn::AnsiLineMarked: {
      if (!refused.contains(QChar(kLineMark))) return ansi + ", which has no room for them.";
      // Each refused character occurs once, so more than one means something besides "ç" was
      // refused.
      const bool others = refused.toUcs4().size() > 1;
      return ansi + (others ? ", which has no room for some of them," : "") +
             " and marks the end of a line with \"ç\".";
    }
    case KeptIn::OemTable:
      return "It keeps text in the DOS code page 437 by way of the Western European code page (Windows-1252): only "
             "characters of both fit.";
  }
  return {};
}

}  // namespace

QString Unkeepable(const QString& text, KeptIn kept) {
  QString out;
  QList<char32_t> seen;
  // Whole code points, so a character outside the basic plane is not split into two surrogates.
  for (char32_t code : text.toUcs4()) {
    if (Holds(code, kept) || seen.contains(code)) continue;
    seen.append(code);
    out += QString::fromUcs4(&code, 1);
  }
  return out;
}

bool Keepable(const QStringList& texts, KeptIn kept, const QString& where) {
  // Joining the texts lists a character once even when several of them contain it.
  const QString refused = Unkeepable(texts.join(QChar('\n')), kept);
  if (refused.isEmpty()) return true;
  QStringList shown;
  for (char32_t code : refused.toUcs4()) shown << Shown(code);
  platform::InfoBox(where + " cannot hold these characters: " + shown.join("  ") + "\n" + Reason(kept, refused) +
                    "\nPlease change them and try again.");
  return false;
}

bool KeepableSecret(const QString& secret, KeptIn kept, const QString& where) {
  const QString refused = Unkeepable(secret, kept);
  if (refused.isEmpty()) return true;
  platform::InfoBox(where + " cannot hold some of the characters typed.\n" + Reason(kept, refused) +
                    "\nPlease change them and try again.");
  return false;
}

QString FileWhere(const QString& name) { return name.isEmpty() ? "The file" : "The file " + name; }

}  // namespace ui
