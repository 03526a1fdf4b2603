#include "platform/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::SetPicture(const QImage& visible, QSize fullSize) {
  picture_ = visible;
  fullSize_ = visible.isNull() ? QSize() : fullSize;
  update();
}

void ImageView::SetBackground(const QColor& c) {
  background_ = c;
  backgroundLater_ = nullptr;
  update();
}

void ImageView::SetBackgroundLater(std::function<QColor()> colour) {
  backgroundLater_ = std::move(colour);
  update();
}

QColor ImageView::Background() const {
  if (backgroundLater_) {
    QColor c = backgroundLater_();
    backgroundLater_ = nullptr;
    if (c.isValid()) background_ = c;
  }
  return background_;
}

QPoint ImageView::PictureOffset() const {
  if (picture_.isNull()) return QPoint(0, 0);
  int x = fullSize_.width() < width() ? (width() - fullSize_.width()) / 2 : 0;
  int y = fullSize_.height() < height() ? (height() - fullSize_.height()) / 2 : 0;
  return QPoint(x, y);
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPoint off = PictureOffset();
  if (!QRect(off, picture_.size()).contains(rect())) p.fillRect(rect(), Background());
  if (!picture_.isNull()) p.drawImage(off, picture_);
  p.setBrush(Qt::NoBrush);
  for (const auto& o : objects_) {
    if (!o.penVisible) continue;
    QPen pen(o.penColor, 1, o.penStyle);
    p.setPen(pen);
    // Right and bottom edges lie outside the object, as in its hit region.
    QRect r = o.bounds.translated(off).adjusted(0, 0, -1, -1);
    if (o.kind == VectorObject::Kind::Box) p.drawRect(r);
    else p.drawEllipse(r);
  }
}

// A double click arrives as press, release, double-click, release: the
// first release already clicked, so the second must not click again (a
// PAGE= hotspot would otherwise turn two screens).
void ImageView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) releaseEndsDoubleClick_ = true;
}

void ImageView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (releaseEndsDoubleClick_) {
    releaseEndsDoubleClick_ = false;
    return;
  }
  if (onClick) onClick(e->position().toPoint());
}

void ImageView::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove(e->position().toPoint());
}

}  // namespace platform
