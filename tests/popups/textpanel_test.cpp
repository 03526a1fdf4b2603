// The text popups show a bounded text, and a word too long for a line wraps
// anywhere: Qt's "word boundary, else anywhere" layout takes minutes over a
// few megabytes of one word.
#include <gtest/gtest.h>

#include <QWidget>

#include "popups/effecttext.h"
#include "ui/boundedtext.h"

namespace {

TEST(TextPopup, LongTextIsBoundedAndLongWordsWrapAnywhere) {
  const std::string prose = "Roses need sun.|Water them weekly.";
  const std::string longWord = std::string(300, 'w') + " tail";
  const std::string hugeWord(2 << 20, 'x');
  struct Case {
    const char* what;
    const std::string& text;
    QString shown;
    QTextOption::WrapMode wrap;
  };
  const Case cases[] = {
      {"prose", prose, "Roses need sun.\nWater them weekly.", QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"one long word", longWord, QString::fromStdString(longWord), QTextOption::WrapAnywhere},
      {"2 MB word", hugeWord,
       QString(ui::kMaxBoxTextBytes - 3, 'x') + "...", QTextOption::WrapAnywhere},
  };
  QWidget main;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    popups::Teffecttextfrm w(&main);
    w.FormInit(c.text, "RED", -1);
    EXPECT_EQ(w.memotext->toPlainText(), c.shown);
    EXPECT_EQ(w.memotext->wordWrapMode(), c.wrap);
    // Lays the text out as painting would.
    EXPECT_FALSE(w.memotext->grab().isNull());
  }
}

TEST(BoundedText, CutsWithAMarkOnlyWhatIsTooLong) {
  EXPECT_EQ(ui::BoundedText("short", 10), "short");
  EXPECT_EQ(ui::BoundedText("exactly10!", 10), "exactly10!");
  EXPECT_EQ(ui::BoundedText("eleven char", 10), "eleven ...");
  EXPECT_EQ(ui::LabelText(std::string(5000, 'a')).size(), static_cast<qsizetype>(ui::kMaxLabelTextBytes));
}

}  // namespace
