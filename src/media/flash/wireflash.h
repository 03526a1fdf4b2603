// Plugs the two Flash windows into the dispatcher's targets: "FILEFLASH="
// (click: the preview; over: the popup). They need the web engine, so the
// program reaches them through the web module it loads on first use
// (web/webmodule.h), never by linking them.
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace media {

void WireFlash(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace media
