/*
 * Fills the main form's hooks by handing it to three wiring functions in turn.
 */
#include "core/wiring.h"

#include "core/Unit1.h"
#include "core/coreactions.h"
#include "core/tickerfeed.h"
#include "popups/wireaudiopopups.h"

namespace core {

void WireAll(TForm1& form) {
  WireTickerFeed(form);
  WireCoreActions(form);
  popups::WireAudioAndPopups(form);
}

}  // namespace core
