// The clipboard action and its timed notice.
#include "core/copytextclip.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "base/strings.h"
#include "ui/placement.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {
using namespace ::ui;

namespace {
// Puts text on the clipboard, then keeps the caller in a local event loop while a notice without
// buttons stands for NoticeMs() milliseconds.
int& NoticeMs() {
  static int ms = 3000;
  return ms;
}
}  // namespace

int CopyNoticeMs() { return NoticeMs(); }
void SetCopyNoticeMs(int ms) { NoticeMs() = ms; }

void ProcessCopyTextClip(QWidget& mainForm, const std::string& text) {
  QGuiApplication::clipboard()->setText(platform::ToQ(base::ReplaceAll(text, "\r\n", "\n")));
  // The loop below still delivers input, so an enabled form could start another action in the
  // middle of this one.
  mainForm.setEnabled(false);
  {
    QMessageBox notice(QMessageBox::Information, platform::ApplicationTitle(), kCopiedText,
                       QMessageBox::NoButton);
    notice.setObjectName("copynotice");
    notice.setStandardButtons(QMessageBox::NoButton);
    notice.setWindowModality(Qt::NonModal);
    notice.show();
    notice.adjustSize();
    CenterInWorkArea(notice);
    QEventLoop wait;
    // This timer ends the wait; closing the notice would not.
    QTimer::singleShot(NoticeMs(), &wait, &QEventLoop::quit);
    wait.exec();
  }
  mainForm.setEnabled(true);
}

}  // namespace core
