// Where the window effect of a popup plays: once as the window appears and
// once, waited for, before it goes. The picture popup and the text popups
// call these and nothing else. By default each window gets its own TArtForm
// (a random effect over 100 steps); emptying a hook makes the window simply
// appear or go.
#pragma once

#include <functional>

class QWidget;

namespace popups {

struct WindowEffectHooks {
  // Starts the grow effect on `window`; returns at once.
  std::function<void(QWidget& window)> show;
  // Runs the shrink effect on `window` and returns when it has ended.
  std::function<void(QWidget& window)> hide;
};

WindowEffectHooks& WindowEffects();

void PlayShowEffect(QWidget& window);
void PlayHideEffectAndWait(QWidget& window);

}  // namespace popups
