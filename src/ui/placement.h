// Where windows go: by the action's position code in the desktop work area,
// centred over the main form, or centred in the work area; and the colour
// words that theme a window's background panel.
//
// Position codes: 0 top-left, 1 top-centre, 2 top-right, 3 middle-left,
// 4 centre, 5 middle-right, 6 bottom-left, 7 bottom-centre, 8 bottom-right;
// -1 (no code) centres. Halvings are signed whole-number halvings, so a window
// larger than the area overhangs both sides equally.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace ui {

// Which codes a window takes; any other code leaves it where it is.
enum class PlacementRule {
  Popup,        // -1 to 8: media popups, calendar, web check, prompt windows
  Widget,       // 0 to 8: most widgets
  CheckList,    // 0 to 5
};

// The desktop work area (the screen without task bars). Tests replace the
// provider to fake screens and task bars; nullptr restores the real one.
QRect WorkArea();
void SetWorkAreaProvider(std::function<QRect()> provider);

// The top-left corner for `code`, or nothing when the rule does not take it.
std::optional<QPoint> PositionForCode(int code, PlacementRule rule, const QRect& work, const QSize& size);

// Moves `window` by its code, using its frame size (known once it is mapped:
// call from showEvent).
void PlaceByCode(QWidget& window, int code, PlacementRule rule);

QPoint CenterOver(const QRect& main, const QSize& size);
QPoint CenterInArea(const QRect& work, const QSize& size);
// Centred, but never at a negative coordinate when the area is too small.
QPoint CenterWithFloor(const QRect& work, const QSize& size);

// Left = main form's left + (main width - window width) / 2, likewise top.
// Without a main form the window is centred in the work area.
void CenterOverForm(QWidget& window, const QWidget* mainForm);
void CenterInWorkArea(QWidget& window);
void CenterInWorkAreaWithFloor(QWidget& window);

// "YELLOW", "RED", "BLUE" (exact) as 0x00BBGGRR; nothing for other words.
std::optional<int32_t> ThemeColor(const std::string& word);
// Colours `panel`'s background by the word; other words keep the design colour.
void ApplyTheme(QWidget& panel, const std::string& word);

}  // namespace ui
