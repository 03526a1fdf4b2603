#include "popups/docwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "base/cp1252.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "richview/RichView.h"
#include "rvf/RVItem.h"

namespace popups {

namespace {
std::function<QSize()>& Provider() {
  static std::function<QSize()> provider;
  return provider;
}
}  // namespace

QSize ScreenSize() {
  if (Provider()) return Provider()();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

void SetScreenSizeProvider(std::function<QSize()> provider) { Provider() = std::move(provider); }

QSize DocumentWindowSize(QSize screen, bool tall) {
  const long double p = screen.width() == 800 ? 50 : 40;
  auto part = [](int length, long double percent) {
    return int(std::trunc(static_cast<long double>(length) / 100 * percent));
  };
  return QSize(part(screen.width(), p), part(screen.height(), tall ? 80 : p));
}

bool IsWebLink(const std::string& tag) {
  std::string lower = base::LowerCase(tag);
  return lower.find("http:") != std::string::npos || lower.find("https:") != std::string::npos;
}

bool OpenJump(richview::TRichText& view, int jumpId) {
  rvf::TCustomRVData* doc = nullptr;
  int itemNo = -1;
  if (!view.LocateJump(jumpId, doc, itemNo)) return false;
  std::string tag = doc->ItemTagText(itemNo);
  if (doc->ItemStyleNo(itemNo) == -10) {
    // A clickable picture is asked for its picture, which nothing uses.
    std::string name;
    rvf::RVPicture picture;
    int vAlign = 0;
    rvf::RVTag pictureTag;
    doc->ItemPictureInfo(itemNo, name, picture, vAlign, pictureTag);
  }
  if (!IsWebLink(tag)) return false;
  platform::ShellOpen(platform::ToQ(tag));
  return true;
}

void SetupDocumentView(richview::TRichText& view) {
  view.Control().Options |= rvf::rvoTagsArePChars;
  view.Control().RVFOptions = rvf::kViewerRVFOptions;
}

void KeepCloseButtonPlace(QWidget& bar, QWidget& first, QWidget& close) {
  close.move(bar.width() - first.x() - close.width(), close.y());
}

}  // namespace popups
