// Feeds RVF to the reader as the document popups load it, then converts
// the model for the rich-text view, lays it out and paints it offscreen:
// whatever the reader accepts must not bring the view down. The first byte
// picks the settings, as for the reader target (fuzz_settings.h), so either
// target runs on the other's corpus. Seeds: the RVF reader's and the view's
// fixtures (see README in this folder).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/streams.h"
#include "fuzz_settings.h"
#include "rvf/RichText.h"
#include "textview/RVTextLayout.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Fonts and images need the application object for the whole run; it is
  // never destroyed, so that nothing of Qt's outlives it at exit.
  static int args = 1;
  static char* names[] = {(*argv)[0], nullptr};
  static QGuiApplication* app = new QGuiApplication(args, names);
  (void)app;
  (void)argc;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  rvffuzz::ApplySettings(data[0], rich);
  base::MemoryStream m(bytes);
  rich.LoadRVFStream(m);
  QTextDocument doc;
  textview::RVTextLayout layout(rich, doc);
  layout.Begin();
  while (layout.Step(1000)) {
  }
  doc.setTextWidth(320);
  (void)doc.size();  // the whole layout
  QImage page(320, 240, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  doc.drawContents(&painter, QRectF(0, 0, 320, 240));
  return 0;
}
