/*
 * Shows a picture above a formatted text in one window of fixed size. Forminit cuts its parameter
 * into fields, fetches the two members through the window context, and derives the window size
 * from the scaled picture before it places the views. It only stores the position, which showEvent
 * applies, so it has to run before the window is shown.
 */
#include "popups/imagetext.h"

#include <QImage>
#include <QPixmap>
#include <cmath>

#include "base/cutting.h"
#include "platform/qtext.h"
#include "textview/viewerrules.h"
#include "ui/placement.h"

namespace popups {

// Shrinks a picture to the limits and never enlarges it. With bevel 4 and view height 240 the
// limits are 772 by 332: a 1000 x 500 picture first becomes 772 x 386 and then, still too high,
// 664 x 332.
QSize ImageTextPictureSize(QSize picture, int bevel, int viewHeight) {
  const int b = 2 * bevel;
  long double w = picture.width(), h = picture.height();
  // A null image arrives as 0 x 0; leaving here also keeps the ratio below from dividing by zero.
  if (w <= 0 || h <= 0) return QSize(0, 0);
  const long double maxW = 780 - b, maxH = 580 - viewHeight - b, r = w / h;
  if (w > maxW) {
    w = maxW;
    h = std::nearbyint(maxW / r);
  }
  if (h > maxH) {
    h = maxH;
    w = std::nearbyint(maxH * r);
  }
  return QSize(int(w), int(h));
}

Timagetextfrm::Timagetextfrm(const ui::WindowContext& context) : QDialog(context.mainForm), context_(context) {
  setWindowTitle("Display Image with Text");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(494, 424);
  bgpanel = new QFrame(this);
  bgpanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bgpanel->setLineWidth(kBevel);
  bgpanel->setAutoFillBackground(true);
  QPalette pal = bgpanel->palette();
  pal.setColor(QPalette::Window, platform::WinColor(0x00FFF2E6));
  bgpanel->setPalette(pal);
  ImageEn1 = new QLabel(bgpanel);
  ImageEn1->setAlignment(Qt::AlignCenter);
  ImageEn1->setAutoFillBackground(true);
  QPalette white = ImageEn1->palette();
  white.setColor(QPalette::Window, Qt::white);
  ImageEn1->setPalette(white);
  RichText1 = new textview::TRichText(&RVStyle1, bgpanel);
  textview::SetupDocumentView(*RichText1);
  RichText1->OnJump = [this](int id) { RichText1Jump(id); };
}

void Timagetextfrm::RichText1Jump(int jumpId) { textview::OpenJump(*RichText1, jumpId); }

void Timagetextfrm::Forminit(const std::string& param, int pos) {
  std::string rest = param;
  std::string picture = base::TakeField(rest);
  std::string document = base::TakeField(rest);
  // Each TakeField call has taken one field off `rest`, so what remains is the colour.
  ui::ApplyTheme(*bgpanel, rest);

  base::MemoryStream pictureBytes;
  QImage img;
  if (!picture.empty() && context_.GetFromZipAsStream(picture, pictureBytes)) {
    const std::string& b = pictureBytes.Bytes();
    img = QImage::fromData(reinterpret_cast<const uchar*>(b.data()), int(b.size()));
  }
  base::MemoryStream rvfBytes;
  if (!document.empty() && context_.GetFromZipAsStream(document, rvfBytes)) {
    rvfBytes.SetPosition(0);
    RichText1->LoadRVFStream(rvfBytes);
  }
  RichText1->Format();

  const int b = 2 * kBevel;
  area_ = ImageTextPictureSize(img.size(), kBevel, kViewHeight);
  int clientW = area_.isEmpty() ? kNoPictureWidth : area_.width() + b;
  // An area of 664 x 332 gives a client of 672 x 580; an empty one leaves just the bevels and the
  // text.
  int clientH = area_.height() + b + kViewHeight;
  setFixedSize(clientW, clientH);
  bgpanel->setGeometry(0, 0, clientW, clientH);
  ImageEn1->setGeometry(kBevel, kBevel, clientW - b, area_.height());
  // A picture that decoded can still have an empty area: 2000 x 1 scales to height 0, and no
  // pixmap is set.
  if (!img.isNull() && !area_.isEmpty())
    ImageEn1->setPixmap(QPixmap::fromImage(img.scaled(area_, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  RichText1->setGeometry(kBevel, clientH - kBevel - kViewHeight, clientW - b, kViewHeight);
  pos_ = pos;
}

void Timagetextfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCodeOr(*this, pos_, ui::PlacementRule::Widget, ui::WorkArea().topLeft());
}

}  // namespace popups
