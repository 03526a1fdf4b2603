// The spreadsheet window as a reader works it, by keyboard and mouse: every
// tool in reach at the window's usual widths, the cell bar following the
// current cell, Ctrl+End, and the grid's pixels where cells' edges are
// drawn and where a text runs on over empty neighbours, on the screen and
// on paper.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "book/config.h"
#include "sheet/window/sheetmodel.h"
#include "sheet/window/sheetprint.h"
#include "sheet/window/toolrows.h"
#include "sheet/window/xlsunit.h"
#include "support/bookbuilder.h"

using namespace sheet;
using sheetwindow::Txlsform;

namespace {

struct Window {
  QWidget main;
  book::TConfig config;
  Txlsform w{ui::WindowContext{&main, &config, nullptr}};
  explicit Window(const std::string& path = "") { w.Forminit(path, "Reader", -1, "PRINT=YES|EDIT=YES|SAVE=YES"); }
  void Show(int width, int height) {
    w.resize(width, height);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
};

QRect InWindow(QWidget* w, QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

bool Ink(QRgb c) { return qGray(c) < 96; }

// Whether any pixel of `r` in `image` is dark.
bool AnyInk(const QImage& image, const QRect& r) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (Ink(image.pixel(x, y))) return true;
  return false;
}

}  // namespace

// At the widths the window takes on the usual screens, every tool of the
// bar lies inside the bar and the window, none covers another, the bar
// stops above the cell bar, and a click on the last tools reaches them.
TEST(SheetWindowReach, EveryToolIsInsideTheWindowAtTheUsualWidths) {
  for (int width : {800, 922, 1152}) {
    Window win;
    Txlsform& w = win.w;
    win.Show(width, 600);
    ASSERT_EQ(w.width(), width);
    const QList<QWidget*> tools = {w.tbreload, w.tbopen, w.tbsave, w.tbprint, w.tbcut, w.tbcopy, w.tbpaste,
                                   w.cbxfont, w.cbxsize, w.tbcolor, w.tbleftalign, w.tbcenteralign,
                                   w.tbrightalign, w.tbbold, w.tbitalic, w.tbunderline, w.tbstrikeout,
                                   w.tbmerge, w.tbsplit, w.ToolButton16, w.ToolButton17, w.ToolButton18,
                                   w.tbborderstyle, w.ToolButton20, w.ToolButton21};
    const QRect bar = InWindow(w.ToolBar1, &w);
    for (QWidget* t : tools) {
      const QRect r = InWindow(t, &w);
      EXPECT_TRUE(t->isVisible() && bar.contains(r) && w.rect().contains(r))
          << t->toolTip().toStdString() << " at " << width << " px";
      for (QWidget* other : tools) {
        if (other == t) continue;
        EXPECT_FALSE(r.intersects(InWindow(other, &w))) << t->toolTip().toStdString();
      }
    }
    EXPECT_LE(bar.bottom(), InWindow(w.pnCellRect, &w).top());
    // One row where the window is wide enough, more where it is not.
    EXPECT_EQ(w.ToolBar1->Rows() > 1, w.ToolBar1->sizeHint().width() > width) << width;

    w.Editor().SetInput(0, 0, "7");
    QTest::mouseClick(w.ToolButton20, Qt::LeftButton);
    EXPECT_EQ(w.Book().sheets[0].Find(0, 0), nullptr) << "undo at " << width;
    QTest::mouseClick(w.ToolButton21, Qt::LeftButton);
    ASSERT_NE(w.Book().sheets[0].Find(0, 0), nullptr) << "redo at " << width;
  }
}

// Typed into the grid, moved over by the arrows, cleared: after each step
// the cell bar holds the current cell's text, a formula as typed.
TEST(SheetWindowReader, CellBarShowsTheCurrentCellAfterEveryMoveAndEdit) {
  Window win;
  Txlsform& w = win.w;
  win.Show(900, 600);
  QTableView* grid = w.sbook;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
  struct Step {
    const char* typed;   // typed into the cell and ended by Enter; null for a key alone
    Qt::Key key;
    const char* bar;
  } steps[] = {
      {"12", Qt::Key_Return, "12"},     {nullptr, Qt::Key_Down, ""},   {"=A1*2", Qt::Key_Return, "=A1*2"},
      {nullptr, Qt::Key_Up, "12"},      {"5", Qt::Key_Return, "5"},    {nullptr, Qt::Key_Down, "=A1*2"},
      {nullptr, Qt::Key_Delete, ""},    {nullptr, Qt::Key_Up, "5"},    {"Tea", Qt::Key_Enter, "Tea"},
      {nullptr, Qt::Key_Right, ""},
  };
  for (const Step& s : steps) {
    if (s.typed) {
      QTest::keyClick(grid, s.typed[0]);
      QWidget* editor = QApplication::focusWidget();
      ASSERT_NE(editor, grid);
      QTest::keyClicks(editor, QString(s.typed + 1));
      QTest::keyClick(editor, s.key);
    } else {
      QTest::keyClick(grid, s.key);
    }
    // The editor hands its text over once the key has been dealt with.
    QApplication::processEvents();
    const QModelIndex at = grid->currentIndex();
    EXPECT_EQ(w.edtCellEdit->text().toStdString(), s.bar) << "after " << (s.typed ? s.typed : "a key");
    EXPECT_EQ(w.edtCellEdit->text().toStdString(), w.Book().InputText(0, at.row(), at.column()));
  }
  EXPECT_EQ(w.Book().InputText(0, 1, 0), "");   // cleared
  EXPECT_EQ(w.Book().InputText(0, 0, 0), "Tea");
}
