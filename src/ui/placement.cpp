#include "ui/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/qtext.h"

namespace ui {
namespace {
std::function<QRect()>& Provider() {
  static std::function<QRect()> provider;
  return provider;
}
}  // namespace

QRect WorkArea() {
  if (Provider()) return Provider()();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetWorkAreaProvider(std::function<QRect()> provider) { Provider() = std::move(provider); }

std::optional<QPoint> PositionForCode(int code, PlacementRule rule, const QRect& work, const QSize& size) {
  int lo = rule == PlacementRule::Popup ? -1 : 0;
  int hi = rule == PlacementRule::CheckList ? 5 : 8;
  if (code < lo || code > hi) return std::nullopt;
  // QRect's right() is inclusive; the work area's R is one past it.
  int L = work.left(), T = work.top(), R = work.left() + work.width(), B = work.top() + work.height();
  int W = size.width(), H = size.height();
  int cx = L + (R - L - W) / 2, cy = T + (B - T - H) / 2;
  if (code == -1) return QPoint(cx, cy);
  int col = code % 3, row = code / 3;
  int x = col == 0 ? L : col == 1 ? cx : R - W;
  int y = row == 0 ? T : row == 1 ? cy : B - H;
  return QPoint(x, y);
}

namespace {

bool Frameless(const QWidget& w) {
  const Qt::WindowFlags f = w.windowFlags();
  const Qt::WindowType type = w.windowType();
  return (f & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) || type == Qt::Popup ||
         type == Qt::ToolTip || type == Qt::SplashScreen || !w.isWindow();
}

// The margins the window manager has given the window itself; none until it
// is on the screen. While the manager is still taking a window into its frame,
// Qt may work out margins from a frame and a window that are not yet one
// (negative, larger than the window, or a title bar at the bottom); a window
// shown again may report the margins of its last frame before it has a new
// one.
QMargins OwnMargins(const QWidget& w) {
  if (Frameless(w) || !w.isVisible()) return {};
  const QWindow* handle = w.windowHandle();
  if (!handle || !handle->isExposed()) return {};
  const QMargins m = handle->frameMargins();
  const bool sane = m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 &&
                    m.left() + m.right() <= w.width() && m.top() + m.bottom() <= w.height();
  return sane ? m : QMargins();
}

// The last margins seen on a framed window, for tool windows and the others.
QMargins& Learned(const QWidget& w) {
  static QMargins tool, other;
  return w.windowType() == Qt::Tool ? tool : other;
}

QMargins MarginsOf(const QWidget& w) {
  if (Frameless(w)) return {};
  const QMargins own = OwnMargins(w);
  return own.isNull() ? Learned(w) : own;
}

// The frame kept inside the work area: a frame larger than the area keeps its
// top-left corner there.
QPoint KeepInside(QPoint at, QSize frame, const QRect& work) {
  const int x = std::max(work.left(), std::min(at.x(), work.left() + work.width() - frame.width()));
  const int y = std::max(work.top(), std::min(at.y(), work.top() + work.height() - frame.height()));
  return {x, y};
}

// A window's placement: the rule it was last placed by (its client geometry
// for given frame margins), applied again once when the window manager frames
// the window with other margins than it was placed with; and, once the window
// is on the screen, a check that the system has it where it was put.
class Keeper : public QObject {
 public:
  static Keeper* Find(const QWidget& w) {
    for (QObject* child : w.children())
      if (auto* k = dynamic_cast<Keeper*>(child)) return k;
    return nullptr;
  }
  static Keeper& Of(QWidget& w) {
    Keeper* k = Find(w);
    return k ? *k : *new Keeper(w);
  }
  bool Settled() const { return framed_ && !checkPosition_; }

  void Place(std::function<QRect(QMargins)> rule) {
    rule_ = std::move(rule);
    const QMargins own = OwnMargins(w_);
    used_ = own.isNull() ? MarginsOf(w_) : own;
    framed_ = !own.isNull() || Frameless(w_);
    Watch();
    Apply(rule_(used_));
    CheckPosition();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &w_) {
      if (event->type() == QEvent::Show) {
        Watch();
        // Mapped again where it was: checked again.
        if (!checkPosition_) {
          placed_ = w_.geometry();
          CheckPosition();
        }
      }
      return false;
    }
    if (watched != handle_) return false;
    switch (event->type()) {
      case QEvent::Expose:
      case QEvent::WindowStateChange:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::UpdateRequest:
        break;
      default:
        return false;
    }
    if (!framed_) {
      const QMargins own = OwnMargins(w_);
      if (!own.isNull()) {
        Learned(w_) = own;
        framed_ = true;
        if (own != used_) {
          used_ = own;
          Apply(rule_(own));
          CheckPosition();
        }
      }
    }
    // The system may report a window it has just mapped at (0, 0) while the
    // server has it where it was put; moved there once more, it reports it
    // right. A window manager that keeps the window elsewhere has the last
    // word.
    if (framed_ && checkPosition_ && handle_->isExposed()) {
      if (w_.geometry() == placed_ || movedAgain_) {
        checkPosition_ = false;
      } else {
        movedAgain_ = true;
        Apply(placed_);
      }
    }
    return false;
  }

 private:
  explicit Keeper(QWidget& w) : QObject(&w), w_(w) { w.installEventFilter(this); }

  void CheckPosition() {
    checkPosition_ = true;
    movedAgain_ = false;
  }

  // Gives the window the client geometry `r`. A window the system has made
  // already is moved as a move (Qt takes a move's point as the frame's, and
  // turns it into the client's by the frame it knows of: handing it the
  // client's point less that frame gives the client exactly `r`).
  void Apply(const QRect& r) {
    placed_ = r;
    if (!w_.testAttribute(Qt::WA_WState_Created)) {
      w_.setGeometry(r);
      return;
    }
    if (r.size() != w_.size()) w_.resize(r.size());
    w_.move(r.topLeft() - (w_.geometry().topLeft() - w_.pos()));
  }

  void Watch() {
    QWindow* handle = w_.windowHandle();
    if (!handle || handle == handle_) return;
    handle_ = handle;
    handle->installEventFilter(this);
  }

  QWidget& w_;
  QPointer<QWindow> handle_;
  std::function<QRect(QMargins)> rule_;
  QMargins used_;
  QRect placed_;               // the client geometry last given
  bool framed_ = true;         // the window's own frame margins were seen
  bool checkPosition_ = false;  // the system's report of its place is awaited
  bool movedAgain_ = false;
};

}  // namespace

QMargins FrameMargins(const QWidget& window) { return MarginsOf(window); }

bool FramePlaced(const QWidget& window) {
  const Keeper* k = Keeper::Find(window);
  return !k || k->Settled();
}

QRect FrameGeometry(const QWidget& window) { return window.geometry().marginsAdded(MarginsOf(window)); }

void PlaceFrame(QWidget& window, std::function<QPoint(QSize frame)> where) {
  QWidget* w = &window;
  Keeper::Of(window).Place([w, where = std::move(where)](QMargins m) {
    const QSize frame = w->size().grownBy(m);
    const QPoint at = KeepInside(where(frame), frame, WorkArea());
    return QRect(at + QPoint(m.left(), m.top()), w->size());
  });
}

void MoveFrameTo(QWidget& window, QPoint topLeft) {
  PlaceFrame(window, [topLeft](QSize) { return topLeft; });
}

void SetFrameGeometry(QWidget& window, std::function<QRect()> area) {
  Keeper::Of(window).Place([area = std::move(area)](QMargins m) { return area().marginsRemoved(m); });
}

void FillWorkArea(QWidget& window) {
  SetFrameGeometry(window, [] { return WorkArea(); });
}

bool PlaceByCode(QWidget& window, int code, PlacementRule rule) {
  if (!PositionForCode(code, rule, WorkArea(), FrameGeometry(window).size())) return false;
  PlaceFrame(window, [code, rule](QSize frame) { return *PositionForCode(code, rule, WorkArea(), frame); });
  return true;
}

void PlaceByCodeOr(QWidget& window, int code, PlacementRule rule, QPoint design) {
  PlaceFrame(window, [code, rule, design](QSize frame) {
    return PositionForCode(code, rule, WorkArea(), frame).value_or(design);
  });
}

QPoint CenterOver(const QRect& main, const QSize& size) {
  return QPoint(main.left() + (main.width() - size.width()) / 2, main.top() + (main.height() - size.height()) / 2);
}

QPoint CenterInArea(const QRect& work, const QSize& size) { return CenterOver(work, size); }

QPoint CenterWithFloor(const QRect& work, const QSize& size) {
  int x = work.width() < size.width() ? 0 : work.left() + (work.width() - size.width()) / 2;
  int y = work.height() < size.height() ? 0 : work.top() + (work.height() - size.height()) / 2;
  return QPoint(x, y);
}

void CenterOverForm(QWidget& window, const QWidget* mainForm) {
  if (!mainForm) {
    CenterInWorkArea(window);
    return;
  }
  QPointer<const QWidget> main(mainForm);
  PlaceFrame(window, [main](QSize frame) {
    return CenterOver(main ? FrameGeometry(*main) : WorkArea(), frame);
  });
}

void CenterInWorkArea(QWidget& window) {
  PlaceFrame(window, [](QSize frame) { return CenterInArea(WorkArea(), frame); });
}

void CenterInWorkAreaWithFloor(QWidget& window) {
  PlaceFrame(window, [](QSize frame) { return CenterWithFloor(WorkArea(), frame); });
}

std::optional<int32_t> ThemeColor(const std::string& word) {
  if (word == "YELLOW") return 0x00FFFF;
  if (word == "RED") return 0x7272FF;
  if (word == "BLUE") return 0xFF8F52;
  return std::nullopt;
}

void ApplyTheme(QWidget& panel, const std::string& word) {
  auto c = ThemeColor(word);
  if (!c) return;
  QPalette pal = panel.palette();
  pal.setColor(QPalette::Window, platform::WinColor(*c));
  panel.setPalette(pal);
  panel.setAutoFillBackground(true);
}

}  // namespace ui
