#include "web/exitupweb.h"

#include <QByteArray>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/qtext.h"
#include "platform/shell.h"
#include "ui/placement.h"

namespace web {

namespace {
// Content handed to the view directly travels as a data: URL, which the web
// engine takes up to 2 MB.
constexpr qsizetype kMaxHandedOver = 2 * 1000 * 1000;
}  // namespace

Texitupwebfrm::Texitupwebfrm(QWidget* parent, std::string dataFolder) : TBrowserBase(parent, std::move(dataFolder)) {
  setObjectName("exitupwebfrm");
  setWindowTitle("Changes or Information Found");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(BrowserArea());
  resize(790, 590);
  ui::MoveFrameTo(*this, ui::WorkArea().topLeft());
}

void Texitupwebfrm::FormInit(const std::string& url, const std::string& page) {
  shown_ = false;
  const QUrl address(platform::ToQ(url));
  const QByteArray bytes(page.data(), static_cast<qsizetype>(page.size()));
  if (bytes.size() <= kMaxHandedOver)
    View().setContent(bytes, "text/html", address);
  else
    NavigateUrl(address);
}

bool Texitupwebfrm::AllowNavigation(const QUrl& url) {
  if (!shown_) {
    shown_ = true;
    return true;
  }
  // The window shows the news; where its links lead is the desktop
  // browser's business.
  if (url.scheme() == "http" || url.scheme() == "https") platform::ShellOpen(url.toString());
  return false;
}

}  // namespace web
