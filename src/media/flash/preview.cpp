#include "media/flash/preview.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>

#include "base/filenames.h"
#include "base/streams.h"
#include "media/flash/flashhost.h"
#include "platform/audio.h"
#include "platform/qtext.h"
#include "ui/placement.h"
#include "ui/waitcursor.h"

namespace media {

namespace {
const char* const kCaption = "Vantle Flash Content";
}

Tpreviewfrm::Tpreviewfrm(const ui::WindowContext& context) : QDialog(context.mainForm), context_(context) {
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  area = new QStackedWidget(this);
  flash = new FlashHost(area);
  video = new QVideoWidget(area);
  area->addWidget(flash);
  area->addWidget(video);
  Panel1 = new QWidget(this);
  btnpause = new QPushButton("Pause", Panel1);
  btnpause->setToolTip("Pause / Resume Playback");
  btnexit = new QPushButton("Close", Panel1);
  btnexit->setToolTip("Close");
  btnpause->setGeometry(4, 3, 75, 26);
  btnexit->resize(75, 26);
  connect(btnpause, &QPushButton::clicked, this, &Tpreviewfrm::btnpauseClick);
  connect(btnexit, &QPushButton::clicked, this, &QDialog::reject);
  connect(flash, &FlashHost::readyStateChanged, this, &Tpreviewfrm::ReadyStateChange);
  // A movie that does not load leaves the area empty, not the player's own
  // error page.
  connect(flash, &FlashHost::readyStateChanged, this, [this](int state) {
    if (state < 0) CouldNotLoad();
  });
  loadTimer_.setSingleShot(true);
  connect(&loadTimer_, &QTimer::timeout, this, [this] {
    const bool loaded = player_ ? player_->mediaStatus() != QMediaPlayer::LoadingMedia &&
                                      player_->mediaStatus() != QMediaPlayer::NoMedia
                                : flash->ReadyState() >= 2;
    if (!loaded) CouldNotLoad();
  });
  setFixedSize(419, 388);
}

Tpreviewfrm::~Tpreviewfrm() { Release(); }

void Tpreviewfrm::Forminit(const std::string& param, int) {
  file_ = ParseFlashFile(param);
  file_.Width = std::clamp(file_.Width, 1, kMaxSide);
  file_.Height = std::clamp(file_.Height, 1, kMaxSide);
  bool flv = IsFlv();
  if (!file_.FromBook()) {
    ui::WaitCursor wait;
    if (flv) {
      PlayFLVFromURL(file_.Source);
      btnpause->show();
    } else {
      const VideoSite* site = FindVideoSite(file_.Source);
      if (site) {
        file_.Width = site->width;
        file_.Height = site->height;
      }
      btnpause->setVisible(site == nullptr);
      PlaySWFFromURL(file_.Source);
    }
  } else {
    auto name = base::SafeBareName(file_.Source);
    base::MemoryStream member;
    if (name && context_.GetFromZipAsStream(*name, member)) {
      ui::WaitCursor wait;
      if (flv)
        PlayFLVFromStream(member.TakeBytes());
      else
        PlaySWFFromStream(member.TakeBytes());
    }
    btnpause->show();
  }
  setFixedSize(file_.Width, file_.Height + kBarHeight);
  ui::CenterInWorkArea(*this);
}

void Tpreviewfrm::PlaySWFFromURL(const std::string& url) {
  failed_ = false;
  area->setCurrentWidget(flash);
  flash->Unload();
  loadTimer_.start(loadDeadlineMs);
  const VideoSite* site = FindVideoSite(url);
  std::string player = site ? site->player(url) : std::string();
  if (!player.empty())
    flash->LoadPage(player);
  else
    flash->LoadUrl(url);
}

void Tpreviewfrm::PlaySWFFromStream(std::string movie) {
  failed_ = false;
  area->setCurrentWidget(flash);
  flash->Unload();
  flash->LoadBytes(movie);  // the bytes go with this call
}

void Tpreviewfrm::PlaySWFFromFile(const std::string& path) {
  std::string movie;
  if (base::ReadWholeFile(path, movie)) PlaySWFFromStream(std::move(movie));
}

void Tpreviewfrm::StartVideo() {
  failed_ = false;
  startPending_ = true;
  area->setCurrentWidget(video);
  player_ = std::make_unique<QMediaPlayer>();
  output_ = std::make_unique<QAudioOutput>();
  player_->setAudioOutput(output_.get());
  // Not the widget itself: its sink is rebuilt when the widget first draws,
  // which now and then came after the frames of a video from an address had
  // begun to flow, and that video then stayed black.
  feed_ = platform::FeedVideo(video->videoSink());
  player_->setVideoOutput(feed_.get());
  loadTimer_.start(loadDeadlineMs);
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
    switch (s) {
      case QMediaPlayer::LoadingMedia: return ReadyStateChange(0);
      case QMediaPlayer::InvalidMedia:
        // Not from within the player's own signal: the player goes.
        QMetaObject::invokeMethod(this, [this] { CouldNotLoad(); }, Qt::QueuedConnection);
        return;
      case QMediaPlayer::LoadedMedia:
        // Played once the media layer has read the streams, as the video
        // popup plays. Asked after the media layer has finished telling of
        // the load: a play asked from within that call is not heard.
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (!startPending_ || !player_) return;
              startPending_ = false;
              if (tag_ == 0) player_->play();
            },
            Qt::QueuedConnection);
        return ReadyStateChange(2);
      case QMediaPlayer::BufferingMedia:
      case QMediaPlayer::StalledMedia: return ReadyStateChange(3);
      case QMediaPlayer::BufferedMedia: return ReadyStateChange(4);
      default: return;
    }
  });
}

void Tpreviewfrm::PlayFLVFromStream(std::string bytes) {
  Release();
  flv_ = std::move(bytes);
  StartVideo();
  buffer_.setData(QByteArray::fromRawData(flv_.data(), static_cast<qsizetype>(flv_.size())));
  buffer_.open(QIODevice::ReadOnly);
  player_->setSourceDevice(&buffer_, QUrl(QStringLiteral("memory:video.flv")));
}

// Through one plain download read in order, as the archive's video is read
// from memory: left to the media layer, an address's video was read with
// byte ranges a plain server does not give, and now and then never played.
void Tpreviewfrm::PlayFLVFromURL(const std::string& url) {
  Release();
  StartVideo();
  download_ = platform::OpenUrlDownload(url);
  if (download_) player_->setSourceDevice(download_.get(), QUrl(QStringLiteral("download:video.flv")));
  else QMetaObject::invokeMethod(this, [this] { CouldNotLoad(); }, Qt::QueuedConnection);
}

void Tpreviewfrm::PlayFLVFromFile(const std::string& path) {
  Release();
  StartVideo();
  player_->setSource(QUrl::fromLocalFile(platform::PathToQ(path)));
}

void Tpreviewfrm::btnpauseClick() {
  bool flv = IsFlv();
  startPending_ = false;  // Resume plays it from here on
  if (tag_ == 0) {
    if (flv && player_) player_->pause();
    if (!flv) flash->Stop();
    btnpause->setText("Resume");
    tag_ = 1;
  } else {
    if (flv && player_) player_->play();
    if (!flv) flash->Play();
    btnpause->setText("Pause");
    tag_ = 0;
  }
}

// The media layer tells a video it cannot read (InvalidMedia) at once; an
// address that never answers, or a movie whose bytes never come, only the
// deadline tells.
void Tpreviewfrm::CouldNotLoad() {
  loadTimer_.stop();
  failed_ = true;
  if (player_) Release();
  else flash->Unload();
  setWindowTitle(QString(kCaption) + " - Could not be loaded.");
}

void Tpreviewfrm::ReadyStateChange(int state) {
  if (failed_) return;  // emptying the area reports loading again
  if (state >= 2) loadTimer_.stop();
  switch (state) {
    case 0: return setWindowTitle(QString(kCaption) + " - Loading...");
    case 2: return setWindowTitle(QString(kCaption) + " - Loaded.");
    case 3: return setWindowTitle(QString(kCaption) + " - Buffering...");
    case 4: return setWindowTitle(kCaption);
    default: return;
  }
}

void Tpreviewfrm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  area->setGeometry(0, 0, width(), height() - kBarHeight);
  Panel1->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
  btnexit->move(Panel1->width() - 4 - btnexit->width(), 3);
}

void Tpreviewfrm::Release() {
  // The player goes before the bytes it reads. Dropping the source first
  // takes the decoders down while the player is whole: destroyed with its
  // decoders still in the pipeline, the media layer calls the half-destroyed
  // player back as each decoder pad goes, and now and then crashed there.
  if (player_) {
    player_->stop();
    player_->setSource(QUrl());
    player_->setVideoOutput(static_cast<QObject*>(nullptr));
  }
  player_.reset();
  output_.reset();
  feed_.reset();
  download_.reset();
  buffer_.close();
  buffer_.setData(QByteArray());
  flv_.clear();
  flv_.shrink_to_fit();
}

void Tpreviewfrm::done(int result) {
  loadTimer_.stop();
  if (flash->IsPlaying()) flash->Stop();
  flash->Unload();
  Release();
  QDialog::done(result);
}

}  // namespace media
