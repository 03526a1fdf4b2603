/*
 * Fills two of the dispatcher's targets with callbacks that each build a dialog on the stack,
 * initialise it and keep it alive until its modal run returns; each callback holds its own copy of
 * the context.
 */
#include "media/flash/wireflash.h"

#include "media/flash/flashunit.h"
#include "media/flash/preview.h"
#include "platform/dialogs.h"

namespace media {

void WireFlash(book::ActionTargets& t, const ui::WindowContext& context) {
  t.PreviewForminit = [context](const std::string& param, int pos) {
    Tpreviewfrm w(context);
    w.Forminit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.FlashFormInit = [context](const std::string& path, int pos) {
    Tflashform w(context.mainForm);
    w.FormInit(path, pos);  // shown also when the movie could not be loaded
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace media
