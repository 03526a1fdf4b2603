/*
 * Decodes picture bytes into one of two labels, as a still pixmap or a playing movie. Create has
 * to run first, since Load and SetGeometry use the labels it makes. For a GIF the label shows
 * movie_, which reads from buffer_, which reads from bytes_, so all three are kept as members.
 */
#include "popups/pictureviews.h"

#include <QImage>
#include <QPixmap>

namespace popups {

void PictureViews::Create(QWidget* parent) {
  for (QLabel** view : {&ie, &iem}) {
    *view = new QLabel(parent);
    (*view)->setAlignment(Qt::AlignCenter);
    (*view)->setCursor(Qt::PointingHandCursor);
    (*view)->setToolTip("Click the image to close this window");
    (*view)->setAutoFillBackground(true);
    QPalette pal = (*view)->palette();
    pal.setColor(QPalette::Window, Qt::white);
    (*view)->setPalette(pal);
  }
  iem->hide();
}

PictureViews::~PictureViews() {
  if (movie_) movie_->stop();
  // The label lets go of the movie first, then the movie goes before the buffer it reads. `iem` is
  // null if Create never ran.
  if (iem) iem->setMovie(nullptr);
  movie_.reset();
  buffer_.reset();
}

QSize PictureViews::Load(std::string bytes, const std::string& ext) {
  bytes_ = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QSize size;
  if (ext == ".gif") {
    ie->hide();
    iem->show();
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::ReadOnly);
    movie_ = std::make_unique<QMovie>(buffer_.get(), QByteArray("gif"));
    // Decoding frame 0 gives the size before playback starts; if it fails, the size stays empty
    // and the movie isn't started.
    if (movie_->isValid() && movie_->jumpToFrame(0)) size = movie_->currentImage().size();
    iem->setMovie(movie_.get());
    if (!size.isEmpty()) movie_->start();
  } else {
    iem->hide();
    ie->show();
    QImage img = QImage::fromData(bytes_);
    size = img.size();
    if (!img.isNull()) ie->setPixmap(QPixmap::fromImage(img));
  }
  return size;
}

void PictureViews::SetGeometry(const QRect& r) {
  ie->setGeometry(r);
  iem->setGeometry(r);
}

}  // namespace popups
