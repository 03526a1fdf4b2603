// The video popup of "FILEVIDEO=" (click and over): a video file played
// through the media layer inside a black panel that it fills and follows,
// with Play, Pause, Resume, Stop and Close.
//
//   press     media calls                               Play  Pause  Resume  Stop
//   Timer1    (100 ms after FormInit, once) as Play
//   Play      frees the player made before, makes a     off   on     off     on
//             fresh one on the file, plays
//   Pause     pause                                     off   off    on      on
//   Resume    play on                                   off   on     off     on
//   Stop      stop (back to the start)                  on    off    off     off
//
// There is no end-of-playback poll: at the end the video rests on its last
// picture. A file the media layer cannot play leaves the panel black; no
// message is shown. Closing stops and frees the player.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class QVideoWidget;

namespace media {

class Tbassvideofrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tbassvideofrm(QWidget* mainForm = nullptr);
  ~Tbassvideofrm() override;

  void FormInit(const std::string& path, int pos);

  void btnplayClick();
  void btnpauseClick();
  void btnresumeClick();
  void btnstopClick();
  void Timer1Timer();

  QWidget* Panel1 = nullptr;
  QWidget* Panel2 = nullptr;
  QPushButton* btnplay = nullptr;
  QPushButton* btnpause = nullptr;
  QPushButton* btnresume = nullptr;
  QPushButton* btnstop = nullptr;
  QPushButton* btnclose = nullptr;
  QTimer Timer1;

  // What is drawn into the panel, frame by frame (tests read it).
  QVideoSink* Sink() const;
  QVideoWidget* Video() const { return video_; }
  QMediaPlayer* Player() const { return player_.get(); }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetButtons(bool play, bool pause, bool resume, bool stop);
  void Release();

  QVideoWidget* video_ = nullptr;
  std::string path_;
  int pos_ = -1;
  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QMediaPlayer> player_;
};

}  // namespace media
