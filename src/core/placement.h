// Placing windows: centred over the main form, or in the desktop work area.
#pragma once

class QWidget;

namespace core {

// Left = main form's left + (main width - window width) / 2, likewise top.
// Without a main form the window is centred in the work area.
void CenterOverForm(QWidget& window, const QWidget* mainForm);

// Centred in the work area of the primary screen, never left of or above it.
void CenterInWorkArea(QWidget& window);

}  // namespace core
