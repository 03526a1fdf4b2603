// Window effects: a window grows out of nothing through a shape (bars,
// ellipses, triangles, stars, turning figures) when it is shown, and the same
// kind of shape eats it away when it closes. The shape of every step is a
// window mask; masks need X11 (Wayland ignores them), so the engine runs
// under xcb.
//
// The region of a step is a pure function of (effect, step, window size,
// step count, direction): see ArtStepRegion. TArtForm only drives it from a
// 10 ms timer and hands the result to its owner.
//
// Use, in a popup:
//   FormCreate:  art_ = new TArtForm(this);
//   showEvent:   art_->StartAnimation();
//   closeEvent:  art_->AnimateAndWait();   (before accepting the close)
// or let the effect watch those events itself with InstallOnOwner(). A QDialog
// that ends through done()/accept() is hidden without a close event: call
// AnimateAndWait() before the base done().
#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSize>

class QTimer;
class QWidget;

namespace ui {

// Effect numbers run from 1 to kArtEffects; 0 asks for a random one each run.
inline constexpr int kArtEffects = 54;

// `Typ` below 0 or above kArtEffects becomes 0 (random).
int ClampArtTyp(int typ);
// `Steps` is kept within 5..200.
int ClampArtSteps(int steps);

// How far one step moves the shape, from the effect's motion group.
struct ArtMotion {
  double dx = 0;     // pixels a step, horizontally
  double dy = 0;     // pixels a step, vertically
  double angle = 0;  // degrees a step, for the turning effects 29..54
};
ArtMotion ArtMotionFor(int effect, int width, int height, int steps);

struct ArtStep {
  // Window pixels to show. While hiding: the part of the window still shown,
  // i.e. the complement of the shape within the window rectangle.
  QRegion region;
  // The animation ends with this step (last step reached, or the shape has
  // covered the window early).
  bool last = false;
};

// The region of `effect` (1..54) at step counter `n` (1, 2, ... while
// showing; 2, 4, ... while hiding) for a window of `size` animated over
// `steps` steps. An effect out of range gives an empty, last step.
ArtStep ArtStepRegion(int effect, int n, QSize size, int steps, bool closing);

// The bare shape of an effect (no turning, no complement) for offsets x, y:
// exposed so tests can name the pieces.
QRegion ArtShape(int effect, int x, int y, QSize size);

// `region` turned by `degrees` about the centre of its bounding box; 0 degrees
// or an empty region is returned unchanged. A pixel is in the result when its
// centre lies in a turned rectangle of `region`. A non-null `clip` limits the
// result (and the work) to that rectangle.
QRegion ArtTurn(const QRegion& region, double degrees, const QRect& clip = QRect());

// The effect on a form. One per form, owned by it.
class TArtForm : public QObject {
  Q_OBJECT
 public:
  explicit TArtForm(QWidget* owner);
  ~TArtForm() override;

  int Typ() const { return typ_; }
  void SetTyp(int typ) { typ_ = ClampArtTyp(typ); }
  int Steps() const { return steps_; }
  void SetSteps(int steps) { steps_ = ClampArtSteps(steps); }

  bool Closing() const { return closing_; }
  void SetClosing(bool closing) { closing_ = closing; }
  bool Done() const { return done_; }

  // The effect chosen for the running (or last) animation, 0 before any.
  int Effect() const { return effect_; }
  // The step counter of the running (or last) animation.
  int Step() const { return n_; }
  // The owner's size taken when the running (or last) animation started.
  QSize AnimatedSize() const { return size_; }
  bool Running() const;

  // Show: the owner starts as a single pixel and grows. Does nothing for a
  // minimised owner or while an animation runs.
  void StartAnimation();
  // Hide: runs the hiding animation and keeps the application's events flowing
  // until it is done. Returns at once when no animation could start (the
  // owner is minimised), and also when the owner goes away meanwhile.
  void AnimateAndWait();
  // Done(); when not done, lets the application process its pending events
  // once first.
  bool AnimationDone();

  // Watch the owner's show and close events and play the effect on each.
  void InstallOnOwner();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AnimationTick();
  void ApplyMask(const QRegion& region);

  QPointer<QWidget> owner_;
  QTimer* timer_;  // child of this object
  int typ_ = 0;
  int steps_ = 100;
  bool closing_ = false;
  bool done_ = false;
  bool waiting_ = false;
  int effect_ = 0;
  int n_ = 0;
  QSize size_;
};

}  // namespace ui
