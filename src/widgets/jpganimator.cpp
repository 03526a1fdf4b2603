/*
 * Runs a slide show: FormInit cuts the parameter, places the window, shows the first picture and
 * starts the timer, whose ticks advance the index and call DisplayImage. That method reads and
 * decodes a member into shown_, and Present scales shown_ into the label, again after a resize. A
 * step that brings no picture leaves shown_ alone. A left click closes the window, and done()
 * stops the timer.
 */
#include "widgets/jpganimator.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include "ui/placement.h"
#include "ui/waitcursor.h"

namespace widgets {

Tjpganimatorfrm::Tjpganimatorfrm(MemberReader read, QWidget* parent) : QDialog(parent), read_(std::move(read)) {
  setWindowTitle("JPEG Animator");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  resize(640, 480);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));  // silver
  setPalette(pal);
  setAutoFillBackground(true);
  ie = new QLabel(this);
  ie->setAlignment(Qt::AlignCenter);
  ie->setCursor(Qt::PointingHandCursor);
  // Clicks on the picture must pass through the label to the dialog, whose mousePressEvent closes
  // it.
  ie->setAttribute(Qt::WA_TransparentForMouseEvents);
  ie->setGeometry(rect());
  Timer1.setSingleShot(false);
  connect(&Timer1, &QTimer::timeout, this, &Tjpganimatorfrm::Timer1Timer);
}

void Tjpganimatorfrm::FormInit(const std::string& param, int pos) {
  param_ = CutAnimator(param);
  index_ = 0;
  // A window filling the work area has no other place to go.
  if (param_.fullScreen)
    ui::FillWorkArea(*this);
  else
    ui::PlaceByCodeOr(*this, pos, ui::PlacementRule::Widget, QPoint(0, 0));
  DisplayImage();
  Timer1.start(param_.seconds * 1000);
}

void Tjpganimatorfrm::Timer1Timer() {
  // Stopped while the picture is read and decoded, so the full interval starts only once it is on
  // show.
  Timer1.stop();
  // With a count of 3 the index runs 0, 1, 2, 0. The test keeps a count of 0 from dividing by
  // zero.
  if (param_.count > 0) index_ = (index_ + 1) % param_.count;
  DisplayImage();
  Timer1.start(param_.seconds * 1000);
}

void Tjpganimatorfrm::DisplayImage() {
  // An empty name, or one the book does not hold, keeps what is on show.
  const std::string& name = param_.NameAt(index_);
  if (name.empty() || !read_) return;
  ui::WaitCursor wait;
  std::string bytes;
  if (!read_(name, bytes)) return;
  QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                                    "JPG");
  if (picture.isNull()) return;
  // Kept unscaled, so each resize works from the full picture and not from an already shrunken
  // copy.
  shown_ = std::move(picture);
  Present();
}

void Tjpganimatorfrm::Present() {
  if (shown_.isNull()) return;
  const QSize area = size();
  QImage fitted = shown_;
  // Uncentred pictures are stretched to the window, whatever their shape. Centred, a 1280 by 720
  // picture in a 640 by 480 window becomes 640 by 360, and a smaller one is left as it is.
  if (!param_.center) {
    fitted = shown_.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else if (shown_.width() > area.width() || shown_.height() > area.height()) {
    // Pictures at their own size, but one that does not fit is shrunk.
    fitted = shown_.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  ie->setPixmap(QPixmap::fromImage(fitted));
}

void Tjpganimatorfrm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ie->setGeometry(rect());
  Present();
}

void Tjpganimatorfrm::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) close();
}

void Tjpganimatorfrm::done(int result) {
  Timer1.stop();
  QDialog::done(result);
}

}  // namespace widgets
