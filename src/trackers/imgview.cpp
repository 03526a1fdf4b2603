/*
 * Shows one decoded picture in a fixed-size window beside a given panel. Forminit must run before
 * the window is shown, since it sets the picture, the size and the panel that placement and
 * painting use. The position is worked out there and again on show, when the frame may measure
 * differently.
 */
#include "trackers/imgview.h"

#include <QPainter>

#include "trackers/picture.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"

namespace trackers {

QPoint PictureViewPosition(QSize frame, const QRect& panel, const QRect& work) {
  int left = panel.left() - frame.width();
  int top = panel.top();
  // A frame 600 wide beside a panel at x 500 would start at -100; with a work area starting at 0
  // it is moved to 0.
  if (left < work.left()) left = work.left();
  if (left + frame.width() > work.left() + work.width()) left = work.left() + work.width() - frame.width();
  if (top < work.top()) top = work.top();
  if (top + frame.height() > work.top() + work.height()) top = work.top() + work.height() - frame.height();
  return {left, top};
}

Timgviewfrm::Timgviewfrm(QWidget* parent) : QDialog(parent, ui::kPromptWindowFlags) {
  setCursor(Qt::PointingHandCursor);
}

void Timgviewfrm::Forminit(const std::string& jpeg, const QString& caption, const QRect& panel) {
  setWindowTitle(caption);
  picture_ = DecodePictureBytes(jpeg);
  panel_ = panel;
  // Bytes that do not decode give a small white square instead.
  setFixedSize(picture_.isNull() ? QSize(75, 75) : picture_.size());
  ui::PlaceFrame(*this, [this](QSize frame) { return PictureViewPosition(frame, panel_, ui::WorkArea()); });
}

void Timgviewfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ui::PlaceFrame(*this, [this](QSize frame) { return PictureViewPosition(frame, panel_, ui::WorkArea()); });
}

void Timgviewfrm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

}  // namespace trackers
