// A reader at a real X server: types numbers into the grid, selects them,
// presses Sum and sees the total below; Undo takes it away. The window is
// also captured for a look (build/tests/sheet-window.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "book/config.h"
#include "sheet/window/xlsunit.h"
#include "support/deadline.h"

using namespace sheet;

TEST(SheetWindowOnScreen, TypeSelectSumUndo) {
  QWidget main;
  book::TConfig config;
  sheetwindow::Txlsform w(ui::WindowContext{&main, &config, nullptr});
  w.Forminit("", "Household", 4, "PRINT=YES|EDIT=YES|SAVE=YES");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, testsupport::kHangMs));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kHangMs));
  QTableView* grid = w.sbook;
  auto clickCell = [&](int row, int col, Qt::KeyboardModifiers mods = {}) {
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
    QTest::keyClicks(editor, QString::fromStdString(typed.substr(1)));
    QTest::keyClick(editor, Qt::Key_Return);
  }
  QApplication::processEvents();
  EXPECT_EQ(DisplayText(w.Book().sheets[0].Find(2, 1)->value), "7");
  clickCell(0, 1);
  clickCell(2, 1, Qt::ShiftModifier);
  EXPECT_EQ(w.pnCellRect->text(), "B1:B3");
  QTest::mouseClick(w.ToolButton16, Qt::LeftButton, {}, QPoint(8, w.ToolButton16->height() / 2));
  QApplication::processEvents();
  const Cell* total = w.Book().sheets[0].Find(3, 1);
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(DisplayText(total->value), "49.5");
  EXPECT_EQ(grid->model()->index(3, 1).data().toString(), "49.5");
  w.grab().save(QString(VANTLE_BINARY_DIR) + "/tests/sheet-window.png");
  QTest::mouseClick(w.ToolButton20, Qt::LeftButton);
  EXPECT_EQ(w.Book().sheets[0].Find(3, 1), nullptr);
  EXPECT_EQ(grid->model()->index(3, 1).data().toString(), "");
}
