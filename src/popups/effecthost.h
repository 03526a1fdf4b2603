// Where the window effect of a popup plays: once as the window appears and
// once, waited for, before it goes. The picture popup and the text popups
// call these and nothing else; the effect component plugs in by filling the
// hooks (empty hooks: the window simply appears and goes).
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

// ===== The window effect plugs in here: each popup calls these two. =====
void PlayShowEffect(QWidget& window);
void PlayHideEffectAndWait(QWidget& window);

}  // namespace popups
