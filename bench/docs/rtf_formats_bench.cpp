// Reading RTF whose every paragraph has a format of its own, against the
// same number of paragraphs that all share one format; medians of three
// runs each. The ratio stays near 1 when the reader's work grows with the
// document and not with the number of distinct formats times itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtf/RTFReader.h"
#include "rvf/RichText.h"

namespace {

// `paragraphs` paragraphs of a short sentence; with `distinct` each has its
// own left indent and space after, else all have the first one's.
std::string Generate(int paragraphs, bool distinct) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\n";
  for (int i = 0; i < paragraphs; ++i) {
    const int k = distinct ? i : 0;
    rtf += "\\pard\\li" + std::to_string(k % 1000 * 15) + "\\sa" + std::to_string(k / 1000 * 15) +
           " Paragraph text.\\par\n";
  }
  return rtf + "}";
}

double Seconds(const std::string& rtf) {
  std::vector<double> runs;
  for (int r = 0; r < 3; ++r) {
    rvf::TRVStyle style;
    rvf::TCustomRichText rich(&style);
    auto start = std::chrono::steady_clock::now();
    rtf::LoadRTFStream(rtf, rich);
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[1];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {20000, 50000};
  if (argc > 1) {
    counts.clear();
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  }
  for (int n : counts) {
    const std::string distinct = Generate(n, true), same = Generate(n, false);
    const double d = Seconds(distinct), s = Seconds(same);
    std::printf("%d paragraphs (%zu bytes): distinct formats %.3f s, one format %.3f s, ratio %.2f\n", n,
                distinct.size(), d, s, d / s);
  }
  return 0;
}
