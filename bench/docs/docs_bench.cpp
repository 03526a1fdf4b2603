// Opening a large document on screen, against Qt's own path for the same
// content, and reading RTF against unrtf; medians of three runs each.
#include <QApplication>
#include <QTextBrowser>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/streams.h"
#include "textview/TextView.h"
#include "rtf/RTFReader.h"
#include "rvf/RVItem.h"
#include "rvf/RVTable.h"

namespace {

// Single-byte text in Windows-1252. Only the last word, index 19, has a byte above 0x7F, and
// Generate rewrites that byte for the HTML and the RTF. Table words are picked modulo 19, so they
// stay plain ASCII and go out unconverted.
const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                              "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                              "magna", "aliqua", "caf\xE9"};

// One document in three encodings: the saved RVF stream, RTF with non-ASCII bytes escaped, and
// HTML in UTF-8.
struct Content {
  std::string rvf, rtf, html;
};

// The same document three ways: paragraphs of runs in the six default text
// styles (left or centred), and every 40 paragraphs a 3 x 3 table whose
// first row is one merged cell.
Content Generate(size_t targetBytes) {
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  rich.Options |= rvf::rvoTagsArePChars;
  auto& d = rich.RVData();
  Content c;
  // Indexed by the same style number as kRtf and the RVF runs, so the order of entries must match
  // in both tables.
  const char* kSpan[] = {"", "font-weight:bold;color:#0000ff", "font-weight:bold;color:#000080",
                         "font-style:italic;color:#800000", "text-decoration:underline;color:#008000",
                         "text-decoration:underline;color:#008000"};
  // The \cf numbers point into the colour table below, whose leading semicolon keeps entry 0 for
  // the default colour. \fs counts half points, so \fs20 is the 10pt of the HTML body.
  const char* kRtf[] = {"\\plain\\f0\\fs20 ", "\\plain\\f0\\fs20\\b\\cf1 ", "\\plain\\f0\\fs20\\b\\cf2 ",
                        "\\plain\\f0\\fs20\\i\\cf3 ", "\\plain\\f0\\fs20\\ul\\cf4 ", "\\plain\\f0\\fs20\\ul\\cf4 "};
  c.rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;"
          "\\red0\\green0\\blue128;\\red128\\green0\\blue0;\\red0\\green128\\blue0;}\n";
  c.html = "<html><body style=\"font-family:Arial;font-size:10pt\">";
  unsigned seed = 12345;
  // A linear congruential generator with a fixed seed, giving 0 to 32767; unsigned overflow wraps
  // by definition, so every run builds the same document.
  auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
  size_t approx = 0;
  int paragraphs = 0;
  while (approx < targetBytes) {
    if (++paragraphs % 40 == 0) {
      auto t = std::make_unique<rvf::TRVTableItemInfo>(&d);
      t->StyleNo = -60;
      t->Reset(3, 3);
      t->CellBorderWidth = 1;
      c.html += "<table border=\"1\" cellspacing=\"0\"><tr><td colspan=\"3\">merged heading</td></tr>";
      c.rtf += "\\trowd\\clmgf\\cellx2000\\clmrg\\cellx4000\\clmrg\\cellx6000\\pard\\intbl merged heading\\cell\\cell\\cell\\row\n";
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
          auto* cell = t->Cell(r, k);
          // Clears the cell first, so that it holds just the one text appended next.
          cell->DropItems(0, cell->CountItems());
          cell->AppendText8(r == 0 ? (k == 0 ? "merged heading" : "") : kWords[(r * 3 + k) % 19], 0,
                            rvf::RVTag::NoString(), 0);
        }
      // The merged cell takes over the whole row, and the two cells it covers are released. This
      // has to follow the loop above, which dereferences all nine cells.
      t->Cell(0, 0)->ColSpan = 3;
      t->Rows[0].Cells[1].reset();
      t->Rows[0].Cells[2].reset();
      for (int r = 1; r < 3; ++r) {
        c.html += "<tr>";
        c.rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl ";
        for (int k = 0; k < 3; ++k) {
          c.html += std::string("<td>") + kWords[(r * 3 + k) % 19] + "</td>";
          c.rtf += std::string(kWords[(r * 3 + k) % 19]) + "\\cell ";
        }
        c.html += "</tr>";
        c.rtf += "\\row\n";
      }
      c.html += "</table>";
      c.rtf += "\\pard\n";
      t->ParaNo = 0;
      t->Tag = rvf::RVTag::NoString();
      // Ownership of the table passes to the document here, so its fields are set beforehand.
      d.AppendItem({}, std::move(t));
      // A flat allowance for a table; without it the loop's size estimate would ignore tables.
      approx += 200;
      continue;
    }
    // 0 is left and 1 is centred, in the RVF paragraph number as in the two markups.
    int para = next() % 2;
    c.html += para ? "<p align=\"center\">" : "<p>";
    c.rtf += para ? "\\pard\\qc " : "\\pard ";
    int runs = 1 + next() % 4;
    for (int r = 0; r < runs; ++r) {
      int s = next() % 6;
      std::string text;
      int words = 5 + next() % 20;
      for (int w = 0; w < words; ++w) {
        if (w) text += ' ';
        text += kWords[next() % 20];
      }
      // Only the first run carries the paragraph number; later ones pass -1 to continue the same
      // paragraph, as the spans share one p element.
      d.AppendText8(text, s, rvf::RVTag::NoString(), r == 0 ? para : -1);
      std::string utf8;
      // The loop variable must be unsigned: as a signed char the byte would be negative and never
      // equal 0xE9.
      for (unsigned char ch : text) utf8 += ch == 0xE9 ? std::string("\xC3\xA9") : std::string(1, char(ch));
      c.html += std::string("<span style=\"") + kSpan[s] + "\">" + utf8 + "</span>";
      std::string escaped;
      for (unsigned char ch : text) escaped += ch == 0xE9 ? std::string("\\'e9") : std::string(1, char(ch));
      // The braces confine the run's character formatting to that run.
      c.rtf += std::string("{") + kRtf[s] + escaped + "}";
      approx += text.size() + 30;
    }
    c.html += "</p>";
    c.rtf += "\\par\n";
  }
  c.html += "</body></html>";
  c.rtf += "}";
  base::MemoryStream out;
  rich.SaveRVFStream(out, false);
  c.rvf = out.TakeBytes();
  return c;
}

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy, so the caller's order is kept. The list must not be empty; of three values it
// returns the second smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Resident memory in KB: the second field of statm counts pages, so with 4096-byte pages each
// counts as 4. An unreadable file gives 0.
long RssKb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, rss = 0;
  f >> pages >> rss;
  return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

// From the bytes to the first painted page of a view 800 x 600.
double OpenInView(const std::string& bytes, bool rtf, long* rssFirst = nullptr, long* rssAll = nullptr) {
  // Declared before the view, which keeps a pointer to it, and so destroyed after it.
  rvf::TRVStyle style;
  textview::TRichText view(&style);
  view.resize(800, 600);
  long before = RssKb();
  double s = Seconds([&] {
    if (rtf) {
      view.LoadRTF(bytes);
    } else {
      base::MemoryStream m(bytes);
      view.LoadRVFStream(m);
    }
    // repaint paints at once instead of queueing an event, so the first page is drawn before the
    // clock stops.
    view.Format();
    view.show();
    view.viewport()->repaint();
  });
  if (rssFirst) *rssFirst = RssKb() - before;
  if (rssAll) {
    // Completes the formatting beyond the first page, after the time was taken, so it adds to the
    // second memory figure but not to the result.
    view.FinishFormatting();
    *rssAll = RssKb() - before;
  }
  return s;
}

double OpenHtml(const std::string& html) {
  QTextBrowser b;
  b.resize(800, 600);
  return Seconds([&] {
    b.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
    b.show();
    b.viewport()->repaint();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plugin on construction; a value
  // already in the environment wins.
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Read as written whatever the locale, which the application has taken up.
  double mb = 20;
  // Text that is no number leaves the default of 20.
  if (argc > 1) std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), mb);
  // The generator counts text and markup roughly; the RVF comes out about 10 % short.
  Content c = Generate(size_t(mb * 1.1 * 1024 * 1024));
  std::printf("document: RVF %.1f MB, RTF %.1f MB, HTML %.1f MB\n", c.rvf.size() / 1048576.0,
              c.rtf.size() / 1048576.0, c.html.size() / 1048576.0);
  std::vector<double> rvfView, rtfView, html, rtfRead, unrtf;
  long rssFirst = 0, rssAll = 0;
  // A writable array, since mkstemp replaces the X's in place.
  char path[] = "/tmp/docs_benchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  base::WriteWholeFile(path, c.rtf);
  for (int run = 0; run < 3; ++run) {
    // Memory is taken in the first run only, as later ones can reuse heap pages the process
    // already holds and would show too little growth.
    rvfView.push_back(OpenInView(c.rvf, false, run == 0 ? &rssFirst : nullptr, run == 0 ? &rssAll : nullptr));
    rtfView.push_back(OpenInView(c.rtf, true));
    html.push_back(OpenHtml(c.html));
    rtfRead.push_back(Seconds([&] {
      rvf::TRVStyle style;
      rvf::TCustomRichText rich(&style);
      rtf::LoadRTFStream(c.rtf, rich);
    }));
    std::string cmd = std::string("unrtf --html ") + path + " > /dev/null 2>&1";
    // Includes starting a shell and the unrtf process, while our reader runs inside this one.
    unrtf.push_back(Seconds([&] { (void)std::system(cmd.c_str()); }));
  }
  unlink(path);
  const double v = Median(rvfView), r = Median(rtfView), h = Median(html), rr = Median(rtfRead), u = Median(unrtf);
  std::printf("first painted page, medians of 3:\n");
  std::printf("  view, RVF             %8.3f s\n", v);
  std::printf("  view, RTF             %8.3f s\n", r);
  // Above 1 means the view is faster: 2.0 s against 0.5 s prints 4.0x.
  std::printf("  QTextBrowser, HTML    %8.3f s   (RVF view %.1fx faster, RTF view %.1fx faster)\n", h, h / v, h / r);
  std::printf("RTF reading, medians of 3:\n");
  std::printf("  our reader            %8.3f s\n", rr);
  std::printf("  unrtf --html          %8.3f s   (ours %.1fx faster)\n", u, u / rr);
  std::printf("view memory for the RVF document: %.1f MB at the first page, %.1f MB fully converted\n",
              rssFirst / 1024.0, rssAll / 1024.0);
  return 0;
}
