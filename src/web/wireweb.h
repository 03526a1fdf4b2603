// Plugs the web windows into the dispatcher's targets: "URLINT=",
// "VEDIVIVBROWSER=", "SECRETBROWSER=", "FORMFILLER=", "SCRIPT=" and "PAYPAL=", and the changed
// update page the core shows at close. Wiring loads no
// web engine; the first web window that shows a page does.
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace web {

void WireWeb(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace web
