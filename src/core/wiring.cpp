#include "core/wiring.h"

#include "core/Unit1.h"

namespace core {

void WireAll(TForm1& form) {
  (void)form;
}

}  // namespace core
