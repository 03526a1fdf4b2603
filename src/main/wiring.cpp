#include "main/wiring.h"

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

namespace app {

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
