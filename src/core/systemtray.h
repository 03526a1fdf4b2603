// "SYSTEMTRAY=": the main form hides itself behind an icon in the system
// tray, whose menu brings it back or ends the program. Where the desktop has
// no tray the action is refused with a message, so the window is never
// hidden without a way back.
#pragma once

#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace core {

constexpr const char* kNoTrayText =
    "This desktop has no system tray, so the program stays in its window.";

class TTrayHost : public QObject {
  Q_OBJECT
 public:
  explicit TTrayHost(QWidget& mainForm);
  ~TTrayHost() override;

  // Shows the tray icon and hides the main form; false (with the message)
  // when there is no tray.
  bool ProcessSystemTray();
  // The same without the message: false when the desktop has no tray.
  bool MinimizeToTray();
  void Restore1Click();
  void CoolTrayIcon1Click();
  void Exit1Click();

  QSystemTrayIcon* cooltrayicon1 = nullptr;
  QMenu* traypopup = nullptr;
  QAction* Restore1 = nullptr;
  QAction* CloseMenu1 = nullptr;
  QAction* Exit1 = nullptr;

 private:
  QWidget& form_;
};

}  // namespace core
