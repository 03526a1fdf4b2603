/*
 * Handles a spreadsheet request by preparing the kept window with its path, title, position and
 * options, then running it as a modal dialog.
 */
#include "sheet/window/wiresheet.h"

#include <memory>

#include "platform/dialogs.h"
#include "sheet/window/xlsunit.h"
#include "ui/keptwindow.h"

namespace sheetwindow {

void WireSheet(book::ActionTargets& t, const ui::WindowContext& context) {
  // The handler shares ownership of the holder, which so outlives this function.
  auto kept = std::make_shared<ui::KeptWindow<Txlsform>>([context] { return new Txlsform(context, context.mainForm); });
  t.SpreadsheetForminit = [kept](const std::string& path, const book::SpreadsheetParam& p, int pos) {
    Txlsform& w = kept->Get();
    w.Forminit(path, p.title, pos, p.options);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace sheetwindow
