#include "popups/effecthost.h"

#include <QWidget>

#include "popups/ArtForm.h"

namespace popups {
namespace {

// One effect per window, created on its first show and owned by it.
TArtForm& EffectOf(QWidget& window) {
  auto* art = window.findChild<TArtForm*>(QString(), Qt::FindDirectChildrenOnly);
  if (!art) art = new TArtForm(&window);
  return *art;
}

}  // namespace

WindowEffectHooks& WindowEffects() {
  static WindowEffectHooks hooks{[](QWidget& w) { EffectOf(w).StartAnimation(); },
                                 [](QWidget& w) { EffectOf(w).AnimateAndWait(); }};
  return hooks;
}

void PlayShowEffect(QWidget& window) {
  if (WindowEffects().show) WindowEffects().show(window);
}

void PlayHideEffectAndWait(QWidget& window) {
  if (WindowEffects().hide) WindowEffects().hide(window);
}

}  // namespace popups
