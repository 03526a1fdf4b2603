#include "web/browserbase.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/qtext.h"

namespace web {
namespace {

QWebEngineProfile* profile = nullptr;
int viewsMade = 0;

// A profile that keeps what it stores in `folder`. Qt WebEngine 6.4 gives a
// named profile a folder of its own under the application's data location,
// taken from XDG_DATA_HOME, and writes its preferences there before it can
// be told where the profile lives; that location points into a private
// temporary folder while the profile is made, so nothing lands outside the
// data folder. The engine is started first, with an off-the-record profile,
// so that its helper processes keep the reader's own environment.
QWebEngineProfile* KeptProfile(const QString& folder) {
  static QWebEngineProfile* starter = new QWebEngineProfile(qApp);
  (void)starter;
  // Kept for the run: the preferences written there come late.
  static QTemporaryDir staging;
  // Restored rather than removed: removing shifts the environment under the
  // engine's threads (the program sets the variable before they start).
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(staging.path()));
  auto* kept = new QWebEngineProfile(QStringLiteral("vantle"), qApp);
  qputenv("XDG_DATA_HOME", saved);
  QDir().mkpath(folder);
  kept->setPersistentStoragePath(folder);
  kept->setCachePath(folder + "/cache");
  return kept;
}

}  // namespace

QWebEngineProfile& BrowserProfile(const std::string& dataFolder) {
  if (!profile) {
    if (dataFolder.empty())
      profile = new QWebEngineProfile(qApp);
    else
      profile = KeptProfile(platform::PathToQ(dataFolder) + "/webprofile");
  }
  return *profile;
}

int BrowserViewsMade() { return viewsMade; }

// The page: asks its window before every main-frame navigation and turns
// requests for new windows into navigations of this one.
class TBrowserBase::Page : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, TBrowserBase* owner) : QWebEnginePage(profile, owner), owner_(owner) {
    connect(this, &QWebEnginePage::certificateError,
            [](const QWebEngineCertificateError& error) {
              QWebEngineCertificateError refused = error;
              refused.rejectCertificate();
            });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
              setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
      ++owner_->newWindowRequests_;
      // A page that keeps asking loses the right to ask until the next page:
      // each request costs the engine a new page of its own.
      if (++burst_ > kWindowBurst) settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
      // Not opened anywhere: the URL goes through this window's own rule.
      // A burst of requests (a page opening a thousand windows) becomes one
      // navigation, to the last URL asked for.
      const bool queued = !pendingWindowUrl_.isEmpty();
      pendingWindowUrl_ = request.requestedUrl();
      if (queued) return;
      QTimer::singleShot(0, this, [this] {
        const QUrl url = pendingWindowUrl_;
        pendingWindowUrl_.clear();
        owner_->NavigateUrl(url);
      });
    });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame) return true;
    if (!owner_->AllowNavigation(url)) return false;
    if (type != NavigationTypeRedirect && burst_) {
      burst_ = 0;
      settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    }
    owner_->OnBeforeNavigate(url);
    return true;
  }
  // JavaScript dialogs would stop a modal book window behind a box the page
  // chose: they are not shown.
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

 private:
  TBrowserBase* owner_;
  QUrl pendingWindowUrl_;
  static constexpr int kWindowBurst = 20;
  int burst_ = 0;
};

TBrowserBase::TBrowserBase(QWidget* parent, std::string dataFolder)
    : QDialog(parent), dataFolder_(std::move(dataFolder)), area_(new QWidget(this)) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  areaLayout_ = new QVBoxLayout(area_);
  areaLayout_->setContentsMargins(0, 0, 0, 0);
  area_->setMinimumSize(100, 100);
}

TBrowserBase::~TBrowserBase() {
  // The page goes before the view and both before the profile.
  if (view_) delete view_->page();
}

QWebEngineView& TBrowserBase::View() {
  if (view_) return *view_;
  view_ = new QWebEngineView(area_);
  ++viewsMade;
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  auto* page = new Page(&BrowserProfile(dataFolder_), this);
  page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  view_->setPage(page);
  areaLayout_->addWidget(view_);
  // The command states follow the history whenever the page moves.
  auto states = [this, page] {
    OnCommandStateChange(1, page->history()->canGoForward());
    OnCommandStateChange(2, page->history()->canGoBack());
  };
  connect(page, &QWebEnginePage::urlChanged, this, states);
  connect(page, &QWebEnginePage::loadFinished, this, states);
  connect(page->action(QWebEnginePage::Forward), &QAction::changed, this, states);
  connect(page->action(QWebEnginePage::Back), &QAction::changed, this, states);
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) { OnNavigateComplete(ok); });
  OnCommandStateChange(1, false);
  OnCommandStateChange(2, false);
  return *view_;
}

void TBrowserBase::Navigate(const std::string& url) {
  NavigateUrl(QUrl::fromUserInput(platform::ToQ(url)));
}

void TBrowserBase::NavigateUrl(const QUrl& url) { View().setUrl(url); }

void TBrowserBase::LoadBlank() { View().setHtml(QStringLiteral("<html><body></body></html>")); }

void TBrowserBase::GoBack() {
  if (view_) view_->back();
}
void TBrowserBase::GoForward() {
  if (view_) view_->forward();
}
void TBrowserBase::StopLoading() {
  if (view_) view_->stop();
}
void TBrowserBase::Reload() {
  if (view_) view_->reload();
}
bool TBrowserBase::CanGoBack() const { return view_ && view_->history()->canGoBack(); }
bool TBrowserBase::CanGoForward() const { return view_ && view_->history()->canGoForward(); }

void TBrowserBase::done(int result) {
  OnClose();
  QDialog::done(result);
}

QToolButton* TBrowserBase::MakeButton(QWidget* parent, const char* name, const QString& hint,
                                      QStyle::StandardPixmap icon, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setIcon(parent->style()->standardIcon(icon));
  if (!text.isEmpty()) {
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QToolButton* TBrowserBase::MakeHomeButton(QWidget* parent, const QString& hint) {
  QToolButton* b = MakeButton(parent, "btnhome", hint, QStyle::SP_DirHomeIcon);
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(70, 120, 190));
  p.drawPolygon(QPolygonF({QPointF(3, 16), QPointF(16, 4), QPointF(29, 16)}));  // roof
  p.setBrush(QColor(245, 240, 225));
  p.drawRect(QRectF(7, 16, 18, 13));                                             // walls
  p.setBrush(QColor(150, 90, 50));
  p.drawRect(QRectF(14, 20, 5, 9));                                              // door
  p.end();
  b->setIcon(QIcon(pixmap));
  return b;
}

void TBrowserBase::WireNavigation(QToolButton* back, QToolButton* forward, QToolButton* stop, QToolButton* reload,
                                  QToolButton* exit) {
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(back, &QToolButton::clicked, this, [this] { GoBack(); });
  connect(forward, &QToolButton::clicked, this, [this] { GoForward(); });
  connect(stop, &QToolButton::clicked, this, [this] { StopLoading(); });
  connect(reload, &QToolButton::clicked, this, [this] { Reload(); });
  connect(exit, &QToolButton::clicked, this, [this] { close(); });
}

QWidget* TBrowserBase::MakeSidePanel(QWidget* parent, int width, std::initializer_list<QToolButton*> top,
                                     QToolButton* bottom) {
  auto* panel = new QWidget(parent);
  panel->setFixedWidth(width);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(2);
  for (QToolButton* b : top) {
    b->setParent(panel);
    column->addWidget(b, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  bottom->setParent(panel);
  column->addWidget(bottom, 0, Qt::AlignHCenter);
  return panel;
}

}  // namespace web
