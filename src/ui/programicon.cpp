/*
 * Loads six PNG sizes into one icon on the first call, then returns copies.
 */
#include "ui/programicon.h"

namespace ui {

QIcon ProgramIcon() {
  static const QIcon icon = [] {
    QIcon i;
    for (int size : {16, 24, 32, 48, 64, 256}) i.addFile(QStringLiteral(":/vantle/icons/vantle-%1.png").arg(size));
    return i;
  }();
  return icon;
}

}  // namespace ui
