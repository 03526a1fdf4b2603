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

namespace {

// Every player gets an output: without one the media layer fails at once.
void Attach(std::unique_ptr<QMediaPlayer>& player, std::unique_ptr<QAudioOutput>& output, bool& failed) {
  player = std::make_unique<QMediaPlayer>();
  output = std::make_unique<QAudioOutput>();
  player->setAudioOutput(output.get());
  QObject::connect(player.get(), &QMediaPlayer::errorOccurred, player.get(),
                   [&failed](QMediaPlayer::Error error, const QString&) {
                     if (error != QMediaPlayer::NoError) failed = true;
                   });
}

}  // namespace

std::unique_ptr<AudioStream> AudioStream::FromMemory(const char* data, size_t size) {
  std::unique_ptr<AudioStream> s(new AudioStream);
  if (!g_audioUp || data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    s->failed_ = true;
    return s;
  }
  s->buffer_ = std::make_unique<QBuffer>();
  s->buffer_->setData(QByteArray::fromRawData(data, static_cast<qsizetype>(size)));
  s->buffer_->open(QIODevice::ReadOnly);
  Attach(s->player_, s->output_, s->failed_);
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
  Attach(s->player_, s->output_, s->failed_);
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
  Attach(s->player_, s->output_, s->failed_);
  s->player_->setSource(u);
  return s;
}

bool AudioStream::Valid() const { return player_ != nullptr && !failed_; }

void AudioStream::Play(bool restart) {
  if (!Valid()) return;
  stopped_ = false;
  if (restart && player_->position() != 0) player_->setPosition(0);
  player_->play();
}

void AudioStream::Stop() {
  if (!Valid()) return;
  // The player's own stop rewinds; a stop here keeps the place.
  if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
  if (player_->playbackState() != QMediaPlayer::StoppedState) stopped_ = true;
}

void AudioStream::Pause() {
  if (!Valid() || stopped_) return;
  if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
}

AudioState AudioStream::IsActive() const {
  if (!Valid() || stopped_) return AudioState::Stopped;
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
