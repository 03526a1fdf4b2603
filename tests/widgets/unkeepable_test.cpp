// Characters a file cannot hold, typed into each window that writes one (the
// widgets, the FTP widget's settings and the file actions' prompts): the
// reader is told which, the window stays open with the text as typed, and
// the file is not written until the text is changed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <functional>

#include "base/streams.h"
#include "book/config.h"
#include "core/addfilefromuser.h"
#include "core/srunit.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"
#include "support/qt/typing.h"
#include "widgets/textclip.h"
#include "widgets/textmeuser.h"
#include "widgets/weblink.h"
#include "zipftp/ftpwidget.h"

using testsupport::RecordingDialogs;
using testsupport::TempDir;
using namespace widgets;

namespace {

QString TextOf(QWidget& w) {
  if (auto* edit = qobject_cast<QLineEdit*>(&w)) return edit->text();
  return static_cast<QPlainTextEdit&>(w).toPlainText();
}

TEST(Unkeepable, EachWidgetNamesWhatItsFileCannotHoldAndKeepsTheText) {
  RecordingDialogs dialogs;
  TempDir data;
  Ttextclipfrm clips(data.Path());
  clips.FormInit("", -1);
  Ttextmeuserfrm input(data.Path());
  input.FormInit("Where?\xE7\xE7\xE7" "trips.txt\xE7\xE7;;;FILE:ADD", -1);
  Tweblinkfrm link;
  link.FormInit(-1, "", "Your club", "");
  // As the file actions show them: the text goes into a file of the book's.
  core::Taddfilefromuserfrm add;
  add.FormInit("Your wish?", "", -1);
  add.WritesTo("wishes.txt");
  core::Tsrform replace;
  replace.FormInit("Who is it for?", "NAME", -1);
  replace.WritesTo("letter.txt");
  book::TConfig config;
  config.DataFolder = data.Path();
  zipftp::Tftpwidgetfrm ftp(ui::WindowContext{nullptr, &config, nullptr});
  ftp.FormInit("FTP:OWN\xE7", -1);

  struct Case {
    QDialog& window;
    QWidget& target;
    std::function<void()> ok;
    QString typed;
    QString said;                  // the box's first line: where, and the characters
    std::function<bool()> wrote;   // whether anything was kept
  };
  const std::string quickform = data.File("quickform.txt");
  const Case cases[] = {
      {clips, *clips.edits[1], [&] { clips.btnsaveClick(); }, "łódź €5 ω",
       "The file quickform.txt cannot hold these characters: ł  ź  ω",
       [&] { return base::FileExists(quickform); }},
      // The memos store a line break as "ç": their own "ç" would come back as one.
      {clips, *clips.memos[0], [&] { clips.btnsaveClick(); }, "garçon\nsecond line",
       "The file quickform.txt cannot hold these characters: ç",
       [&] { return base::FileExists(quickform); }},
      {input, *input.memo1, [&] { input.SpeedButton1Click(); }, "Zürich → Łódź",
       "The file trips.txt cannot hold these characters: →  Ł  ź",
       [&] { return base::FileExists(data.File("trips.txt")); }},
      {link, *link.edlink, [&] { link.SpeedButton1Click(); }, "łódź.example",
       "The web link cannot hold these characters: ł  ź", [&] { return !link.LinkEntered.empty(); }},
      {add, *add.Memo1, [&] { add.SpeedButton1Click(); }, "Święta\n€ 5 ω",
       "The file wishes.txt cannot hold these characters: Ś  ę  ω",
       [&] { return !add.Result().empty(); }},
      {replace, *replace.Memo1, [&] { replace.SpeedButton1Click(); }, "Zoë Šárka Łucja",
       "The file letter.txt cannot hold these characters: Ł",
       [&] { return !replace.Result().empty(); }},
      {ftp, *ftp.edserver, [&] { ftp.SpeedButton1Click(); }, "ftp.łódź.example",
       "The settings file ftpsettings.ini cannot hold these characters: ł  ź",
       [&] { return base::FileExists(data.File("ftpsettings.ini")); }},
      {ftp, *ftp.eduser, [&] { ftp.SpeedButton1Click(); }, "Ωmega",
       "The settings file ftpsettings.ini cannot hold these characters: Ω",
       [&] { return base::FileExists(data.File("ftpsettings.ini")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    dialogs.boxes.clear();
    c.window.show();
    testsupport::Type(c.target, c.typed);
    ASSERT_EQ(TextOf(c.target), c.typed);
    c.ok();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.LastText().startsWith(c.said + "\n"))
        << dialogs.LastText().toStdString();
    EXPECT_TRUE(c.window.isVisible());
    EXPECT_EQ(TextOf(c.target), c.typed);
    EXPECT_FALSE(c.wrote());

    // Changed, it is kept.
    if (auto* edit = qobject_cast<QLineEdit*>(&c.target)) edit->setText("plain");
    else static_cast<QPlainTextEdit&>(c.target).setPlainText("plain");
    c.ok();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(c.wrote());
    std::remove(quickform.c_str());
    std::remove(data.File("ftpsettings.ini").c_str());
    if (auto* edit = qobject_cast<QLineEdit*>(&c.target)) edit->clear();
    else static_cast<QPlainTextEdit&>(c.target).clear();
    c.window.hide();
  }
}

}  // namespace
