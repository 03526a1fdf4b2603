// A reader at a real X server: types numbers into the grid, selects them,
// presses Sum and sees the total below; Undo takes it away. At the usual
// widths every tool is the widget found under its own middle. The window is
// also captured for a look (build/tests/sheet-window.png, and
// sheet-tools-<width>.png with its frame when a window manager runs).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "book/config.h"
#include "sheet/window/toolrows.h"
#include "sheet/window/xlsunit.h"
#include "support/deadline.h"

using namespace sheet;

// Drives the window only through mouse and key events, then checks each result in the workbook and
// in the grid's model. Rows and columns count from zero, so row 3, column 1 is B4.
TEST(SheetWindowOnScreen, TypeSelectSumUndo) {
  QWidget main;
  book::TConfig config;
  sheetwindow::Txlsform w(ui::WindowContext{&main, &config, nullptr});
  w.Forminit("", "Household", 4, "PRINT=YES|EDIT=YES|SAVE=YES");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, testsupport::kHangMs));
  // Typing below relies on QApplication::focusWidget(), which is null unless a window of this
  // application is active, so being exposed is not enough.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kHangMs));
  QTableView* grid = w.sbook;
  auto clickCell = [&](int row, int col, Qt::KeyboardModifiers mods = {}) {
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table view around it.
    QRect r = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
  };
  const char* numbers[] = {"12", "30.5", "7"};
  for (int i = 0; i < 3; ++i) {
    clickCell(i, 1);
    // The first key opens the cell's editor; the rest go to it.
    std::string typed = numbers[i];
    QTest::keyClick(grid, typed[0]);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // For "7" nothing is left after the first key, so only Return follows.
    QTest::keyClicks(editor, QString::fromStdString(typed.substr(1)));
    QTest::keyClick(editor, Qt::Key_Return);
  }
  QApplication::processEvents();
  EXPECT_EQ(DisplayText(w.Book().sheets[0].Find(2, 1)->value), "7");
  clickCell(0, 1);
  // Shift extends the selection from B1, the cell just clicked, down to B3.
  clickCell(2, 1, Qt::ShiftModifier);
  EXPECT_EQ(w.pnCellRect->text(), "B1:B3");
  QTest::mouseClick(w.ToolButton16, Qt::LeftButton, {}, QPoint(8, w.ToolButton16->height() / 2));
  QApplication::processEvents();
  // The total lands in the first cell below the selection: 12 + 30.5 + 7 = 49.5 in B4.
  const Cell* total = w.Book().sheets[0].Find(3, 1);
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(DisplayText(total->value), "49.5");
  EXPECT_EQ(grid->model()->index(3, 1).data().toString(), "49.5");
  w.grab().save(QString(VANTLE_BINARY_DIR) + "/tests/sheet-window.png");
  QTest::mouseClick(w.ToolButton20, Qt::LeftButton);
  // Undo must remove the cell itself, not leave an empty one behind.
  EXPECT_EQ(w.Book().sheets[0].Find(3, 1), nullptr);
  EXPECT_EQ(grid->model()->index(3, 1).data().toString(), "");
}

// Asks the application which widget lies at each tool's centre, so a tool that is covered, clipped
// or pushed out of the window fails at that width.
TEST(SheetWindowOnScreen, EveryToolIsUnderItsOwnMiddleAtTheUsualWidths) {
  for (int width : {800, 922, 1152}) {
    QWidget main;
    book::TConfig config;
    sheetwindow::Txlsform w(ui::WindowContext{&main, &config, nullptr});
    w.Forminit(VANTLE_SOURCE_DIR "/examples/sample-book/prices.csv", "Price list", 4, "PRINT=YES||SAVE=YES");
    w.resize(width, 640);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A window manager may apply the resize late or refuse it; measuring before the width matches
    // would test another layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.width() == width; }));
    QApplication::processEvents();
    const QList<QWidget*> tools = {w.tbreload, w.tbopen, w.tbsave, w.tbprint, w.tbcut, w.tbcopy, w.tbpaste,
                                   w.cbxfont, w.cbxsize, w.tbcolor, w.tbleftalign, w.tbcenteralign,
                                   w.tbrightalign, w.tbbold, w.tbitalic, w.tbunderline, w.tbstrikeout,
                                   w.tbmerge, w.tbsplit, w.ToolButton16, w.ToolButton17, w.ToolButton18,
                                   w.tbborderstyle, w.ToolButton20, w.ToolButton21};
    for (QWidget* tool : tools) {
      QWidget* under = QApplication::widgetAt(tool->mapToGlobal(tool->rect().center()));
      // A hit on a child counts too, such as the edit field inside a combo box.
      EXPECT_TRUE(under == tool || tool->isAncestorOf(under)) << tool->toolTip().toStdString() << " at " << width;
    }
    const QRect frame = w.frameGeometry();
    w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QString(VANTLE_BINARY_DIR "/tests/sheet-tools-%1.png").arg(width));
  }
}
