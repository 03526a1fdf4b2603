#include "sheet/window/sheetmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QHeaderView>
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

void PaintFill(QPainter& p, const QRectF& r, const Workbook& wb, const Fill& fill) {
  if (fill.pattern == kNoFill || fill.pattern > kLastPattern) return;
  auto colour = [&](int number, uint32_t automatic) {
    uint32_t c = wb.ColourOf(number, automatic);
    return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF);
  };
  const QColor fore = colour(fill.fore, 0x000000), back = colour(fill.back, 0xFFFFFF);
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

void DrawEdge(QPainter& p, Edge e, QPointF a, QPointF b, bool vertical) {
  if (e == Edge::Default) return;
  QPen pen(Qt::black);
  pen.setWidthF(e == Edge::Thick ? 2.5 : 1.0);
  p.setPen(pen);
  if (e == Edge::Double) {
    QPointF off = vertical ? QPointF(1.5, 0) : QPointF(0, 1.5);
    p.drawLine(a - off, b - off);
    p.drawLine(a + off, b + off);
  } else {
    p.drawLine(a, b);
  }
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
  if (auto* d = dynamic_cast<BorderDelegate*>(itemDelegate())) d->NewPaint();
  QTableView::paintEvent(e);
  if (ownGrid_ && showGrid()) PaintGrid(e->region());
}

void SheetView::PaintGrid(const QRegion& dirty) {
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
  edges_ = -1;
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

void BorderDelegate::PaintText(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                               const Cell& cell) const {
  const Workbook& wb = ed_.Book();
  const Sheet& sheet = ed_.Active();
  const ShownValue shown = wb.Shown(cell);
  const QString raw = QString::fromStdString(shown.text);
  QString text = raw;
  // One line: line breaks and tabs show as spaces. U+009C ends what shows,
  // as with the painter's own text call, which takes what follows it for
  // a shorter variant of the text.
  if (qsizetype cut = text.indexOf(QChar(0x9C)); cut >= 0) text.truncate(cut);
  for (QChar& ch : text)
    if (ch == u'\n' || ch == u'\r' || ch == u'\t') ch = u' ';
  if (text.isEmpty()) return;
  const QFont& font = DeviceFont(p, option, index, cell);
  const Shaped* shaped = &ShapedText(text, font, p.layoutDirection(), index.row(), index.column());
  const qreal width = shaped->width;
  const qreal height = shaped->height;

  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const int row = index.row(), col = index.column();
  const HAlign align = SheetModel::Displayed(wb, &cell);
  QRect area = option.rect.adjusted(3, 0, -3, 0);
  // Text too wide for its cell runs on over the empty cells to its right,
  // as a spreadsheet shows it; numbers and other alignments stay clipped.
  if (cell.value.kind == Value::Kind::Text && align == HAlign::Left && !sheet.MergeAt(row, col)) {
    int wide = qRound(width);
    // Near the edge, or with trailing spaces (which the laid-out width
    // leaves out), the text's full advance decides.
    if (wide + 1 >= area.width() || raw.back().isSpace()) {
      const auto* model = qobject_cast<const SheetModel*>(index.model());
      const QFont* own = model ? model->StyleFont(cell) : nullptr;
      wide = QFontMetrics(own ? *own : option.font).horizontalAdvance(raw);
    }
    if (wide > area.width()) {
      const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
      int right = option.rect.right();
      for (int c = col + 1; c < kMaxCols && right - option.rect.left() < wide + 6; ++c) {
        const Cell* next = sheet.Find(row, c);
        if (next && !next->value.IsEmpty()) break;
        right += view ? view->visualRect(index.sibling(row, c)).width() : option.rect.width();
      }
      area.setRight(right - 3);
    }
  }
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
  p.setClipRect(area.adjusted(-3, 0, 3, 0));
  // Text wider or taller than its area is cut at the area's edges.
  if (!r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height))) p.setClipRect(r, Qt::IntersectClip);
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
  // the cell cursor.
  const Workbook& wb = ed_.Book();
  const Cell* cell = ed_.Active().Find(index.row(), index.column());
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  if (selected) p->fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
  else if (cell) PaintFill(*p, option.rect, wb, wb.StyleOf(*cell).fill);
  if (cell && !cell->value.IsEmpty()) PaintText(*p, option, index, *cell);
  if (option.state & QStyle::State_HasFocus) {
    p->save();
    p->setPen(QPen(option.palette.color(group, QPalette::Text), 1, Qt::DotLine));
    p->drawRect(option.rect.adjusted(1, 1, -2, -2));
    p->restore();
  }
  // Most sheets draw no edge at all: then no cell needs to look at its
  // neighbours' styles.
  if (edges_ < 0)
    edges_ = std::any_of(wb.styles.begin(), wb.styles.end(), [](const CellStyle& s) {
      return s.left != Edge::Default || s.top != Edge::Default || s.right != Edge::Default || s.bottom != Edge::Default;
    });
  if (!edges_) return;
  const QRectF r = QRectF(option.rect).adjusted(0, 0, -1, -1);
  int row = index.row(), col = index.column();
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  // Each cell draws the lines on its right and bottom; the first row and
  // column draw their top and left too.
  DrawEdge(*p, ed_.LineRightOf(row, col), r.topRight(), r.bottomRight(), true);
  DrawEdge(*p, ed_.LineBelow(row, col), r.bottomLeft(), r.bottomRight(), false);
  if (col > 0) {
    Edge left = ed_.LineRightOf(row, col - 1);
    if (left != Edge::Default) DrawEdge(*p, left, r.topLeft(), r.bottomLeft(), true);
  }
  if (row > 0) {
    Edge top = ed_.LineBelow(row - 1, col);
    if (top != Edge::Default) DrawEdge(*p, top, r.topLeft(), r.topRight(), false);
  }
  p->restore();
}

}  // namespace sheetwindow
