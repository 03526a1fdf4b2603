// Loading a 100,000-cell ".xls" written by Perl's Spreadsheet::WriteExcel
// (numbers, text, 10,000 formulas) up to the first painted grid, against
// python3-xlrd reading the same file; then saving it back. Prints medians of
// five runs, the ratio, and the memory the open sheet takes; the load is
// split into the window's load and its first paint, beside the reader timed
// alone on the same bytes. The window is shown and closed before the load,
// as the kept window is after its first use; the first paint is the window
// shown again after the load, painted whole into the backing store it got
// when first shown. A paint into a new image (grab) and a repaint of the
// unchanged grid are printed beside it.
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
#include <iterator>
#include <string>
#include <vector>

#include "book/config.h"
#include "sheet/window/xlsunit.h"
#include "sheet/xlsfile.h"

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

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Most(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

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

// Counts the paints of the widget it watches: a hidden or unexposed window
// would make its paint look free.
struct PaintCounter : QObject {
  int cells = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++cells;
    return false;
  }
};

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
  std::vector<double> readMs, paintMs, gridMs, grabMs;
  long rssBefore = 0, rssAfter = 0;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    // A fresh window each run, as the first "SPREADSHEET=" of a run makes it.
    if (i == 0) rssBefore = RssKb();
    t.start();
    auto* w = new sheetwindow::Txlsform(ui::WindowContext{&main, &config, nullptr});
    w->resize(1000, 700);
    // Shown and closed before the load, as the kept window is after its
    // first use: its backing store was made when it was first shown, and
    // the next showing paints into it.
    w->show();
    QApplication::processEvents();
    w->repaint();
    w->hide();
    QApplication::processEvents();
    windowMs.push_back(t.nsecsElapsed() / 1e6);
    t.start();
    double cpu0 = CpuMs();
    w->Forminit(file, "Bench", 9, "PRINT=YES|EDIT=YES|SAVE=YES");
    loadMs.push_back(t.nsecsElapsed() / 1e6);
    QElapsedTimer paint;
    PaintCounter painted;
    w->sbook->viewport()->installEventFilter(&painted);
    paint.start();
    w->resize(1000, 700);
    // Shown as the modal run shows it; the event loop then lays out what the
    // load left pending and paints the whole window, every widget of it:
    // the first painted grid.
    w->show();
    QApplication::processEvents();
    paintMs.push_back(paint.nsecsElapsed() / 1e6);
    if (painted.cells == 0) {
      std::fprintf(stderr, "bench_sheet: the window did not paint its grid\n");
      return 1;
    }
    ours.push_back(t.nsecsElapsed() / 1e6);
    oursCpu.push_back(CpuMs() - cpu0);
    // The grid's viewport (cells, grid lines) painted again, the sheet
    // unchanged; then the whole window into a new image of its own, as
    // grab() makes one.
    const int cellsPainted = painted.cells;
    paint.start();
    w->sbook->viewport()->repaint();
    gridMs.push_back(paint.nsecsElapsed() / 1e6);
    if (painted.cells == cellsPainted) {
      std::fprintf(stderr, "bench_sheet: the grid was not painted again\n");
      return 1;
    }
    paint.start();
    w->grab();
    grabMs.push_back(paint.nsecsElapsed() / 1e6);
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

    // The reader alone on the same bytes, outside any window: what of the
    // load is reading and calculating, and what is the window's.
    {
      std::string bytes;
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
      sheet::Workbook wb;
      t.start();
      if (!sheet::ReadXls(bytes, wb).ok) return 1;
      readMs.push_back(t.nsecsElapsed() / 1e6);
    }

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
  std::printf("         of which the window's load (Forminit) %.1f ms, resize and first paint %.1f ms\n",
              Median(loadMs), Median(paintMs));
  std::printf("         (the first paint: the window shown after the load and its events run: the whole window,\n"
              "          tool bar, cell bar, headers, scroll bars and grid, painted into the backing store\n"
              "          it got when first shown, before the load)\n");
  std::printf("         painted again, unchanged: the grid's cells alone %.1f ms;\n"
              "         the whole window into a new image (grab) %.1f ms\n",
              Median(gridMs), Median(grabMs));
  std::printf("         the reader alone on the same bytes (ReadXls, calculating included) %.1f ms\n", Median(readMs));
  std::printf("         an empty window made, shown, painted and closed before the load (not counted): %.1f ms\n",
              Median(windowMs));
  std::printf("  xlrd:  open_workbook                %8.1f ms  (whole python process %.1f ms)\n", x, Median(xlrdProcess));
  std::printf("  ratio: xlrd / ours                  %8.1fx  (against the whole process %.1fx)\n", x / o,
              Median(xlrdProcess) / o);
  // xlrd runs on one processor, and processors here may run at speeds up
  // to twice apart from one run to the next: the spread says how far the
  // median can move.
  std::printf("  spread of the runs: ours %.1f to %.1f ms, xlrd %.1f to %.1f ms\n", Least(ours), Most(ours),
              Least(xlrd), Most(xlrd));
  std::printf("  processor time: ours %.1f ms, xlrd %.1f ms, ratio %.1fx\n", Median(oursCpu), Median(xlrdCpu),
              Median(xlrdCpu) / Median(oursCpu));
  std::printf("  save back (SaveXls)                 %8.1f ms\n", Median(save));
  std::printf("  memory of the open sheet and its window (RSS grew, first run) %.1f MB\n", (rssAfter - rssBefore) / 1024.0);
  return 0;
}
