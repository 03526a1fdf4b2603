#include "ui/placement.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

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

void PlaceByCode(QWidget& window, int code, PlacementRule rule) {
  if (auto p = PositionForCode(code, rule, WorkArea(), window.frameGeometry().size())) window.move(*p);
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
  window.move(CenterOver(mainForm->frameGeometry(), window.frameGeometry().size()));
}

void CenterInWorkArea(QWidget& window) { window.move(CenterInArea(WorkArea(), window.frameGeometry().size())); }

void CenterInWorkAreaWithFloor(QWidget& window) {
  window.move(CenterWithFloor(WorkArea(), window.frameGeometry().size()));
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
