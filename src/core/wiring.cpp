#include "core/wiring.h"

#include "core/Unit1.h"
#include "popups/wireaudiopopups.h"

namespace core {

void WireAll(TForm1& form) {
  popups::WireAudioAndPopups(form);
}

}  // namespace core
