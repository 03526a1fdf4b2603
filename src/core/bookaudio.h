// The book's own audio and the slideshow: the background track for the whole
// run, one track per screen, the buttons that drive them, and the timer that
// steps through the screens.
//
// Holds: the screen track gives way to the background track while it plays
// and hands it back on Stop. A pause for a media popup and a pause because
// the program went to the background are tracked apart: a track plays again
// only when every reason that held it is gone, and a track the reader
// stopped stays stopped. A slideshow delay of 0 never advances. The tracks
// play from copies of their members, so a screen change can never leave a
// player reading freed bytes.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPushButton>
#include <memory>
#include <string>

#include "platform/audio.h"

namespace core {

class TForm1;

class BookAudio : public QObject {
  Q_OBJECT
 public:
  // Adds the buttons to the form's button bar and fills its hooks.
  explicit BookAudio(TForm1& form);
  ~BookAudio() override;

  void btnplayClick();
  void btnstopClick();
  void btnbgaudioClick();
  void PlayBGAudio();
  void StopBGAudio();
  // Around media popups; may nest.
  void PauseAudio();
  void ResumeAudio();
  void btnslideshowClick();
  void StartSlideshow();
  void StopSlideshow();
  void slidetimerTimer();
  void slidetimerbuttonchangeTimer();
  void SetSlideshowButton(int glyph);
  // The program went to the background or came back.
  void JvAppEvents1Minimize();
  void JvAppEvents1Deactivate();
  void JvAppEvents1Restore();
  void JvAppEvents1Activate();

  // After each screen is shown: loads its track and sets the buttons.
  void AudioButtons();
  // Start: presses the background button when the book asks for it.
  void StartBackgroundAudio();
  // Frees both tracks at close.
  void Shutdown();

  QPushButton* btnplay = nullptr;
  QPushButton* btnstop = nullptr;
  QPushButton* btnslideshow = nullptr;
  QIcon imgslide[2];

  // For tests and the status of the buttons.
  platform::AudioStream* PageAudio() const { return page_.stream.get(); }
  platform::AudioStream* BGAudio() const { return bg_.stream.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum Hold : unsigned { ByPopup = 1, ByApplication = 2 };
  struct Track {
    std::string bytes;
    std::unique_ptr<platform::AudioStream> stream;
    unsigned held = 0;
    bool Playing() const;
    // Pauses a playing track for `reason`; a track already held keeps the
    // new reason too.
    void Hold(unsigned reason);
    // Drops `reason`; plays on when nothing holds it any more.
    void Release(unsigned reason);
    void Reset();
  };

  void ApplicationPause();
  void ApplicationResume();

  TForm1& form_;
  Track bg_;
  Track page_;
  int popupDepth_ = 0;
  bool inBackground_ = false;
  // The screen track silenced the background, which comes back on Stop or
  // with the next screen.
  bool bgGaveWay_ = false;
};

// The form's book audio, once wired.
BookAudio* BookAudioOf(TForm1& form);
// Creates the book audio for `form` and fills the services and hooks.
BookAudio* WireBookAudio(TForm1& form);

}  // namespace core
