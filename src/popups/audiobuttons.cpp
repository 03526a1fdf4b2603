/*
 * Drives one audio stream from four buttons and keeps their enabled states in step with it. Clicks
 * go to Play, Pause, Resume and Stop, while a timer started by Play polls the stream and calls
 * Stop once it has ended by itself. Create must run before these, since they use the buttons
 * unchecked.
 */
#include "popups/audiobuttons.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace popups {

SpeedButton::SpeedButton(const QString& caption, const QString& hint, QWidget* parent) : QPushButton(caption, parent) {
  setToolTip(hint);
  setFocusPolicy(Qt::NoFocus);
  resize(std::max(kDesignWidth, sizeHint().width()), kHeight);
}

QSize SpeedButton::sizeHint() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  const int caption = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
  // As the style sizes a button for its caption, before it widens dialog
  // buttons to a common minimum.
  return {caption + margin + 2 * frame, kHeight};
}

// Gives a row of buttons one common width, that of the widest caption but at least kDesignWidth,
// which is also the result for an empty list.
int BarButtonWidth(std::initializer_list<const QPushButton*> buttons) {
  int w = SpeedButton::kDesignWidth;
  for (const QPushButton* b : buttons) w = std::max(w, b->sizeHint().width());
  return w;
}

void AudioButtonScheme::Create(QWidget* parent) {
  btnplay = new SpeedButton("Play", "Start Audio Playback", parent);
  btnpause = new SpeedButton("Pause", "Pause Audio Playback", parent);
  btnresume = new SpeedButton("Resume", "Resume Audio Playback", parent);
  btnstop = new SpeedButton("Stop", "Stop Audio Playback", parent);
  // The handlers capture this, so the scheme must outlive any click on its buttons.
  QObject::connect(btnplay, &QPushButton::clicked, btnplay, [this] { Play(); });
  QObject::connect(btnpause, &QPushButton::clicked, btnpause, [this] { Pause(); });
  QObject::connect(btnresume, &QPushButton::clicked, btnresume, [this] { Resume(); });
  QObject::connect(btnstop, &QPushButton::clicked, btnstop, [this] { Stop(); });
  QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
    if (!stream_ || stream_->IsActive() == platform::AudioState::Stopped) Stop();
  });
}

void AudioButtonScheme::SetEnabled(bool play, bool pause, bool resume, bool stop) {
  btnplay->setEnabled(play);
  btnpause->setEnabled(pause);
  btnresume->setEnabled(resume);
  btnstop->setEnabled(stop);
}

// Play stays enabled during playback, so a second click finds the stream running and stops it
// before starting again. With pollMs_ at 0 or below no timer runs, and the buttons wait for a
// click on Stop.
void AudioButtonScheme::Play() {
  if (stream_) {
    stream_->Stop();
    stream_->Play(true);
  }
  SetEnabled(true, true, false, true);
  if (pollMs_ > 0) poll_.start(pollMs_);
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
  poll_.stop();
  if (stream_) stream_->Stop();
  SetEnabled(true, false, false, false);
}

// Leaves the buttons as they are, unlike Stop. Later clicks find a null stream and skip it.
void AudioButtonScheme::Release() {
  poll_.stop();
  if (stream_) stream_->Stop();
  stream_ = nullptr;
}

}  // namespace popups
