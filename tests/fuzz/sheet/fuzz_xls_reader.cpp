// Spreadsheets from arbitrary bytes. The first byte picks what the rest is:
// a whole ".xls" file (the compound file through libgsf, then the records),
// the record stream alone (straight into the BIFF8 reader), or CSV text. A
// workbook that reads is recalculated, shown through its number formats and
// written again, so formulas the reader rebuilt must also encode; then rows
// are inserted above its cells, its rows sorted, and it is written once
// more, so formulas kept as the file wrote them (one for many cells, too)
// move their references in their tokens. The record
// stream is also read in small parts at once (the rest of the first byte
// sizes them) and must give what one reading gives. Seeds:
// tests/fuzz/sheet/corpus/fuzz_xls_reader.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sheet/editor.h"
#include "sheet/xlsfile.h"

namespace {

bool Same(const sheet::Workbook& a, const sheet::Workbook& b) {
  if (a.sheets.size() != b.sheets.size() || a.refStyle != b.refStyle) return false;
  for (size_t s = 0; s < a.sheets.size(); ++s) {
    const sheet::Sheet& x = a.sheets[s];
    const sheet::Sheet& y = b.sheets[s];
    if (x.name != y.name || x.cells.size() != y.cells.size() || x.merges != y.merges || x.colWidths != y.colWidths ||
        x.rowHeights != y.rowHeights)
      return false;
    for (auto i = x.cells.begin(), j = y.cells.begin(); i != x.cells.end(); ++i, ++j) {
      const sheet::Cell& c = i->second;
      const sheet::Cell& d = j->second;
      bool sameValue = c.value == d.value || (c.value.kind == sheet::Value::Kind::Number &&
                                              d.value.kind == sheet::Value::Kind::Number &&
                                              c.value.number != c.value.number && d.value.number != d.value.number);
      if (i->first != j->first || !sameValue || c.style != d.style || a.FormulaText(c) != b.FormulaText(d)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  sheet::Workbook wb;
  sheet::FileResult r;
  switch (data[0] % 3) {
    case 0: r = sheet::ReadXls(rest, wb); break;
    case 1: {
      r = sheet::ReadWorkbookStream(rest, wb, size_t(-1));
      sheet::Workbook parts;
      sheet::FileResult p = sheet::ReadWorkbookStream(rest, parts, 1 + data[0] / 3 % 16);
      if (p.ok != r.ok || p.message != r.message || (r.ok && !Same(wb, parts))) std::abort();
      break;
    }
    default: r = sheet::ReadCsv(rest, wb); break;
  }
  if (r.ok) {
    // Number formats come from the file too: every cell shows through its own.
    size_t shown = 0;
    for (const auto& sh : wb.sheets)
      for (const auto& [key, cell] : sh.cells) shown += wb.Shown(cell).text.size();
    std::string bytes;
    sheet::WriteXls(wb, bytes);
    sheet::SheetEditor ed(wb);
    for (size_t s = 0; s < wb.sheets.size(); ++s) {
      ed.active = int(s);
      ed.Insert(sheet::Range{0, 0, 1, 0}, sheet::ShiftKind::EntireRow);
      ed.Sort(sheet::Range{0, 0, 255, 15}, false);   // a block: sorting takes room for every cell of it
    }
    sheet::WriteXls(wb, bytes);
    if (shown == size_t(-1)) return 1;
  }
  return 0;
}
