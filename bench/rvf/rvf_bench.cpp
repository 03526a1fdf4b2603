// Loads a generated text-heavy document (20 MB of RVF by default) with our
// reader and, in the same run, the same content as HTML into a QTextDocument
// through Qt's HTML import; prints both times and their ratio. The peer is
// a yardstick, not a like-for-like peer: it parses more bytes (HTML markup)
// into a heavier model (a laid-out text document), and the output says so.
#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/streams.h"
#include "rvf/RichText.h"

namespace {

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                              "adipiscing", "elit", "sed", "do", "eiusmod", "tempor",
                              "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua"};

// The same paragraphs as RVF and as HTML: runs of the six default text
// styles, some continuing their paragraph, in the two default paragraph styles.
void Generate(size_t targetBytes, std::string& rvf, std::string& html) {
  const char* const kSpan[] = {"", "font-weight:bold;color:#0000ff", "font-weight:bold;color:#000080",
                               "font-style:italic;color:#800000", "text-decoration:underline;color:#008000",
                               "text-decoration:underline;color:#008000"};
  rvf = "-8 1 3\r\n";
  html = "<html><body>";
  unsigned seed = 12345;
  auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
  while (rvf.size() < targetBytes) {
    int para = next() % 2;
    html += para ? "<p align=\"center\">" : "<p>";
    int runs = 1 + next() % 4;
    for (int r = 0; r < runs; ++r) {
      int style = next() % 6;
      std::string text;
      int words = 5 + next() % 20;
      for (int w = 0; w < words; ++w) {
        if (w) text += ' ';
        text += kWords[next() % (sizeof kWords / sizeof kWords[0])];
      }
      rvf += std::to_string(style) + " 1 " + (r == 0 ? std::to_string(para) : "-1") + " 0 0 0\r\n";
      rvf += text + "\r\n";
      html += std::string("<span style=\"") + kSpan[style] + "\">" + text + "</span>";
    }
    html += "</p>";
  }
  html += "</body></html>";
}

// Best of `runs`; only `timed` is measured, `setup` and `teardown` are not.
template <class S, class F, class T>
double BestSeconds(int runs, S setup, F timed, T teardown) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    setup();
    auto t0 = std::chrono::steady_clock::now();
    timed();
    auto t1 = std::chrono::steady_clock::now();
    teardown();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  size_t mb = argc > 1 ? size_t(std::atoi(argv[1])) : 20;
  std::string rvfBytes, html;
  Generate(mb * 1024 * 1024, rvfBytes, html);
  QString htmlText = QString::fromUtf8(html.data(), qsizetype(html.size()));

  int items = 0;
  rvf::TRVStyle style;
  std::unique_ptr<rvf::TCustomRichText> rich;
  std::unique_ptr<base::MemoryStream> stream;
  double ours = BestSeconds(
      3,
      [&] {
        style = rvf::TRVStyle();
        rich = std::make_unique<rvf::TCustomRichText>(&style);
        stream = std::make_unique<base::MemoryStream>(rvfBytes);
      },
      [&] {
        if (!rich->LoadRVFStream(*stream)) std::fprintf(stderr, "load failed\n");
      },
      [&] {
        items = rich->RVData().CountItems();
        rich.reset();
        stream.reset();
      });
  int blocks = 0;
  std::unique_ptr<QTextDocument> doc;
  double peer = BestSeconds(
      3, [&] { doc = std::make_unique<QTextDocument>(); }, [&] { doc->setHtml(htmlText); },
      [&] {
        blocks = doc->blockCount();
        doc.reset();
      });
  std::printf("document: %.1f MB of RVF (%d items), %.1f MB of HTML (%d blocks)\n",
              rvfBytes.size() / 1048576.0, items, html.size() / 1048576.0, blocks);
  std::printf("rvf load:            %8.3f s\n", ours);
  std::printf("QTextDocument html:  %8.3f s\n", peer);
  std::printf("ratio (peer / ours): %8.1f\n", peer / ours);
  std::printf("note: the peer is a yardstick, not a peer: it parses %.0f %% more bytes (HTML\n"
              "      instead of RVF) into a heavier model (a QTextDocument); the ratio\n"
              "      flatters us and does not compare like with like.\n",
              100.0 * (double(html.size()) / double(rvfBytes.size()) - 1.0));
  return 0;
}
