#include "popups/wirepopups.h"

#include "platform/dialogs.h"
#include "popups/effecttext.h"
#include "popups/hsaudio.h"
#include "popups/imageunit.h"
#include "popups/txtaudio.h"

namespace popups {

void WirePopups(book::ActionTargets& t, const ui::WindowContext& context) {
  QWidget* main = context.mainForm;
  t.PlayAudioFile = [main](const std::string& source, int pos, int mode) {
    Thsaudiofrm w(main);
    w.PlayAudioFile(source, pos, mode);
    platform::CurrentDialogs().RunModal(w);
  };
  t.PlayAudioStream = [main](base::MemoryStream& audio, int pos, int mode) {
    Thsaudiofrm w(main);
    w.PlayAudioStream(audio, pos, mode);
    platform::CurrentDialogs().RunModal(w);
  };
  t.LoadImageStream = [main](base::MemoryStream& picture, const std::string& ext, int pos) {
    Timageform w(main);
    w.LoadImageStream(picture, ext, pos);
    // A picture that does not decode would give a window too small to
    // find and close.
    if (!w.Empty()) platform::CurrentDialogs().RunModal(w);
  };
  t.LoadImageFile = [main](const std::string& path, int pos) {
    Timageform w(main);
    w.LoadImageFile(path, pos);
    if (!w.Empty()) platform::CurrentDialogs().RunModal(w);
  };
  t.EffectTextFormInit = [main](const std::string& text, const std::string& colour, int pos) {
    Teffecttextfrm w(main);
    w.FormInit(text, colour, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.LoadTextAndAudio = [main](const std::string& text, base::MemoryStream& audio, int pos,
                              const std::string& colour) {
    Ttxtaudiofrm w(main);
    w.LoadTextAndAudio(text, audio, pos, colour);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace popups
