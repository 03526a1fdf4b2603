/*
 * Stores two handlers that each build a form on the stack, initialise it, then run it modally, so
 * no form outlives its call.
 */
#include "zipftp/wirezipftp.h"

#include "platform/dialogs.h"
#include "zipftp/ftpwidget.h"
#include "zipftp/zipwidget.h"

namespace zipftp {

void WireZipFtp(book::ActionTargets& t, const ui::WindowContext& context) {
  // Captured by copy: the stored handler can run after the `context` reference has ended.
  t.ZipFormInit = [context](const std::string& param, int pos) {
    Tzipwidgetfrm w(context.mainForm);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.FtpFormInit = [context](const std::string& param, int pos) {
    Tftpwidgetfrm w(context, nullptr, context.mainForm);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace zipftp
