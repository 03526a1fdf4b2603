// Plugs the spreadsheet window into the dispatcher's targets:
// "SPREADSHEET=" and "NEWSPREADSHEET=" open one kept Txlsform modally.
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace sheetwindow {

void WireSheet(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace sheetwindow
