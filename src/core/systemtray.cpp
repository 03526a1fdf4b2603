// The tray icon and its menu.
#include "core/systemtray.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/dialogs.h"
#include "ui/programicon.h"

namespace core {

// The host, the menu and the icon hang below the main form in Qt's parent tree, so they go when it
// goes and form_ stays valid until then.
TTrayHost::TTrayHost(QWidget& mainForm) : QObject(&mainForm), form_(mainForm) {
  traypopup = new QMenu(&mainForm);
  Restore1 = traypopup->addAction("Restore");
  // No handler is connected, because choosing an entry already closes a QMenu.
  CloseMenu1 = traypopup->addAction("Close this Menu");
  traypopup->addSeparator();
  Exit1 = traypopup->addAction("Exit");
  connect(Restore1, &QAction::triggered, this, &TTrayHost::Restore1Click);
  connect(Exit1, &QAction::triggered, this, &TTrayHost::Exit1Click);
  cooltrayicon1 = new QSystemTrayIcon(ui::ProgramIcon(), this);
  connect(cooltrayicon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A plain click and a context click open the same menu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) CoolTrayIcon1Click();
  });
}

TTrayHost::~TTrayHost() = default;

bool TTrayHost::ProcessSystemTray() {
  if (MinimizeToTray()) return true;
  platform::InfoBox(kNoTrayText);
  return false;
}

bool TTrayHost::MinimizeToTray() {
  // Checked before anything changes, so a false result leaves the form visible.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  cooltrayicon1->setToolTip(platform::ApplicationTitle());
  cooltrayicon1->show();
  form_.hide();
  return true;
}

void TTrayHost::Restore1Click() {
  cooltrayicon1->hide();
  // showNormal also undoes a minimised state; raising and activating then bring the form to the
  // front.
  form_.showNormal();
  form_.raise();
  form_.activateWindow();
}

void TTrayHost::CoolTrayIcon1Click() { traypopup->popup(QCursor::pos()); }

void TTrayHost::Exit1Click() {
  cooltrayicon1->hide();
  form_.close();
}

}  // namespace core
