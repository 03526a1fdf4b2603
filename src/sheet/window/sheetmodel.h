// The grid's view of the cell model: a Qt table model over a SheetEditor
// (values, fonts, colours, alignment; typing goes through the editor so it
// is undoable), the view that draws the grid lines, the cells' edges and
// the texts that run on over empty neighbours, and the delegate that draws
// each cell.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sheet/editor.h"

namespace sheetwindow {

class SheetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit SheetModel(sheet::SheetEditor& editor, QObject* parent = nullptr) : QAbstractTableModel(parent), ed_(editor) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : sheet::kMaxRows; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : sheet::kMaxCols; }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  // After the model changed under the view: repaint every cell.
  void Changed();

  // The alignment a cell shows: general alignment resolved by its value
  // (numbers right, truth values and errors centred, text left).
  static sheet::HAlign Displayed(const sheet::Workbook& wb, const sheet::Cell* c);
  // The cell's own font; null when it shows in the grid's font.
  const QFont* StyleFont(const sheet::Cell& c) const;
  // The colour of the cell's text, `shown` being its value as formatted;
  // invalid when it takes the view's text colour.
  static QColor TextColour(const sheet::Workbook& wb, const sheet::Cell& c, const sheet::ShownValue& shown);

 private:
  sheet::SheetEditor& ed_;
  // QFonts by style index, made on first use; styles never change once made,
  // but a new or loaded book starts its table again (Changed() clears it).
  mutable std::vector<QFont> fonts_;
  mutable std::vector<bool> haveFont_;
};

// A grid header that measures its labels once. The table asks for the
// header's size hint at each change of its geometry, and each answer
// measures two hundred labels; only a new font, style or set of labels
// changes it.
class SheetHeader : public QHeaderView {
 public:
  SheetHeader(Qt::Orientation orientation, const QHeaderView& like, QWidget* parent);
  QSize sizeHint() const override;
  void setModel(QAbstractItemModel* model) override;

 protected:
  bool event(QEvent* e) override;

 private:
  mutable QSize hint_;
};

// The columns a cell's text covers when it is too wide for its cell. As
// spreadsheets show it, text runs on over empty neighbours: left-aligned
// text to the right, right-aligned text to the left, centred text both
// ways, up to the first cell that is not free. `need` is the text's width
// with its padding; `widthOf(c)` gives column c's width in the same unit,
// `free(c)` whether the row's cell in column c may be covered.
struct TextRun {
  int first, last;
};
enum class RunWay { Right, Left, Both };
TextRun SpreadText(int col, RunWay way, double need, const std::function<double(int)>& widthOf,
                   const std::function<bool(int)>& free);
// The way a cell's text may run on; false for a cell whose text stays in
// its cell (numbers and other values, filled and justified text, a merged
// area).
bool RunWayOf(const sheet::Workbook& wb, const sheet::Sheet& sheet, int row, int col, const sheet::Cell& cell,
              RunWay& way);
// Whether a text may run over the cell at (row, col): no value, no formula,
// not part of a merged area.
bool FreeForText(const sheet::Sheet& sheet, int row, int col);

// The text a number shows in `room` (its cell's width less the padding),
// on the screen and on paper alike: its own where that fits and the format
// can show it; in General, rounded to fewer digits as spreadsheets do;
// else, and for a date outside the calendar, "#" as many times as fit.
// Never its digits cut, which would read as another number. `widthOf`
// measures a text in the cell's font. Other values keep their text.
QString FittedText(const sheet::Workbook& wb, const sheet::Cell& cell, const sheet::ShownValue& shown,
                   const QString& text, qreal room, const std::function<qreal(const QString&)>& widthOf);

class BorderDelegate;

// The grid, telling whether a cell is being edited in place. It draws its
// grid lines itself, as rectangles a pixel wide: the table's own lines go
// through the general line drawing pixel by pixel, and cost more than all
// the cells' texts. Over the cells it draws the texts that run on over
// their neighbours (left to right only), and last the cells' edges, each
// line once, on the grid line it stands for.
class SheetView : public QTableView {
 public:
  explicit SheetView(const sheet::SheetEditor& editor, QWidget* parent = nullptr);
  bool Editing() const { return state() == EditingState; }
  // Whether texts run on over empty neighbours (the view is laid out left to right).
  bool RunsText() const { return ownGrid_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void ChooseGrid();
  QModelIndex LastUsedCell() const;
  // Returns the insides of the runs painted, which no grid line crosses.
  QRegion PaintRuns(const BorderDelegate& d, const QRegion& dirty);
  void PaintGrid(const QRegion& dirty, const QRegion& runs);
  void PaintEdges(const QRegion& dirty);
  const sheet::SheetEditor& ed_;
  bool ownGrid_ = false;
};

struct NumberGlyphs;

// Paints each cell: the selection's fill, the text that stays in its cell
// and the cell cursor.
class BorderDelegate : public QStyledItemDelegate {
 public:
  BorderDelegate(sheet::SheetEditor& editor, QObject* parent) : QStyledItemDelegate(parent), ed_(editor) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A paint of the grid begins: what was worked out for the last one may
  // no longer hold (another device, other styles).
  void NewPaint();
  // The columns the text of `cell` (at `index`) covers in a view that runs
  // texts on; false when its text stays in its own cell.
  bool Runs(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index, const sheet::Cell& cell,
            TextRun& run) const;
  // Paints the part of a running text that lies over one cell: `option`
  // is the running cell's, `piece` the covered cell's area, `selected`
  // whether that cell is selected.
  void PaintRunPiece(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const sheet::Cell& cell, const QRect& piece, bool selected) const;

 private:
  struct Piece {
    QRect clip;
    bool selected;
  };
  // The font a style's text is laid out in, resolved for the device once
  // per paint rather than once per cell.
  const QFont& DeviceFont(const QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                          const sheet::Cell& c) const;
  // Paints the cell's text in its own cell, or (with `piece`) a piece of
  // its text running over a neighbour.
  void PaintText(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index, const sheet::Cell& c,
                 const Piece* piece = nullptr) const;
  // The cell's text as it shows on one line; empty when nothing shows.
  static QString OneLine(const QString& raw);
  // The width the cell's text takes, trailing spaces included.
  qreal TextWidth(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const sheet::Cell& c) const;

  // A cell's text as laid out for the last paint: shaping is most of what
  // a cell's text costs, and a repaint (a scroll, a new selection, the
  // window shown again) mostly shows the same texts in the same fonts.
  // Kept while the text, its font and its direction stay the same. A
  // number is often put together from its characters' glyphs instead of
  // laid out (NumberGlyphs); then it holds those glyphs and no layout.
  struct Shaped {
    Shaped(const QString& t, const QFont& f, Qt::LayoutDirection d) : text(t), font(f), direction(d) {}
    QString text;
    QFont font;
    Qt::LayoutDirection direction;
    std::unique_ptr<QTextLayout> layout;   // null when put together from glyphs
    QGlyphRun glyphs;
    qreal width = 0, height = 0, advance = 0;
  };
  // `layout`: the caller needs a layout, not glyphs put together.
  const Shaped& ShapedText(const QString& text, const QFont& font, Qt::LayoutDirection direction, int row, int col,
                           bool layout = false) const;

  sheet::SheetEditor& ed_;
  mutable std::unordered_map<uint64_t, std::unique_ptr<Shaped>> shaped_;
  mutable int shapedDpiX_ = 0, shapedDpiY_ = 0;
  mutable const QPaintDevice* device_ = nullptr;
  mutable std::vector<QFont> deviceFonts_;   // by style index; 0 the grid's font
  mutable std::vector<bool> haveDeviceFont_;
  // The figures of the fonts this paint's numbers came in (few), found
  // without working out the font's name each time.
  mutable std::vector<std::pair<QFont, const NumberGlyphs*>> figures_;
  const NumberGlyphs& FiguresOf(const QFont& font) const;
};

// How an edge style looks: its lines' thickness in pixels (or paper
// units), whether it is two thin lines with a gap, and its dashes (on, off,
// on, off ... in pixels; none for a solid line).
struct EdgeLook {
  int thickness;
  bool twin;
  std::vector<int> dashes;
};
const EdgeLook& LookOf(sheet::Edge e);
// Draws one edge line from a to b in the edge's style, `unit` being the
// size of one pixel of the style (on paper, a fraction of a point).
void DrawEdge(QPainter& p, sheet::Edge e, QPointF a, QPointF b, bool vertical, qreal unit = 1,
              const QColor& ink = Qt::black);
// Paints an edge line pixel by pixel: along the grid line at `across` (an x
// for a vertical line, a y for a horizontal one) from `from` to `to`. A
// line at the sheet's first column or row (`inside`) keeps to the cells'
// side of `across`. The gap of a double line takes `paper`.
void PaintEdgeLine(QPainter& p, sheet::Edge e, int across, int from, int to, bool vertical, bool inside,
                   const QColor& ink, const QColor& paper);
// A cell's font on the screen (points) or on paper.
QFont CellFont(const sheet::Font& f);
QColor PaletteColour(const sheet::Workbook& wb, int place);
// The colour a fill's or an edge's colour number stands for (sheet::Fill);
// `automatic` (0xRRGGBB) for the text and window colours.
QColor NumberedColour(const sheet::Workbook& wb, int number, uint32_t automatic);
// A cell's fill over `r`: its pattern in its colour over the colour behind.
void PaintFill(QPainter& p, const QRectF& r, const sheet::Workbook& wb, const sheet::Fill& fill);

}  // namespace sheetwindow
