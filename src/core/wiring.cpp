#include "core/wiring.h"

#include "core/Unit1.h"
#include "core/coreactions.h"

namespace core {

void WireAll(TForm1& form) {
  WireCoreActions(form);
}

}  // namespace core
