// The Flash popup of the over action "FILEFLASH=": a movie played at its own
// frame size (read from the file's header, at most 640 x 480) above a bar
// with Play, Pause, Stop and Close; it closes itself when the movie stops.
//
// FormInit only prepares: the window shows at once with "Loading..." over
// its area and no button but Close, and the movie loads into it once it is
// on screen, for as long as it stays open; it plays when it is ready. Nothing
// waits in a loop of its own, so the reader can close the window at any time
// and the screen behind it cannot change under a pending window. A movie
// that cannot be played at all leaves the area empty: no end poll runs, and
// the reader closes the window with Close.
//
// The movie counts as playing until the player is paused or, for a movie
// whose root timeline holds a Stop action, until the time its frames take at
// the movie's frame rate has passed (the player offers no timeline state);
// a movie without one loops, and the window stays open until Close.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <string>

#include "media/formats/swfheader.h"

namespace media {

class FlashHost;

class Tflashform : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kBarHeight = 27;

  explicit Tflashform(QWidget* mainForm = nullptr);
  ~Tflashform() override;

  bool FormInit(const std::string& path, int pos);

  void btnplayClick();
  void btnpauseClick();
  void btnstopClick();
  void Timer1Timer();

  // Playing as the end poll sees it.
  bool Playing() const;
  // Between FormInit and the movie's ready state (or its failure).
  bool Loading() const { return loading_; }

  FlashHost* flash = nullptr;
  QLabel* lblloading = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* btnplay = nullptr;
  QPushButton* btnpause = nullptr;
  QPushButton* btnstop = nullptr;
  QPushButton* btnclose = nullptr;
  QTimer Timer1;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void StartClock();
  void StopClock();
  void StartLoad();
  void ReadyStateChange(int state);

  QWidget* mainForm_;
  int pos_ = -1;
  bool paused_ = false;
  bool loading_ = false;
  bool loadStarted_ = false;
  bool closed_ = false;
  std::string movie_;  // read by FormInit, handed over once the window shows
  SwfTimeline timeline_;
  qint64 playedMs_ = 0;  // time played before the clock's last start
  QElapsedTimer clock_;
};

}  // namespace media
