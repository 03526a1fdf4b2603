#include "platform/audio.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include "platform/qtext.h"

namespace platform {

namespace {
bool g_audioUp = false;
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
  // The player goes first: it must not read the buffer once that is gone.
  if (player_) player_->stop();
  player_.reset();
  output_.reset();
  buffer_.reset();
}

// Every player gets an output: without one the media layer fails at once.
void AudioStream::Attach() {
  player_ = std::make_unique<QMediaPlayer>();
  output_ = std::make_unique<QAudioOutput>();
  player_->setAudioOutput(output_.get());
  QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                   [this](QMediaPlayer::Error error, const QString&) {
                     if (error != QMediaPlayer::NoError) failed_ = true;
                   });
  // Once the player itself plays, or can play no more, its own state counts.
  QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, player_.get(),
                   [this](QMediaPlayer::PlaybackState state) {
                     if (state == QMediaPlayer::PlayingState) starting_ = false;
                   });
  QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                   [this](QMediaPlayer::MediaStatus status) {
                     if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) starting_ = false;
                   });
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
