#include "main/wiring.h"

#include <QtGlobal>

#include "core/Unit1.h"
#include "core/bookaudio.h"
#include "core/coreactions.h"
#include "core/tickerfeed.h"
#include "media/wiremedia.h"
#include "popups/wiredocs.h"
#include "popups/wirepopups.h"
#include "widgets/wirewidgets.h"
#include "trackers/wiretrackers.h"
#include "zipftp/wirezipftp.h"
#include "sheet/window/wiresheet.h"
#include "web/webmodule.h"
#include "platform/system.h"

namespace app {

void PrepareApplication() {
  // No shared OpenGL context is asked for here, although the web engine
  // needs one: made at start-up it would cost every run about 58 MB (Mesa's
  // software driver) and 17 threads; the web module makes it when it loads.
  // The web engine's sandbox refuses to start under root, and the Flash and
  // web windows would stay empty; a reader who runs the engine as root has
  // given up that protection already.
  if (platform::RunsAsSuperUser() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void WireAll(core::TForm1& form) {
  // The core's own parts reach the form itself.
  core::WireTickerFeed(form);
  core::WireCoreActions(form);
  core::WireBookAudio(form);
  // Window modules see only the targets and the context: one line each.
  const ui::WindowContext context = form.Context();
  popups::WirePopups(form.Targets, context);
  widgets::WireWidgets(form.Targets, context);
  trackers::WireTrackers(form.Targets, context, [&form] { return form.TablePaths; });
  zipftp::WireZipFtp(form.Targets, context);
  media::WireMedia(form.Targets, context);
  sheetwindow::WireSheet(form.Targets, context);
  popups::WireDocs(form.Targets, context);
  web::WireWebOnDemand(form.Targets, context);
}

}  // namespace app
