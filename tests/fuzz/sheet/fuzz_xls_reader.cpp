// Spreadsheets from arbitrary bytes. The first byte picks what the rest is:
// a whole ".xls" file (the compound file through libgsf, then the records),
// the record stream alone (straight into the BIFF8 reader), or CSV text. A
// workbook that reads is recalculated, shown through its number formats and
// written again, so formulas the reader rebuilt must also encode. Seeds:
// tests/fuzz/sheet/seeds.
#include <cstdint>
#include <string>

#include "sheet/xlsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  sheet::Workbook wb;
  sheet::FileResult r;
  switch (data[0] % 3) {
    case 0: r = sheet::ReadXls(rest, wb); break;
    case 1: r = sheet::ReadWorkbookStream(rest, wb); break;
    default: r = sheet::ReadCsv(rest, wb); break;
  }
  if (r.ok) {
    // Number formats come from the file too: every cell shows through its own.
    size_t shown = 0;
    for (const auto& sh : wb.sheets)
      for (const auto& [key, cell] : sh.cells) shown += wb.Shown(cell).text.size();
    std::string bytes;
    sheet::WriteXls(wb, bytes);
    if (shown == size_t(-1)) return 1;
  }
  return 0;
}
