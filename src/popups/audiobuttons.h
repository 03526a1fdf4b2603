// The audio popups' one button scheme: Play starts from the beginning, Pause,
// Resume, Stop; each press enables and disables the others:
//
//   press    stream calls              Play  Pause  Resume  Stop
//   Play     stop, play from start     on    on     off     on
//   Pause    pause                     off   off    on      on
//   Resume   play on                   off   on     off     on
//   Stop     stop                      on    off    off     off
//
// With an end poll (PollForEnd), Play also starts asking the stream at that
// interval whether it has ended; a paused stream has not. When it has, Stop
// runs, and Stop ends the poll.
#pragma once

#include <QPushButton>
#include <QTimer>
#include <functional>
#include <initializer_list>

#include "platform/audio.h"

namespace popups {

// A bar's button, sized by its caption: its size hint is the caption whole
// inside the button's frame and margins, without the wider minimum a style
// gives dialog buttons, so a bar of them stays as narrow as its captions let
// it. A bar gives its buttons at least that width.
class SpeedButton : public QPushButton {
 public:
  SpeedButton(const QString& caption, const QString& hint, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  static constexpr int kHeight = 25;
  static constexpr int kDesignWidth = 58;
};

// The one width for every button of a bar: the design width, or more where a
// caption needs it.
int BarButtonWidth(std::initializer_list<const QPushButton*> buttons);

class AudioButtonScheme {
 public:
  // Makes the four buttons as children of `parent`, wired to the presses.
  void Create(QWidget* parent);
  // The stream the buttons drive (not owned; may be null).
  void SetStream(platform::AudioStream* stream) { stream_ = stream; }

  void Play();
  void Pause();
  void Resume();
  void Stop();
  void SetEnabled(bool play, bool pause, bool resume, bool stop);
  // Polls for the end of the audio every `ms` after each Play.
  void PollForEnd(int ms) { pollMs_ = ms; }
  bool Polling() const { return poll_.isActive(); }
  int PollMs() const { return pollMs_; }
  // Closing: ends the poll, stops the stream and forgets it.
  void Release();
  // Runs after Play (the audio popup starts its end-of-playback poll there).
  std::function<void()> onPlay;

  QPushButton* btnplay = nullptr;
  QPushButton* btnpause = nullptr;
  QPushButton* btnresume = nullptr;
  QPushButton* btnstop = nullptr;

 private:
  platform::AudioStream* stream_ = nullptr;
  QTimer poll_;
  int pollMs_ = 0;
};

}  // namespace popups
