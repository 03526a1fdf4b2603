// Which characters each kind of file keeps, and how a refusal names them.
#include <gtest/gtest.h>

#include "support/qt/recording_dialogs.h"
#include "ui/keepabletext.h"

namespace {

using ui::KeptIn;

TEST(KeepableText, WhatEachKindOfFileCannotHold) {
  struct Case {
    KeptIn kept;
    QString text;
    QString refused;
  };
  const Case cases[] = {
      {KeptIn::Ansi, "łódź €5 ω", "łźω"},           // € and ó are in Windows-1252
      {KeptIn::Ansi, "façade\tÖl ÿ Œ", ""},
      {KeptIn::Ansi, "łłł ł", "ł"},                  // each once
      {KeptIn::AnsiLineMarked, "façade\nŁ", "çŁ"},  // ç marks a line break there
      {KeptIn::OemTable, "Wałęsa note", "łę"},
      {KeptIn::OemTable, "Jürgen Müller é ß ç £", ""},
      {KeptIn::OemTable, "5 € Ô ’ š", "€Ô’š"},     // Windows-1252 only: "?" or a look-alike in the table
      {KeptIn::OemTable, "α ░ ∞", "α░∞"},           // code page 437 only: lost on the way through Windows-1252
      {KeptIn::Ansi, "ok 😀", "😀"},
      {KeptIn::Ansi, "e\u0301", "\u0301"},           // a combining accent is a character of its own
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::Unkeepable(c.text, c.kept), c.refused) << c.text.toStdString();
}

TEST(KeepableText, ARefusalNamesTheCharactersWhereAndWhy) {
  testsupport::RecordingDialogs dialogs;
  EXPECT_TRUE(ui::Keepable({"Müller", "5 €"}, KeptIn::Ansi, "The file a.txt"));
  EXPECT_TRUE(dialogs.boxes.empty());

  struct Case {
    QStringList texts;
    KeptIn kept;
    QString text;
  };
  const Case cases[] = {
      {{"Wałęsa", "note"},
       KeptIn::OemTable,
       "The table cannot hold these characters: ł  ę\n"
       "It keeps text in the DOS code page 437 by way of the Western European code page (Windows-1252): only "
       "characters of both fit.\nPlease change them and try again."},
      {{"garçon"},
       KeptIn::AnsiLineMarked,
       "The table cannot hold these characters: ç\n"
       "It keeps text in the Western European code page (Windows-1252) and marks the end of a line with \"ç\".\n"
       "Please change them and try again."},
      {{"ω", "e\u0301\u200B"},
       KeptIn::Ansi,
       "The table cannot hold these characters: ω  \u25CC\u0301  U+200B\n"
       "It keeps text in the Western European code page (Windows-1252), which has no room for them.\n"
       "Please change them and try again."},
  };
  for (const Case& c : cases) {
    dialogs.boxes.clear();
    EXPECT_FALSE(ui::Keepable(c.texts, c.kept, "The table"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Information);
    EXPECT_EQ(dialogs.LastText(), c.text);
  }

  // A masked text: told, but not which characters.
  dialogs.boxes.clear();
  EXPECT_TRUE(ui::KeepableSecret("Pa55-wörd", KeptIn::Ansi, "The FTP password"));
  EXPECT_FALSE(ui::KeepableSecret("Pa55-ωord", KeptIn::Ansi, "The FTP password"));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.LastText(),
            "The FTP password cannot hold some of the characters typed.\n"
            "It keeps text in the Western European code page (Windows-1252), which has no room for them.\n"
            "Please change them and try again.");
}

}  // namespace
