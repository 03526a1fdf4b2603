// The Flash preview of the click action "FILEFLASH=" (and the guided
// browser's Show Video): a Flash movie or a Flash video from the book or
// from a URL, at the size the parameter gives, centred in the work area.
//
// - A movie (SWF) plays in the Flash host (Ruffle): from the book as bytes
//   read into memory and handed over, from a URL as it stands.
// - A page of one of the known video-sharing sites is rewritten to the
//   site's embeddable player page and shown at the site's fixed size,
//   without the pause button (flashfile.h).
// - A video (".flv") plays through the media layer in the same window: from
//   the book out of memory (the bytes are released when the window closes),
//   or from a URL or a file.
// The caption follows the ready state: "Vantle Flash Content - Loading...",
// "... - Loaded.", "... - Buffering...", then "Vantle Flash Content". A
// video starts once the media layer has loaded it. What is not loaded by
// the load deadline, or cannot be read, says "... - Could not be loaded."
// A member the book does not hold, or a URL that does not load, leaves the
// area empty; no message is shown.
#pragma once

#include <QBuffer>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <memory>
#include <string>

#include "media/formats/flashfile.h"
#include "ui/windowcontext.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class QVideoWidget;

namespace media {

class FlashHost;

class Tpreviewfrm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kBarHeight = 32;
  // Sizes from a book are kept within what a screen can show.
  static constexpr int kMaxSide = 4096;

  explicit Tpreviewfrm(const ui::WindowContext& context);
  ~Tpreviewfrm() override;

  void Forminit(const std::string& param, int pos);

  void PlaySWFFromURL(const std::string& url);
  void PlaySWFFromStream(std::string movie);
  void PlaySWFFromFile(const std::string& path);
  void PlayFLVFromURL(const std::string& url);
  void PlayFLVFromStream(std::string video);
  void PlayFLVFromFile(const std::string& path);

  void btnpauseClick();
  // Sets the caption for a ready state (0, 2, 3, 4; others leave it).
  void ReadyStateChange(int state);
  static constexpr int kLoadDeadlineMs = 30000;
  int loadDeadlineMs = kLoadDeadlineMs;  // tests shorten it

  const TFlashFile& File() const { return file_; }
  bool IsFlv() const { return FlashKind(file_.Source) == ".flv"; }

  QStackedWidget* area = nullptr;
  FlashHost* flash = nullptr;
  QVideoWidget* video = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* btnpause = nullptr;
  QPushButton* btnexit = nullptr;
  QMediaPlayer* Player() const { return player_.get(); }

  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void StartVideo();
  void Release();
  void CouldNotLoad();

  ui::WindowContext context_;
  TFlashFile file_;
  int tag_ = 0;  // 0 playing, 1 paused
  std::string flv_;  // the video from the book, played from memory
  QBuffer buffer_;
  std::unique_ptr<QIODevice> download_;  // the video from an address
  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QVideoSink> feed_;  // what the player draws into; `video` shows it
  std::unique_ptr<QMediaPlayer> player_;
  QTimer loadTimer_;
  bool failed_ = false;  // the caption says it could not be loaded
  bool startPending_ = false;  // the video plays once it is loaded
};

}  // namespace media
