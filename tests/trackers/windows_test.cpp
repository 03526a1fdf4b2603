// The category chooser, the calendar and the picture view on their own, and
// the picture sizes a tracker stores.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "support.h"
#include "support/qt/layoutcheck.h"
#include "support/qt/recording_dialogs.h"
#include "trackers/catcal.h"
#include "trackers/catsel.h"
#include "trackers/imgview.h"
#include "trackers/picture.h"
#include "trackers/trackerform.h"

namespace trackers::test {
namespace {

// With no window manager frame around the unshown widgets, the position check compares plain
// rectangles. Using frameGeometry on both sides keeps it correct should a frame exist.
TEST(Chooser, AsksForACategoryCentredOverItsCaller) {
  testsupport::RecordingDialogs dialogs;
  QWidget caller;
  caller.setGeometry(100, 200, 469, 534);
  Tcatselfrm c;
  c.InitCategoryChoice({"Family", "Work"}, &caller);
  EXPECT_EQ(c.windowTitle(), "Category Selection");
  EXPECT_EQ(c.catcombo->count(), 2);
  EXPECT_TRUE(c.catcombo->currentText().isEmpty());
  EXPECT_TRUE(c.catcombo->isEditable());
  EXPECT_TRUE(c.btndate->isHidden());
  // Without the date button the combo box runs out to the right edge of the OK button; in date
  // mode it stops short to make room.
  EXPECT_EQ(c.catcombo->geometry().right(), c.btnok->geometry().right());
  const QRect own = c.frameGeometry(), main = caller.frameGeometry();
  EXPECT_EQ(c.pos(), QPoint(main.left() + (main.width() - own.width()) / 2, main.top() + (main.height() - own.height()) / 2));

  c.btnokClick();  // empty: told, stays
  EXPECT_EQ(dialogs.LastText(), "Please select or enter the category!");
  EXPECT_FALSE(c.Ok());
  // "Friends" is not in the list, so this also covers a newly typed category. The refusal above
  // must leave the chooser usable for a second OK.
  c.catcombo->setEditText("Friends");
  c.btnokClick();
  EXPECT_TRUE(c.Ok());
  EXPECT_EQ(c.Text(), "Friends");
}

TEST(Chooser, InDateModeListsAndSelectsThePickedDateOnce) {
  testsupport::RecordingDialogs dialogs;
  const QDate picked(2026, 2, 28);
  // Built with the function that also gives the expected text at the end, so finding the listed
  // date does not depend on a format written out here.
  const QString existing = ShortDateText(QDate(2026, 1, 1));
  struct Case {
    const char* what;
    std::vector<std::string> list;
    QDate date;
    // The state after picking. In the second case 1 January is already entry 0 of two, so the
    // count stays 2; in the third, 28 February is added after one entry, giving count 2 and index
    // 1.
    int count, index;
  };
  const Case cases[] = {
      {"empty list", {}, picked, 1, 0},
      {"date already listed", {existing.toStdString(), "x"}, QDate(2026, 1, 1), 2, 0},
      {"new date goes last", {existing.toStdString()}, picked, 2, 1},
  };
  for (const Case& k : cases) {
    Tcatselfrm c;
    c.InitChoiceWithMode(k.list, nullptr, "DATE");
    EXPECT_EQ(c.windowTitle(), "Select Date");
    EXPECT_EQ(c.Label1->text(), "Select an Existing Date");
    EXPECT_FALSE(c.catcombo->isEditable());
    EXPECT_FALSE(c.btndate->isHidden());
    // QRect::right() is the last pixel inside the rectangle, so the difference of 3 leaves two
    // free pixels: a button starting at 100 means a combo ending at 97.
    EXPECT_EQ(c.catcombo->geometry().right(), c.btndate->geometry().left() - 3);
    // Two of the cases start with dates in the list, yet OK is still refused: a filled list is not
    // a choice until an entry is selected.
    c.btnokClick();
    EXPECT_EQ(dialogs.LastText(), "Please select or enter the date!");
    // Must be set before btndateClick, which opens the calendar. It captures this round's chooser
    // and case by reference, so it has to be replaced before another dialog opens after the loop.
    dialogs.onModal = [&](QDialog& d) {
      auto& cal = dynamic_cast<Tcatcalfrm&>(d);
      // Its top right corner sits at the date button's top left corner.
      QPoint button = c.btndate->mapToGlobal(QPoint(0, 0));
      EXPECT_EQ(cal.pos(), QPoint(button.x() - cal.width(), button.y()));
      cal.cal->setSelectedDate(k.date);
      cal.SpeedButton3Click();
      return cal.result();
    };
    c.btndateClick();
    EXPECT_EQ(c.catcombo->count(), k.count) << k.what;
    EXPECT_EQ(c.catcombo->currentIndex(), k.index) << k.what;
    EXPECT_EQ(c.catcombo->currentText(), ShortDateText(k.date)) << k.what;
  }
  // Cancel in the calendar changes nothing.
  Tcatselfrm c;
  c.InitChoiceWithMode({}, nullptr, "DATE");
  dialogs.onModal = [](QDialog& d) {
    static_cast<Tcatcalfrm&>(d).SpeedButton1Click();
    return d.result();
  };
  // The list starts empty, so a date added in spite of the cancel would show up as a count of 1.
  c.btndateClick();
  EXPECT_EQ(c.catcombo->count(), 0);
}

TEST(Chooser, EnterAndEscapeInTheComboAreSwallowed) {
  Tcatselfrm c;
  c.InitCategoryChoice({"A"}, nullptr);
  // Shown without running it modally, because isVisible() below can only tell that a key closed
  // the window if it was open before.
  c.show();
  // By default a QDialog treats Return as a press of its default button and Escape as a rejection.
  // A key the line edit does not accept would travel up to the dialog and trigger that.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(c.catcombo->lineEdit(), &press);
    EXPECT_TRUE(c.isVisible());
  }
  EXPECT_FALSE(c.Ok());
}

TEST(Calendar, OkNeedsADate) {
  testsupport::RecordingDialogs dialogs;
  Tcatcalfrm cal;
  EXPECT_FALSE(cal.Ok());
  cal.cal->setSelectedDate(QDate(2030, 7, 4));
  cal.SpeedButton3Click();
  EXPECT_TRUE(cal.Ok());
  EXPECT_EQ(cal.Date(), QDate(2030, 7, 4));
}

TEST(PictureView, SitsLeftOfThePanelInsideTheWorkArea) {
  const QRect work(0, 0, 1280, 1000);
  struct Case {
    const char* what;
    QSize frame;
    QRect panel;
    QPoint at;
  };
  // The expected spots fit this order: put the frame's right edge at the panel's left, raise x to
  // the area's left edge, then pull it back to keep the right edge inside. The wide frame goes
  // from 900 - 1500 = -600 to 0, then to 1280 - 1500 = -220. Downwards, 900 + 300 passes 1000, so
  // y becomes 700.
  const Case cases[] = {
      {"room on the left", {400, 300}, {900, 100, 75, 75}, {500, 100}},
      {"near the left edge", {400, 300}, {100, 100, 75, 75}, {0, 100}},
      {"low on the screen", {400, 300}, {900, 900, 75, 75}, {500, 700}},
      {"wider than the area overhangs left", {1500, 300}, {900, 100, 75, 75}, {-220, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureViewPosition(c.frame, c.panel, work), c.at) << c.what;

  Timgviewfrm view;
  view.Forminit(PictureBytes(320, 200, "JPG"), "Anna Lee", QRect(600, 50, 75, 75));
  EXPECT_EQ(view.windowTitle(), "Anna Lee");
  EXPECT_EQ(view.size(), QSize(320, 200));
}

TEST(Pictures, StoredSizes) {
  struct Case {
    QSize in, out;
  };
  // A picture wider than high is limited to a width of 640, any other to a height of 480. So
  // 1000x800 becomes 640x512, and the 512 is not cut to 480, while the square 800x800 becomes
  // 480x480. The other side is rounded: 641x100 gives 99.84, stored as 100.
  const Case cases[] = {
      {{1000, 800}, {640, 512}}, {{500, 600}, {400, 480}}, {{640, 480}, {640, 480}},
      {{641, 100}, {640, 100}},  {{100, 481}, {100, 480}}, {{800, 800}, {480, 480}},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredSize(c.in), c.out) << c.in.width() << "x" << c.in.height();
  // The resample keeps the picture: a left-to-right gradient stays one.
  QImage fitted = FitPicture(DecodePictureBytes(PictureBytes(1000, 800, "PNG")));
  // An assertion, since the pixels read next lie at fixed places in a 640x512 image: five in from
  // either side, on the middle row. A mirrored or blank result would fail one of the two bounds.
  ASSERT_EQ(fitted.size(), QSize(640, 512));
  EXPECT_LT(qRed(fitted.pixel(5, 256)), 20);
  EXPECT_GT(qRed(fitted.pixel(634, 256)), 235);
  EXPECT_TRUE(PictureForStorage("not a picture").empty());
}

}  // namespace
}  // namespace trackers::test

namespace trackers::test {
namespace {

// Each tracker, with a typical value in every edit and a long category, and
// the small windows: every text has room, nothing lies past an edge, and a
// title or category that looks like markup is shown as it stands.
TEST(Layout, EveryTrackerShowsTypicalValuesWholeAtTheDefaultFont) {
  testsupport::RecordingDialogs dialogs;
  EngineHost host;
  Folder folder;
  for (TrackerId id : AllTrackers()) {
    const TrackerKind& k = Kind(id);
    SCOPED_TRACE(k.kind);
    std::unique_ptr<TTrackerForm> form = MakeTracker(id, host.engine, folder.File(k.kind + ".dbf"), nullptr);
    form->FormInit(-1, "YELLOW", "<b>Family</b> & friends");
    form->show();
    for (const EditDef& e : k.edits) form->Edit(e.control)->setText(QString::fromStdString(e.sample));
    // A tracker may lack the category label or the category box, so both pointers are checked
    // before use.
    if (form->lblcat) form->lblcat->setText(kSampleCategory);
    if (form->cbcat) form->cbcat->setEditText(kSampleCategory);
    // Lets pending layout and resize events run, so the checks measure final positions.
    QApplication::processEvents();
    EXPECT_EQ(testsupport::LayoutProblems(*form), std::vector<std::string>{});
    for (const EditDef& e : k.edits)
      EXPECT_TRUE(testsupport::ShowsWhole(*form->Edit(e.control))) << e.control << " \"" << e.sample << "\"";
    if (form->cbcat) {
      EXPECT_TRUE(testsupport::ShowsWhole(*form->cbcat->lineEdit()));
    }
  }

  Tcatselfrm chooser;
  chooser.InitCategoryChoice({"Family"}, nullptr);
  Tcatselfrm dateChooser;
  dateChooser.InitChoiceWithMode({"12/31/2026"}, nullptr, "DATE");
  Tcatcalfrm calendar;
  Timgviewfrm view;
  view.Forminit(PictureBytes(120, 90, "JPG"), "Anna Lee", QRect(900, 100, 75, 75));
  // The list type is spelled out because the four windows have different classes and need QWidget*
  // as their common type.
  for (QWidget* w : std::initializer_list<QWidget*>{&chooser, &dateChooser, &calendar, &view}) {
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(testsupport::LayoutProblems(*w), std::vector<std::string>{}) << w->metaObject()->className();
  }
}

}  // namespace
}  // namespace trackers::test
