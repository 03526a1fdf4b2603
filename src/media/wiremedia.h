// Plugs the video popup, the two Flash windows and the audio playlists into
// the dispatcher's targets: "FILEVIDEO=" (click and over), "FILEFLASH="
// (click: the preview; over: the popup), "MULTIAUDIO=", "USERMULTIAUDIO=".
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace media {

void WireMedia(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace media
