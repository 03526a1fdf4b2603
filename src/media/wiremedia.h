// Plugs the video popup and the audio playlists into the dispatcher's
// targets: "FILEVIDEO=" (click and over), "MULTIAUDIO=", "USERMULTIAUDIO=".
// The Flash windows are wired apart (wireflash.h).
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace media {

void WireMedia(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace media
