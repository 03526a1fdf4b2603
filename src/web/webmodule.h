// The web windows, and the Flash windows that play in a web view, as a
// module loaded on first use.
//
// Qt WebEngine sets itself up when the application starts if the program is
// linked with it (a shared GL context and its threads, about 58 MB), so the
// program is not: its web actions load the module "libvantleweb.so" from
// the executable's folder the first time a web window is asked for, and the
// module's entry makes the engine's shared GL context, then wires the real
// windows (wireweb.h). The module links its own
// copies of the lower layers, so the entry hands over what start-up set in
// the program's copies (the engine settings, the application title) and the
// program's seams (dialogs, shell, work area), which the module's windows
// then go through, as every other window does.
#pragma once

#include <QRect>
#include <QString>

#include "book/actiontargets.h"
#include "book/settings.h"
#include "platform/dialogs.h"
#include "ui/windowcontext.h"

namespace web {

// The module's entry, resolved by this name.
constexpr const char* kWebModuleEntry = "VantleWireWebModule";
struct WebModuleHooks {
  book::EngineSettings settings;
  QString applicationTitle;
  platform::Dialogs& (*dialogs)();
  bool (*shellOpen)(const QString& target);
  QRect (*workArea)();
};
using WebModuleEntry = void (*)(book::ActionTargets& t, const ui::WindowContext& context, const WebModuleHooks& hooks);

// Fills the web targets with calls that load the module on first use and
// then go to its windows. Loads nothing now.
void WireWebOnDemand(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace web
