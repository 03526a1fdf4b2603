/*
 * Shows a web page with navigation buttons at its side and keeps the title bar in step with the
 * address. FormInit sets the flags, then the caption, and navigates only for a new address.
 * OnBeforeNavigate renews the caption when a navigation is reported, and the view's title signal
 * does so again for a title that arrives later. lastUrl_ serves both as the Home address and as
 * the test for a new one.
 */
#include "web/webint.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QWebEngineView>

#include "platform/qtext.h"
#include "ui/placement.h"

namespace web {

Twebintfrm::Twebintfrm(QWidget* parent, std::string dataFolder) : TBrowserBase(parent, std::move(dataFolder)) {
  setObjectName("webintfrm");
  setWindowTitle("Web Connection");
  btnhome = MakeHomeButton(this, "Go back to the initial page");
  btnback = MakeButton(this, "btnback", "Go to the Previous Page", QStyle::SP_ArrowBack);
  btnfor = MakeButton(this, "btnfor", "Go to the Next Page", QStyle::SP_ArrowForward);
  btnstop = MakeButton(this, "btnstop", "Stop Browsing", QStyle::SP_BrowserStop);
  btnrefresh = MakeButton(this, "btnrefresh", "Reload the Current Page", QStyle::SP_BrowserReload);
  btnexit = MakeButton(this, "btnexit", "Close Browser", QStyle::SP_DialogCloseButton);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(BrowserArea(), 1);
  row->addWidget(MakeSidePanel(this, 31, {btnhome, btnback, btnfor, btnstop, btnrefresh}, btnexit));
  WireNavigation(btnback, btnfor, btnstop, btnrefresh, btnexit);
  connect(btnhome, &QToolButton::clicked, this, [this] { Navigate(lastUrl_); });
  resize(694, 524);
  ui::MoveFrameTo(*this, ui::WorkArea().topLeft());
}

// The view goes with the base, after this part of the window: it reports no
// title to it then.
Twebintfrm::~Twebintfrm() { disconnect(titleWatch_); }

void Twebintfrm::FormInit(const std::string& url, const std::string& urlCaption, const std::string& closeFlag,
                          const std::string& sizeFlag) {
  // Set before ShowCaption, which reads captionFlag_. The caption is renewed here too because an
  // unchanged address starts no navigation, yet the flag may differ from the last call.
  captionFlag_ = urlCaption == "URL:YES";
  blankOnClose_ = closeFlag == "CLOSE:YES";
  ShowCaption(QUrl(platform::ToQ(url)), platform::ToQ(url));
  if (sizeFlag == "FULLSCREEN") ui::FillWorkArea(*this);
  if (url != lastUrl_) {
    lastUrl_ = url;
    Navigate(url);
  }
}

void Twebintfrm::OnBeforeNavigate(const QUrl& url) {
  // The connection is empty until the first navigation and tests true from then on, so the title
  // signal is wired once however many pages follow.
  if (!titleWatch_) {
    titleWatch_ = connect(&View(), &QWebEngineView::titleChanged, this,
                          [this] { ShowCaption(shownUrl_, shownUrl_.toString()); });
  }
  ShowCaption(url, url.toString());
}

void Twebintfrm::ShowCaption(const QUrl& url, const QString& address) {
  shownUrl_ = url;
  if (!captionFlag_) {
    setWindowTitle("Web Connection");
    return;
  }
  // A data: URL is the page itself, not where it comes from: the caption
  // gives its title, as a browser does, or nothing.
  if (url.scheme() == "data") {
    const QString title = ViewIfMade() ? ViewIfMade()->title() : QString();
    // A title that begins with "data:" is the address standing in for a missing one, so it counts
    // as none.
    const bool titled = !title.isEmpty() && !title.startsWith("data:");
    setWindowTitle(titled ? "Web Connection - " + title : QString("Web Connection"));
    return;
  }
  setWindowTitle("Web Connection - " + address);
}

void Twebintfrm::OnCommandStateChange(int command, bool enable) {
  if (command == 1) btnfor->setEnabled(enable);
  if (command == 2) btnback->setEnabled(enable);
}

void Twebintfrm::OnClose() {
  if (!blankOnClose_) return;
  LoadBlank();
  // Forgetting the address makes the next FormInit load it again; otherwise the same address would
  // leave the blank page standing.
  lastUrl_.clear();
}

}  // namespace web
