#include "media/flash/flashunit.h"

#include <QFileInfo>
#include <QStyle>

#include "base/streams.h"
#include "media/flash/flashhost.h"
#include "platform/qtext.h"
#include "ui/placement.h"

namespace media {

Tflashform::Tflashform(QWidget* mainForm) : QDialog(mainForm), mainForm_(mainForm) {
  setWindowTitle("Flash Video Playback");
  // No border icons: the window closes by its Close button or by itself.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  flash = new FlashHost(this);
  Panel1 = new QWidget(this);
  auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
  btnplay = new QPushButton(icon(QStyle::SP_MediaPlay), "", Panel1);
  btnpause = new QPushButton(icon(QStyle::SP_MediaPause), "", Panel1);
  btnstop = new QPushButton(icon(QStyle::SP_MediaStop), "", Panel1);
  btnplay->setToolTip("Play");
  btnpause->setToolTip("Pause");
  btnstop->setToolTip("Stop");
  int x = 1;
  for (QPushButton* b : {btnplay, btnpause, btnstop}) {
    b->setGeometry(x, 1, 25, 25);
    x += 26;
  }
  btnclose = new QPushButton("Close", Panel1);
  btnclose->resize(60, 25);
  connect(btnplay, &QPushButton::clicked, this, &Tflashform::btnplayClick);
  connect(btnpause, &QPushButton::clicked, this, &Tflashform::btnpauseClick);
  connect(btnstop, &QPushButton::clicked, this, &Tflashform::btnstopClick);
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  connect(&Timer1, &QTimer::timeout, this, &Tflashform::Timer1Timer);
  connect(flash, &FlashHost::readyStateChanged, this, &Tflashform::ReadyStateChange);
  // Covers the area, web view and all, until the movie is ready.
  lblloading = new QLabel("Loading...", this);
  lblloading->setAlignment(Qt::AlignCenter);
  lblloading->setAutoFillBackground(true);
  lblloading->hide();
  setFixedSize(550, 507);
}

Tflashform::~Tflashform() = default;

bool Tflashform::FormInit(const std::string& path, int pos) {
  pos_ = pos;
  QFileInfo info(platform::PathToQ(path));
  if (path.empty() || !info.isFile()) return false;
  flash->Stop();
  flash->Rewind();
  std::string bits;
  LoadHeader(path, bits);
  int w = std::min(MovieWidth(bits), 640), h = std::min(MovieHeight(bits), 480);
  // A header that gives no area keeps the design size, so Close stays in reach.
  if (w > 0 && h > 0) setFixedSize(w, h + kBarHeight);
  ui::CenterOverForm(*this, mainForm_);

  // The player takes no movie over 64 MiB; a larger file is not read whole.
  movie_.clear();
  if (info.size() <= static_cast<qint64>(kMaxMovieBody)) base::ReadWholeFile(path, movie_);
  timeline_ = ReadTimeline(movie_);
  // Until the movie is ready only Close works.
  Timer1.stop();
  btnplay->setEnabled(false);
  btnpause->setEnabled(false);
  btnstop->setEnabled(false);
  paused_ = false;
  closed_ = false;
  loading_ = true;
  loadStarted_ = false;
  lblloading->show();
  lblloading->raise();
  if (isVisible()) QMetaObject::invokeMethod(this, &Tflashform::StartLoad, Qt::QueuedConnection);
  return true;
}

void Tflashform::StartLoad() {
  if (!loading_ || loadStarted_ || closed_) return;
  loadStarted_ = true;
  // "Loading..." is on the screen before the web engine starts, which takes
  // a while the first time.
  repaint();
  flash->LoadBytes(movie_);  // the bytes go with this call
  movie_ = std::string();
  if (flash->ReadyState() < 0) ReadyStateChange(-1);
}

void Tflashform::ReadyStateChange(int state) {
  if (!loading_ || closed_) return;
  if (state != 4 && state >= 0) return;
  loading_ = false;
  lblloading->hide();
  if (state == 4) return btnplayClick();
  // Nothing to play: an empty area until the reader closes the window.
  flash->Unload();
}

void Tflashform::StartClock() {
  if (!clock_.isValid()) clock_.start();
}

void Tflashform::StopClock() {
  if (clock_.isValid()) playedMs_ += clock_.elapsed();
  clock_.invalidate();
}

bool Tflashform::Playing() const {
  // While the movie reloads (Play after Stop) it is on its way to playing.
  if (flash->ReadyState() >= 0 && flash->ReadyState() < 4) return true;
  if (!flash->IsPlaying()) return false;
  if (timeline_.stopFrame <= 0) return true;
  double rate = timeline_.frameRate > 0 ? timeline_.frameRate : 60;
  qint64 played = playedMs_ + (clock_.isValid() ? clock_.elapsed() : 0);
  return played < static_cast<qint64>(timeline_.stopFrame * 1000.0 / rate);
}

void Tflashform::btnplayClick() {
  flash->Play();
  StartClock();
  Timer1.start(200);
  btnplay->setEnabled(false);
  btnpause->setEnabled(true);
  btnstop->setEnabled(true);
}

void Tflashform::btnpauseClick() {
  if (!paused_) {
    Timer1.stop();
    flash->Stop();
    StopClock();
    paused_ = true;
  } else {
    paused_ = false;
    flash->Play();
    StartClock();
    Timer1.start(200);
  }
}

void Tflashform::btnstopClick() {
  Timer1.stop();
  flash->Stop();
  flash->Rewind();
  StopClock();
  playedMs_ = 0;
  paused_ = false;
  btnpause->setEnabled(false);
  btnstop->setEnabled(false);
  btnplay->setEnabled(true);
}

void Tflashform::Timer1Timer() {
  if (Playing()) return;
  Timer1.stop();
  reject();
}

void Tflashform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
  // The movie loads into the window once it is up, never before it shows.
  if (loading_ && !loadStarted_) QMetaObject::invokeMethod(this, &Tflashform::StartLoad, Qt::QueuedConnection);
}

void Tflashform::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  flash->setGeometry(0, 0, width(), height() - kBarHeight);
  lblloading->setGeometry(flash->geometry());
  Panel1->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
  btnclose->move(Panel1->width() - 1 - btnclose->width(), 1);
}

void Tflashform::done(int result) {
  // Closing is allowed while the movie still loads: what arrives later is
  // not played.
  closed_ = true;
  loading_ = false;
  Timer1.stop();
  if (flash->IsPlaying()) flash->Stop();
  flash->Unload();
  QDialog::done(result);
}

}  // namespace media
