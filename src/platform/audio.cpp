#include "platform/audio.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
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
}  // namespace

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
  buffer_.reset();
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
  s->buffer_ = std::make_unique<QBuffer>();
  s->buffer_->setData(QByteArray::fromRawData(data, static_cast<qsizetype>(size)));
  s->buffer_->open(QIODevice::ReadOnly);
  s->Attach();
  // The media layer takes a device only with a name beside it; the content
  // decides the format.
  s->player_->setSourceDevice(s->buffer_.get(), QUrl(QStringLiteral("memory:audio")));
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
  s->player_->setSource(u);
  return s;
}

bool AudioStream::Valid() const { return player_ != nullptr && !failed_; }

void AudioStream::Play(bool restart) {
  if (!Valid()) return;
  stopped_ = false;
  if (restart && player_->position() != 0) player_->setPosition(0);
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

int64_t AudioStream::Length() const { return player_ ? player_->duration() : 0; }

int64_t AudioStream::Position() const { return player_ ? player_->position() : 0; }

}  // namespace platform
