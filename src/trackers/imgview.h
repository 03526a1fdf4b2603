// The enlarged picture of a tracker record, at its own size, placed to the
// left of the tracker's picture panel and kept inside the work area.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <string>

namespace trackers {

// Where the window's frame goes: its right edge at the panel's left edge,
// its top at the panel's top; then moved into the work area (left, right,
// top, bottom in this order, so a window too big for the area overhangs
// on the left and the top).
QPoint PictureViewPosition(QSize frame, const QRect& panel, const QRect& work);

class Timgviewfrm : public QDialog {
 public:
  explicit Timgviewfrm(QWidget* parent = nullptr);
  // `panel` is the tracker's picture panel in screen coordinates.
  void Forminit(const std::string& jpeg, const QString& caption, const QRect& panel);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QImage picture_;
  QRect panel_;
};

}  // namespace trackers
