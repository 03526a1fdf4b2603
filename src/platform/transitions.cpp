#include "platform/transitions.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QRegion>
#include <QVariantAnimation>
#include <cstdlib>

namespace platform {
namespace {

// The outgoing screen, drawn with its own opacity and only inside the part
// still covered: cheaper than a graphics effect, which renders the widget
// off-screen on every step. The part is a clip of the painting, not a widget
// mask: on X a changed mask of a child widget is not repainted until the
// animation ends, while an update of the widget is, as it is offscreen.
class Cover : public QWidget {
 public:
  Cover(QWidget* parent, const QPixmap& shot) : QWidget(parent), shot_(shot) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Whole, not yet faded and without an alpha channel, it hides what lies
    // under it: the new view is then not painted under it.
    SetOpaque(true);
  }
  void SetOpacity(double o) {
    opacity_ = o;
    SetOpaque(o >= 1.0 && !clipped_);
    update();
  }
  void SetCovered(const QRegion& r) {
    // What is uncovered now must be repainted from the view underneath.
    QRegion changed = covered_.isNull() ? QRegion(rect()) : covered_.xored(r);
    covered_ = r;
    clipped_ = true;
    SetOpaque(false);
    update(changed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (clipped_) p.setClipRegion(covered_);
    p.setOpacity(opacity_);
    p.drawPixmap(0, 0, shot_);
  }

 private:
  void SetOpaque(bool opaque) {
    opaque = opaque && !shot_.hasAlphaChannel();
    if (testAttribute(Qt::WA_OpaquePaintEvent) != opaque) setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  }
  QPixmap shot_;
  double opacity_ = 1.0;
  QRegion covered_;
  bool clipped_ = false;
};

}  // namespace

QString TransitionName(Transition t) {
  static const char* names[] = {"blend", "block", "blur", "fuse", "page", "pixelate", "push", "roll", "slide", "wipe"};
  return names[static_cast<int>(t)];
}

Transition RandomTransition() { return static_cast<Transition>(std::rand() % kTransitionCount); }

QVariantAnimation* RunTransition(QWidget* container, const QPixmap& outgoing, Transition kind, int ms) {
  if (!container || outgoing.isNull()) return nullptr;
  // A screen that replaces one still coming in ends that one's transition:
  // its cover would only lie hidden under the new one until it ran out.
  for (QObject* child : container->children()) {
    if (auto* earlier = dynamic_cast<Cover*>(child)) {
      earlier->hide();
      earlier->deleteLater();
    }
  }
  auto* cover = new Cover(container, outgoing);
  cover->setGeometry(0, 0, outgoing.width(), outgoing.height());
  cover->show();
  cover->raise();
  const int w = outgoing.width(), h = outgoing.height();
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
      case Transition::Wipe: cover->SetCovered(QRegion(static_cast<int>(t * w), 0, w, h)); break;
      case Transition::Page: cover->SetCovered(QRegion(0, 0, static_cast<int>((1 - t) * w), h)); break;
      case Transition::Block: {
        // Blocks of the old screen drop out row by row.
        QRegion r;
        const int bs = 50;
        int rows = (h + bs - 1) / bs, gone = static_cast<int>(t * rows * ((w + bs - 1) / bs));
        int cols = (w + bs - 1) / bs, k = 0;
        for (int y = 0; y < rows; ++y)
          for (int x = 0; x < cols; ++x, ++k)
            if (k >= gone) r += QRect(x * bs, y * bs, bs, bs);
        cover->SetCovered(r);
        break;
      }
      default:
        cover->SetOpacity(1 - t);
    }
  });
  QObject::connect(anim, &QVariantAnimation::finished, cover, &QObject::deleteLater);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
  return anim;
}

}  // namespace platform
