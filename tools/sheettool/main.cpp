// sheettool: look into spreadsheets as the spreadsheet window sees them.
//   sheettool dump FILE          (.xls or .csv) the cells, formulas, fonts and merges
//   sheettool load FILE          load as the window loads; print how many sheets and cells
//   sheettool convert IN OUT.xls load as the window loads, save as it saves
#include <cstdio>
#include <cstring>
#include <string>

#include "dump.h"
#include "sheet/xlsfile.h"

int main(int argc, char** argv) {
  const bool one = argc == 3 && (std::strcmp(argv[1], "dump") == 0 || std::strcmp(argv[1], "load") == 0);
  if (!one && !(argc == 4 && std::strcmp(argv[1], "convert") == 0)) {
    std::fprintf(stderr, "usage: sheettool dump FILE\n       sheettool load FILE\n       sheettool convert IN OUT.xls\n");
    return 2;
  }
  sheet::Workbook wb;
  sheet::FileResult r = sheet::LoadFile(argv[2], wb);
  if (!r.ok) {
    std::fprintf(stderr, "sheettool: %s: %s\n", argv[2], r.message.c_str());
    return 1;
  }
  if (!r.message.empty()) std::fprintf(stderr, "sheettool: %s: %s\n", argv[2], r.message.c_str());
  if (std::strcmp(argv[1], "load") == 0) {
    size_t cells = 0;
    for (const auto& s : wb.sheets) cells += s.cells.size();
    std::printf("%zu sheets, %zu cells\n", wb.sheets.size(), cells);
    return 0;
  }
  if (std::strcmp(argv[1], "dump") == 0) {
    sheettool::Dump(wb, [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); });
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  r = sheet::SaveXls(wb, argv[3]);
  if (!r.message.empty()) std::fprintf(stderr, "sheettool: %s: %s\n", argv[3], r.message.c_str());
  return r.ok ? 0 : 1;
}
