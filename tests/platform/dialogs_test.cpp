// The real message and input boxes show outside text as it stands: a name
// or a question that looks like markup ("<HEAD>", "<b>") is not markup.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "support/qt/modalwatch.h"

namespace {

// The tags are of the kind that Qt::AutoText may take for rich text, which would hide them from
// the reader.
const QString kMarked = "Into the <HEAD> section of <b>page.htm</b>?";

TEST(RealDialogs, MessageBoxesShowTheirTextAsItStands) {
  for (platform::BoxKind kind : {platform::BoxKind::Error, platform::BoxKind::Information}) {
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The answer is set up before the box opens, because a modal box blocks its caller until it is
    // closed. Text and format are copied out while the box still exists.
    testsupport::AnswerNextModal<QMessageBox>([&](QMessageBox& box) {
      shown = box.text();
      format = box.textFormat();
      box.accept();
    });
    platform::CurrentDialogs().Message(kind, "Caption", kMarked);
    EXPECT_EQ(shown, kMarked);
    EXPECT_EQ(format, Qt::PlainText);
  }
}

TEST(RealDialogs, TheInputBoxPromptIsPlainAndTheAnswerComesBack) {
  QStringList labels;
  // This stays true if no label is found; the labels.contains() check below rules that case out.
  bool plain = true;
  testsupport::AnswerNextModal<QInputDialog>([&](QInputDialog& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
      labels << label->text();
      plain = plain && label->textFormat() == Qt::PlainText;
    }
    box.setTextValue("typed");
    box.accept();
  });
  QString value = "before";
  EXPECT_TRUE(platform::CurrentDialogs().InputQuery("Caption", kMarked, value, false));
  EXPECT_EQ(value, "typed");
  EXPECT_TRUE(labels.contains(kMarked)) << labels.join("|").toStdString();
  EXPECT_TRUE(plain);
}

TEST(PlainToolTip, AHintThatLooksLikeMarkupIsEscaped) {
  EXPECT_EQ(platform::PlainToolTip("Open the site"), "Open the site");
  QString hint = platform::PlainToolTip("<b>bold</b> & <img src=x>");
  // The hint has to count as rich text, or Qt would show the escapes literally. Rendering it must
  // then give back the original characters.
  EXPECT_TRUE(Qt::mightBeRichText(hint));
  QTextDocument doc;
  doc.setHtml(hint);
  EXPECT_EQ(doc.toPlainText(), "<b>bold</b> & <img src=x>");
}

}  // namespace
