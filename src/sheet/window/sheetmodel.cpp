#include "sheet/window/sheetmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPen>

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
      // The default style shows in the grid's own font (Arial 10).
      if (!c || c->style == 0 || c->style >= wb.styles.size()) return QVariant();
      if (fonts_.size() <= c->style) {
        fonts_.resize(wb.styles.size());
        haveFont_.resize(wb.styles.size(), false);
      }
      if (!haveFont_[c->style]) {
        fonts_[c->style] = CellFont(wb.styles[c->style].font);
        haveFont_[c->style] = true;
      }
      return fonts_[c->style];
    }
    case Qt::ForegroundRole: {
      if (!c) return QVariant();
      // A colour of the number format ("[Red]") goes before the font's.
      if (!wb.StyleOf(*c).format.empty()) {
        int32_t rgb = wb.Shown(*c).colour;
        if (rgb >= 0) return QColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
      }
      return wb.StyleOf(*c).font.colour >= 0 ? QVariant(PaletteColour(wb, wb.StyleOf(*c).font.colour)) : QVariant();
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

void BorderDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Cells are painted here rather than through the style's item panels: a
  // grid shows hundreds of them at once and only needs a fill, a text and
  // the cell cursor.
  const Sheet& sheet = ed_.Active();
  const Cell* cell = sheet.Find(index.row(), index.column());
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  if (selected) p->fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
  if (cell && !cell->value.IsEmpty()) {
    const QString text = QString::fromStdString(ed_.Book().Shown(*cell).text);
    const QVariant font = index.data(Qt::FontRole);
    const QFont f = font.isValid() ? font.value<QFont>() : option.font;
    const HAlign align = SheetModel::Displayed(ed_.Book(), cell);
    QRect area = option.rect.adjusted(3, 0, -3, 0);
    // Text too wide for its cell runs on over the empty cells to its right,
    // as a spreadsheet shows it; numbers and other alignments stay clipped.
    if (cell->value.kind == Value::Kind::Text && align == HAlign::Left && !sheet.MergeAt(index.row(), index.column())) {
      const QFontMetrics fm(f);
      const int wide = fm.horizontalAdvance(text);
      if (wide > area.width()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        int right = option.rect.right();
        for (int c = index.column() + 1; c < kMaxCols && right - option.rect.left() < wide + 6; ++c) {
          const Cell* next = sheet.Find(index.row(), c);
          if (next && !next->value.IsEmpty()) break;
          right += view ? view->visualRect(index.sibling(index.row(), c)).width() : option.rect.width();
        }
        area.setRight(right - 3);
      }
    }
    QColor colour = option.palette.color(group, QPalette::Text);
    if (selected) {
      colour = option.palette.color(group, QPalette::HighlightedText);
    } else {
      const QVariant fg = index.data(Qt::ForegroundRole);
      if (fg.isValid()) colour = fg.value<QColor>();
    }
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                      (align == HAlign::Right ? Qt::AlignRight : align == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft);
    p->save();
    p->setFont(f);
    p->setPen(colour);
    p->setClipRect(area.adjusted(-3, 0, 3, 0));
    p->drawText(area, flags, text);
    p->restore();
  }
  if (option.state & QStyle::State_HasFocus) {
    p->save();
    p->setPen(QPen(option.palette.color(group, QPalette::Text), 1, Qt::DotLine));
    p->drawRect(option.rect.adjusted(1, 1, -2, -2));
    p->restore();
  }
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
