// Writes the sample book's RVF documents with the engine's own writer.
//
// make_documents OUTPUT_DIR
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/streams.h"
#include "sampledocument.h"

// Builds three rich-text documents in memory, each with its own style object, and writes them as
// RVF files into the output directory. A failed write does not stop the later ones; it only turns
// the exit code to 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_documents OUTPUT_DIR\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const std::string out = argv[1];
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  sample::BuildSampleDocument(rich);
  bool ok = base::WriteWholeFile(out + "/sample.rvf", sample::SaveRVF(rich));
  rvf::TRVStyle captionStyle;
  rvf::TCustomRichText caption(&captionStyle);
  sample::BuildCaptionDocument(caption);
  // The write stands left of && so that it still runs when ok is already false.
  ok = base::WriteWholeFile(out + "/caption.rvf", sample::SaveRVF(caption)) && ok;
  rvf::TRVStyle guideStyle;
  rvf::TCustomRichText guide(&guideStyle);
  sample::BuildGuideNotes(guide);
  ok = base::WriteWholeFile(out + "/guide.rvf", sample::SaveRVF(guide)) && ok;
  return ok ? 0 : 1;
}
