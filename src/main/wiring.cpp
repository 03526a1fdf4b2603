#include "main/wiring.h"

#include "core/Unit1.h"
#include "core/bookaudio.h"
#include "core/coreactions.h"
#include "core/tickerfeed.h"
#include "popups/wirepopups.h"
#include "trackers/wiretrackers.h"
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
  trackers::WireTrackers(form.Targets, context, [&form] { return form.TablePaths; });
  web::WireWebOnDemand(form.Targets, context);
}

}  // namespace app
