#include "platform/transitions.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QRegion>
#include <QVariantAnimation>
#include <cstdlib>

namespace platform {

QString TransitionName(Transition t) {
  static const char* names[] = {"blend", "block", "blur", "fuse", "page", "pixelate", "push", "roll", "slide", "wipe"};
  return names[static_cast<int>(t)];
}

Transition RandomTransition() { return static_cast<Transition>(std::rand() % kTransitionCount); }

void RunTransition(QWidget* container, const QPixmap& outgoing, Transition kind, int ms) {
  if (!container || outgoing.isNull()) return;
  auto* cover = new QLabel(container);
  cover->setPixmap(outgoing);
  cover->setGeometry(0, 0, outgoing.width(), outgoing.height());
  cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  cover->show();
  cover->raise();
  const int w = outgoing.width(), h = outgoing.height();
  QGraphicsOpacityEffect* fade = nullptr;
  if (kind == Transition::Blend || kind == Transition::Blur || kind == Transition::Fuse ||
      kind == Transition::Pixelate) {
    fade = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(fade);
  }
  auto* anim = new QVariantAnimation(cover);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->setDuration(ms);
  QObject::connect(anim, &QVariantAnimation::valueChanged, cover, [=](const QVariant& v) {
    double t = v.toDouble();
    switch (kind) {
      case Transition::Push:
      case Transition::Slide: cover->move(static_cast<int>(-t * w), 0); break;
      case Transition::Roll: cover->move(0, static_cast<int>(-t * h)); break;
      case Transition::Wipe: cover->setMask(QRegion(static_cast<int>(t * w), 0, w, h)); break;
      case Transition::Page: cover->setMask(QRegion(0, 0, static_cast<int>((1 - t) * w) + 1, h)); break;
      case Transition::Block: {
        // Blocks of the old screen drop out row by row.
        QRegion r;
        const int bs = 50;
        int rows = (h + bs - 1) / bs, gone = static_cast<int>(t * rows * ((w + bs - 1) / bs));
        int cols = (w + bs - 1) / bs, k = 0;
        for (int y = 0; y < rows; ++y)
          for (int x = 0; x < cols; ++x, ++k)
            if (k >= gone) r += QRect(x * bs, y * bs, bs, bs);
        cover->setMask(r.isEmpty() ? QRegion(0, 0, 1, 1) : r);
        break;
      }
      default:
        if (fade) fade->setOpacity(1 - t);
    }
  });
  QObject::connect(anim, &QVariantAnimation::finished, cover, &QObject::deleteLater);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace platform
