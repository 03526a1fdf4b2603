// The web-page check window and the action that opens it.
#include "core/webcheck.h"
#include "ui/promptwindows.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/Unit1.h"
#include "ui/boundedtext.h"
#include "ui/placement.h"
#include "book/settings.h"
#include "ui/waitcursor.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/shell.h"

namespace core {
using namespace ::book;
using namespace ::ui;

Twebcheckfrm::Twebcheckfrm(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | ui::kSystemMenuOnly);
  setFixedSize(419, 118);
  Label1 = new QLabel(this);
  Label1->setGeometry(10, 8, 399, 62);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setTextFormat(Qt::PlainText);
  btnok = new QPushButton("OK", this);
  btnok->setGeometry(120, 80, 80, 28);
  btncancel = new QPushButton("Cancel", this);
  btncancel->setGeometry(219, 80, 80, 28);
  connect(btnok, &QPushButton::clicked, this, &Twebcheckfrm::btnokClick);
  connect(btncancel, &QPushButton::clicked, this, &Twebcheckfrm::btncancelClick);
}

void Twebcheckfrm::FormInit(const std::string& message, const std::string& url, int pos, int flags) {
  setWindowTitle(LabelText("Web Check for " + url));
  url_ = url;
  pos_ = pos;
  Label1->setText(LabelText(message).replace("\r\n", "\n"));
  if (flags & 2) btncancel->setText("No");
  if (flags & 1) btnok->setText("YES");
  if (flags & 4) {
    btnok->setText("OK");
    btncancel->setVisible(false);
  }
}

void Twebcheckfrm::btnokClick() {
  // Visible, not shown: the window may not be on screen when a test clicks.
  if (!btncancel->isHidden()) platform::ShellOpen(platform::ToQ(url_));
  accept();
}

void Twebcheckfrm::btncancelClick() { reject(); }

void Twebcheckfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceByCode(*this, pos_, PlacementRule::Popup);
}

void PopupDialog(const std::string& message, const std::string& url, int pos, int flags) {
  Twebcheckfrm window;
  window.FormInit(message, url, pos, flags);
  platform::CurrentDialogs().RunModal(window);
}

CheckContext MakeCheckContext(const TForm1& form, const std::string& tempFolder) {
  CheckContext context;
  context.agent = Settings().internetAgent;
  context.appDataFolder = form.Environment().appDataFolder;
  // A fresh account may not have the folder yet; without it no length is
  // ever stored and every check would count as a change.
  if (!context.appDataFolder.empty()) QDir().mkpath(platform::PathToQ(context.appDataFolder));
  context.tempFolder = tempFolder;
  context.processMessages = [] { QCoreApplication::processEvents(); };
  return context;
}

void ProcessWebCheck(TForm1& form, const std::string& url, int pos) {
  WebCheckResult result;
  {
    WaitCursor busy;
    QTemporaryDir temp;
    if (!temp.isValid()) return;
    CheckContext context = MakeCheckContext(form, platform::PathFromQ(temp.path()));
    // The main form stays usable while the page comes; closing it ends the check.
    context.cancelled = [&form] { return form.Closing(); };
    result = CheckWebPage(url, form.Environment().exePath, context);
  }
  using Kind = WebCheckResult::Kind;
  if (result.kind == Kind::Changed || result.kind == Kind::Down) PopupDialog(result.message, url, pos, result.flags);
}

}  // namespace core
