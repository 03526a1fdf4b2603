// The text-with-audio popup: the text panel with Play, Pause, Resume and
// Stop for an audio member. Nothing plays until Play; there is no
// end-of-playback handling; the audio plays on through the closing effect.
#pragma once

#include <memory>
#include <string>

#include "base/streams.h"
#include "platform/audio.h"
#include "popups/audiobuttons.h"
#include "popups/textpanel.h"

namespace popups {

class Ttxtaudiofrm : public TextPanelForm {
  Q_OBJECT
 public:
  explicit Ttxtaudiofrm(QWidget* mainForm = nullptr);
  ~Ttxtaudiofrm() override;

  // `audio` is read in place and must outlive the window.
  void LoadTextAndAudio(const std::string& text, base::MemoryStream& audio, int pos, const std::string& colour);

  void btnplayClick() { buttons.Play(); }
  void btnpauseClick() { buttons.Pause(); }
  void btnresumeClick() { buttons.Resume(); }
  void btnstopClick() { buttons.Stop(); }

  AudioButtonScheme buttons;
  platform::AudioStream* Stream() const { return stream_.get(); }

 protected:
  void AfterHideEffect() override;

 private:
  std::unique_ptr<platform::AudioStream> stream_;
};

}  // namespace popups
