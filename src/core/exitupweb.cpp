// The "Changes or Information Found" window.
#include "core/exitupweb.h"

#include <QApplication>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "book/changecheck.h"
#include "book/deadlines.h"
#include "platform/myftp/myftp.h"
#include "ui/boundedtext.h"
#include "ui/placement.h"
#include "book/settings.h"
#include "core/layers.h"
#include "platform/qtext.h"
#include "platform/shell.h"

namespace core {

// Fetches a page inside the constructor and shows it as HTML. Construction therefore lasts until
// the fetch ends or reaches one of its limits, with events handled meanwhile. Clicked links never
// open in this window: http and https ones go to the desktop, others are dropped.
Texitupwebfrm::Texitupwebfrm(const std::string& url, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Changes or Information Found");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  wb = new QTextBrowser(this);
  wb->setOpenLinks(false);
  QUrl base(platform::ToQ(url));
  connect(wb, &QTextBrowser::anchorClicked, this, [base](const QUrl& relative) {
    // Relative links need the page's own URL: from /a/b.html, the link c.html becomes /a/c.html.
    QUrl link = base.resolved(relative);
    if (link.scheme() == "http" || link.scheme() == "https") platform::ShellOpen(link.toString());
  });
  layout->addWidget(wb);
  resize(790, 590);
  MoveFrameTo(*this, WorkArea().topLeft());

  myftp::TFtp client(Settings().internetAgent);
  client.MaxDownloadBytes = kMaxCheckedPageBytes;
  client.StallTimeoutSeconds = 15;
  client.DeadlineMs = Deadlines().pageCheckMs;
  client.OnProcessMessages = [] { QCoreApplication::processEvents(); };
  std::string page;
  // On failure the window stays usable but empty; the caller gets no error.
  if (client.HttpGet(url, page) < 0) return;
  wb->setHtml(platform::ToQ(page));
  // Laid out only when shown; a long unbroken word must not make that slow.
  wb->setWordWrapMode(WrapModeFor(wb->toPlainText()));
}

}  // namespace core
