// Wiring of the core's own actions into the main form.
#include "core/coreactions.h"

#include <QBoxLayout>
#include <QPushButton>

#include "core/Unit1.h"
#include "core/about.h"
#include "core/addfilefromuser.h"
#include "core/copytextclip.h"
#include "core/fileactions.h"
#include "core/httpdownload.h"
#include "core/myexitup.h"
#include "core/shortcuts.h"
#include "core/systemtray.h"
#include "core/webcheck.h"

namespace core {
using namespace ::book;
using namespace ::ui;

namespace {

// The action targets carry no position code for these windows: they centre.

void AddAboutButton(TForm1& form) {
  auto* button = new QPushButton("?", form.buttonpanel);
  button->setObjectName("btnabout");
  button->setToolTip(kAboutHint);
  button->setFixedSize(25, 25);
  // A click leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  // With five items in the bar the button goes in at index 3, ahead of the last two; with fewer
  // than two it goes in at 0. Under any other kind of layout it stays an unplaced child of the
  // panel.
  if (auto* bar = qobject_cast<QBoxLayout*>(form.buttonpanel->layout()))
    bar->insertWidget(bar->count() - 2 < 0 ? 0 : bar->count() - 2, button);  // above minimise and close
  QObject::connect(button, &QPushButton::clicked, &form, [&form] { btnaboutClick(form); });
}

}  // namespace

// Searches by the object name set in AddAboutButton, so the two strings must stay the same.
QPushButton* AboutButton(TForm1& form) { return form.findChild<QPushButton*>("btnabout"); }

// The targets hold the form by reference. Call this once per form: a second call would add a
// second button.
void WireCoreActions(TForm1& form) {
  ActionTargets& t = form.Targets;
  t.MakeFile = [&form](const MakeFileParam& p) { MakeFile(form, p.file, p.text); };
  t.AddFileFromUser = [](const AddToFileUserParam& p, int pos) {
    return AddFileFromUser(p.prompt, p.colour, pos, p.file);
  };
  t.AddToFileUser = [&form](const std::string& file, const std::string& text) { AddToFileUser(form, file, text); };
  t.SearchReplace = [&form](const SearchReplaceParam& p, int pos) {
    // The replacement comes before the search text here, but after it in ProcessAlterSearch. All
    // are strings, so a swap would still compile.
    ProcessSearchReplace(form, p.source, p.output, pos, p.replacement, p.search, p.prompt);
  };
  t.AlterSearch = [&form](const AlterSearchParam& p, int pos) {
    ProcessAlterSearch(form, p.search, p.replacement, pos);
  };
  t.CreateDesktopShortcut = [](const std::string& name, const std::string& icon, const std::string& target) {
    CreateDesktopShortcut(name, icon, target);
  };
  t.WindowsStartup = [&form](bool add) { ProcessWindowsStartup(add, form.Environment().exePath); };
  // Makes the tray host on first use and finds it by type afterwards. The lookup sees only the
  // form's children, so a host must be one to be found again.
  auto trayHost = [&form] {
    auto* tray = form.findChild<TTrayHost*>();
    return tray ? tray : new TTrayHost(form);
  };
  // Takes trayHost by copy, because the local is gone by the time the target runs.
  t.SystemTray = [trayHost] { trayHost()->ProcessSystemTray(); };
  form.minimizeToTray = [trayHost] { return trayHost()->MinimizeToTray(); };
  t.CopyTextClip = [&form](const std::string& text) { ProcessCopyTextClip(form, text); };
  t.WebCheck = [&form](const std::string& url, int pos) { ProcessWebCheck(form, url, pos); };
  t.HttpDownload = [&form](const std::string& url) { ProcessHTTPDownload(form, url); };
  form.Services().exitUpCheck = [&form](const std::string& url) { DoExitUp(form, url); };
  AddAboutButton(form);
}

}  // namespace core
