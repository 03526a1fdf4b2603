// Our stand-in for the image view with vector objects: a picture drawn
// unzoomed (centred when smaller than the view), a background colour around
// it, and box or ellipse objects drawn over it with a settable pen.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

namespace platform {

struct VectorObject {
  enum class Kind { Box, Ellipse } kind = Kind::Box;
  QRect bounds;          // in picture pixels
  bool penVisible = false;
  Qt::PenStyle penStyle = Qt::DashLine;
  QColor penColor;
};

class ImageView : public QWidget {
  Q_OBJECT
 public:
  explicit ImageView(QWidget* parent = nullptr);

  // `visible` is the picture's top-left part that fits the view; `fullSize`
  // is the whole picture's size (the part is placed as the whole would be).
  void SetPicture(const QImage& visible, QSize fullSize);
  void SetPicture(const QImage& picture) { SetPicture(picture, picture.size()); }
  const QImage& VisiblePicture() const { return picture_; }
  QSize PictureSize() const { return fullSize_; }
  bool HasPicture() const { return !picture_.isNull(); }
  void SetBackground(const QColor& c);
  // The colour worked out when first asked for: a picture that fills the
  // view leaves nothing of the background to paint.
  void SetBackgroundLater(std::function<QColor()> colour);
  QColor Background() const;

  std::vector<VectorObject>& Objects() { return objects_; }
  void ObjectsChanged() { update(); }

  // Where the picture's top-left corner lies in the view.
  QPoint PictureOffset() const;
  QPoint ViewToPicture(const QPoint& p) const { return p - PictureOffset(); }

  std::function<void(QPoint)> onClick;      // view coordinates
  std::function<void(QPoint)> onMouseMove;  // view coordinates

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QImage picture_;
  QSize fullSize_;
  mutable QColor background_ = Qt::white;
  mutable std::function<QColor()> backgroundLater_;
  std::vector<VectorObject> objects_;
  bool releaseEndsDoubleClick_ = false;
};

}  // namespace platform
