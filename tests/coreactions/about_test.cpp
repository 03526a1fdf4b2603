// The About box: the book's texts and pictures, the banner link only when
// the book names one, and the main form's button that opens it.
#include <gtest/gtest.h>

#include "book/settings.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "core/about.h"
#include "coreactions.h"

using namespace coreactionstest;

namespace {

// Press and release are built by hand and delivered with sendEvent, which returns only after the
// widget has handled them, so a test can check the outcome on the next line. The point (5, 5) is
// in the widget's own coordinates, so the widget must be larger than that.
void ClickOn(QWidget* w) {
  QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // At release the left button is the one that changed, but it is no longer held, hence NoButton
  // as the state.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

testsupport::BookBuilder AboutBook(const std::string& bannerUrl) {
  testsupport::BookBuilder b;
  std::string settings = "BookTitle=Garden Book\r\nBookSubTitle=Roses\r\nBookVersion=1.2\r\nBookCopyright=(c) Ann\r\n";
  // With no address the key is left out of the settings altogether, which is the case of a book
  // that names no banner link.
  if (!bannerUrl.empty()) settings += "BookAboutBannerUrl=" + bannerUrl + "\r\n";
  b.Add("settings.dat", settings)
      .Add("a.kzv", screentest::Jpeg(Qt::white))
      .Add("br_aboutbanner.jpg", screentest::Jpeg(Qt::red))
      .Add("br_logo.jpg", screentest::Jpeg(Qt::blue));
  return b;
}

TEST(About, ShowsTheBooksTextsAndPictures) {
  Book b(AboutBook(""));
  // Declared after the book, the box is destroyed first, while the form and the Config it was
  // given still exist.
  core::Taboutfrm box(b.form->Config, b.form.get());
  EXPECT_EQ(box.windowTitle(), "About");
  EXPECT_EQ(box.lbltitle->text(), "Garden Book");
  EXPECT_TRUE(box.lbltitle->font().bold());
  EXPECT_EQ(box.lblsubtitle->text(), "Roses");
  // The number alone comes from the book; the word before it is the box's own. The other texts
  // appear as the book has them.
  EXPECT_EQ(box.lblversion->text(), "Version 1.2");
  EXPECT_EQ(box.lblcopyright->text(), "(c) Ann");
  EXPECT_FALSE(box.banner->pixmap().isNull());
  EXPECT_FALSE(box.logo->pixmap().isNull());
  EXPECT_EQ(box.Label2->text(), "This software was created with");
}

// In the fonts this system has, every line of the box fits inside it, none
// overlaps another, and a wide banner is shown whole in proportion.
TEST(About, NothingOverlapsOrRunsPastTheEdge) {
  Book b(AboutBook(""));
  // The picture is replaced in Config before the box is built, because the box takes its contents
  // from there when constructed.
  QImage wide(468, 60, QImage::Format_RGB32);
  wide.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  wide.save(&buf, "JPG");
  b.form->Config.AboutBanner = bytes.toStdString();
  core::Taboutfrm box(b.form->Config, b.form.get());
  const QRect inside = box.rect();
  std::vector<QRect> drawn;
  for (QLabel* l : {box.Label2, box.Label3, box.Label4, box.Label5}) {
    // This is the area the text needs, measured in the label's own font from its top left corner,
    // not the label's size. A label may be larger than its text without counting as an overlap.
    const QRect text(l->geometry().topLeft(), QSize(l->fontMetrics().horizontalAdvance(l->text()),
                                                    l->fontMetrics().height()));
    EXPECT_TRUE(inside.contains(text)) << l->text().toStdString();
    // A text could lie inside the box and still be wider than its label, which would clip it, so
    // both are checked.
    EXPECT_LE(text.width(), l->width()) << l->text().toStdString() << " is cut";
    // Each text is compared with those before it, so the four labels give six pairs, each tested
    // once.
    for (const QRect& other : drawn) EXPECT_FALSE(other.intersects(text)) << l->text().toStdString();
    drawn.push_back(text);
  }
  // A book's line too long for its place is made to fit, the whole text
  // kept as its hint.
  b.form->Config.BookCopyright = "Copyright (c) 2026 The Garden Society of the Northern Valleys and Hills";
  core::Taboutfrm longer(b.form->Config, b.form.get());
  QLabel* line = longer.lblcopyright;
  // Text and font are both read back from the label, so a shortened text or a smaller font would
  // satisfy this equally.
  EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
  EXPECT_EQ(line->toolTip().toStdString(), b.form->Config.BookCopyright);
  const QSize banner = box.banner->pixmap().size();
  EXPECT_EQ(banner.width(), 300);
  // 60 * 300 / 468 is 38 in whole numbers (38.46 exactly), so one pixel either way allows for
  // rounding.
  EXPECT_NEAR(banner.height(), 60 * 300 / 468, 1);
}

TEST(About, TheBannerIsALinkOnlyWhenTheBookNamesOne) {
  {
    // Each case has its own block because a Book sets the process-wide shell opener and its
    // destructor clears it; two alive at once would take it from each other.
    Book b(AboutBook(""));
    core::Taboutfrm box(b.form->Config, b.form.get());
    // Qt sets this attribute when a widget is given a cursor of its own; the shape alone could be
    // inherited from a parent.
    EXPECT_FALSE(box.banner->testAttribute(Qt::WA_SetCursor));
    ClickOn(box.banner);
    EXPECT_TRUE(b.opened.empty());
  }
  {
    Book b(AboutBook("http://127.0.0.1/garden"));
    core::Taboutfrm box(b.form->Config, b.form.get());
    EXPECT_EQ(box.banner->cursor().shape(), Qt::PointingHandCursor);
    ClickOn(box.banner);
    EXPECT_EQ(b.opened, std::vector<QString>{"http://127.0.0.1/garden"});
  }
}

TEST(About, TheCreditIsALinkOnlyWhenAMakersSiteIsSet) {
  Book b(AboutBook(""));
  // None by default: the tool's name is plain text and opens nothing.
  ASSERT_TRUE(book::Settings().exitUpUrl.empty());
  {
    core::Taboutfrm box(b.form->Config, b.form.get());
    EXPECT_FALSE(box.Label3->font().underline());
    EXPECT_FALSE(box.Label3->testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(box.Label3->styleSheet().isEmpty());
    ClickOn(box.Label3);
    EXPECT_TRUE(b.opened.empty());
  }
  // The maker's site is taken from the update page setting.
  const std::string saved = book::Settings().exitUpUrl;
  book::Settings().exitUpUrl = "http://127.0.0.1:8080/vantle/update.htm";
  {
    core::Taboutfrm box(b.form->Config, b.form.get());
    EXPECT_TRUE(box.Label3->font().underline());
    EXPECT_EQ(box.Label3->cursor().shape(), Qt::PointingHandCursor);
    ClickOn(box.Label3);
  }
  // The setting is shared by the whole process, so it is put back before the next test. The checks
  // above are EXPECTs, which do not return early and skip this.
  book::Settings().exitUpUrl = saved;
  EXPECT_EQ(b.opened, std::vector<QString>{"http://127.0.0.1:8080/"});
}

TEST(About, TheMainFormsButtonOpensTheBoxModally) {
  Book b;
  QPushButton* button = core::AboutButton(*b.form);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), core::kAboutHint);
  EXPECT_EQ(button->parentWidget(), b.form->buttonpanel);
  // click() runs the connected handler before it returns, so the modal title is already recorded
  // on the next line.
  button->click();
  EXPECT_EQ(b.dialogs.modalTitles, std::vector<QString>{"About"});
}

}  // namespace
