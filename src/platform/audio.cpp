#include "platform/audio.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/qtext.h"

namespace platform {

namespace {
bool g_audioUp = false;

// Idle players, each with its output. They are never deleted: a pipeline's
// last reference can be dropped on one of the media layer's own threads a
// while after the player stopped, and its callbacks then reach the player
// object; under load that came after the player was gone. A returned player
// rests before it is lent again, so that what its old source still has to
// report (a late error, a state change) has been reported and cannot be
// taken for news of the next stream.
constexpr qint64 kRestMs = 2000;

struct IdlePlayer {
  QMediaPlayer* player;
  QElapsedTimer since;
};

std::deque<IdlePlayer>& IdlePlayers() {
  static auto* idle = new std::deque<IdlePlayer>;
  return *idle;
}

QMediaPlayer* LendPlayer() {
  std::deque<IdlePlayer>& idle = IdlePlayers();
  if (!idle.empty() && idle.front().since.elapsed() >= kRestMs) {
    QMediaPlayer* p = idle.front().player;
    idle.pop_front();
    return p;
  }
  auto* player = new QMediaPlayer;
  // Every player gets an output: without one the media layer fails at once.
  auto* output = new QAudioOutput(player);
  player->setAudioOutput(output);
  return player;
}

void ReturnPlayer(QMediaPlayer* player) {
  player->stop();
  // Dropping the source takes the pipeline down while the player is here to
  // hear about it, and lets go of the stream's device.
  player->setSource(QUrl());
  IdlePlayer rested{player, {}};
  rested.since.start();
  IdlePlayers().push_back(rested);
}
QNetworkAccessManager& Network() {
  // Kept for the run, like the players: replies may still be winding down
  // when the program ends.
  static auto* network = new QNetworkAccessManager;
  return *network;
}
}  // namespace

// A URL fetched once, from its first byte, as a plain GET: a server that
// knows nothing of byte ranges serves it as well as one that does, and so
// does one that sends no length. The bytes stay while they are few enough
// for a restart to play them again; past kKeepBytes only what the reader
// has yet to read is kept.
class UrlDownload {
 public:
  static constexpr qint64 kKeepBytes = qint64{64} << 20;
  // No byte for this long ends the download (with what has arrived).
  static constexpr int kStallTimeoutMs = 30000;

  explicit UrlDownload(const QUrl& url) : url_(url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(kStallTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = Network().get(request);
    connections_[0] = QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { Take(); });
    connections_[1] = QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] {
      Take();
      if (reply_->error() != QNetworkReply::NoError && Received() == 0) failed_ = true;
      finished_ = true;
    });
  }
  ~UrlDownload() {
    // Only our own handlers go: the reply's abort reaches the network
    // thread through a connection of the reply's own, and with that cut the
    // socket stayed open and kept receiving (a radio stream for ever).
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    reply_->abort();
    reply_->deleteLater();
  }
  UrlDownload(const UrlDownload&) = delete;
  UrlDownload& operator=(const UrlDownload&) = delete;

  const QUrl& Url() const { return url_; }
  // The reply, for a reader to hear of new bytes after they are taken here.
  QNetworkReply* Reply() const { return reply_; }
  qint64 Received() const { return base_ + kept_.size(); }
  bool Finished() const { return finished_; }
  // Nothing came: the server could not be reached or refused the file.
  bool Failed() const { return failed_; }
  bool HoldsStart() const { return base_ == 0; }

  // Copies what has arrived of [from, from + max); the reader at `from`
  // has read everything before it.
  qint64 Read(qint64 from, char* data, qint64 max) {
    const qint64 offset = from - base_;
    const qint64 n = std::clamp<qint64>(kept_.size() - offset, 0, max);
    if (n > 0) std::memcpy(data, kept_.constData() + offset, static_cast<size_t>(n));
    // Past the bound, bytes already read go, a megabyte at a time.
    const qint64 read = offset + n;
    if (kept_.size() > kKeepBytes && read >= (qint64{1} << 20)) {
      kept_.remove(0, static_cast<qsizetype>(read));
      base_ += read;
    }
    return n;
  }

 private:
  void Take() {
    if (failed_) return;
    // An error page is not audio.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
      failed_ = true;
      reply_->abort();
      return;
    }
    kept_.append(reply_->readAll());
  }

  QUrl url_;
  QNetworkReply* reply_ = nullptr;
  QMetaObject::Connection connections_[2];
  QByteArray kept_;
  qint64 base_ = 0;  // the position of kept_'s first byte in the download
  bool finished_ = false;
  bool failed_ = false;
};

namespace {

// One pass over a download, as a device the media layer cannot seek: it
// reads the bytes in order as they come and hears of the end only when the
// download has ended.
//
// The media layer of this Qt never ends a stream that cannot seek by itself:
// it waits for more bytes for ever, unless it hears that the device has gone.
// So once the last byte has gone in, the reader says it has gone (the
// object stays, since the player keeps a pointer to it), after the call that
// read it has returned.
class UrlReader : public QIODevice {
 public:
  explicit UrlReader(std::shared_ptr<UrlDownload> download) : download_(std::move(download)) {
    // Unbuffered: what the reader has handed out is what the media layer
    // has, so "the last byte has gone in" holds when it says so.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Connected after the download's own handlers: the bytes are there.
    QNetworkReply* reply = download_->Reply();
    connections_[0] = QObject::connect(reply, &QNetworkReply::readyRead, this, [this] { emit readyRead(); });
    connections_[1] = QObject::connect(reply, &QNetworkReply::finished, this, [this] {
      emit readyRead();
      emit readChannelFinished();
      EndWhenDrained();
    });
  }
  // Its handlers go before its download: a download let go here aborts, and
  // the abort reports itself at once.
  ~UrlReader() override { Retire(); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return (download_ ? download_->Received() - at_ : 0) + QIODevice::bytesAvailable();
  }
  bool atEnd() const override {
    return !download_ || (download_->Finished() && at_ >= download_->Received() && QIODevice::bytesAvailable() == 0);
  }
  bool Started() const { return at_ > 0; }
  // Replaced by a fresh reader: it reads nothing more and lets go of its
  // download, which then stops unless the new reader shares it.
  void Retire() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    download_.reset();
  }

 private:
  void EndWhenDrained() {
    if (ended_ || !download_ || !download_->Finished() || at_ < download_->Received()) return;
    ended_ = true;
    QMetaObject::invokeMethod(
        this, [this] { if (download_) emit destroyed(this); }, Qt::QueuedConnection);
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (!download_) return -1;
    const qint64 n = download_->Read(at_, data, max);
    at_ += n;
    EndWhenDrained();
    if (n == 0 && download_->Finished()) return -1;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::shared_ptr<UrlDownload> download_;
  qint64 at_ = 0;
  bool ended_ = false;
  QMetaObject::Connection connections_[2];
};

}  // namespace

std::unique_ptr<QIODevice> OpenUrlDownload(const std::string& url) {
  QUrl u(ToQ(url));
  if (!u.isValid() || u.scheme().isEmpty()) return nullptr;
  return std::make_unique<UrlReader>(std::make_shared<UrlDownload>(u));
}

std::unique_ptr<QVideoSink> FeedVideo(QVideoSink* shown) {
  auto feed = std::make_unique<QVideoSink>();
  if (shown) QObject::connect(feed.get(), &QVideoSink::videoFrameChanged, shown, &QVideoSink::setVideoFrame);
  return feed;
}

bool AudioInit() {
  QMediaPlayer probe;
  g_audioUp = probe.isAvailable();
  return g_audioUp;
}

void AudioFree() { g_audioUp = false; }

bool AudioAvailable() { return g_audioUp; }

AudioStream::AudioStream() = default;

AudioStream::~AudioStream() {
  // The player lets go of the buffer before the buffer goes.
  if (player_) {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    ReturnPlayer(player_);
    player_ = nullptr;
  }
  device_.reset();
  retired_.clear();
  download_.reset();
}

void AudioStream::Attach() {
  player_ = LendPlayer();
  connections_.push_back(QObject::connect(player_, &QMediaPlayer::errorOccurred, player_,
                                          [this](QMediaPlayer::Error error, const QString&) {
                                            if (error != QMediaPlayer::NoError) failed_ = true;
                                          }));
  // Once the player itself plays, or can play no more, its own state counts.
  connections_.push_back(QObject::connect(player_, &QMediaPlayer::playbackStateChanged, player_,
                                          [this](QMediaPlayer::PlaybackState state) {
                                            if (state == QMediaPlayer::PlayingState) starting_ = false;
                                          }));
  connections_.push_back(
      QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) starting_ = false;
      }));
}

std::unique_ptr<AudioStream> AudioStream::FromMemory(const char* data, size_t size) {
  std::unique_ptr<AudioStream> s(new AudioStream);
  if (!g_audioUp || data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    s->failed_ = true;
    return s;
  }
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(QByteArray::fromRawData(data, static_cast<qsizetype>(size)));
  buffer->open(QIODevice::ReadOnly);
  s->device_ = std::move(buffer);
  s->Attach();
  // The media layer takes a device only with a name beside it; the content
  // decides the format.
  s->player_->setSourceDevice(s->device_.get(), QUrl(QStringLiteral("memory:audio")));
  return s;
}

std::unique_ptr<AudioStream> AudioStream::FromFile(const std::string& path) {
  std::unique_ptr<AudioStream> s(new AudioStream);
  QFileInfo info(PathToQ(path));
  if (!g_audioUp || path.empty() || !info.isFile() || !info.isReadable()) {
    s->failed_ = true;
    return s;
  }
  s->Attach();
  s->player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  return s;
}

std::unique_ptr<AudioStream> AudioStream::FromUrl(const std::string& url) {
  std::unique_ptr<AudioStream> s(new AudioStream);
  QUrl u(ToQ(url));
  if (!g_audioUp || !u.isValid() || u.scheme().isEmpty()) {
    s->failed_ = true;
    return s;
  }
  s->Attach();
  s->download_ = std::make_shared<UrlDownload>(u);
  s->device_ = std::make_unique<UrlReader>(s->download_);
  s->player_->setSourceDevice(s->device_.get(), QUrl(QStringLiteral("download:audio")));
  return s;
}

void AudioStream::RereadUrl() {
  if (!download_->HoldsStart()) download_ = std::make_shared<UrlDownload>(download_->Url());
  std::unique_ptr<QIODevice> old = std::move(device_);
  device_ = std::make_unique<UrlReader>(download_);
  player_->setSourceDevice(device_.get(), QUrl(QStringLiteral("download:audio")));
  static_cast<UrlReader*>(old.get())->Retire();
  retired_.push_back(std::move(old));
}

bool AudioStream::Valid() const {
  return player_ != nullptr && !failed_ && !(download_ && download_->Failed());
}

void AudioStream::Play(bool restart) {
  if (!Valid()) return;
  stopped_ = false;
  // A download cannot be wound back: the start comes from a new reader.
  if (restart && download_ && static_cast<UrlReader*>(device_.get())->Started())
    RereadUrl();
  else if (restart && player_->position() != 0)
    player_->setPosition(0);
  // The player may report its playing state only later (after the end of
  // the media, say); a started stream counts as playing at once.
  starting_ = player_->playbackState() != QMediaPlayer::PlayingState;
  player_->play();
  if (player_->playbackState() == QMediaPlayer::PlayingState) starting_ = false;
}

void AudioStream::Stop() {
  if (!Valid()) return;
  // The player's own stop rewinds; a stop here keeps the place.
  starting_ = false;
  if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
  stopped_ = true;
}

void AudioStream::Pause() {
  if (!Valid() || stopped_) return;
  if (starting_ || player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
  starting_ = false;
}

AudioState AudioStream::IsActive() const {
  if (!Valid() || stopped_) return AudioState::Stopped;
  if (starting_) return AudioState::Playing;
  switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
      return AudioState::Playing;
    case QMediaPlayer::PausedState:
      return AudioState::Paused;
    default:
      return AudioState::Stopped;
  }
}

bool AudioStream::Waiting() const {
  return Valid() && !stopped_ && download_ && download_->Received() == 0 && !download_->Finished() &&
         player_->playbackState() != QMediaPlayer::PausedState;
}

int64_t AudioStream::Downloaded() const { return download_ ? download_->Received() : 0; }

int64_t AudioStream::Length() const { return player_ ? player_->duration() : 0; }

int64_t AudioStream::Position() const { return player_ ? player_->position() : 0; }

}  // namespace platform
