// The entry of the web module (main/webmodule.h): the web windows and the
// Flash windows, wired into the module's own targets.
#include <QtGlobal>

#include "main/webmodule.h"
#include "media/flash/wireflash.h"
#include "web/wireweb.h"

extern "C" Q_DECL_EXPORT void VantleWireWebModule(book::ActionTargets& t, const ui::WindowContext& context) {
  web::WireWeb(t, context);
  media::WireFlash(t, context);
}
