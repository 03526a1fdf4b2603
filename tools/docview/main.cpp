// docview FILE [WIDTH HEIGHT]: shows an RVF, RTF or text document in the rich-text view, as
// the document popups show it, and prints the links clicked.
#include <QApplication>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "textview/TextView.h"
#include "rtf/RTFReader.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: docview FILE [WIDTH HEIGHT]\n");
    return 2;
  }
  std::string bytes;
  if (!base::ReadWholeFile(argv[1], bytes)) {
    std::fprintf(stderr, "docview: cannot read %s\n", argv[1]);
    return 1;
  }
  rvf::TRVStyle style;
  textview::TRichText view(&style);
  view.Control().Options |= rvf::rvoTagsArePChars;
  if (rtf::LooksLikeRTF(bytes)) {
    view.LoadRTF(bytes);
  } else if (base::LowerCase(base::ExtractFileExt(argv[1])) == ".txt") {
    view.LoadText(bytes, 0, 0);
  } else {
    base::MemoryStream m(bytes);
    view.LoadRVFStream(m);
  }
  if (view.DocumentCut()) std::fprintf(stderr, "docview: %s is nested too deeply to be shown in full\n", argv[1]);
  view.OnJump = [&view](int id) {
    rvf::TCustomRVData* doc = nullptr;
    int item = -1;
    if (view.LocateJump(id, doc, item)) std::printf("jump %d: %s\n", id, doc->ItemTagText(item).c_str());
    std::fflush(stdout);
  };
  // An optional window size, WIDTH HEIGHT in pixels.
  auto pixels = [&](int i, int def) {
    int v = def;
    if (i < argc) {
      std::string_view a = argv[i];
      auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
      if (ec != std::errc() || end != a.data() + a.size() || v <= 0) v = def;
    }
    return v;
  };
  view.resize(argc > 3 ? pixels(2, 640) : 640, argc > 3 ? pixels(3, 560) : 560);
  view.setWindowTitle("docview");
  view.Format();
  view.show();
  return app.exec();
}
