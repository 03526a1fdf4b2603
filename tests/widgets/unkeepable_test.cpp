// Characters a widget's file cannot hold, typed into each window that writes
// one: the reader is told which, the window stays open with the text as
// typed, and the file is not written until the text is changed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <functional>

#include "base/streams.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"
#include "support/qt/typing.h"
#include "widgets/textclip.h"
#include "widgets/textmeuser.h"
#include "widgets/weblink.h"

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

  struct Case {
    QDialog& window;
    QWidget& target;
    std::function<void()> ok;
    QString typed;
    QString named;                 // as the box lists them
    std::function<bool()> wrote;   // whether anything was kept
  };
  const std::string quickform = data.File("quickform.txt");
  const Case cases[] = {
      {clips, *clips.edits[1], [&] { clips.btnsaveClick(); }, "łódź €5 ω", "ł  ź  ω",
       [&] { return base::FileExists(quickform); }},
      // The memos store a line break as "ç": their own "ç" would come back as one.
      {clips, *clips.memos[0], [&] { clips.btnsaveClick(); }, "garçon\nsecond line", "ç",
       [&] { return base::FileExists(quickform); }},
      {input, *input.memo1, [&] { input.SpeedButton1Click(); }, "Zürich → Łódź", "→  Ł  ź",
       [&] { return base::FileExists(data.File("trips.txt")); }},
      {link, *link.edlink, [&] { link.SpeedButton1Click(); }, "łódź.example", "ł  ź",
       [&] { return !link.LinkEntered.empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    dialogs.boxes.clear();
    c.window.show();
    testsupport::Type(c.target, c.typed);
    ASSERT_EQ(TextOf(c.target), c.typed);
    c.ok();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.LastText().contains("cannot hold these characters: " + c.named + "\n"))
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
    if (auto* edit = qobject_cast<QLineEdit*>(&c.target)) edit->clear();
    else static_cast<QPlainTextEdit&>(c.target).clear();
    c.window.hide();
  }
}

}  // namespace
