// Screen transitions: the outgoing screen, captured as a picture, leaves over
// the new one in one of ten ways picked at random. The animation runs on the
// GUI thread's timers and never blocks.
#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

namespace platform {

enum class Transition { Blend, Block, Blur, Fuse, Page, Pixelate, Push, Roll, Slide, Wipe };
constexpr int kTransitionCount = 10;

QString TransitionName(Transition t);
Transition RandomTransition();

// Covers `container` with `outgoing` and animates it away in `ms`
// milliseconds. A null picture does nothing.
void RunTransition(QWidget* container, const QPixmap& outgoing, Transition kind, int ms = 350);

}  // namespace platform
