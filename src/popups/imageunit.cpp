#include "popups/imageunit.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "ui/placement.h"
#include "popups/effecthost.h"

namespace popups {

namespace {

// Transparent parts of a picture show a chessboard, so that a reader sees
// they are transparent rather than white.
QPixmap OnChessboard(const QImage& picture) {
  if (!picture.hasAlphaChannel()) return QPixmap::fromImage(picture);
  constexpr int kSquare = 8;
  QImage board(picture.size(), QImage::Format_RGB32);
  QPainter p(&board);
  for (int y = 0; y < board.height(); y += kSquare)
    for (int x = 0; x < board.width(); x += kSquare)
      p.fillRect(x, y, kSquare, kSquare, ((x + y) / kSquare) % 2 ? QColor(204, 204, 204) : QColor(Qt::white));
  p.drawImage(0, 0, picture);
  p.end();
  return QPixmap::fromImage(board);
}

}  // namespace

Timageform::Timageform(QWidget* mainForm) : QDialog(mainForm) {
  setWindowTitle("Image Display");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  for (QLabel** view : {&ie, &iem}) {
    *view = new QLabel(this);
    (*view)->setAlignment(Qt::AlignCenter);
    (*view)->setCursor(Qt::PointingHandCursor);
    (*view)->setToolTip("Click the image to close this window");
    (*view)->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  iem->hide();
}

Timageform::~Timageform() {
  if (movie_) movie_->stop();
  iem->setMovie(nullptr);
  movie_.reset();
  buffer_.reset();
}

bool Timageform::LoadImageStream(base::MemoryStream& picture, const std::string& ext, int pos) {
  return Load(picture.Bytes(), ext, pos);
}

bool Timageform::LoadImageFile(const std::string& path, int pos) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return Load(std::move(bytes), base::LowerCase(base::ExtractFileExt(path)), pos);
}

bool Timageform::Load(std::string bytes, const std::string& ext, int pos) {
  pos_ = pos;
  bytes_ = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QLabel* view = ie;
  if (ext == ".gif") {
    ie->hide();
    iem->show();
    view = iem;
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::ReadOnly);
    movie_ = std::make_unique<QMovie>(buffer_.get(), QByteArray("gif"));
    if (movie_->isValid() && movie_->jumpToFrame(0)) pictureSize_ = movie_->currentImage().size();
    iem->setMovie(movie_.get());
    if (!pictureSize_.isEmpty()) movie_->start();
  } else {
    iem->hide();
    ie->show();
    QImage img = QImage::fromData(bytes_);
    pictureSize_ = img.size();
    if (!img.isNull()) ie->setPixmap(OnChessboard(img));
  }
  // A picture that does not decode leaves an empty view; the opener shows
  // no window for it.
  QSize client = pictureSize_.isEmpty() ? QSize(0, 0) : pictureSize_;
  setFixedSize(client.width() + 2, client.height() + 2);
  view->setGeometry(1, 1, client.width(), client.height());
  // Centred now that the size is known; a position code moves it on show.
  ui::CenterOverForm(*this, parentWidget());
  return true;
}

void Timageform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
  PlayShowEffect(*this);
}

void Timageform::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  close();
}

void Timageform::done(int result) {
  // A second click during the closing effect must not start it again.
  if (closing_) return;
  closing_ = true;
  PlayHideEffectAndWait(*this);
  if (movie_) movie_->stop();
  QDialog::done(result);
}

}  // namespace popups
