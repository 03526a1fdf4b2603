#include "sheet/window/sheetmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPen>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace sheetwindow {

using namespace sheet;

QFont CellFont(const Font& f) {
  QFont q(QString::fromStdString(f.name));
  q.setPointSizeF(f.twips / 20.0);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  q.setStrikeOut(f.strike);
  return q;
}

QColor PaletteColour(const Workbook& wb, int place) {
  if (place < 0 || place >= 56) return QColor(Qt::black);
  uint32_t c = wb.palette[size_t(place)];
  return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF);
}

QColor NumberedColour(const Workbook& wb, int number, uint32_t automatic) {
  const uint32_t c = wb.ColourOf(number, automatic);
  return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF);
}

void PaintFill(QPainter& p, const QRectF& r, const Workbook& wb, const Fill& fill) {
  if (fill.pattern == kNoFill || fill.pattern > kLastPattern) return;
  const QColor fore = NumberedColour(wb, fill.fore, 0x000000), back = NumberedColour(wb, fill.back, 0xFFFFFF);
  if (fill.pattern == kSolid) {
    p.fillRect(r, fore);
    return;
  }
  // The nearest of the painter's own patterns to each of the file's.
  static constexpr Qt::BrushStyle kBrush[kLastPattern + 1] = {
      Qt::NoBrush,          Qt::SolidPattern,     Qt::Dense4Pattern,  Qt::Dense2Pattern,   Qt::Dense6Pattern,
      Qt::HorPattern,       Qt::VerPattern,       Qt::BDiagPattern,   Qt::FDiagPattern,    Qt::DiagCrossPattern,
      Qt::CrossPattern,     Qt::HorPattern,       Qt::VerPattern,     Qt::BDiagPattern,    Qt::FDiagPattern,
      Qt::CrossPattern,     Qt::DiagCrossPattern, Qt::Dense6Pattern,  Qt::Dense7Pattern};
  p.fillRect(r, back);
  p.fillRect(r, QBrush(fore, kBrush[fill.pattern]));
}

HAlign SheetModel::Displayed(const Workbook& wb, const Cell* c) {
  if (!c) return HAlign::Left;
  HAlign a = wb.StyleOf(*c).align;
  if (a != HAlign::General) return a;
  switch (c->value.kind) {
    case Value::Kind::Number: return HAlign::Right;
    case Value::Kind::Bool:
    case Value::Kind::Error: return HAlign::Center;
    default: return HAlign::Left;
  }
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  const Workbook& wb = ed_.Book();
  const Cell* c = ed_.Active().Find(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      return c ? QString::fromStdString(wb.Shown(*c).text) : QVariant();
    case Qt::EditRole:
      return QString::fromStdString(wb.InputText(ed_.active, index.row(), index.column()));
    case Qt::FontRole: {
      const QFont* f = c ? StyleFont(*c) : nullptr;
      return f ? QVariant(*f) : QVariant();
    }
    case Qt::ForegroundRole: {
      if (!c) return QVariant();
      QColor colour = TextColour(wb, *c, wb.Shown(*c));
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::TextAlignmentRole: {
      if (!c) return QVariant();
      switch (Displayed(wb, c)) {
        case HAlign::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
        case HAlign::Center: return int(Qt::AlignHCenter | Qt::AlignVCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
      }
    }
    default: return QVariant();
  }
}

const QFont* SheetModel::StyleFont(const Cell& c) const {
  // The default style shows in the grid's own font (Arial 10).
  const Workbook& wb = ed_.Book();
  if (c.style == 0 || c.style >= wb.styles.size()) return nullptr;
  if (fonts_.size() <= c.style) {
    fonts_.resize(wb.styles.size());
    haveFont_.resize(wb.styles.size(), false);
  }
  if (!haveFont_[c.style]) {
    fonts_[c.style] = CellFont(wb.styles[c.style].font);
    haveFont_[c.style] = true;
  }
  return &fonts_[c.style];
}

QColor SheetModel::TextColour(const Workbook& wb, const Cell& c, const ShownValue& shown) {
  // A colour of the number format ("[Red]") goes before the font's.
  const CellStyle& style = wb.StyleOf(c);
  if (!style.format.empty() && shown.colour >= 0)
    return QColor(int(shown.colour >> 16) & 0xFF, int(shown.colour >> 8) & 0xFF, int(shown.colour) & 0xFF);
  return style.font.colour >= 0 ? PaletteColour(wb, style.font.colour) : QColor();
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole) return false;
  bool ok = ed_.SetInput(index.row(), index.column(), value.toString().toStdString());
  if (ok) Changed();
  return ok;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!ed_.protectedSheet) f |= Qt::ItemIsEditable;
  return f;
}

QVariant SheetModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
  // Columns are numbered when the book shows R1C1 references.
  if (o == Qt::Horizontal && ed_.Book().refStyle == RefStyle::A1) return QString::fromStdString(ColumnName(section));
  return QString::number(section + 1);
}

void SheetModel::Changed() {
  fonts_.clear();
  haveFont_.clear();
  emit dataChanged(index(0, 0), index(kMaxRows - 1, kMaxCols - 1));
}

const EdgeLook& LookOf(Edge e) {
  // Thin, medium and thick lines are one, two and three pixels wide; the
  // dashed and dotted styles repeat their dashes along the line.
  static const EdgeLook looks[kEdgeStyles] = {
      {0, false, {}},                   // default: no line
      {1, false, {}},                   // thin
      {2, false, {}},                   // medium
      {1, false, {3, 1}},               // dashed
      {1, false, {1, 2}},               // dotted
      {3, false, {}},                   // thick
      {3, true, {}},                    // double: two thin lines with a gap
      {1, false, {1, 1}},               // hair
      {2, false, {9, 3}},               // medium dashed
      {1, false, {9, 3, 3, 3}},         // dash dot
      {2, false, {9, 3, 3, 3}},         // medium dash dot
      {1, false, {9, 3, 3, 3, 3, 3}},   // dash dot dot
      {2, false, {9, 3, 3, 3, 3, 3}},   // medium dash dot dot
      {2, false, {11, 1, 5, 1}},        // slanted dash dot
  };
  const size_t at = size_t(e);
  return looks[at < size_t(kEdgeStyles) ? at : 1];
}

void DrawEdge(QPainter& p, Edge e, QPointF a, QPointF b, bool vertical, qreal unit, const QColor& ink) {
  if (e == Edge::Default) return;
  const EdgeLook& look = LookOf(e);
  QPen pen(ink);
  pen.setCapStyle(Qt::FlatCap);
  if (look.twin) {
    pen.setWidthF(unit);
    p.setPen(pen);
    const QPointF off = vertical ? QPointF(unit, 0) : QPointF(0, unit);
    p.drawLine(a - off, b - off);
    p.drawLine(a + off, b + off);
    return;
  }
  pen.setWidthF(unit * look.thickness);
  if (!look.dashes.empty()) {
    // A pen's dashes count in widths of the pen.
    QList<qreal> pattern;
    for (int d : look.dashes) pattern << qreal(d) / look.thickness;
    pen.setDashPattern(pattern);
  }
  p.setPen(pen);
  p.drawLine(a, b);
}

void PaintEdgeLine(QPainter& p, Edge e, int across, int from, int to, bool vertical, bool inside, const QColor& ink,
                   const QColor& paper) {
  if (e == Edge::Default || to < from) return;
  const EdgeLook& look = LookOf(e);
  const int t = look.thickness;
  // A line of two or three pixels takes the grid's pixel and the one
  // before it (and after it); at the sheet's first column or row it keeps
  // to the cells. Such a line reaches over the corners it meets, so that
  // two heavy lines meet without a notch.
  const int lo = inside || t == 1 ? 0 : -1, hi = lo + t - 1;
  if (t > 1) {
    from -= 1;
    if (t == 3) to += 1;
  }
  auto fill = [&](int a, int len, int s0, int s1, const QColor& colour) {
    if (vertical) p.fillRect(QRect(a, s0, len, s1 - s0 + 1), colour);
    else p.fillRect(QRect(s0, a, s1 - s0 + 1, len), colour);
  };
  auto draw = [&](int a, int len) {
    if (look.dashes.empty()) return fill(a, len, from, to, ink);
    size_t k = 0;
    for (int at = from; at <= to; k = (k + 1) % look.dashes.size()) {
      const int dash = look.dashes[k];
      if (k % 2 == 0) fill(a, len, at, std::min(to, at + dash - 1), ink);
      at += dash;
    }
  };
  if (look.twin) {
    fill(across + lo + 1, hi - lo - 1, from, to, paper);
    draw(across + lo, 1);
    draw(across + hi, 1);
    return;
  }
  draw(across + lo, t);
}

TextRun SpreadText(int col, RunWay way, double need, const std::function<double(int)>& widthOf,
                   const std::function<bool(int)>& free) {
  TextRun run{col, col};
  const double own = widthOf(col);
  if (need <= own) return run;
  if (way == RunWay::Both) {
    // Centred text stays centred on its cell: each side needs half of
    // what the cell lacks, and a blocked side cuts it there.
    const double half = (need - own) / 2;
    for (double got = 0; got < half && run.first > 0 && free(run.first - 1);) got += widthOf(--run.first);
    for (double got = 0; got < half && run.last + 1 < kMaxCols && free(run.last + 1);) got += widthOf(++run.last);
    return run;
  }
  double got = own;
  if (way == RunWay::Right)
    while (got < need && run.last + 1 < kMaxCols && free(run.last + 1)) got += widthOf(++run.last);
  else
    while (got < need && run.first > 0 && free(run.first - 1)) got += widthOf(--run.first);
  return run;
}

QString FittedText(const Workbook& wb, const Cell& cell, const ShownValue& shown, const QString& text, qreal room,
                   const std::function<qreal(const QString&)>& widthOf) {
  if (cell.value.kind != Value::Kind::Number || (!shown.overflow && widthOf(text) <= room)) return text;
  if (!shown.overflow && BuiltinFormatIndex(wb.StyleOf(cell).format) == 0)
    for (const std::string& narrower : NarrowerGeneral(cell.value.number)) {
      const QString q = QString::fromStdString(narrower);
      if (widthOf(q) <= room) return q;
    }
  const qreal hash = widthOf(QStringLiteral("#"));
  return QString(hash > 0 && room > 0 ? int(room / hash) : 0, u'#');
}

bool FreeForText(const Sheet& sheet, int row, int col) {
  if (col < 0 || col >= kMaxCols) return false;
  const Cell* c = sheet.Find(row, col);
  return (!c || c->IsBlank()) && !sheet.MergeAt(row, col);
}

bool RunWayOf(const Workbook& wb, const Sheet& sheet, int row, int col, const Cell& cell, RunWay& way) {
  if (cell.value.kind != Value::Kind::Text) return false;
  switch (SheetModel::Displayed(wb, &cell)) {
    case HAlign::Left: way = RunWay::Right; break;
    case HAlign::Right: way = RunWay::Left; break;
    case HAlign::Center: way = RunWay::Both; break;
    default: return false;
  }
  return !sheet.MergeAt(row, col);
}

SheetHeader::SheetHeader(Qt::Orientation orientation, const QHeaderView& like, QWidget* parent)
    : QHeaderView(orientation, parent) {
  setSectionsClickable(like.sectionsClickable());
  setHighlightSections(like.highlightSections());
  setSectionsMovable(like.sectionsMovable());
  setStretchLastSection(like.stretchLastSection());
  setCascadingSectionResizes(like.cascadingSectionResizes());
  setDefaultAlignment(like.defaultAlignment());
  setSortIndicatorShown(like.isSortIndicatorShown());
  connect(this, &QHeaderView::sectionCountChanged, this, [this] { hint_ = QSize(); });
}

QSize SheetHeader::sizeHint() const {
  if (!hint_.isValid()) hint_ = QHeaderView::sizeHint();
  return hint_;
}

void SheetHeader::setModel(QAbstractItemModel* model) {
  hint_ = QSize();
  if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
  QHeaderView::setModel(model);
  if (!model) return;
  connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { hint_ = QSize(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { hint_ = QSize(); });
}

bool SheetHeader::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange: hint_ = QSize(); break;
    default: break;
  }
  return QHeaderView::event(e);
}

namespace {

// The table asks its style for a panel behind every cell before the cell
// is painted, and the style works out its frame colours for each call; a
// cell neither selected, alternate nor under the mouse has no panel at all.
class GridStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    if (e == PE_PanelItemViewRow)
      if (const auto* v = qstyleoption_cast<const QStyleOptionViewItem*>(o))
        if (!(v->state & (State_Selected | State_MouseOver)) && !(v->features & QStyleOptionViewItem::Alternate))
          return;
    QProxyStyle::drawPrimitive(e, o, p, w);
  }
};

// A style of the same kind as the application's, behind the grid's own
// shortcut; none where the application's cannot be made again by name
// (a style sheet's, a style of the program's own).
QStyle* GridStyleLike(const QStyle* app) {
  if (!app || qApp->styleSheet().size() > 0) return nullptr;
  const auto* proxy = qobject_cast<const QProxyStyle*>(app);
  const QStyle* base = proxy ? proxy->baseStyle() : app;
  if (!base || qobject_cast<const QProxyStyle*>(base) || base->name().isEmpty()) return nullptr;
  QStyle* made = QStyleFactory::create(base->name());
  if (!made || made->metaObject() != base->metaObject()) {
    delete made;
    return nullptr;
  }
  return new GridStyle(made);
}

}  // namespace

SheetView::SheetView(const SheetEditor& editor, QWidget* parent) : QTableView(parent), ed_(editor) {
  setHorizontalHeader(new SheetHeader(Qt::Horizontal, *horizontalHeader(), this));
  setVerticalHeader(new SheetHeader(Qt::Vertical, *verticalHeader(), this));
  if (QStyle* own = GridStyleLike(style())) {
    own->setParent(this);
    setStyle(own);
  }
  ChooseGrid();
}

void SheetView::ChooseGrid() {
  // The table still leaves the grid's pixel between the cells; it only
  // draws no line there. Right to left, it draws its own lines.
  ownGrid_ = isLeftToRight();
  setGridStyle(ownGrid_ ? Qt::NoPen : Qt::SolidLine);
}

void SheetView::changeEvent(QEvent* e) {
  QTableView::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange) ChooseGrid();
}

void SheetView::paintEvent(QPaintEvent* e) {
  auto* d = dynamic_cast<BorderDelegate*>(itemDelegate());
  if (d) d->NewPaint();
  QTableView::paintEvent(e);
  const QRegion runs = d && RunsText() ? PaintRuns(*d, e->region()) : QRegion();
  if (ownGrid_ && showGrid()) PaintGrid(e->region(), runs);
  PaintEdges(e->region());
}

QModelIndex SheetView::LastUsedCell() const {
  // The used area holds the cells with a value, a formula or a style of
  // their own, and the merged areas.
  const Sheet& sheet = ed_.Active();
  int lastRow = 0, lastCol = 0;
  for (const auto& [key, cell] : sheet.cells)
    if (!cell.IsBlank() || cell.style != 0) {
      lastRow = std::max(lastRow, KeyRow(key));
      lastCol = std::max(lastCol, KeyCol(key));
    }
  for (const Range& m : sheet.merges) {
    lastRow = std::max(lastRow, m.bottom);
    lastCol = std::max(lastCol, m.right);
  }
  return model()->index(lastRow, lastCol);
}

void SheetView::keyPressEvent(QKeyEvent* e) {
  // Ctrl+End goes to the last used cell, the used area's last row and last
  // column, not to the grid's far corner; with Shift it selects from the
  // current cell up to there.
  if (e->key() != Qt::Key_End || !(e->modifiers() & Qt::ControlModifier) || !model() || state() == EditingState)
    return QTableView::keyPressEvent(e);
  const QModelIndex from = currentIndex(), to = LastUsedCell();
  if ((e->modifiers() & Qt::ShiftModifier) && from.isValid()) {
    const QModelIndex topLeft = model()->index(std::min(from.row(), to.row()), std::min(from.column(), to.column()));
    const QModelIndex bottomRight = model()->index(std::max(from.row(), to.row()), std::max(from.column(), to.column()));
    selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
  } else {
    selectionModel()->setCurrentIndex(to, QItemSelectionModel::ClearAndSelect);
  }
  scrollTo(to);
  e->accept();
}

QRegion SheetView::PaintRuns(const BorderDelegate& d, const QRegion& dirty) {
  QRegion insides;
  const Sheet& sheet = ed_.Active();
  if (sheet.cells.empty()) return insides;
  QHeaderView* across = horizontalHeader();
  QHeaderView* down = verticalHeader();
  const int lastX = across->length() - across->offset() - 1;
  const int lastY = down->length() - down->offset() - 1;
  // The cells whose text may run into the repainted part: in each of its
  // rows, the cells inside it and the nearest filled cell on either side
  // (a text from further away would have to run over that one).
  std::vector<uint32_t> candidates;
  for (QRect area : dirty) {
    area.setBottom(std::min(area.bottom(), lastY));
    area.setRight(std::min(area.right(), lastX));
    if (area.isEmpty()) continue;
    const int top = down->visualIndexAt(area.top()), left = across->logicalIndexAt(area.left());
    if (top < 0 || left < 0) continue;
    int bottom = down->visualIndexAt(area.bottom()), right = across->logicalIndexAt(area.right());
    if (bottom < 0) bottom = down->count() - 1;
    if (right < 0) right = across->count() - 1;
    for (int v = top; v <= bottom; ++v) {
      const int row = down->logicalIndex(v);
      auto it = sheet.cells.lower_bound(CellKey(row, left));
      for (auto back = it; back != sheet.cells.begin();) {
        --back;
        if (KeyRow(back->first) != row) break;
        if (!back->second.IsBlank()) {
          candidates.push_back(back->first);
          break;
        }
      }
      for (; it != sheet.cells.end() && it->first <= CellKey(row, right); ++it)
        if (it->second.value.kind == Value::Kind::Text) candidates.push_back(it->first);
      for (; it != sheet.cells.end() && KeyRow(it->first) == row; ++it)
        if (!it->second.IsBlank()) {
          candidates.push_back(it->first);
          break;
        }
    }
  }
  if (candidates.empty()) return insides;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  QPainter p(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.widget = this;
  for (uint32_t key : candidates) {
    const int row = KeyRow(key), col = KeyCol(key);
    const Cell* cell = sheet.Find(row, col);
    if (!cell || cell->value.kind != Value::Kind::Text) continue;
    const QModelIndex index = model()->index(row, col);
    option.rect = visualRect(index);
    TextRun run;
    if (!d.Runs(p, option, index, *cell, run)) continue;
    const int y = rowViewportPosition(row), h = rowHeight(row);
    for (int c = run.first; c <= run.last; ++c) {
      const int w = columnWidth(c);
      if (w <= 0) continue;
      // A piece takes the grid's pixel on its right, but for the last one.
      const QRect piece(columnViewportPosition(c), y, c == run.last ? w - 1 : w, h - 1);
      d.PaintRunPiece(p, option, index, *cell, piece, selectionModel()->isSelected(model()->index(row, c)));
    }
    const int x = columnViewportPosition(run.first);
    insides += QRect(x, y, columnViewportPosition(run.last) + columnWidth(run.last) - 1 - x, h - 1);
  }
  return insides;
}

void SheetView::PaintEdges(const QRegion& dirty) {
  const Workbook& wb = ed_.Book();
  // Most sheets draw no edge at all: then no cell needs to look at its
  // neighbours' styles.
  if (std::none_of(wb.styles.begin(), wb.styles.end(), [](const CellStyle& s) {
        return s.left != Edge::Default || s.top != Edge::Default || s.right != Edge::Default ||
               s.bottom != Edge::Default;
      }))
    return;
  QHeaderView* across = horizontalHeader();
  QHeaderView* down = verticalHeader();
  QRect area = dirty.boundingRect() & viewport()->rect();
  area.setBottom(std::min(area.bottom(), down->length() - down->offset() - 1));
  area.setRight(std::min(area.right(), across->length() - across->offset() - 1));
  if (area.isEmpty()) return;
  int top = down->logicalIndexAt(area.top()), left = across->logicalIndexAt(area.left());
  if (top < 0 || left < 0) return;
  int bottom = down->logicalIndexAt(area.bottom()), right = across->logicalIndexAt(area.right());
  if (bottom < 0) bottom = down->count() - 1;
  if (right < 0) right = across->count() - 1;
  // Lines of the cells around the area reach into it: a heavy line stands
  // over the grid's pixel on both sides.
  top = std::max(0, top - 1), left = std::max(0, left - 1);
  bottom = std::min(kMaxRows - 1, bottom + 1), right = std::min(kMaxCols - 1, right + 1);
  const Sheet& sheet = ed_.Active();
  auto inside = [&](int r1, int c1, int r2, int c2) {
    for (const Range& m : sheet.merges)
      if (m.Contains(r1, c1) && m.Contains(r2, c2)) return true;
    return false;
  };
  auto own = [&](int r, int c) -> const CellStyle* {
    const Cell* cell = sheet.Find(r, c);
    return cell ? &wb.StyleOf(*cell) : nullptr;
  };
  const bool rtl = !isLeftToRight();
  const QColor paper = viewport()->palette().color(QPalette::Base);
  auto ink = [&](uint8_t colour) { return NumberedColour(wb, colour, 0x000000); };
  QPainter p(viewport());
  // Each line once, on the grid's pixel after its cell (right to left, the
  // table's grid stands on the cell's left pixel); the sheet's first
  // column and row draw their own left and top lines inside their cells.
  for (int r = top; r <= bottom; ++r) {
    const int h = rowHeight(r);
    if (h <= 0) continue;
    const int y0 = rowViewportPosition(r), y1 = y0 + h - 1;
    for (int c = left; c <= right; ++c) {
      const int w = columnWidth(c);
      if (w <= 0) continue;
      const int x0 = columnViewportPosition(c), x1 = x0 + w - 1;
      const int fromX = rtl ? x0 : c == 0 ? x0 : x0 - 1, toX = rtl && c > 0 ? x1 + 1 : x1;
      const int fromY = r == 0 ? y0 : y0 - 1;
      uint8_t colour = kEdgeColour;
      if (Edge e = ed_.LineRightOf(r, c, &colour); e != Edge::Default && !inside(r, c, r, c + 1))
        PaintEdgeLine(p, e, rtl ? x0 : x1, fromY, y1, true, false, ink(colour), paper);
      if (Edge e = ed_.LineBelow(r, c, &colour); e != Edge::Default && !inside(r, c, r + 1, c))
        PaintEdgeLine(p, e, y1, fromX, toX, false, false, ink(colour), paper);
      if (c == 0)
        if (const CellStyle* s = own(r, 0); s && s->left != Edge::Default)
          PaintEdgeLine(p, s->left, rtl ? x1 : x0, fromY, y1, true, !rtl, ink(s->leftColour), paper);
      if (r == 0)
        if (const CellStyle* s = own(0, c); s && s->top != Edge::Default)
          PaintEdgeLine(p, s->top, y0, fromX, toX, false, true, ink(s->topColour), paper);
    }
  }
}

void SheetView::PaintGrid(const QRegion& dirty, const QRegion& runs) {
  // The lines the table would draw after its cells: below each row and
  // right of each column across the repainted part, not through merged
  // areas (whose top and left line stay when they start on the first row).
  QHeaderView* across = horizontalHeader();
  QHeaderView* down = verticalHeader();
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QColor colour = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
  QPainter p(viewport());
  QRegion open = viewport()->rect();
  bool cut = false;
  for (const Range& m : ed_.Active().merges) {
    if (rowSpan(m.top, m.left) <= 1 && columnSpan(m.top, m.left) <= 1) continue;
    QRect rect = visualRect(model()->index(m.top, m.left));
    if (!rect.intersects(viewport()->rect())) continue;
    if (m.top == 0) rect.adjust(1, 1, 0, 0);
    open -= rect;
    cut = true;
  }
  // Nor across the cells a text runs over.
  if (!runs.isEmpty()) {
    open -= runs;
    cut = true;
  }
  if (cut) p.setClipRegion(open);
  const int lastX = across->length() - across->offset() - 1;
  const int lastY = down->length() - down->offset() - 1;
  for (QRect area : dirty) {
    area.setBottom(std::min(area.bottom(), lastY));
    area.setRight(std::min(area.right(), lastX));
    if (area.isEmpty()) continue;
    const int top = down->visualIndexAt(area.top()), left = across->visualIndexAt(area.left());
    if (top < 0 || left < 0) continue;
    int bottom = down->visualIndexAt(area.bottom()), right = across->visualIndexAt(area.right());
    if (bottom < 0) bottom = down->count() - 1;
    if (right < 0) right = across->count() - 1;
    for (int v = top; v <= bottom; ++v) {
      const int row = down->logicalIndex(v);
      const int y = rowViewportPosition(row) + rowHeight(row) - 1;
      p.fillRect(QRect(area.left(), y, area.width(), 1), colour);
    }
    for (int h = left; h <= right; ++h) {
      const int col = across->logicalIndex(h);
      const int x = columnViewportPosition(col) + columnWidth(col) - 1;
      p.fillRect(QRect(x, area.top(), 1, area.height()), colour);
    }
  }
}

void BorderDelegate::NewPaint() {
  device_ = nullptr;
  // Only what a few screens show is kept: after that many cells (a long
  // scroll), start again.
  if (shaped_.size() > 8192) shaped_.clear();
}

namespace {

// One line of text laid out as the grid lays out a cell's.
void LayOut(QTextLayout& layout, Qt::LayoutDirection direction, qreal& width, qreal& height, qreal& advance) {
  QTextOption textOption;
  textOption.setTextDirection(direction);
  layout.setTextOption(textOption);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  width = line.naturalTextWidth();
  height = line.ascent() + line.descent();
  advance = line.horizontalAdvance();
}

// The characters numbers are shown in.
constexpr char16_t kFigures[] = u"0123456789.,-+E%";
constexpr size_t kFigureCount = std::size(kFigures) - 1;

int FigureIndex(QChar c) {
  for (size_t i = 0; i < kFigureCount; ++i)
    if (c.unicode() == kFigures[i]) return int(i);
  return -1;
}

// The figures in an order in which every ordered pair of them stands side
// by side once (a de Bruijn sequence of order 2).
QString PairsOnce() {
  QString out;
  std::array<size_t, 3> a{};
  // The usual construction by Lyndon words, for words of two letters.
  std::function<void(size_t, size_t)> extend = [&](size_t t, size_t p) {
    if (t > 2) {
      if (2 % p == 0)
        for (size_t j = 1; j <= p; ++j) out += QChar(kFigures[a[j]]);
      return;
    }
    a[t] = a[t - p];
    extend(t + 1, p);
    for (size_t j = a[t - p] + 1; j < kFigureCount; ++j) {
      a[t] = j;
      extend(t + 1, t);
    }
  };
  extend(1, 1);
  return out + out[0];   // the sequence is a ring: its last pair wraps round
}

}  // namespace

// A font's glyphs for the figures, where the layout puts each one's own
// glyph at the sum of the advances before it and of the kerning between
// each pair: then a number is put together from them instead of shaped,
// which is most of what showing a number costs. Learnt and checked once
// per font against the layout itself: each figure alone, every pair of
// figures (one string holding each pair once, which gives the kerning),
// the width with each figure last, and longer numbers. A font whose
// figures change with more than their neighbour, join or come from
// another font fails the check, and its numbers are laid out.
struct NumberGlyphs {
  bool ok = false;
  QRawFont raw;
  std::array<quint32, kFigureCount> glyph{};
  std::array<qreal, kFigureCount> advance{}, lastExtra{};   // lastExtra: width less advance, when last
  std::array<std::array<qreal, kFigureCount>, kFigureCount> kern{};   // kern[a][b]: b after a moves by it
  qreal baseline = 0, height = 0;

  // The glyphs of `text`; false when a character is no figure.
  bool Compose(const QString& text, QList<quint32>& glyphs, QList<QPointF>& places, qreal& width,
               qreal& sum) const {
    glyphs.resize(text.size());
    places.resize(text.size());
    sum = 0;
    int last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const int at = FigureIndex(text[i]);
      if (at < 0) return false;
      if (last >= 0) sum += kern[size_t(last)][size_t(at)];
      last = at;
      glyphs[i] = glyph[size_t(at)];
      places[i] = QPointF(sum, baseline);
      sum += advance[size_t(at)];
    }
    if (last < 0) return false;
    width = sum + lastExtra[size_t(last)];
    return true;
  }

  explicit NumberGlyphs(const QFont& font) {
    raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return;
    auto layOut = [&](const QString& text, QList<quint32>& glyphs, QList<QPointF>& places, qreal& width, qreal& h,
                      qreal& sum) {
      QTextLayout layout(text, font);
      LayOut(layout, Qt::LeftToRight, width, h, sum);
      const QList<QGlyphRun> runs = layout.glyphRuns();
      if (runs.size() != 1 || runs[0].rawFont() != raw || runs[0].flags() != QGlyphRun::GlyphRunFlags()) return false;
      glyphs = runs[0].glyphIndexes();
      places = runs[0].positions();
      return glyphs.size() == text.size() && places.size() == text.size();
    };
    QList<quint32> glyphs;
    QList<QPointF> places;
    qreal width, h, sum;
    for (size_t i = 0; i < kFigureCount; ++i) {
      if (!layOut(QString(QChar(kFigures[i])), glyphs, places, width, h, sum) || places[0].x() != 0) return;
      if (i == 0) baseline = places[0].y(), height = h;
      if (places[0].y() != baseline || h != height) return;
      glyph[i] = glyphs[0];
      advance[i] = sum;
      lastExtra[i] = width - sum;
    }
    // Every ordered pair of figures once, in one string (a de Bruijn
    // sequence): how far the layout moves each figure after another.
    const QString pairs = PairsOnce();
    if (!layOut(pairs, glyphs, places, width, h, sum)) return;
    for (qsizetype i = 0; i + 1 < pairs.size(); ++i) {
      const size_t a = size_t(FigureIndex(pairs[i])), b = size_t(FigureIndex(pairs[i + 1]));
      kern[a][b] = places[i + 1].x() - places[i].x() - advance[a];
    }
    // Then the whole of what was learnt, against the layout again: the
    // pairs, each figure after another and last, and numbers as a sheet
    // shows them.
    std::vector<QString> checks{pairs};
    for (size_t i = 0; i < kFigureCount; ++i) checks.push_back(QString(QChar(u'5')) + QChar(kFigures[i]));
    for (const char* number : {"-1,234,567.890", "1.11E+111%", "+0.0E-07", "11111111", "%-,.+E9876543210"})
      checks.push_back(QString::fromLatin1(number));
    for (const QString& text : checks) {
      QList<quint32> want;
      QList<QPointF> at;
      qreal wantWidth, wantSum;
      if (!layOut(text, glyphs, places, width, h, sum) || !Compose(text, want, at, wantWidth, wantSum)) return;
      if (glyphs != want || places != at || width != wantWidth || sum != wantSum || h != height) return;
    }
    ok = true;
  }
};

namespace {

// The figures of each font, learnt once while the application lives: they
// depend on the font alone. Let go with the application, while the fonts
// they hold can still be.
const NumberGlyphs& NumberGlyphsOf(const QFont& font, int dpi) {
  using Known = std::map<QString, std::unique_ptr<NumberGlyphs>>;
  static Known* known = nullptr;
  if (!known) {
    known = new Known;
    qAddPostRoutine([] {
      delete known;
      known = nullptr;
    });
  }
  const QString key = font.toString() + QStringLiteral("|%1|%2|%3")
                                            .arg(int(font.kerning()))
                                            .arg(int(font.hintingPreference()))
                                            .arg(dpi);
  auto& slot = (*known)[key];
  if (!slot) slot = std::make_unique<NumberGlyphs>(font);
  return *slot;
}

// Whether glyphs put together, drawn with their origin at `at`, land on the
// pixels the layout's own drawing would put them on. They do when the
// painter moves by whole pixels alone and the origin lies right of and
// below the device's: both ways then round the same sums the same way.
bool GlyphsLandAsLaidOut(const QPainter& p, QPointF at) {
  const QTransform t = p.deviceTransform();
  return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) &&
         at.x() >= 0 && at.y() >= 0;
}

}  // namespace

const NumberGlyphs& BorderDelegate::FiguresOf(const QFont& font) const {
  for (const auto& [known, figures] : figures_)
    if (known.isCopyOf(font)) return *figures;
  const NumberGlyphs& figures = NumberGlyphsOf(font, device_ ? device_->logicalDpiY() : 0);
  figures_.emplace_back(font, &figures);
  return figures;
}

const BorderDelegate::Shaped& BorderDelegate::ShapedText(const QString& text, const QFont& font,
                                                         Qt::LayoutDirection direction, int row, int col,
                                                         bool layout) const {
  // Laid out once: the width decides both the alignment and how far text
  // runs on; the painter's own text call would lay it out a second time.
  std::unique_ptr<Shaped>& slot = shaped_[uint64_t(uint32_t(row)) << 32 | uint32_t(col)];
  if (slot && slot->direction == direction && slot->text == text && slot->font == font && (slot->layout || !layout))
    return *slot;
  slot = std::make_unique<Shaped>(text, font, direction);
  Shaped& s = *slot;
  // Right to left, a number's sign and digits trade places: laid out.
  if (!layout && direction == Qt::LeftToRight && !font.underline() && !font.strikeOut() && !font.overline() &&
      FigureIndex(text[0]) >= 0) {
    const NumberGlyphs& figures = FiguresOf(font);
    QList<quint32> glyphs;
    QList<QPointF> places;
    if (figures.ok && figures.Compose(text, glyphs, places, s.width, s.advance)) {
      s.height = figures.height;
      s.glyphs.setRawFont(figures.raw);
      s.glyphs.setGlyphIndexes(glyphs);
      s.glyphs.setPositions(places);
      return s;
    }
  }
  s.layout = std::make_unique<QTextLayout>(text, font);
  LayOut(*s.layout, direction, s.width, s.height, s.advance);
  return s;
}

const QFont& BorderDelegate::DeviceFont(const QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                                        const Cell& c) const {
  if (p.device() != device_) {
    device_ = p.device();
    deviceFonts_.clear();
    haveDeviceFont_.clear();
    figures_.clear();
    // Texts laid out for a device of another resolution do not fit this one.
    if (device_->logicalDpiX() != shapedDpiX_ || device_->logicalDpiY() != shapedDpiY_) {
      shaped_.clear();
      shapedDpiX_ = device_->logicalDpiX();
      shapedDpiY_ = device_->logicalDpiY();
    }
  }
  const auto* model = qobject_cast<const SheetModel*>(index.model());
  const QFont* own = model ? model->StyleFont(c) : nullptr;
  const size_t slot = own ? c.style : 0;
  if (slot >= deviceFonts_.size()) {
    deviceFonts_.resize(slot + 1);
    haveDeviceFont_.resize(slot + 1, false);
  }
  if (!haveDeviceFont_[slot]) {
    deviceFonts_[slot] = QFont(own ? *own : option.font, p.device());
    haveDeviceFont_[slot] = true;
  }
  return deviceFonts_[slot];
}

QString BorderDelegate::OneLine(const QString& raw) {
  QString text = raw;
  // One line: line breaks and tabs show as spaces. U+009C ends what shows,
  // as with the painter's own text call, which takes what follows it for
  // a shorter variant of the text.
  if (qsizetype cut = text.indexOf(QChar(0x9C)); cut >= 0) text.truncate(cut);
  for (QChar& ch : text)
    if (ch == u'\n' || ch == u'\r' || ch == u'\t') ch = u' ';
  return text;
}

qreal BorderDelegate::TextWidth(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                                const Cell& c) const {
  const QString text = OneLine(QString::fromStdString(ed_.Book().Shown(c).text));
  if (text.isEmpty()) return 0;
  const Shaped& shaped = ShapedText(text, DeviceFont(p, option, index, c), p.layoutDirection(), index.row(),
                                    index.column());
  // Trailing spaces count too: the laid-out width leaves them out.
  return std::max(shaped.width, shaped.advance);
}

namespace {
constexpr int kPad = 3;   // between a cell's text and its edges
}  // namespace

bool BorderDelegate::Runs(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index, const Cell& cell,
                          TextRun& run) const {
  const auto* view = dynamic_cast<const SheetView*>(option.widget);
  if (!view || !view->RunsText()) return false;
  const int row = index.row(), col = index.column();
  const Sheet& sheet = ed_.Active();
  RunWay way;
  if (!RunWayOf(ed_.Book(), sheet, row, col, cell, way)) return false;
  // Widths with the grid's pixel: the text's padding on both sides and
  // that pixel make what a column must give it.
  const QHeaderView* across = view->horizontalHeader();
  const double need = TextWidth(p, option, index, cell) + 2 * kPad + 1;
  if (need <= across->sectionSize(col)) return false;
  run = SpreadText(
      col, way, need, [&](int c) { return double(across->sectionSize(c)); },
      [&](int c) { return FreeForText(sheet, row, c); });
  return run.first != run.last;
}

void BorderDelegate::PaintRunPiece(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const Cell& cell, const QRect& piece, bool selected) const {
  const Piece part{piece, selected};
  PaintText(p, option, index, cell, &part);
}

void BorderDelegate::PaintText(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                               const Cell& cell, const Piece* piece) const {
  const Workbook& wb = ed_.Book();
  const ShownValue shown = wb.Shown(cell);
  QString text = OneLine(QString::fromStdString(shown.text));
  if (text.isEmpty()) return;
  const QFont& font = DeviceFont(p, option, index, cell);
  const Shaped* shaped = &ShapedText(text, font, p.layoutDirection(), index.row(), index.column());
  const QRect area = option.rect.adjusted(kPad, 0, -kPad, 0);
  if (cell.value.kind == Value::Kind::Number && (shown.overflow || shaped->width > area.width())) {
    // A number too wide for its cell: fewer digits, or "#", as on paper.
    const QFontMetricsF metrics(font, p.device());
    text = FittedText(wb, cell, shown, text, area.width(), [&](const QString& t) { return metrics.horizontalAdvance(t); });
    if (text.isEmpty()) return;
    shaped = &ShapedText(text, font, p.layoutDirection(), index.row(), index.column());
  }
  const qreal width = shaped->width;
  const qreal height = shaped->height;

  const bool selected = piece ? piece->selected : bool(option.state & QStyle::State_Selected);
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const HAlign align = SheetModel::Displayed(wb, &cell);
  QColor colour = option.palette.color(group, QPalette::Text);
  if (selected) {
    colour = option.palette.color(group, QPalette::HighlightedText);
  } else {
    const QColor own = SheetModel::TextColour(wb, cell, shown);
    if (own.isValid()) colour = own;
  }
  const QRectF r(area);
  const qreal yoff = (r.height() - height) / 2;
  // Right to left, left and right swap sides, as in the painter's own text call.
  const bool rtl = p.layoutDirection() == Qt::RightToLeft;
  const bool toRight = align == HAlign::Right ? !rtl : align != HAlign::Center && rtl;
  const qreal xoff = toRight ? r.width() - width : align == HAlign::Center ? (r.width() - width) / 2 : 0;
  const qreal advance = shaped->advance;
  const qreal lineX = toRight ? r.width() - advance : align == HAlign::Center ? (r.width() - advance) / 2 : 0;
  p.save();
  p.setPen(colour);
  if (piece) {
    p.setClipRect(piece->clip);
  } else {
    p.setClipRect(option.rect);
    // A number wider or taller than its area is cut at the area's edges;
    // a text that cannot run on, at its cell's.
    if (cell.value.kind != Value::Kind::Text && !r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height)))
      p.setClipRect(r, Qt::IntersectClip);
  }
  const QPointF at(r.x() + lineX, r.y() + yoff);
  if (!shaped->layout && !GlyphsLandAsLaidOut(p, at))
    shaped = &ShapedText(text, font, p.layoutDirection(), index.row(), index.column(), true);
  if (shaped->layout) shaped->layout->lineAt(0).draw(&p, at);
  else p.drawGlyphRun(at, shaped->glyphs);
  p.restore();
}

void BorderDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Cells are painted here rather than through the style's item panels: a
  // grid shows hundreds of them at once and only needs a fill, a text and
  // the cell cursor. A text that runs on over its neighbours is the view's
  // to paint, after every cell it covers; the cells' edges too.
  const Workbook& wb = ed_.Book();
  const Cell* cell = ed_.Active().Find(index.row(), index.column());
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  if (selected) p->fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
  else if (cell) PaintFill(*p, option.rect, wb, wb.StyleOf(*cell).fill);
  TextRun run;
  if (cell && !cell->value.IsEmpty() && !Runs(*p, option, index, *cell, run)) PaintText(*p, option, index, *cell);
  if (option.state & QStyle::State_HasFocus) {
    p->save();
    p->setPen(QPen(option.palette.color(group, QPalette::Text), 1, Qt::DotLine));
    p->drawRect(option.rect.adjusted(1, 1, -2, -2));
    p->restore();
  }
}

}  // namespace sheetwindow
