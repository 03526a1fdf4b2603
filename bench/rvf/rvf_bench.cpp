// Loads a generated text-heavy document (20 MB of RVF by default) with our
// reader and, in the same run, the same content as HTML into a QTextDocument
// through Qt's HTML import; prints both times and their ratio. The peer is
// a yardstick, not a like-for-like peer: it parses more bytes (HTML markup)
// into a heavier model (a laid-out text document), and the output says so.
//
// Then tables of merged cells: a 512 x 512 table whose cells are merged in
// pairs (131,072 merges) against a 512 x 256 table of as many cells without
// merges, and against a 256 x 256 table merged alike. Checking merges in one
// pass keeps the first ratio near 1 and the second near 4 (the cells), where
// checking each merge against the earlier ones would make both grow with
// the merges.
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

// A table of rows x cols positions as one binary table record; with
// `merged`, each cell of an even column spans two columns.
std::string TableDocument(int rows, int cols, bool merged) {
  auto shortString = [](std::string_view t) { return std::string(1, char(t.size())) + std::string(t); };
  // Integers in the smallest form, as the writer puts them.
  auto integer = [](int32_t v) {
    const int size = v >= -128 && v <= 127 ? 1 : v >= -32768 && v <= 32767 ? 2 : 4;
    std::string out(1, char(size == 1 ? 2 : size == 2 ? 3 : 4));
    for (int k = 0; k < size; ++k) out += char((uint32_t(v) >> (8 * k)) & 0xFF);
    return out;
  };
  std::string body = "TPF0" + shortString("TRVTableSW") + shortString("") + shortString("C") + integer(rows) +
                     integer(cols) + "\x01";
  const std::string cell = shortString("TD") + shortString("") + std::string(2, '\0');
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; c += merged ? 2 : 1) body += integer(merged ? 2 : 1) + integer(1) + cell;
  body += std::string(3, '\0');
  std::string doc = "-8 1 3\r\n-60 3 0 0 2 0\r\nt\r\n1\r\n";
  for (int k = 0; k < 4; ++k) doc += char((uint32_t(body.size()) >> (8 * k)) & 0xFF);
  return doc + body;
}

double LoadSeconds(const std::string& bytes) {
  rvf::TRVStyle style;
  std::unique_ptr<rvf::TCustomRichText> rich;
  std::unique_ptr<base::MemoryStream> stream;
  return BestSeconds(
      3,
      [&] {
        rich = std::make_unique<rvf::TCustomRichText>(&style);
        stream = std::make_unique<base::MemoryStream>(bytes);
      },
      [&] {
        if (!rich->LoadRVFStream(*stream)) std::fprintf(stderr, "table load failed\n");
      },
      [&] {
        rich.reset();
        stream.reset();
      });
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

  const std::string merged = TableDocument(512, 512, true), plain = TableDocument(512, 256, false),
                    small = TableDocument(256, 256, true);
  const double mergedTime = LoadSeconds(merged), plainTime = LoadSeconds(plain), smallTime = LoadSeconds(small);
  std::printf("\ntable 512 x 512, cells merged in pairs (%.1f MB): %8.3f s\n", merged.size() / 1048576.0,
              mergedTime);
  std::printf("table 512 x 256, as many cells, no merges (%.1f MB): %8.3f s\n", plain.size() / 1048576.0,
              plainTime);
  std::printf("table 256 x 256, cells merged in pairs:          %8.3f s\n", smallTime);
  std::printf("ratio (merged / without merges):     %8.2f   (near 1: merges cost no more than cells)\n",
              mergedTime / plainTime);
  std::printf("ratio (512 merged / 256 merged):     %8.2f   (near 4: linear in the cells)\n", mergedTime / smallTime);
  return 0;
}
