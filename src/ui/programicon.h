// The program's own icon: on the application, the main window, every window
// that has none of its own, and the tray, so that a reader finds the program
// in the task bar and in the tray.
#pragma once

#include <QIcon>

namespace ui {

// The icon at every size it is drawn for (16 to 256 pixels).
QIcon ProgramIcon();

}  // namespace ui
