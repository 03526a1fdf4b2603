// Where windows go: by the action's position code in the desktop work area,
// centred over the main form, or centred in the work area; and the colour
// words that theme a window's background panel.
//
// Position codes: 0 top-left, 1 top-centre, 2 top-right, 3 middle-left,
// 4 centre, 5 middle-right, 6 bottom-left, 7 bottom-centre, 8 bottom-right;
// -1 (no code) centres. Halvings are signed whole-number halvings, so a window
// larger than the area overhangs both sides equally.
#pragma once

#include <QMargins>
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

// Every window is placed by its frame, title bar included, through the rule
// below; nothing sets a window's own position or size on the screen but it.
//
// A window manager frames a window only once it is mapped, so before that the
// frame's margins are those last seen on a framed window (none before the
// first). A window placed with margins that turn out otherwise is placed again
// by the same rule as soon as its own are known, once; after that the reader
// may move it. A frame larger than the work area keeps its top-left corner in
// the area, so that its title bar can always be reached.

// The frame's margins around the client area: the window's own once it is
// framed, else the last seen (none for a window without a frame).
QMargins FrameMargins(const QWidget& window);
// The window's frame on the screen, from its client geometry and margins.
QRect FrameGeometry(const QWidget& window);

// False while a window placed with margins of another window waits for its
// own frame to be checked (and, when it differs, to be placed again).
bool FramePlaced(const QWidget& window);

// Places the frame's top-left corner where `where` says for the frame's size.
void PlaceFrame(QWidget& window, std::function<QPoint(QSize frame)> where);
void MoveFrameTo(QWidget& window, QPoint topLeft);
// Gives the frame the rect `area` returns (a window filling the work area):
// the client area is that rect less the frame's margins.
void SetFrameGeometry(QWidget& window, std::function<QRect()> area);
void FillWorkArea(QWidget& window);

// Places `window` by its code; false, leaving it where it is, when the rule
// does not take the code.
bool PlaceByCode(QWidget& window, int code, PlacementRule rule);
// The same, with the frame at `design` (the form's own place) for other codes.
void PlaceByCodeOr(QWidget& window, int code, PlacementRule rule, QPoint design);

QPoint CenterOver(const QRect& main, const QSize& size);
QPoint CenterInArea(const QRect& work, const QSize& size);
// Centred, but never at a negative coordinate when the area is too small.
QPoint CenterWithFloor(const QRect& work, const QSize& size);

// Left = main form's left + (main width - window width) / 2, likewise top,
// frames both. Without a main form the window is centred in the work area.
void CenterOverForm(QWidget& window, const QWidget* mainForm);
void CenterInWorkArea(QWidget& window);
void CenterInWorkAreaWithFloor(QWidget& window);

// "YELLOW", "RED", "BLUE" (exact) as 0x00BBGGRR; nothing for other words.
std::optional<int32_t> ThemeColor(const std::string& word);
// Colours `panel`'s background by the word; other words keep the design colour.
void ApplyTheme(QWidget& panel, const std::string& word);

}  // namespace ui
