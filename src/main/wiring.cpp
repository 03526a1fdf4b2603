#include "main/wiring.h"

#include "core/Unit1.h"
#include "core/bookaudio.h"
#include "core/coreactions.h"
#include "core/tickerfeed.h"
#include "popups/wiredocs.h"
#include "popups/wirepopups.h"

namespace app {

void WireAll(core::TForm1& form) {
  // The core's own parts reach the form itself.
  core::WireTickerFeed(form);
  core::WireCoreActions(form);
  core::WireBookAudio(form);
  // Window modules see only the targets and the context: one line each.
  const ui::WindowContext context = form.Context();
  popups::WirePopups(form.Targets, context);
  popups::WireDocs(form.Targets, context);
}

}  // namespace app
