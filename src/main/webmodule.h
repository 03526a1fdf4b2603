// The web windows, and the Flash windows that play in a web view, as a
// module loaded on first use.
//
// Qt WebEngine sets itself up when the application starts if the program is
// linked with it (its threads and helper processes), so the program is not:
// its web actions load the module "libvantleweb.so" from the program's
// library folder (platform/companions.h) the first time a web or Flash window
// is asked for. The module links the same shared libraries as
// the program, so there is one copy of every layer in the process: the
// engine settings, the dialog seam, the shell and the work area the module's
// windows reach are the program's own. Its entry only wires the windows.
//
// The web engine shares OpenGL contexts with the application, which must be
// made so from the start (PrepareApplication, wiring.h).
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace app {

// The module's entry, resolved by this name.
constexpr const char* kWebModuleEntry = "VantleWireWebModule";
using WebModuleEntry = void (*)(book::ActionTargets& t, const ui::WindowContext& context);

// Fills the web and Flash targets with calls that load the module on first
// use and then go to its windows. Loads nothing now.
void WireWebOnDemand(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace app
