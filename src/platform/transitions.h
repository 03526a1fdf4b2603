// Screen transitions: the outgoing screen, captured as a picture, leaves over
// the new one in one of ten ways picked at random. The animation runs on the
// GUI thread's timers and never blocks.
#pragma once

#include <QPixmap>
#include <QString>

class QVariantAnimation;
class QWidget;

namespace platform {

enum class Transition { Blend, Block, Blur, Fuse, Page, Pixelate, Push, Roll, Slide, Wipe };
constexpr int kTransitionCount = 10;

QString TransitionName(Transition t);
Transition RandomTransition();

// Covers `container` with `outgoing` and animates it away in `ms`
// milliseconds. Returns the running animation (it deletes itself and the
// cover when it ends); a null picture does nothing and returns null.
QVariantAnimation* RunTransition(QWidget* container, const QPixmap& outgoing, Transition kind, int ms = 350);

}  // namespace platform
