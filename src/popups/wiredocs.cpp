/*
 * Fills four of the dispatcher's targets with functions that each open one document or picture
 * window. Each function builds its window on the stack, loads it and runs it modally, so the
 * window is destroyed before the call returns and the streams passed by reference outlast it. The
 * main form is captured as a plain pointer and must outlive the targets.
 */
#include "popups/wiredocs.h"

#include "platform/dialogs.h"
#include "popups/imageaudio.h"
#include "popups/imagetext.h"
#include "popups/rtfrvf.h"
#include "popups/txtrvfaudio.h"

namespace popups {

void WireDocs(book::ActionTargets& t, const ui::WindowContext& context) {
  QWidget* main = context.mainForm;
  t.LoadDocument = [main](base::MemoryStream& doc, const book::DocumentParam& p, int pos) {
    Trtfrvffrm w(main);
    w.LoadDocument(doc, p.ext, p.tall, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.LoadDocumentAndAudio = [main](base::MemoryStream& doc, base::MemoryStream& audio,
                                  const book::DocumentAudioParam& p, int pos) {
    Ttxtrvfaudiofrm w(main);
    w.LoadDocumentAndAudio(doc, audio, pos, p.colour, p.ext);
    platform::CurrentDialogs().RunModal(w);
  };
  t.LoadImageAndAudio = [main](base::MemoryStream& image, base::MemoryStream& audio,
                               const book::ImageAudioParam& p, int pos) {
    Timageaudioform w(main);
    w.LoadImageAndAudio(image, audio, pos, p.colour, p.ext);
    platform::CurrentDialogs().RunModal(w);
  };
  // This window needs the whole context, which is captured by copy because the reference parameter
  // may be gone when the target is called.
  t.ImageTextForminit = [context](const std::string& param, int pos) {
    Timagetextfrm w(context);
    w.Forminit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace popups
