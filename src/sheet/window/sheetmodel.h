// The grid's view of the cell model: a Qt table model over a SheetEditor
// (values, fonts, colours, alignment; typing goes through the editor so it
// is undoable) and the delegate that draws cell borders.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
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

// The grid, telling whether a cell is being edited in place. It draws its
// grid lines itself, as rectangles a pixel wide: the table's own lines go
// through the general line drawing pixel by pixel, and cost more than all
// the cells' texts.
class SheetView : public QTableView {
 public:
  explicit SheetView(const sheet::SheetEditor& editor, QWidget* parent = nullptr);
  bool Editing() const { return state() == EditingState; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void ChooseGrid();
  void PaintGrid(const QRegion& dirty);
  const sheet::SheetEditor& ed_;
  bool ownGrid_ = false;
};

struct NumberGlyphs;

class BorderDelegate : public QStyledItemDelegate {
 public:
  BorderDelegate(sheet::SheetEditor& editor, QObject* parent) : QStyledItemDelegate(parent), ed_(editor) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A paint of the grid begins: what was worked out for the last one may
  // no longer hold (another device, other styles).
  void NewPaint();

 private:
  // The font a style's text is laid out in, resolved for the device once
  // per paint rather than once per cell.
  const QFont& DeviceFont(const QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                          const sheet::Cell& c) const;
  void PaintText(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index, const sheet::Cell& c) const;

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
  mutable int edges_ = -1;                   // whether any style draws an edge; -1 not yet known
};

// Draws one edge line from a to b in the edge's style.
void DrawEdge(QPainter& p, sheet::Edge e, QPointF a, QPointF b, bool vertical);
// A cell's font on the screen (points) or on paper.
QFont CellFont(const sheet::Font& f);
QColor PaletteColour(const sheet::Workbook& wb, int place);
// A cell's fill over `r`: its pattern in its colour over the colour behind.
void PaintFill(QPainter& p, const QRectF& r, const sheet::Workbook& wb, const sheet::Fill& fill);

}  // namespace sheetwindow
