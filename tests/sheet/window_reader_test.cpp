// The spreadsheet window as a reader works it, by keyboard and mouse: every
// tool in reach at the window's usual widths, the cell bar following the
// current cell, Ctrl+End, and the grid's pixels where cells' edges are
// drawn and where a text runs on over empty neighbours, on the screen and
// on paper.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <functional>

#include "book/config.h"
#include "sheet/window/sheetmodel.h"
#include "sheet/window/sheetprint.h"
#include "sheet/window/toolrows.h"
#include "sheet/window/xlsunit.h"
#include "sheet/xlsfile.h"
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

// Ctrl+End goes to the used area's last row and last column; with Shift
// it selects up to there.
TEST(SheetWindowReader, CtrlEndGoesToTheLastUsedCell) {
  Window win;
  Txlsform& w = win.w;
  win.Show(900, 600);
  struct Case {
    const char* name;
    std::function<void(SheetEditor&)> fill;
    const char* last;
  } cases[] = {
      {"empty sheet", [](SheetEditor&) {}, "A1"},
      {"last row and last column apart", [](SheetEditor& e) { e.SetInput(2, 1, "x"), e.SetInput(1, 3, "y"); }, "D3"},
      {"a formatted empty cell counts",
       [](SheetEditor& e) {
         e.SetInput(0, 0, "1");
         e.Format(Range{19, 4, 19, 4}, [](CellStyle& s) { s.font.bold = true; });
       },
       "E20"},
      {"a merged area counts to its end",
       [](SheetEditor& e) {
         e.SetInput(4, 6, "m");
         e.Merge(Range{4, 6, 8, 7});
       },
       "H9"},
  };
  for (const Case& c : cases) {
    w.tbnewClick();
    c.fill(w.Editor());
    w.Select(Range{0, 0, 0, 0});
    QTest::keyClick(w.sbook, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.pnCellRect->text().toStdString(), c.last) << c.name;
  }
  w.Select(Range{1, 1, 1, 1});
  QTest::keyClick(w.sbook, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.pnCellRect->text().toStdString(), "B2:H9");
}

// ---- the grid's pixels ------------------------------------------------------

namespace {

// A grid of 64 x 20 pixel cells over a sheet, painted as the window paints it.
struct Grid {
  Workbook wb;
  SheetEditor ed{wb};
  sheetwindow::SheetModel model{ed};
  sheetwindow::SheetView view{ed};
  Grid() {
    ed.New();
    view.setFont(QFont("Arial", 10));
    view.setModel(&model);
    view.setItemDelegate(new sheetwindow::BorderDelegate(ed, &view));
    view.horizontalHeader()->setDefaultSectionSize(64);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(600, 300);
    view.setCurrentIndex(model.index(12, 8));   // the cell cursor well away
  }
  QImage Paint() {
    model.Changed();
    return view.viewport()->grab().toImage();
  }
  QRect Cell(int row, int col) const { return view.visualRect(model.index(row, col)); }
  // Shows `book` instead of its own.
  void Show(Workbook book) {
    wb = std::move(book);
    ed.Reset();
  }
};

// The first printed page of a sheet at 144 dpi (two pixels a point), and
// where a cell of default size lies on it: the page starts at the
// half-inch margin, the cells below the 0.2-inch header band; columns are
// 48 points wide, rows 12.75 high (a pixel inside, off the grid lines).
QImage Printed(const Workbook& wb, const testsupport::TempDir& dir, const std::string& name) {
  QPrinter printer(QPrinter::HighResolution);
  sheetwindow::SetUpPrinter(printer);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string pdf = dir.File(name + ".pdf");
  printer.setOutputFileName(QString::fromStdString(pdf));
  EXPECT_GE(sheetwindow::PrintSheet(printer, wb, 0), 1);
  EXPECT_EQ(testsupport::Run({"pdftoppm", "-r", "144", "-png", "-singlefile", "-f", "1", pdf, dir.File(name)}), 0);
  return QImage(QString::fromStdString(dir.File(name + ".png")));
}
QRect PaperCell(int row, int col) {
  const QRectF pt = QRectF(36 + 48 * col, 36 + 14.4 + 12.75 * row, 48, 12.75).adjusted(1, 1, -1, -1);
  return QRect(QPoint(int(pt.left() * 2), int(pt.top() * 2)), QPoint(int(pt.right() * 2), int(pt.bottom() * 2)));
}

}  // namespace

// Each edge is one line on the grid line between its cells, in its own
// style: thin one pixel, medium two, thick three, double two lines with a
// gap, dashed and dotted ones broken along their length. Two cells that
// both hold the edge they share draw it once; where they differ, the
// heavier shows.
TEST(SheetGrid, EachEdgeIsOneLineInItsStoredStyle) {
  struct Case {
    Edge left, right;        // (2, 1)'s right edge, (2, 2)'s left edge
    std::vector<int> inked;  // pixels across the line, from the grid's pixel, that are ink
    double along;            // the part of the line's length that is ink
  } cases[] = {
      {Edge::Thin, Edge::Default, {0}, 1},
      {Edge::Thin, Edge::Thin, {0}, 1},   // shared, drawn once
      {Edge::Default, Edge::Medium, {-1, 0}, 1},
      {Edge::Thick, Edge::Thick, {-1, 0, 1}, 1},
      {Edge::Thin, Edge::Thick, {-1, 0, 1}, 1},   // the heavier
      {Edge::Double, Edge::Default, {-1, 1}, 1},
      {Edge::Dashed, Edge::Default, {0}, 0.75},
      {Edge::Dotted, Edge::Default, {0}, 1 / 3.0},
      {Edge::Hair, Edge::Hair, {0}, 0.5},
      {Edge::MediumDashed, Edge::Default, {-1, 0}, 0.75},
      {Edge::DashDotDot, Edge::Default, {0}, 0.625},
  };
  for (const Case& c : cases) {
    Grid g;
    g.ed.SetInput(2, 1, "a");
    g.ed.Format(Range{2, 1, 2, 1}, [&](CellStyle& s) { s.right = c.left; });
    g.ed.Format(Range{2, 2, 2, 2}, [&](CellStyle& s) { s.left = c.right; });
    const QImage image = g.Paint();
    const QRect cell = g.Cell(2, 1);
    const int line = cell.right() + 1;   // the grid's pixel right of the cell
    const int mid = cell.center().y();
    const std::string name = "edges " + std::to_string(int(c.left)) + "/" + std::to_string(int(c.right));
    for (int dx = -3; dx <= 3; ++dx) {
      const bool want = std::find(c.inked.begin(), c.inked.end(), dx) != c.inked.end();
      int inked = 0;
      for (int y = cell.top(); y <= cell.bottom(); ++y) inked += Ink(image.pixel(line + dx, y));
      if (want) {
        EXPECT_NEAR(double(inked) / cell.height(), c.along, 0.13) << name << " at " << dx;
      } else {
        EXPECT_EQ(inked, 0) << name << " at " << dx;
      }
    }
    if (c.left == Edge::Double) {
      EXPECT_EQ(image.pixel(line, mid), g.view.viewport()->palette().color(QPalette::Base).rgb()) << "the gap";
    }
    // The same edge as a bottom line: across the grid's pixel below.
    Grid h;
    h.ed.Format(Range{2, 1, 2, 1}, [&](CellStyle& s) { s.bottom = c.left; });
    h.ed.Format(Range{3, 1, 3, 1}, [&](CellStyle& s) { s.top = c.right; });
    const QImage below = h.Paint();
    const int y = cell.bottom() + 1;
    for (int dy = -3; dy <= 3; ++dy) {
      const bool want = std::find(c.inked.begin(), c.inked.end(), dy) != c.inked.end();
      int inked = 0;
      for (int x = cell.left(); x <= cell.right(); ++x) inked += Ink(below.pixel(x, y + dy));
      if (want) {
        EXPECT_NEAR(double(inked) / cell.width(), c.along, 0.13) << name << " below at " << dy;
      } else {
        EXPECT_EQ(inked, 0) << name << " below at " << dy;
      }
    }
  }
}

// Each edge is drawn in its own colour, as the workbook's palette gives it,
// on the screen and on paper; where two edges meet, the colour is the
// heavier one's.
TEST(SheetGrid, EachEdgeIsDrawnInItsColour) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    uint32_t place2;   // the palette's place 2, which colour 10 names
    QRgb want;
  } cases[] = {
      {"red", 0xFF0000, qRgb(255, 0, 0)},
      {"the palette's own", 0x008080, qRgb(0, 128, 128)},
  };
  for (const Case& c : cases) {
    Grid g;
    g.wb.palette[2] = c.place2;
    // A thick right edge in colour 10 over a thin blue left edge of its
    // neighbour; a thick bottom edge in colour 10.
    g.ed.Format(Range{2, 1, 2, 1}, [](CellStyle& s) {
      s.right = s.bottom = Edge::Thick;
      s.rightColour = s.bottomColour = 10;
    });
    g.ed.Format(Range{2, 2, 2, 2}, [](CellStyle& s) {
      s.left = Edge::Thin;
      s.leftColour = 12;
    });
    const QImage image = g.Paint();
    const QRect cell = g.Cell(2, 1);
    for (int d : {-1, 0, 1}) {
      EXPECT_EQ(image.pixel(cell.right() + 1 + d, cell.center().y()), c.want) << c.name << " right " << d;
      EXPECT_EQ(image.pixel(cell.center().x(), cell.bottom() + 1 + d), c.want) << c.name << " below " << d;
    }
    // On paper: the same edges in the same colour.
    QPrinter printer(QPrinter::HighResolution);
    sheetwindow::SetUpPrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir.File("edges.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_EQ(sheetwindow::PrintSheet(printer, g.wb, 0), 1);
    ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf, dir.File("edges")}), 0);
    const QImage paper(QString::fromStdString(dir.File("edges.png")));
    ASSERT_FALSE(paper.isNull());
    int coloured = 0;
    for (int y = 0; y < paper.height() / 3; ++y)
      for (int x = 0; x < paper.width(); ++x) {
        const QRgb p = paper.pixel(x, y);
        coloured += std::abs(qRed(p) - qRed(c.want)) + std::abs(qGreen(p) - qGreen(c.want)) +
                        std::abs(qBlue(p) - qBlue(c.want)) < 40;
      }
    EXPECT_GT(coloured, 20) << c.name << " on paper";
  }
}

// Every style boxing a cell of its own, and texts running on, captured for a
// look (build/tests/sheet-edges.png).
TEST(SheetGrid, EdgesAndRunningTextsForALook) {
  Grid g;
  for (int style = 1; style < kEdgeStyles; ++style) {
    const int row = 1 + (style - 1) / 4 * 2, col = 1 + (style - 1) % 4 * 2;
    g.ed.SetInput(row, col, std::to_string(style));
    g.ed.Format(Range{row, col, row, col}, [&](CellStyle& s) { s.left = s.top = s.right = s.bottom = Edge(style); });
  }
  g.ed.SetInput(9, 1, "A left-aligned text running on");
  g.ed.SetInput(10, 6, "A right-aligned text running on");
  g.ed.Format(Range{10, 6, 10, 6}, [](CellStyle& s) { s.align = HAlign::Right; });
  g.ed.SetInput(11, 3, "A centred text running both ways");
  g.ed.Format(Range{11, 3, 11, 3}, [](CellStyle& s) { s.align = HAlign::Center; });
  g.ed.SetInput(12, 1, "Blocked by its neighbour");
  g.ed.SetInput(12, 2, "x");
  g.view.resize(640, 320);
  EXPECT_TRUE(g.Paint().save(VANTLE_BINARY_DIR "/tests/sheet-edges.png"));
}

// A text too wide for its cell runs on over empty neighbours: left-aligned
// to the right, right-aligned to the left, centred both ways; it stops at
// the first cell that holds something, and numbers do not run on. Where it
// runs, no grid line crosses it.
TEST(SheetGrid, TextRunsOnOverEmptyNeighbours) {
  const char* kLong = "A text that needs three cells";
  struct Case {
    const char* name;
    const char* text;
    HAlign align;
    std::vector<int> filled;    // columns holding "x" in the same row
    std::vector<int> inked;     // columns, besides the text's own (2), that show some of it
  } cases[] = {
      {"general text runs right", kLong, HAlign::General, {}, {3, 4}},
      {"left-aligned text runs right", kLong, HAlign::Left, {}, {3, 4}},
      {"right-aligned text runs left", kLong, HAlign::Right, {}, {0, 1}},
      {"centred text runs both ways", kLong, HAlign::Center, {}, {1, 3}},
      {"stops at a filled cell", kLong, HAlign::General, {4}, {3}},
      {"blocked at once", kLong, HAlign::General, {3}, {}},
      {"centred, blocked on the left", kLong, HAlign::Center, {1}, {3}},
      {"a short text stays", "short", HAlign::General, {}, {}},
      {"a number stays", "1234567890123", HAlign::General, {}, {}},
  };
  for (const Case& c : cases) {
    // The row painted without the text, then with it: the text's ink is
    // what differs.
    Grid g;
    for (int col : c.filled) g.ed.SetInput(1, col, "x");
    g.ed.Format(Range{1, 2, 1, 2}, [&](CellStyle& s) { s.align = c.align; });
    const QImage without = g.Paint();
    g.ed.SetInput(1, 2, c.text);
    const QImage with = g.Paint();
    for (int col = 0; col <= 6; ++col) {
      if (col == 2) continue;
      const QRect r = g.Cell(1, col);
      const bool changed = with.copy(r) != without.copy(r);
      const bool want = std::find(c.inked.begin(), c.inked.end(), col) != c.inked.end();
      EXPECT_EQ(changed, want) << c.name << ", column " << col;
    }
    // The grid line between the text's cell and a neighbour it runs over
    // is gone in its row (above the letters), and stays in the next row.
    for (int col : c.inked) {
      const int line = col > 2 ? g.Cell(1, col).left() - 1 : g.Cell(1, col).right() + 1;
      const int top = g.Cell(1, col).top();
      EXPECT_NE(without.pixel(line, top), without.pixel(line + 2, top)) << "a grid line to lose";
      EXPECT_EQ(with.pixel(line, top), without.pixel(line + 2, top)) << c.name << ", grid at column " << col;
    }
  }
}

// Over a selected neighbour, the running text shows in the selection's
// text colour; the rest of it in its own.
TEST(SheetGrid, RunningTextOverASelectedNeighbourTakesTheSelectionsColours) {
  Grid g;
  g.ed.SetInput(1, 2, "A text that needs three cells");
  g.view.selectionModel()->select(g.model.index(1, 3), QItemSelectionModel::ClearAndSelect);
  const QImage image = g.Paint();
  const QColor highlight = g.view.palette().color(QPalette::Inactive, QPalette::Highlight);
  const QColor text = g.view.palette().color(QPalette::Inactive, QPalette::HighlightedText);
  const QRect selected = g.Cell(1, 3);
  ASSERT_NE(text, highlight);
  int textPixels = 0;
  for (int y = selected.top(); y <= selected.bottom(); ++y)
    for (int x = selected.left(); x <= selected.right(); ++x) textPixels += image.pixel(x, y) == text.rgb();
  EXPECT_GT(textPixels, 0);
  EXPECT_TRUE(AnyInk(image, g.Cell(1, 4)));   // past the selection, in the text's own colour
}

// The sample price list: "Tea, green" and "Café crème" beside their prices
// show whole, each cut (if at all) at its cell's edge, not short of it.
TEST(SheetGrid, SamplePriceListShowsItsNamesWhole) {
  Window win(VANTLE_SOURCE_DIR "/examples/sample-book/prices.csv");
  Txlsform& w = win.w;
  win.Show(900, 600);
  QTableView* grid = w.sbook;
  w.Select(Range{10, 5, 10, 5});
  const QRect cells[] = {grid->visualRect(grid->model()->index(1, 0)), grid->visualRect(grid->model()->index(3, 0))};
  const QImage narrow = grid->viewport()->grab().toImage();
  grid->setColumnWidth(0, 300);
  const QImage wide = grid->viewport()->grab().toImage();
  for (const QRect& cell : cells) EXPECT_TRUE(narrow.copy(cell) == wide.copy(cell)) << cell.y();
  EXPECT_EQ(w.Book().InputText(0, 1, 0), "Tea, green");
}

// On paper a text runs on as on the screen, and stops at a filled cell.
TEST(SheetPrint, TextRunsOnOverEmptyNeighboursOnPaper) {
  testsupport::TempDir dir;
  auto render = [&](bool withTexts, const char* name) {
    Workbook wb;
    wb.sheets[0].At(0, 0);       // the same used area either way
    wb.SetInput(0, 3, 3, "x");   // D4 blocks the text of B4
    if (withTexts) {
      wb.SetInput(0, 0, 0, "A long text running over the cells beside it");
      wb.SetInput(0, 3, 1, "Another long text that is blocked");
    }
    wb.SetInput(0, 5, 5, "end");
    CellStyle boxed;
    boxed.left = boxed.top = boxed.right = boxed.bottom = Edge::Thick;
    wb.sheets[0].At(5, 5).style = wb.StyleIndex(boxed);
    return Printed(wb, dir, name);
  };
  const QImage with = render(true, "with"), without = render(false, "without");
  ASSERT_FALSE(with.isNull());
  with.copy(0, 0, with.width(), with.height() / 4).save(VANTLE_BINARY_DIR "/tests/sheet-print-runs.png");
  ASSERT_EQ(with.size(), without.size());
  for (int col : {1, 2, 3}) EXPECT_TRUE(with.copy(PaperCell(0, col)) != without.copy(PaperCell(0, col))) << "row 1, column " << col;
  EXPECT_TRUE(with.copy(PaperCell(3, 2)) != without.copy(PaperCell(3, 2))) << "row 4 runs into C4";
  EXPECT_TRUE(with.copy(PaperCell(3, 3)) == without.copy(PaperCell(3, 3))) << "and stops at D4";
  EXPECT_TRUE(with.copy(PaperCell(3, 0)) == without.copy(PaperCell(3, 0))) << "left-aligned text does not run left";
}

// The page shows each row's texts over the same cells as the screen, for a
// sheet read from CSV and the same saved as ".xls" and read again: a text
// in the used area's last column runs on past it, on paper too.
TEST(SheetPrint, TextsRunOverTheCellsTheScreenShowsThemOver) {
  testsupport::TempDir dir;
  const std::string csv = dir.File("notes.csv"), xls = dir.File("notes.xls");
  std::ofstream(csv) << "Item,Price,\"Note, with comma\"\nTea,2.5,green\nCake,\"A note on cake, long enough for three cells\"\n";
  Workbook fromCsv;
  ASSERT_TRUE(LoadFile(csv, fromCsv).ok);
  ASSERT_TRUE(SaveXls(fromCsv, xls).ok);
  Workbook fromXls;
  ASSERT_TRUE(LoadFile(xls, fromXls).ok);
  for (auto* book : {&fromCsv, &fromXls}) {
    const std::string name = book == &fromCsv ? "csv" : "xls";
    const QImage paper = Printed(*book, dir, name);
    ASSERT_FALSE(paper.isNull()) << name;
    Grid g;
    g.Show(*book);
    const QImage screen = g.Paint();
    for (int row = 0; row < 3; ++row) {
      std::vector<int> onScreen, onPaper;
      for (int col = 0; col < 6; ++col) {
        if (AnyInk(screen, g.Cell(row, col).adjusted(0, 1, 0, -1))) onScreen.push_back(col);
        if (AnyInk(paper, PaperCell(row, col))) onPaper.push_back(col);
      }
      EXPECT_EQ(onPaper, onScreen) << name << ", row " << row + 1;
      if (row == 0) {
        EXPECT_EQ(onScreen, (std::vector<int>{0, 1, 2, 3})) << name << ": C1 runs over D1";
      }
    }
  }
}

// A number or date too wide for its column shows "#" across the cell, or
// in General fewer digits, on the screen and on paper alike, never its
// digits cut at the left; what fits shows as it is.
TEST(SheetGrid, NumbersAndDatesTooWideShowHashesOnScreenAndPaper) {
  testsupport::TempDir dir;
  // Row 2: B a date, C a number in General, D a day past 9999, E a number
  // that fits; or (`hashes` > 0) what each should show, written as text
  // aligned as numbers are: as many "#" as fill the cell.
  auto book = [](int hashes) {
    Workbook wb;
    wb.sheets[0].At(0, 0);   // the page starts at A1
    CellStyle date, right;
    date.format = "yyyy-mm-dd";
    right.align = HAlign::Right;
    const std::string fill(size_t(hashes), '#');
    struct Cell {
      int col;
      const char* input;
      bool date;
      std::string shown;
    } cells[] = {{1, "45000", true, fill}, {2, "1234567.891", false, "1234568"},
                 {3, "2958466", true, fill}, {4, "12.5", false, "12.5"}};
    for (const auto& c : cells) {
      wb.SetInput(0, 1, c.col, hashes ? c.shown : c.input);
      if (hashes && c.date) wb.sheets[0].At(1, c.col).style = wb.StyleIndex(right);
      if (!hashes && c.date) wb.sheets[0].At(1, c.col).style = wb.StyleIndex(date);
    }
    return wb;
  };
  Grid g;
  g.Show(book(0));
  const QImage screen = g.Paint();
  const QImage paper = Printed(g.wb, dir, "numbers");
  // The number of "#" that shows each way: the one whose text paints the
  // same pixels, at least five (the cell nearly full).
  int onScreen = 0, onPaper = 0;
  for (int hashes = 5; hashes <= 16; ++hashes) {
    Grid want;
    want.Show(book(hashes));
    const QImage wanted = want.Paint();
    const QImage paperWanted = Printed(want.wb, dir, "wanted");
    if (screen.copy(g.Cell(1, 1)) == wanted.copy(g.Cell(1, 1))) {
      onScreen = hashes;
      for (int col = 2; col <= 4; ++col)
        EXPECT_TRUE(screen.copy(g.Cell(1, col)) == wanted.copy(g.Cell(1, col))) << "screen, column " << col;
    }
    if (paper.copy(PaperCell(1, 1)) == paperWanted.copy(PaperCell(1, 1))) {
      onPaper = hashes;
      for (int col = 2; col <= 4; ++col)
        EXPECT_TRUE(paper.copy(PaperCell(1, col)) == paperWanted.copy(PaperCell(1, col))) << "paper, column " << col;
    }
  }
  EXPECT_GT(onScreen, 0) << "the date does not show as #### on the screen";
  EXPECT_GT(onPaper, 0) << "the date does not show as #### on paper";
  for (int col = 1; col <= 4; ++col) {
    EXPECT_TRUE(AnyInk(screen, g.Cell(1, col))) << "screen, column " << col;
    EXPECT_TRUE(AnyInk(paper, PaperCell(1, col))) << "paper, column " << col;
  }
}
