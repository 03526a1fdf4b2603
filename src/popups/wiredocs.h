// Plugs the document windows into the dispatcher's targets: the document
// popups (RVF=, TEXTRVFAUDIO=), the picture with audio (IMAGEAUDIO=) and the
// picture with text (IMAGETEXT=).
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace popups {

void WireDocs(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace popups
