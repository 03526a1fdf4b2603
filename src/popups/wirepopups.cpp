/*
 * Fills the dispatcher's audio, picture and text targets with functions that each open one popup.
 * Each function builds the window on the stack, loads it and runs it modally, so nothing of it
 * remains after the call and the audio stream given by reference outlives its reader. The picture
 * targets skip the modal run when nothing was loaded. The captured main form must outlive the
 * targets.
 */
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
    // The same rule as for streams: an empty picture window is dropped unshown.
    if (!w.Empty()) platform::CurrentDialogs().RunModal(w);
  };
  t.EffectTextFormInit = [main](const book::TextParam& p, int pos) {
    Teffecttextfrm w(main);
    w.FormInit(p.text, p.colour, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.LoadTextAndAudio = [main](base::MemoryStream& audio, const book::TextAudioParam& p, int pos) {
    // The window is a local of this function, so it is destroyed before the caller can release the
    // audio it reads in place.
    Ttxtaudiofrm w(main);
    w.LoadTextAndAudio(p.text, audio, pos, p.colour);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace popups
