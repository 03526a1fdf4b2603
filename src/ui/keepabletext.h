// The reader's text on its way into a file that keeps single-byte text.
// Widget files and the stored web link keep Windows-1252; tracker tables keep
// code page 437, reached through Windows-1252, so a character must exist in
// both; the form filler's snippets and the text clips' memos use "ç" (byte
// 0xE7) to mark a line break, so a "ç" of their own would come back as one.
// A character such a file cannot hold would be written as "?" or as a
// look-alike: a window checks its texts here before it writes them, and on
// a refusal keeps itself open with the text as typed.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

enum class KeptIn {
  Ansi,            // Windows-1252
  AnsiLineMarked,  // Windows-1252, "ç" reserved for line breaks
  OemTable,        // Windows-1252, then code page 437
};

// The characters of `text` that `kept` cannot hold, each once, in the
// order they first appear.
QString Unkeepable(const QString& text, KeptIn kept);

// True when every text can be kept. Otherwise tells the reader which
// characters `where` (for example "The notes table") cannot hold and why,
// and answers false.
bool Keepable(const QStringList& texts, KeptIn kept, const QString& where);

// As Keepable, for a text the window masks (a password): the reader is told
// that `where` cannot hold some of the characters typed, never which, so a
// message box does not show what the edit hides.
bool KeepableSecret(const QString& secret, KeptIn kept, const QString& where);

// "The file <name>", or "The file" when the book names none: where a
// refusal says the reader's text was going.
QString FileWhere(const QString& name);

}  // namespace ui
