#include "popups/effecthost.h"

namespace popups {

WindowEffectHooks& WindowEffects() {
  static WindowEffectHooks hooks;
  return hooks;
}

void PlayShowEffect(QWidget& window) {
  if (WindowEffects().show) WindowEffects().show(window);
}

void PlayHideEffectAndWait(QWidget& window) {
  if (WindowEffects().hide) WindowEffects().hide(window);
}

}  // namespace popups
