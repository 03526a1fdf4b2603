#include "popups/effecthost.h"

#include <QWidget>

#include "ui/ArtForm.h"

namespace popups {
namespace {

// One effect per window, created on its first show and owned by it.
ui::TArtForm& EffectOf(QWidget& window) {
  auto* art = window.findChild<ui::TArtForm*>(QString(), Qt::FindDirectChildrenOnly);
  if (!art) art = new ui::TArtForm(&window);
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
