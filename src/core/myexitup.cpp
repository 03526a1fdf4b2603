// The exit-up note window and the check around it.
#include "core/myexitup.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "core/Unit1.h"
#include "book/changecheck.h"
#include "ui/placement.h"
#include "ui/waitcursor.h"
#include "core/webcheck.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {
using namespace ::book;
using namespace ::ui;

Tmyexitupfrm::Tmyexitupfrm(QWidget* mainForm) : QDialog(nullptr), mainForm_(mainForm) {
  setWindowTitle("Checking for Updates and News");
  // The close icon lets the reader end a check that takes long.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Wider than its design where the title bar needs it for the caption.
  const int width = std::max(303, platform::CaptionWidth(windowTitle()));
  setFixedSize(width, 47);
  Label1 = new QLabel("Looking For Updates, News or Information", this);
  Label1->setGeometry(0, 0, width, 47);
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
}

void Tmyexitupfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterOverForm(*this, mainForm_);
}

void Tmyexitupfrm::closeEvent(QCloseEvent* event) {
  cancelled_ = true;
  QDialog::closeEvent(event);
}

void Tmyexitupfrm::reject() {
  cancelled_ = true;
  QDialog::reject();
}

void DoExitUp(TForm1& form, const std::string& exitUpUrl) {
  ExitUpResult result;
  std::string page;
  {
    WaitCursor wait;
    if (!CanReach(exitUpUrl)) return;
    auto note = std::make_unique<Tmyexitupfrm>(&form);
    note->show();
    note->repaint();
    QCoreApplication::processEvents();
    QTemporaryDir temp;
    CheckContext context = MakeCheckContext(form, temp.isValid() ? platform::PathFromQ(temp.path()) : std::string());
    context.online = nullptr;  // asked above, before the note was shown
    Tmyexitupfrm* shown = note.get();
    context.cancelled = [shown] { return shown->Cancelled(); };
    result = CheckExitUp(exitUpUrl, context, &page);
    note.reset();
  }
  if (result == ExitUpResult::Cancelled) return;
  if (result != ExitUpResult::Changed) {
    platform::InfoBox(kNoChangesText);
    return;
  }
  form.hide();
  QCoreApplication::processEvents();
  // Shown in the web windows' view, from the bytes the check downloaded.
  if (form.Targets.ExitUpWebFormInit) form.Targets.ExitUpWebFormInit(exitUpUrl, page);
}

}  // namespace core
