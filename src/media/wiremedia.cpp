#include "media/wiremedia.h"

#include "media/bassvideo.h"
#include "media/multiaudio.h"
#include "media/usermultiaudio.h"
#include "platform/dialogs.h"

namespace media {

void WireMedia(book::ActionTargets& t, const ui::WindowContext& context) {
  // The context is copied: its configuration and archive are filled by
  // start-up, after wiring, and read when a window opens.
  t.VideoFormInit = [context](const std::string& path, int pos) {
    Tbassvideofrm w(context.mainForm);
    w.FormInit(path, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.MultiAudioFormInit = [context](const std::string& param, int pos) {
    Tmultiaudiofrm w(context);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.UserMultiAudioFormInit = [context](const std::string& param, int pos) {
    Tusermultiaudiofrm w(context);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace media
