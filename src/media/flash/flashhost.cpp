#include "media/flash/flashhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/companions.h"
#include "platform/qtext.h"

namespace media {

namespace {

bool g_engineLoaded = false;

// A movie larger than this is not handed to the page: it would pass through
// a script text several times its size.
constexpr size_t kMaxMovieBytes = 64u << 20;

// Whether OpenGL here draws in software (llvmpipe and the like, as on a
// machine without a graphics card), or not at all. The web engine refuses
// WebGL there and logs an error for every context Ruffle asks for before it
// falls back to drawing on a canvas.
bool SoftwareOpenGL() {
  static const bool software = [] {
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) return true;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "software"})
      if (renderer.contains(QLatin1String(soft), Qt::CaseInsensitive)) return true;
    return false;
  }();
  return software;
}

QString JsString(const QString& text) {
  // A JSON string is a JavaScript string literal.
  QString quoted = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact));
  return quoted.mid(1, quoted.size() - 2);
}

}  // namespace

FlashHost::FlashHost(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
}

FlashHost::~FlashHost() = default;

QString FlashHost::RuffleFolder() {
  const QString dir = platform::CompanionDataFolder() + "/ruffle";
  if (QFileInfo::exists(dir + "/ruffle.js") && QFileInfo::exists(dir + "/flashhost.html")) return dir;
  return {};
}

bool FlashHost::EngineLoaded() { return g_engineLoaded; }

bool FlashHost::EnsureView() {
  if (view_) return true;
  QString folder = RuffleFolder();
  if (folder.isEmpty()) return false;
  g_engineLoaded = true;
  view_ = new QWebEngineView(this);
  // Movies keep nothing: an off-the-record profile of their own, its cache
  // in memory.
  static QWebEngineProfile* movies = new QWebEngineProfile(qApp);
  view_->setPage(new QWebEnginePage(movies, view_));
  view_->setGeometry(rect());
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  QWebEngineSettings* s = view_->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  // Without WebGL Ruffle draws on a canvas straight away.
  if (SoftwareOpenGL()) s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
  // The page reports its state through its title: "flash:<state>:<playing>".
  connect(view_->page(), &QWebEnginePage::titleChanged, this, [this](const QString& title) {
    const QStringList parts = title.split(':');
    if (parts.size() != 3 || parts[0] != "flash") return;
    playing_ = parts[2] == "1";
    SetReady(parts[1].toInt());
  });
  connect(view_->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (pageReady_) return;
    pageReady_ = ok;
    if (!ok) return SetReady(-1);
    if (!pending_.isEmpty()) Run(std::exchange(pending_, QString()));
  });
  view_->load(QUrl::fromLocalFile(QDir(folder).absoluteFilePath("flashhost.html")));
  view_->show();
  return true;
}

void FlashHost::Run(const QString& script) {
  if (!EnsureView()) return SetReady(-1);
  if (!pageReady_) {
    pending_ = script;
    return;
  }
  view_->page()->runJavaScript(script);
}

void FlashHost::SetReady(int state) {
  if (state == ready_) return;
  ready_ = state;
  emit readyStateChanged(state);
}

void FlashHost::LoadBytes(const std::string& movie, const std::string& base) {
  if (movie.empty() || movie.size() > kMaxMovieBytes) return SetReady(-1);
  ready_ = 0;
  QByteArray b64 = QByteArray::fromRawData(movie.data(), static_cast<qsizetype>(movie.size())).toBase64();
  Run("hostLoadData('" + QString::fromLatin1(b64) + "', " + JsString(platform::ToQ(base)) + ")");
}

// The host page comes from file://, and the web engine would refuse its
// requests to a server that does not allow other origins (as nearly none
// do); the engine fetches the movie itself and hands over the bytes, with
// the address as the base for what the movie loads.
void FlashHost::LoadUrl(const std::string& url) {
  SetReady(0);  // the wait for the server shows as loading
  if (reply_) reply_->abort();
  QUrl u(platform::ToQ(url));
  if (!u.isValid() || u.scheme().isEmpty()) return SetReady(-1);
  if (!network_) network_ = new QNetworkAccessManager(this);
  QNetworkRequest request(u);
  request.setTransferTimeout(kTransferTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > static_cast<qint64>(kMaxMovieBytes)) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    if (reply_ == reply) reply_ = nullptr;
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) return SetReady(-1);
    QByteArray bytes = reply->readAll();
    LoadBytes(std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
              platform::FromQ(reply->url().toString()));
  });
}

void FlashHost::LoadPage(const std::string& url) {
  ready_ = 0;
  Run("hostLoadPage(" + JsString(platform::ToQ(url)) + ")");
}

// The page confirms the state through its title; until then the last
// request counts.
void FlashHost::Play() {
  if (!view_) return;
  playing_ = true;
  Run("hostPlay()");
}

void FlashHost::Stop() {
  if (!view_) return;
  playing_ = false;
  Run("hostStop()");
}

void FlashHost::Rewind() {
  if (view_) Run("hostRewind()");
}

void FlashHost::Unload() {
  if (reply_) reply_->abort();
  if (view_) Run("hostUnload()");
  playing_ = false;
}

void FlashHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (view_) view_->setGeometry(rect());
}

}  // namespace media
