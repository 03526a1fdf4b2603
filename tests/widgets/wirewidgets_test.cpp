// The widgets as the dispatcher reaches them on a running book: the stored
// web link end to end, the one kept text-clip window, and the animator
// cycling pictures read from the book.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "../coreactions/coreactions.h"
#include "widgets/jpganimator.h"
#include "widgets/textclip.h"
#include "widgets/weblink.h"
#include "widgets/wirewidgets.h"

using coreactionstest::Book;
using coreactionstest::Param;

namespace {

// Wiring happens in the constructor's body, when the base has already built the form whose targets
// and context it needs.
struct WidgetBook : Book {
  explicit WidgetBook(const testsupport::BookBuilder& b = coreactionstest::SmallBook()) : Book(b) {
    widgets::WireWidgets(form->Targets, form->Context());
  }
};

}  // namespace

TEST(WiredWidgets, TheStoredWebLinkReplacesItsMarkerInLaterUrls) {
  WidgetBook b;
  QString typed;
  bool ok = true;
  // Stands in for the reader in each modal window. It captures typed and ok by reference, so
  // changing them between clicks changes what the next window is given. Any window but the link
  // editor is rejected.
  b.dialogs.onModal = [&](QDialog& d) {
    auto* editor = qobject_cast<widgets::Tweblinkfrm*>(&d);
    if (!editor) return int(QDialog::Rejected);
    editor->edlink->setText(typed);
    (ok ? editor->SpeedButton1 : editor->SpeedButton2)->click();
    return editor->result();
  };
  typed = "club.example";
  b.Click(book::ckWebLink, Param({"Your club's site", "BLUE"}));
  b.Click(book::ckUrlExt, "http://]]WEBLINK]]/news.htm");
  ASSERT_EQ(b.opened.size(), 1u);
  EXPECT_EQ(b.opened[0], "http://club.example/news.htm");
  // Cancel after typing keeps the link stored before.
  typed = "other.example";
  ok = false;
  b.Click(book::ckWebLink, Param({"Your club's site", "BLUE"}));
  // The marker is matched in either case: capitals above, small letters here.
  b.Click(book::ckUrlExt, "http://]]weblink]]/");
  ASSERT_EQ(b.opened.size(), 2u);
  EXPECT_EQ(b.opened[1], "http://club.example/");
}

TEST(WiredWidgets, OneTextClipWindowKeepsItsFirstLabelsAndTheReadersTexts) {
  WidgetBook b;
  b.Click(book::ck7TextClip, Param({"First", "2", "3", "4", "5", "6", "7", ""}));
  // The window is a child of the book's form, which is how the test reaches it and counts such
  // windows later.
  auto* w = b.form->findChild<widgets::Ttextclipfrm*>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  w->edits[0]->setText("unsaved");
  w->SpeedButton1->click();  // Hide
  EXPECT_FALSE(w->isVisible());
  b.Click(book::ck7TextClip, Param({"Other", "2", "3", "4", "5", "6", "7", ""}));
  EXPECT_EQ(b.form->findChildren<widgets::Ttextclipfrm*>().size(), 1);
  EXPECT_TRUE(w->isVisible());
  // The second action only shows the same window again: its label Other is ignored, and text that
  // was never saved is still there.
  EXPECT_EQ(w->labels[0]->text(), "First");
  EXPECT_EQ(w->edits[0]->text(), "unsaved");
  w->hide();
}

TEST(WiredWidgets, TheAnimatorCyclesBookPicturesAndAClickClosesIt) {
  testsupport::BookBuilder book = coreactionstest::SmallBook();
  // The pictures go into the builder before the book is made from it; the action then names them
  // in this order.
  book.Add("red.jpg", screentest::Jpeg(Qt::red)).Add("blue.jpg", screentest::Jpeg(Qt::blue));
  WidgetBook b(book);
  std::vector<QRgb> seen;
  bool closed = false;
  b.dialogs.onModal = [&](QDialog& d) {
    auto* a = qobject_cast<widgets::Tjpganimatorfrm*>(&d);
    if (!a) return int(QDialog::Rejected);
    EXPECT_EQ(a->Param().seconds, 1);
    d.show();
    // Gives 0 while no picture is shown, otherwise one pixel well inside the picture.
    auto colour = [a] { return a->Shown().isNull() ? QRgb(0) : a->Shown().pixel(10, 10); };
    seen.push_back(colour());
    // Red, blue, then red again: each step after the one-second interval.
    for (int step = 0; step < 2; ++step) {
      QRgb before = colour();
      // Waits for the colour to change, not for a fixed time, so a slow machine does not upset the
      // order of the pictures.
      EXPECT_TRUE(testsupport::WaitFor([&] { return colour() != before; })) << step;
      seen.push_back(colour());
    }
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), a->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the next line can already check that the
    // window is closed and its timer stopped.
    QCoreApplication::sendEvent(a, &press);
    closed = !a->isVisible() && !a->Timer1.isActive();
    return a->result();
  };
  b.Click(book::ckJpgAnimator, Param({"NO", "CENTER:NO", "SEC:1", "COUNT:2", "red.jpg", "blue.jpg"}));
  // Checked with ASSERT because the lines below index all three entries.
  ASSERT_EQ(seen.size(), 3u);
  // JPEG is lossy, so a strong red is asked for, not the exact value. The third colour can be
  // compared exactly, since it is the first picture again.
  EXPECT_GT(qRed(seen[0]), 200);
  EXPECT_GT(qBlue(seen[1]), 200);
  EXPECT_EQ(seen[2], seen[0]);
  EXPECT_TRUE(closed);
}
