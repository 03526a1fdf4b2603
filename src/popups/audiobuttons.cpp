#include "popups/audiobuttons.h"

namespace popups {

namespace {
QPushButton* SpeedButton(QWidget* parent, const char* caption, const char* hint) {
  auto* b = new QPushButton(caption, parent);
  b->setToolTip(hint);
  b->setFocusPolicy(Qt::NoFocus);
  b->resize(58, 25);
  return b;
}
}  // namespace

void AudioButtonScheme::Create(QWidget* parent) {
  btnplay = SpeedButton(parent, "Play", "Start Audio Playback");
  btnpause = SpeedButton(parent, "Pause", "Pause Audio Playback");
  btnresume = SpeedButton(parent, "Resume", "Resume Audio Playback");
  btnstop = SpeedButton(parent, "Stop", "Stop Audio Playback");
  QObject::connect(btnplay, &QPushButton::clicked, btnplay, [this] { Play(); });
  QObject::connect(btnpause, &QPushButton::clicked, btnpause, [this] { Pause(); });
  QObject::connect(btnresume, &QPushButton::clicked, btnresume, [this] { Resume(); });
  QObject::connect(btnstop, &QPushButton::clicked, btnstop, [this] { Stop(); });
}

void AudioButtonScheme::SetEnabled(bool play, bool pause, bool resume, bool stop) {
  btnplay->setEnabled(play);
  btnpause->setEnabled(pause);
  btnresume->setEnabled(resume);
  btnstop->setEnabled(stop);
}

void AudioButtonScheme::Play() {
  if (stream_) {
    stream_->Stop();
    stream_->Play(true);
  }
  SetEnabled(true, true, false, true);
  if (onPlay) onPlay();
}

void AudioButtonScheme::Pause() {
  if (stream_) stream_->Pause();
  SetEnabled(false, false, true, true);
}

void AudioButtonScheme::Resume() {
  if (stream_) stream_->Play(false);
  SetEnabled(false, true, false, true);
}

void AudioButtonScheme::Stop() {
  if (stream_) stream_->Stop();
  SetEnabled(true, false, false, false);
}

}  // namespace popups
