// Printing a sheet: the report link's page setup (A4, margins of half an
// inch, header and footer bands of 0.2 inch, the caption "Excel Spreadsheet")
// and the pages themselves, the used area cut into pages down, then across.
#pragma once

#include "sheet/workbook.h"

class QPrinter;

namespace sheetwindow {

inline constexpr const char* kReportCaption = "Excel Spreadsheet";

void SetUpPrinter(QPrinter& printer);
// Paints the sheet's pages on `printer`; returns the number of pages.
int PrintSheet(QPrinter& printer, const sheet::Workbook& wb, int sheetIndex);

}  // namespace sheetwindow
