// Memory of formulas shared by thousands of cells: a workbook of 4,000
// cells sharing one formula (SHRFMLA) that is a union of 1,300 cells, and
// the same as an array formula (ARRAY), each about 135 KB. Each is read by
// `sheettool dump`, shown in the spreadsheet window (as "SPREADSHEET="
// shows it) and saved again by `sheettool convert`; printed: the peak
// memory of each, against the file's size and against python3-xlrd opening
// the same file in the same run, and the size of the saved file.
//
// bench_shared [WORK_DIR [ROWS COLS]]   (4,000 rows of one column by default;
//                                       65536 3 gives 196,608 cells, 6 MB)
//
// Each cell's union starts at its own row: in the last 1,300 rows of the
// grid it reaches past the grid's end and comes round from its top, as the
// format has it.
// bench_shared show FILE                (the window's part, run as a child)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "biffbuild.h"
#include "book/config.h"
#include "platform/dialogs.h"
#include "sheet/window/xlsunit.h"
#include "sheet/xlsfile.h"

extern char** environ;

namespace {

// Messages the window would show go to standard error: nobody answers.
struct QuietDialogs : platform::Dialogs {
  bool failed = false;
  void Message(platform::BoxKind kind, const QString&, const QString& text) override {
    std::fprintf(stderr, "  (the window says: %s)\n", text.toUtf8().constData());
    failed = failed || kind == platform::BoxKind::Error;
  }
  bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
  int RunModal(QDialog&) override { return 0; }
};

int Show(int argc, char** argv, const std::string& file) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QuietDialogs dialogs;
  platform::SetDialogs(&dialogs);
  QWidget main;
  book::TConfig config;
  sheetwindow::Txlsform w(ui::WindowContext{&main, &config, nullptr});
  w.Forminit(file, "Bench", 9, "PRINT=YES|EDIT=YES|SAVE=YES");
  w.resize(1000, 700);
  w.show();
  QApplication::processEvents();
  w.repaint();
  QApplication::processEvents();
  size_t cells = 0;
  for (const auto& s : w.Book().sheets) cells += s.cells.size();
  std::fprintf(stderr, "  (the window holds %zu cells)\n", cells);
  return dialogs.failed ? 1 : 0;
}

struct Run {
  bool ok = false;
  double peakMb = 0;
};

// The peak memory (resident) of a command run to its end, its output
// thrown away.
Run PeakOf(const std::vector<std::string>& command) {
  std::vector<char*> args;
  for (const auto& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  Run r;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      r.peakMb = usage.ru_maxrss / 1024.0;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

double SizeKb(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "show") return Show(argc, argv, argv[2]);
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const int rows = argc > 3 ? std::atoi(argv[2]) : 4000, cols = argc > 3 ? std::atoi(argv[3]) : 1;
  const int refs = 1300;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::printf("%d cells (%d rows, %d columns) of one formula, a union of %d cells\n", rows * cols, rows, cols, refs);
  std::printf("  %-8s %9s  %-24s %9s %9s %9s\n", "formula", "file", "", "peak", "per file", "xlrd");
  for (sheettest::Filled filled : {sheettest::Filled::Shared, sheettest::Filled::Array}) {
    const char* kind = filled == sheettest::Filled::Array ? "array" : "shared";
    const std::string file = dir + "/bench-" + kind + ".xls", saved = dir + "/bench-" + kind + "-saved.xls";
    std::string bytes;
    if (!sheet::WrapWorkbookStream(sheettest::UnionFormulaSheet(rows, cols, refs, filled), bytes).ok) return 1;
    std::ofstream(file, std::ios::binary) << bytes;
    std::filesystem::remove(saved);
    const double kb = SizeKb(file);
    const Run xlrd = PeakOf({"/usr/bin/python3", "-c", "import sys, xlrd; xlrd.open_workbook(sys.argv[1])", file});
    struct Step {
      const char* what;
      Run run;
    } steps[] = {
        {"sheettool dump", PeakOf({SHEETTOOL_PATH, "dump", file})},
        {"the window shows it", PeakOf({self, "show", file})},
        {"sheettool convert", PeakOf({SHEETTOOL_PATH, "convert", file, saved})},
    };
    for (const Step& s : steps)
      std::printf("  %-8s %7.0f KB  %-24s %6.0f MB %8.0fx %8.1fx%s\n", kind, kb, s.what, s.run.peakMb,
                  s.run.peakMb * 1024 / kb, s.run.peakMb / xlrd.peakMb, s.run.ok ? "" : "  (failed)");
    std::printf("  %-8s %7.0f KB  %-24s %6.0f MB\n", kind, kb, "python3-xlrd opens it", xlrd.peakMb);
    std::printf("  %-8s saved again: %.0f KB, %.2fx the file\n", kind, SizeKb(saved), SizeKb(saved) / kb);
  }
  std::printf("(peak: the most resident memory of the process; per file: peak / the file's size; xlrd: peak / "
              "python3-xlrd's peak)\n");
  return 0;
}
