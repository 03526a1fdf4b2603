// The picture-with-text window: a picture member above an RVF member on a
// coloured panel (bevel 4); the view keeps 240 pixels at the bottom. Web
// links in the document open through the shell.
//
// Size rule, b = twice the bevel, the picture w x h, r = w / h:
//   maxW = 780 - b, maxH = 580 - 240 - b
//   w > maxW: w = maxW, h = round(maxW / r); then h > maxH: h = maxH,
//   w = round(maxH * r) (rounding to even); client = w + b by h + b + 240.
// A missing or undecodable picture has no shape to keep: its area is empty
// and the window keeps the width of kNoPictureWidth so the text stays
// readable.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <string>

#include "textview/TextView.h"
#include "rvf/RVStyle.h"
#include "ui/windowcontext.h"

namespace popups {

QSize ImageTextPictureSize(QSize picture, int bevel, int viewHeight);

class Timagetextfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Timagetextfrm(const ui::WindowContext& context);

  // PICTURE 0xE7 RVF 0xE7 COLOUR; codes 0-8 place the window, any other
  // leaves it at the top-left corner of the screen.
  void Forminit(const std::string& param, int pos);
  void RichText1Jump(int jumpId);

  static constexpr int kBevel = 4, kViewHeight = 240, kNoPictureWidth = 300;
  QFrame* bgpanel = nullptr;
  QLabel* ImageEn1 = nullptr;
  rvf::TRVStyle RVStyle1;
  textview::TRichText* RichText1 = nullptr;
  QSize PictureArea() const { return area_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ui::WindowContext context_;
  int pos_ = -1;
  QSize area_;
};

}  // namespace popups
