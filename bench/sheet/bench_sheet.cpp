// Loading a 100,000-cell ".xls" written by Perl's Spreadsheet::WriteExcel
// (numbers, text, 10,000 formulas) up to the first painted grid, against
// python3-xlrd reading the same file; then saving it back. Prints medians of
// five runs, the ratio, and the memory the open sheet takes; the load is
// split into reading and calculating, the window's own work around them,
// and the first paint.
//
// bench_sheet [WORK_DIR]
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <algorithm>
#include <ctime>
#include <sstream>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "book/config.h"
#include "sheet/window/xlsunit.h"
#include "sheet/xlsfile.h"

// The window's own call of the reader, timed from outside: the link routes
// it through WrappedReadXls (--wrap in CMakeLists.txt), so the split below
// measures the very call Forminit makes. The real reader is a weak
// reference: should its signature change, the link still succeeds and the
// split says it saw no call.
sheet::FileResult RealReadXls(std::string_view bytes, sheet::Workbook& wb) __asm__(
    "__real__ZN5sheet7ReadXlsESt17basic_string_viewIcSt11char_traitsIcEERNS_8WorkbookE") __attribute__((weak));
sheet::FileResult WrappedReadXls(std::string_view bytes, sheet::Workbook& wb) __asm__(
    "__wrap__ZN5sheet7ReadXlsESt17basic_string_viewIcSt11char_traitsIcEERNS_8WorkbookE");

namespace {
double readXlsMs = 0;
int readXlsCalls = 0;
}  // namespace

sheet::FileResult WrappedReadXls(std::string_view bytes, sheet::Workbook& wb) {
  QElapsedTimer t;
  t.start();
  sheet::FileResult r = RealReadXls(bytes, wb);
  readXlsMs += t.nsecsElapsed() / 1e6;
  ++readXlsCalls;
  return r;
}

namespace {

// Processor time of this process in ms: steadier than the wall clock on a
// busy machine.
double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long RssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[256];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string dir = argc > 1 ? argv[1] : "/tmp";
  std::string file = dir + "/bench-sheet-100k.xls";
  if (!std::ifstream(file) && std::system(("perl " BENCH_SHEET_DIR "/make_big.pl " + file).c_str()) != 0) {
    std::fprintf(stderr, "bench_sheet: Spreadsheet::WriteExcel could not write the file\n");
    return 1;
  }
  const int runs = 5;
  QWidget main;
  book::TConfig config;
  std::vector<double> ours, xlrd, xlrdProcess, save, windowMs, loadMs, oursCpu, xlrdCpu;
  std::vector<double> readMs, afterReadMs, paintMs;
  long rssBefore = 0, rssAfter = 0;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    // A fresh window each run, as the first "SPREADSHEET=" of a run makes it.
    if (i == 0) rssBefore = RssKb();
    t.start();
    auto* w = new sheetwindow::Txlsform(ui::WindowContext{&main, &config, nullptr});
    w->resize(1000, 700);
    w->grab();
    windowMs.push_back(t.nsecsElapsed() / 1e6);
    t.start();
    double cpu0 = CpuMs();
    const double readBefore = readXlsMs;
    w->Forminit(file, "Bench", 9, "PRINT=YES|EDIT=YES|SAVE=YES");
    loadMs.push_back(t.nsecsElapsed() / 1e6);
    readMs.push_back(readXlsMs - readBefore);
    afterReadMs.push_back(loadMs.back() - readMs.back());
    QElapsedTimer paint;
    paint.start();
    w->resize(1000, 700);
    w->grab();   // the first painted grid
    paintMs.push_back(paint.nsecsElapsed() / 1e6);
    ours.push_back(t.nsecsElapsed() / 1e6);
    oursCpu.push_back(CpuMs() - cpu0);
    if (i == 0) rssAfter = RssKb();   // the first run, before freed memory is reused
    if (w->Book().sheets[0].cells.size() != 100000) {
      std::fprintf(stderr, "bench_sheet: %zu cells read\n", w->Book().sheets[0].cells.size());
      return 1;
    }
    t.start();
    sheet::FileResult r = sheet::SaveXls(w->Book(), dir + "/bench-sheet-saved.xls");
    save.push_back(t.nsecsElapsed() / 1e6);
    if (!r.ok) return 1;
    delete w;

    t.start();
    std::string inner = Run("/usr/bin/python3 -c 'import sys,time,xlrd; t=time.perf_counter(); c=time.process_time(); "
                            "b=xlrd.open_workbook(sys.argv[1]); print((time.perf_counter()-t)*1000, (time.process_time()-c)*1000)' " + file);
    xlrdProcess.push_back(t.nsecsElapsed() / 1e6);
    std::istringstream in(inner);
    double wall = 0, cpu = 0;
    in >> wall >> cpu;
    xlrd.push_back(wall);
    xlrdCpu.push_back(cpu);
  }
  double o = Median(ours), x = Median(xlrd);
  std::printf("100,000 cells (10,000 formulas), written by Spreadsheet::WriteExcel, medians of %d runs\n", runs);
  std::printf("  ours:  load and first painted grid  %8.1f ms\n", o);
  std::printf("         of which reading and calculating %6.1f ms; an empty window made and painted before: %.1f ms\n",
              Median(loadMs), Median(windowMs));
  if (readXlsCalls > 0)
    std::printf("         split: reading and calculating %.1f ms, the window's work around it %.1f ms, "
                "resize and first paint %.1f ms\n",
                Median(readMs), Median(afterReadMs), Median(paintMs));
  else
    std::printf("         split: the window's call of the reader was not seen; resize and first paint %.1f ms\n",
                Median(paintMs));
  std::printf("  xlrd:  open_workbook                %8.1f ms  (whole python process %.1f ms)\n", x, Median(xlrdProcess));
  std::printf("  ratio: xlrd / ours                  %8.1fx  (against the whole process %.1fx)\n", x / o,
              Median(xlrdProcess) / o);
  std::printf("  processor time: ours %.1f ms, xlrd %.1f ms, ratio %.1fx\n", Median(oursCpu), Median(xlrdCpu),
              Median(xlrdCpu) / Median(oursCpu));
  std::printf("  save back (SaveXls)                 %8.1f ms\n", Median(save));
  std::printf("  memory of the open sheet and its window (RSS grew, first run) %.1f MB\n", (rssAfter - rssBefore) / 1024.0);
  return 0;
}
