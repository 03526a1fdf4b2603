/*
 * Adds four audio buttons to the text panel and owns the stream they drive. Loading fills the
 * panel, then opens the stream over the caller's bytes; the hook after the closing effect lets it
 * go.
 */
#include "popups/txtaudio.h"

namespace popups {

Ttxtaudiofrm::Ttxtaudiofrm(QWidget* mainForm) : TextPanelForm(mainForm) {
  buttons.Create(bgpanel);
  int x = 28;
  for (QPushButton* b : {buttons.btnplay, buttons.btnpause, buttons.btnresume, buttons.btnstop}) {
    b->move(x, 266);
    x += 62;
  }
}

// Covers a window destroyed without done; after a normal closing stream_ is already empty.
Ttxtaudiofrm::~Ttxtaudiofrm() { AfterHideEffect(); }

void Ttxtaudiofrm::LoadTextAndAudio(const std::string& text, base::MemoryStream& audio, int pos,
                                    const std::string& colour) {
  SetText(text);
  SetPosition(pos);
  SetColour(colour);
  const std::string& bytes = audio.Bytes();
  stream_ = platform::AudioStream::FromMemory(bytes.data(), bytes.size());
  buttons.SetStream(stream_.get());
  buttons.SetEnabled(true, true, true, true);
}

void Ttxtaudiofrm::AfterHideEffect() {
  // The buttons hold a plain pointer, so they are detached before the stream is destroyed.
  buttons.SetStream(nullptr);
  if (stream_) stream_->Stop();
  stream_.reset();
}

}  // namespace popups
