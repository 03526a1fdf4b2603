// Plugs the checklist, text clips, text input, web-link editor, calendar and
// JPEG animator into the dispatcher's targets.
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace widgets {

void WireWidgets(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace widgets
