/*
 * Plays one video file in a dialog with its own button bar. FormInit stores the path and arms
 * Timer1, whose single shot goes through btnplayClick just like a press of Play. That builds a new
 * player on video_, and the other buttons act on that player while SetButtons keeps the bar in
 * step. Release is the one teardown path, shared by a new Play, closing and destruction.
 */
#include "media/bassvideo.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <memory>

#include "platform/qtext.h"
#include "ui/placement.h"

namespace media {

Tbassvideofrm::Tbassvideofrm(QWidget* mainForm) : QDialog(mainForm) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint);
  setWindowTitle("Video Playback");
  // The bar takes 31 of the 511 pixels, so the picture area opens at 640 x 480.
  resize(640, 511);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  Panel1 = new QWidget(this);
  Panel1->setAutoFillBackground(true);
  QPalette black = Panel1->palette();
  black.setColor(QPalette::Window, Qt::black);
  Panel1->setPalette(black);
  auto* fill = new QVBoxLayout(Panel1);
  fill->setContentsMargins(0, 0, 0, 0);
  video_ = new QVideoWidget(Panel1);
  // A film of another shape leaves bands, which the black palettes fill.
  video_->setAspectRatioMode(Qt::KeepAspectRatio);
  video_->setPalette(black);
  video_->setAutoFillBackground(true);
  fill->addWidget(video_);
  column->addWidget(Panel1, 1);
  Panel2 = new QWidget(this);
  Panel2->setFixedHeight(31);
  auto* bar = new QHBoxLayout(Panel2);
  bar->setContentsMargins(3, 3, 3, 3);
  btnplay = new QPushButton("Play", Panel2);
  btnpause = new QPushButton("Pause", Panel2);
  btnresume = new QPushButton("Resume", Panel2);
  btnstop = new QPushButton("Stop", Panel2);
  btnclose = new QPushButton("Close", Panel2);
  for (QPushButton* b : {btnplay, btnpause, btnresume, btnstop}) bar->addWidget(b);
  bar->addStretch(1);
  bar->addWidget(btnclose);  // 3 pixels from the bar's right edge, whatever the width
  column->addWidget(Panel2);
  connect(btnplay, &QPushButton::clicked, this, &Tbassvideofrm::btnplayClick);
  connect(btnpause, &QPushButton::clicked, this, &Tbassvideofrm::btnpauseClick);
  connect(btnresume, &QPushButton::clicked, this, &Tbassvideofrm::btnresumeClick);
  connect(btnstop, &QPushButton::clicked, this, &Tbassvideofrm::btnstopClick);
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, &Tbassvideofrm::Timer1Timer);
}

// Runs before the base class deletes the child widgets, so video_ still exists while the player is
// detached from it.
Tbassvideofrm::~Tbassvideofrm() { Release(); }

QVideoSink* Tbassvideofrm::Sink() const { return video_->videoSink(); }

void Tbassvideofrm::FormInit(const std::string& path, int pos) {
  path_ = path;
  pos_ = pos;
  ui::CenterInWorkArea(*this);
  SetButtons(true, false, false, false);
  setWindowTitle("Video Playback");
  // Playback starts once the modal window is on screen.
  Timer1.start(100);
}

void Tbassvideofrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
}

void Tbassvideofrm::Timer1Timer() {
  Timer1.stop();
  btnplayClick();
}

void Tbassvideofrm::btnplayClick() {
  // A second Play drops the former player first, so two never draw into video_.
  Release();
  player_ = std::make_unique<QMediaPlayer>();
  output_ = std::make_unique<QAudioOutput>();  // without one the media layer fails at once
  player_->setAudioOutput(output_.get());
  player_->setVideoOutput(video_);
  player_->setSource(QUrl::fromLocalFile(platform::PathToQ(path_)));
  // Played once the media layer has read the file's streams: started before,
  // the first stream of a process now and then never shows a picture.
  QMediaPlayer* player = player_.get();
  // The handler needs its own connection, which exists only after connect returns; the shared
  // holder is filled then.
  auto started = std::make_shared<QMetaObject::Connection>();
  *started = connect(player, &QMediaPlayer::mediaStatusChanged, player, [player, started](QMediaPlayer::MediaStatus s) {
    if (s != QMediaPlayer::LoadedMedia) return;
    // Once only: if LoadedMedia were reported again, say after Stop, the film would restart by
    // itself.
    QObject::disconnect(*started);
    // A player already playing or paused is left as it is.
    if (player->playbackState() == QMediaPlayer::StoppedState) player->play();
  });
  // Set without waiting for the file to load.
  SetButtons(false, true, false, true);
}

void Tbassvideofrm::btnpauseClick() {
  if (player_) player_->pause();
  SetButtons(false, false, true, true);
}

void Tbassvideofrm::btnresumeClick() {
  if (player_) player_->play();
  SetButtons(false, true, false, true);
}

// The stopped player stays until the next Play replaces it or the window closes.
void Tbassvideofrm::btnstopClick() {
  if (player_) player_->stop();
  SetButtons(true, false, false, false);
}

void Tbassvideofrm::SetButtons(bool play, bool pause, bool resume, bool stop) {
  btnplay->setEnabled(play);
  btnpause->setEnabled(pause);
  btnresume->setEnabled(resume);
  btnstop->setEnabled(stop);
}

// Does nothing without a player, so the destructor may call it again after done.
void Tbassvideofrm::Release() {
  if (!player_) return;
  player_->stop();
  // The decoders go while the player is whole (see the Flash preview).
  player_->setSource(QUrl());
  player_->setVideoOutput(static_cast<QObject*>(nullptr));
  // The player goes before the audio output, to which it holds a plain pointer.
  player_.reset();
  output_.reset();
}

void Tbassvideofrm::done(int result) {
  // Closing within the first 100 ms must not start playback in a closed window.
  Timer1.stop();
  Release();
  QDialog::done(result);
}

}  // namespace media
