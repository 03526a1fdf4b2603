// Window effects: the region of every step, and the timer that plays them on a
// form. Region rules: rectangles and ellipses are given by their corners with
// right and bottom exclusive, and corners given the wrong way round are
// swapped; triangles and polygons are filled with the winding rule.
#include "ui/ArtForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <QImage>
#include <QPolygon>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "base/numbers.h"

namespace ui {
namespace {

constexpr int kStepMs = 10;

// The effects 29..54 turn the shape of an earlier effect.
bool IsTurning(int effect) { return effect >= 29 && effect <= kArtEffects; }
int TurnedBase(int effect) { return (effect - 27) / 2; }

QRect Box(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return QRect(l, t, r - l, b - t);
}

QRegion Rect(int l, int t, int r, int b) { return QRegion(Box(l, t, r, b)); }

QRegion Ell(int l, int t, int r, int b) {
  QRect box = Box(l, t, r, b);
  if (box.isEmpty()) return QRegion();
  return QRegion(box, QRegion::Ellipse);
}

QRegion Poly(std::initializer_list<QPoint> points) {
  return QRegion(QPolygon(QList<QPoint>(points)), Qt::WindingFill);
}

QRegion Tri(QPoint a, QPoint b, QPoint c) { return Poly({a, b, c}); }

// Unites many small regions pairwise, which keeps the cost near n log n where
// a running union would be quadratic in the number of pieces.
QRegion UniteAll(std::vector<QRegion> parts) {
  if (parts.empty()) return QRegion();
  while (parts.size() > 1) {
    std::vector<QRegion> next;
    next.reserve((parts.size() + 1) / 2);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(parts[i].united(parts[i + 1]));
    if (parts.size() % 2) next.push_back(parts.back());
    parts = std::move(next);
  }
  return parts.front();
}

// The pixels of a grey canvas that are lit, as a region placed at `origin`.
// Rows with the same runs share one band.
QRegion RegionOfCanvas(const QImage& canvas, QPoint origin) {
  std::vector<QRect> rects;
  std::vector<std::pair<int, int>> runs, previous;
  size_t bandStart = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    runs.clear();
    const uchar* row = canvas.constScanLine(y);
    for (int x = 0; x < canvas.width();) {
      if (row[x] < 128) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < canvas.width() && row[x] >= 128) ++x;
      runs.emplace_back(from, x);
    }
    if (!runs.empty() && runs == previous) {
      for (size_t i = bandStart; i < rects.size(); ++i) rects[i].setHeight(rects[i].height() + 1);
      continue;
    }
    bandStart = rects.size();
    for (const auto& [from, to] : runs) rects.emplace_back(origin.x() + from, origin.y() + y, to - from, 1);
    previous = runs;
  }
  QRegion result;
  if (!rects.empty()) result.setRects(rects.data(), static_cast<int>(rects.size()));
  return result;
}

int Group(int effect) {
  if (IsTurning(effect)) effect = TurnedBase(effect);
  if ((effect >= 1 && effect <= 6) || effect == 21 || effect == 25) return 1;
  if ((effect >= 7 && effect <= 11) || effect == 24) return 2;
  if (effect >= 12 && effect <= 17) return 3;
  if ((effect >= 18 && effect <= 20) || effect == 28) return 4;
  if (effect == 22 || effect == 23) return 5;
  if (effect == 26 || effect == 27) return 6;
  return 0;
}

}  // namespace

int ClampArtTyp(int typ) { return typ < 0 || typ > kArtEffects ? 0 : typ; }

int ClampArtSteps(int steps) { return steps < 5 ? 5 : steps > 200 ? 200 : steps; }

ArtMotion ArtMotionFor(int effect, int width, int height, int steps) {
  const double s = steps;
  const double w = width, h = height;
  const double cx = width / 2, cy = height / 2;
  ArtMotion m;
  m.angle = 160.0 / s;
  switch (Group(effect)) {
    case 1: m.dx = w / (2 * s); m.dy = h / (2 * s); break;
    case 2: m.dx = (w + cx) / (2 * s); m.dy = (h + cy) / (2 * s); break;
    case 3: m.dx = 2 * w / s; m.dy = 2 * h / s; m.angle = 360.0 / s; break;
    case 4: m.dx = w / s; m.dy = h / s; break;
    case 5: m.dx = w / s; m.dy = 2 * h / s; break;
    case 6: m.dx = 2 * w / s; m.dy = h / s; break;
    default: break;
  }
  return m;
}

QRegion ArtTurn(const QRegion& region, double degrees, const QRect& clip) {
  if (region.isEmpty() || degrees == 0) return region;
  const QRect bounds = region.boundingRect();
  const int cx = bounds.left() + bounds.width() / 2;
  const int cy = bounds.top() + bounds.height() / 2;
  if (degrees == 180) {
    // Half a turn is exact: every rectangle is mirrored through the centre.
    std::vector<QRect> mirrored;
    for (const QRect& r : region)
      mirrored.emplace_back(2 * cx - (r.left() + r.width()), 2 * cy - (r.top() + r.height()),
                            r.width(), r.height());
    QRegion result;
    for (auto it = mirrored.rbegin(); it != mirrored.rend(); ++it) result += *it;
    return clip.isNull() ? result : result.intersected(clip);
  }
  const double rad = degrees / 180.0 * std::numbers::pi;
  const double c = std::cos(rad), s = std::sin(rad);
  // Turned: x' = x cos + y sin, y' = -x sin + y cos about the centre, so each
  // rectangle of the region becomes a quadrilateral. A pixel belongs to the
  // result when its centre, turned back, falls inside one of the rectangles:
  // that is the union of the quadrilaterals, found in one pass over the
  // pixels instead of uniting hundreds of pieces (an ellipse has a rectangle
  // per row).
  QImage source(bounds.size(), QImage::Format_Grayscale8);
  if (source.isNull()) return QRegion();
  source.fill(0);
  for (const QRect& r : region)
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::fill_n(source.scanLine(y - bounds.top()) + (r.left() - bounds.left()), r.width(), 255);

  const QTransform turn = QTransform::fromTranslate(-cx, -cy) * QTransform(c, -s, s, c, 0, 0) *
                          QTransform::fromTranslate(cx, cy);
  QRect box = turn.mapRect(QRectF(bounds)).toAlignedRect().adjusted(-1, -1, 1, 1);
  if (!clip.isNull()) box = box.intersected(clip);
  if (box.isEmpty()) return QRegion();
  QImage canvas(box.size(), QImage::Format_Grayscale8);
  if (canvas.isNull()) return QRegion();
  const uchar* pixels = source.constBits();
  const qsizetype stride = source.bytesPerLine();
  const double sw = bounds.width(), sh = bounds.height();
  for (int Y = 0; Y < box.height(); ++Y) {
    uchar* out = canvas.scanLine(Y);
    const double dy = box.top() + Y + 0.5 - cy;
    const double dx0 = box.left() + 0.5 - cx;
    // Source coordinates of this row's first pixel centre, relative to the
    // source image; each pixel to the right adds (c, s).
    double fx = cx + dx0 * c - dy * s - bounds.left();
    double fy = cy + dx0 * s + dy * c - bounds.top();
    for (int X = 0; X < box.width(); ++X, fx += c, fy += s) {
      const bool lit = fx >= 0 && fy >= 0 && fx < sw && fy < sh &&
                       pixels[static_cast<int>(fy) * stride + static_cast<int>(fx)];
      out[X] = lit ? 255 : 0;
    }
  }
  return RegionOfCanvas(canvas, box.topLeft());
}

QRegion ArtShape(int effect, int x, int y, QSize size) {
  const int W = size.width(), H = size.height();
  const int CX = W / 2, CY = H / 2;
  const QRegion full = Rect(0, 0, W, H);
  switch (effect) {
    case 1: return Rect(0, 0, x, H).united(Rect(W - x, 0, W, H));
    case 2: return Rect(0, 0, W, y).united(Rect(0, H - y, W, H));
    case 3: return full.xored(Rect(x, y, W - x, H - y));
    case 4: return Rect(CX - x, CY - y, CX + x, CY + y);
    case 5: return Rect(CX - x, 0, CX + x, H);
    case 6: return Rect(0, CY - y, W, CY + y);
    case 7: return Ell(CX - x, CY - y, CX + x, CY + y);
    case 8: {
      const int a = static_cast<int>(base::RoundHalfEven(CX / 2.0L));
      const int b = static_cast<int>(base::RoundHalfEven(CY / 2.0L));
      return full.xored(Ell(x - a, y - b, W + a - x, H + b - y));
    }
    case 9: return Ell(-x, CY - y, x, CY + y).united(Ell(W - x, CY - y, W + x, CY + y));
    case 10: return Ell(CX - x, -y, CX + x, y).united(Ell(CX - x, H - y, CX + x, H + y));
    case 11: return ArtShape(9, x, y, size).united(ArtShape(10, x, y, size));
    case 12:
      return Tri({0, y}, {0, 0}, {x, 0}).united(Tri({W - x, H}, {W, H}, {W, H - y}));
    case 13:
      return Tri({0, H - y}, {0, H}, {x, H}).united(Tri({W - x, 0}, {W, 0}, {W, y}));
    case 14: return ArtShape(12, x, y, size).united(ArtShape(13, x, y, size));
    case 15:
      return Tri({0, 0}, {W, 0}, {W, y}).united(Tri({W, H}, {0, H}, {0, H - y}));
    case 16:
      return Tri({W, 0}, {W, H}, {W - x, H}).united(Tri({0, H}, {0, 0}, {x, 0}));
    case 17: return ArtShape(15, x, y, size).united(ArtShape(16, x, y, size));
    case 18: return Ell(0, CY - y, W, CY + y).united(Ell(CX - x, 0, CX + x, H));
    case 19:
      return UniteAll({Tri({CX - x, 0}, {CX + x, 0}, {CX, y}),
                       Tri({CX - x, H}, {CX + x, H}, {CX, H - y}),
                       Tri({0, CY - y}, {0, CY + y}, {x, CY}),
                       Tri({W, CY - y}, {W, CY + y}, {W - x, CY})});
    case 20:
      return UniteAll({Tri({0, 0}, {x, y}, {0, y}), Tri({W, 0}, {W - x, 0}, {W - x, y}),
                       Tri({W, H}, {W - x, H - y}, {W, H - y}),
                       Tri({0, H}, {x, H}, {x, H - y})});
    case 21:
      return Poly({{CX, 0}, {CX - x, CY - y}, {0, CY}, {CX - x, CY + y}, {CX, H},
                   {CX + x, CY + y}, {W, CY}, {CX + x, CY - y}});
    case 22: {
      const int h = x / 2;
      return UniteAll({Tri({CX - h, 0}, {CX, y}, {CX + h, 0}),
                       Tri({(CX - x) / 2, H}, {CX / 2, H - y}, {(CX + x) / 2, H}),
                       Tri({(CX + W - x) / 2, H}, {(CX + W) / 2, H - y}, {(CX + W + x) / 2, H}),
                       Tri({0, 0}, {0, y}, {h, 0}), Tri({W, 0}, {W, y}, {W - h, 0})});
    }
    case 23: return ArtTurn(ArtShape(22, x, y, size), 180);
    case 24: return ArtShape(8, x, y, size).united(ArtShape(7, x, y, size));
    case 25: return ArtShape(3, x, y, size).united(ArtShape(4, x, y, size));
    case 26: return ArtTurn(ArtShape(27, x, y, size), 180);
    case 27: {
      const int v = y / 2;
      return UniteAll({Tri({0, CY - v}, {x, CY}, {0, CY + v}),
                       Tri({W, (CY - y) / 2}, {W - x, CY / 2}, {W, (CY + y) / 2}),
                       Tri({W, (CY + H - y) / 2}, {W - x, (CY + H) / 2}, {W, (CY + H + y) / 2}),
                       Tri({0, 0}, {x, 0}, {0, v}), Tri({0, H}, {x, H}, {0, H - v})});
    }
    case 28:
      return UniteAll({Tri({CX, CY}, {CX + x, CY - y}, {CX - x, CY - y}),
                       Tri({CX, CY}, {CX + x, CY + y}, {CX - x, CY + y}),
                       Tri({0, CY - y}, {0, CY + y}, {x, CY}),
                       Tri({W, CY - y}, {W, CY + y}, {W - x, CY})});
    default:
      if (IsTurning(effect)) return ArtShape(TurnedBase(effect), x, y, size);
      return QRegion();
  }
}

ArtStep ArtStepRegion(int effect, int n, QSize size, int steps, bool closing) {
  ArtStep step;
  if (effect < 1 || effect > kArtEffects || !size.isValid()) {
    step.last = true;
    return step;
  }
  steps = ClampArtSteps(steps);
  const int W = size.width(), H = size.height();
  const int CY = H / 2;
  const ArtMotion m = ArtMotionFor(effect, W, H, steps);
  const int x = static_cast<int>(base::RoundHalfEven(static_cast<long double>(n) * m.dx));
  const int y = static_cast<int>(base::RoundHalfEven(static_cast<long double>(n) * m.dy));

  step.region = ArtShape(effect, x, y, size);
  bool early = y >= H;
  if (effect == 19 || effect == 24) early = early || y >= CY;
  if (effect == 25) early = early || y >= CY / 2.0;
  if (effect == 28) early = early || y >= H / 2.0;
  // What turns out of the window can never show: it is left out early.
  if (IsTurning(effect))
    step.region = ArtTurn(step.region, (effect % 2 ? n : -n) * m.angle, QRect(0, 0, W, H));
  if (closing) step.region = step.region.xored(Rect(0, 0, W, H));
  step.last = early || n >= steps;
  return step;
}

// ---------------------------------------------------------------------------

TArtForm::TArtForm(QWidget* owner) : QObject(owner), owner_(owner), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(kStepMs);
  connect(timer_, &QTimer::timeout, this, &TArtForm::AnimationTick);
}

TArtForm::~TArtForm() = default;

bool TArtForm::Running() const { return timer_->isActive(); }

void TArtForm::StartAnimation() {
  if (!owner_ || owner_->isMinimized() || timer_->isActive()) return;
  done_ = false;
  size_ = owner_->size();
  effect_ = typ_;
  if (effect_ == 0) {
    // One generator for every effect in the program, seeded from the clock.
    static std::mt19937 random(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    effect_ = std::uniform_int_distribution<int>(1, kArtEffects)(random);
  }
  if (!closing_) ApplyMask(QRegion(0, 0, 1, 1));
  n_ = 0;
  timer_->start();
}

void TArtForm::AnimationTick() {
  timer_->stop();
  if (!owner_) return;
  n_ += closing_ ? 2 : 1;
  const ArtStep step = ArtStepRegion(effect_, n_, size_, steps_, closing_);
  if (step.last && n_ < steps_) n_ = 1000;
  ApplyMask(step.region);
  if (n_ >= steps_) {
    if (closing_) {
      done_ = true;
    } else {
      owner_->clearMask();
      owner_->update();  // the parts that were masked have never been painted
    }
    closing_ = false;
  } else {
    timer_->start();
  }
}

void TArtForm::ApplyMask(const QRegion& region) {
  if (!owner_) return;
  // An empty mask means "no mask" to Qt and would flash the whole window; a
  // pixel outside the window shows nothing instead.
  owner_->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

bool TArtForm::AnimationDone() {
  if (!done_) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return done_;
}

void TArtForm::AnimateAndWait() {
  if (waiting_) return;  // a second close arriving while we wait for the first
  closing_ = true;
  StartAnimation();
  if (!timer_->isActive()) {
    // Nothing started (minimised owner): a later show must not play as a hide.
    closing_ = false;
    return;
  }
  QPointer<TArtForm> self(this);
  waiting_ = true;
  while (!done_) {
    // The timer only stops for good at the end or when the owner went away:
    // either way nothing is left to wait for.
    if (!timer_->isActive()) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!self) return;
  }
  waiting_ = false;
}

void TArtForm::InstallOnOwner() {
  if (owner_) owner_->installEventFilter(this);
}

bool TArtForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_) {
    if (event->type() == QEvent::Show && !event->spontaneous())
      StartAnimation();
    else if (event->type() == QEvent::Close)
      AnimateAndWait();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
