// Plugs the audio, picture and text popups into the dispatcher's targets.
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace popups {

void WirePopups(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace popups
