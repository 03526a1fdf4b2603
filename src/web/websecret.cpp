/*
 * Shows a page under a navigation filter, with an optional advertisement ticker along the bottom.
 * FormInit places the window, fills the ticker, then sets the filter and navigates;
 * AllowNavigation asks that filter about each address put to it. The two timers and the ticker
 * work as a chain begun by FormInit and ended by OnClose. art_ exists only when effects are on, so
 * its users test it first.
 */
#include "web/websecret.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "ui/Ticker.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "ui/ArtForm.h"
#include "ui/placement.h"
#include "ui/waitcursor.h"

namespace web {
namespace {

// A URL as the filter compares it: with every escape decoded.
std::string Spelled(const QUrl& url) { return platform::FromQ(QUrl::fromPercentEncoding(url.toEncoded())); }

}  // namespace

Twebsecretfrm::Twebsecretfrm(QWidget* parent, std::string dataFolder, bool effects, std::string agent)
    : TBrowserBase(parent, std::move(dataFolder)), agent_(std::move(agent)) {
  setObjectName("websecretfrm");
  setWindowTitle("SecretPage Access");
  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(18);
  ticker1 = new ui::TTicker(Panel1);
  auto* bar = new QVBoxLayout(Panel1);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(ticker1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BrowserArea(), 1);
  column->addWidget(Panel1);
  ticker1->hide();
  ticker1->OnTickerTextClick = [this](QObject*, ui::TTickerItem) {
    if (auto url = ads_.ClickUrl()) platform::ShellOpen(platform::ToQ(*url));
  };
  tickerdelaytimer.setSingleShot(true);
  tickerstarttimer.setSingleShot(true);
  // FormInit starts the ticker and, with it, this timer of 5 ms: the ticker stops almost at once,
  // stands for 4 seconds, then runs on when the second timer fires.
  connect(&tickerdelaytimer, &QTimer::timeout, this, [this] {
    ticker1->Stop();
    tickerstarttimer.start(4000);
  });
  connect(&tickerstarttimer, &QTimer::timeout, this, [this] { ticker1->Start(); });
  if (effects) art_ = new ui::TArtForm(this);
  resize(694, 524);
  ui::MoveFrameTo(*this, ui::WorkArea().topLeft());
}

Twebsecretfrm::~Twebsecretfrm() = default;

void Twebsecretfrm::FormInit(const std::string& url, const std::string& tickerFolder, const std::string& mode,
                             const std::string& domains, const std::string& screen, int pos) {
  if (screen == "FULLSCREEN")
    ui::FillWorkArea(*this);
  else
    ui::PlaceByCode(*this, pos, ui::PlacementRule::Widget);

  Panel1->setVisible(tickerFolder != "NONE");
  if (tickerFolder != "NONE") {
    // Starts from an empty state, so nothing of an earlier list remains.
    ads_ = {};
    ads_.AdListUrl = tickerFolder + "/" + book::kOfflineAdListMember;
    {
      ui::WaitCursor wait;
      ads_.GetAdl(agent_, [] { QCoreApplication::processEvents(); });
    }
    ads_.GetNextAd();
    ticker1->setToolTip(book::kAdHint);
    ticker1->setCursor(Qt::PointingHandCursor);
    ticker1->show();
    ticker1->SetTopText(QStringList{platform::ToQ(ads_.AdText)});
    // Each pair is the getter and setter of one ticker font; reading the font first means that its
    // colour alone changes.
    for (auto [get, set] : {std::pair{&ui::TTicker::TopFont, &ui::TTicker::SetTopFont},
                            std::pair{&ui::TTicker::TopHighlighterFont, &ui::TTicker::SetTopHighlighterFont},
                            std::pair{&ui::TTicker::TopSeparatorFont, &ui::TTicker::SetTopSeparatorFont}}) {
      ui::TextFont font = (ticker1->*get)();
      font.color = Qt::blue;
      (ticker1->*set)(font);
    }
    ticker1->SetTopColorFrom(0x00FFFF);
    ticker1->SetTopColorTo(0x00FFFF);
    ticker1->SetDrawingStyle(ui::TDrawingStyle::dsScrollHorizontal);
    ticker1->Stop();
    ticker1->Start();
    tickerdelaytimer.start(5);
  }
  // The start URL is compared with the URLs the browser reports: both in
  // the browser's own spelling (a page given in the book as a data: URL
  // with spaces would otherwise never match itself).
  const std::string start = Spelled(QUrl::fromUserInput(platform::ToQ(url)));
  // The filter goes in before Navigate, because AllowNavigation may be asked about the start page
  // itself.
  filter_ = NavigationFilter(start, mode, domains);
  Navigate(url);
}

bool Twebsecretfrm::AllowNavigation(const QUrl& url) {
  return filter_.Allows(Spelled(url));
}

void Twebsecretfrm::showEvent(QShowEvent* event) {
  TBrowserBase::showEvent(event);
  if (art_) art_->StartAnimation();
}

void Twebsecretfrm::OnClose() {
  if (art_) art_->AnimateAndWait();
  // Without stopping both timers, a shot still pending could start the ticker again after the
  // close.
  tickerdelaytimer.stop();
  tickerstarttimer.stop();
  ticker1->Stop();
  ads_ = {};
  filter_ = {};
}

}  // namespace web
