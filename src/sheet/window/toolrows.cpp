/*
 * Arranges tool groups in rows that wrap with the window's width and draws the lines between them.
 * Add puts a tool into the current group, a plain widget with its own horizontal layout, and Flow
 * places whole groups without knowing the tools inside. Arrange is the one place that decides the
 * row breaks: heightForWidth uses it to measure and setGeometry to place. paintEvent then works
 * from the geometry that the last placing gave the groups.
 */
#include "sheet/window/toolrows.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <vector>

namespace sheetwindow {

// Lays its items out left to right at their preferred sizes, starting a new
// row where the next item would pass the right edge; items of a row are
// centred on the row's height.
class ToolRows::Flow : public QLayout {
 public:
  Flow(QWidget* parent, int gap) : QLayout(parent), gap_(gap) {}
  // A layout owns its items, so they are deleted here; the group widgets belong to their parent
  // widget.
  ~Flow() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return int(items_.size()); }
  // Qt walks a layout by asking for rising indexes until it gets null, so an index out of range
  // must return null.
  QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[size_t(i)] : nullptr; }
  QLayoutItem* takeAt(int i) override {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = items_[size_t(i)];
    items_.erase(items_.begin() + i);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    Arrange(r, true);
  }
  // One row holding everything.
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      const QSize s = item->sizeHint();
      // The gap goes before each shown group but the first: widths 100 and 60 with a gap of 10
      // give 170.
      w += (w > 0 ? gap_ : 0) + s.width();
      h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
  }
  // As narrow as the widest group, one above the other.
  QSize minimumSize() const override {
    int w = 0;
    for (QLayoutItem* item : items_)
      if (!item->isEmpty()) w = std::max(w, item->sizeHint().width());
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), heightForWidth(w + m.left() + m.right()));
  }
  int Rows() const { return rows_; }
  int Gap() const { return gap_; }

 private:
  // Places the items in `r` (when `place`); returns the height they take.
  int Arrange(const QRect& r, bool place) const {
    const QMargins m = contentsMargins();
    const QRect area = r.marginsRemoved(m);
    int y = area.top(), rows = 0;
    size_t i = 0;
    while (i < items_.size()) {
      // The items of this row, then their places.
      size_t end = i;
      int x = area.left(), height = 0;
      for (; end < items_.size(); ++end) {
        if (items_[end]->isEmpty()) continue;
        const QSize s = items_[end]->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1: an area from 2 to 97 takes a
        // group ending at x = 98. The first group of a row is never refused, so one wider than the
        // window still gets a row and the outer loop moves on.
        if (x > area.left() && x + s.width() > area.right() + 1) break;
        x += s.width() + gap_;
        height = std::max(height, s.height());
      }
      if (place) {
        x = area.left();
        for (size_t k = i; k < end; ++k) {
          if (items_[k]->isEmpty()) continue;
          const QSize s = items_[k]->sizeHint();
          // Centres the group: one 24 high in a row 30 high starts 3 pixels lower.
          items_[k]->setGeometry(QRect(QPoint(x, y + (height - s.height()) / 2), s));
          x += s.width() + gap_;
        }
      }
      if (end > i) ++rows;
      y += height;
      i = end;
      if (i < items_.size()) y += 1;
    }
    // Measuring for some other width must not change the row count, so it is stored only when the
    // items are really placed. It is mutable because Arrange is const.
    if (place) rows_ = rows;
    return y - area.top() + m.top() + m.bottom();
  }

  std::vector<QLayoutItem*> items_;
  int gap_;
  mutable int rows_ = 1;
};

ToolRows::ToolRows(QWidget* parent) : QWidget(parent) {
  QStyleOption option;
  option.initFrom(this);
  const int separator = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, &option, this);
  // The gap is the style's separator width plus 4 pixels, which leaves room for the line that
  // paintEvent draws.
  flow_ = new Flow(this, separator + 4);
  flow_->setContentsMargins(2, 1, 2, 1);
}

void ToolRows::NewGroup() {
  auto* group = new QWidget(this);
  group_ = new QHBoxLayout(group);
  group_->setContentsMargins(0, 0, 0, 0);
  group_->setSpacing(1);
  flow_->addWidget(group);
}

void ToolRows::Add(QWidget* tool) {
  // Tools added before any NewGroup call open the first group themselves.
  if (!group_) NewGroup();
  tool->setParent(group_->parentWidget());
  group_->addWidget(tool);
}

int ToolRows::Rows() const { return flow_->Rows(); }

void ToolRows::paintEvent(QPaintEvent*) {
  // A separator in the gap between two groups of the same row.
  QPainter p(this);
  QStyleOption option;
  option.initFrom(this);
  option.state |= QStyle::State_Horizontal;
  QRect last;
  for (int i = 0; i < flow_->count(); ++i) {
    QWidget* group = flow_->itemAt(i)->widget();
    if (!group || group->isHidden()) continue;
    const QRect g = group->geometry();
    // Groups share a row when their vertical spans overlap and the second lies to the right; after
    // a wrap neither holds, so no line is drawn.
    if (last.isValid() && g.top() < last.bottom() && g.bottom() > last.top() && g.left() > last.right()) {
      const int top = std::min(g.top(), last.top()), bottom = std::max(g.bottom(), last.bottom());
      // Covers just the gap: with one group ending at 99 and the next starting at 110, it runs
      // from x = 100 for 10 pixels.
      option.rect = QRect(last.right() + 1, top + 2, g.left() - last.right() - 1, bottom - top - 3);
      style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &p, this);
    }
    last = g;
  }
}

}  // namespace sheetwindow
