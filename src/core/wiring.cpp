#include "core/wiring.h"

#include "core/Unit1.h"
#include "core/coreactions.h"
#include "core/tickerfeed.h"

namespace core {

void WireAll(TForm1& form) {
  WireTickerFeed(form);
  WireCoreActions(form);
}

}  // namespace core
