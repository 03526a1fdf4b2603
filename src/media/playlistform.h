// What the two audio playlists share: the list of entries read from a
// playlist member, the stream of the entry playing, the 100 ms poll that
// moves on when an entry ends, and the buttons Play, Pause, Resume, Stop.
//
// The road of a row: FormInit reads the member and adds one row per line
// (durations read once per member name, without playing) -> Play (or a
// double click) plays the selected row -> the poll sees the stream stopped
// and plays the next row (NextRow decides which) -> Stop after the last.
//
// A paused stream counts as active, so the poll waits while paused. A stream
// that plays but whose position has not moved for kStallMs (a URL that never
// answers, a download that stalled) counts as ended, so no entry holds the
// list for longer than that.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <memory>
#include <string>

#include "base/streams.h"
#include "platform/audio.h"
#include "ui/windowcontext.h"

namespace media {

class PlaylistForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kStallMs = 15000;
  int stallMs = kStallMs;  // tests shorten it

  ~PlaylistForm() override;

  void btnplayClick();
  void btnpauseClick();
  void btnresumeClick();
  void btnstopClick();
  void Timer1Timer();

  QTreeWidget* lv = nullptr;
  QPushButton* btnplay = nullptr;
  QPushButton* btnpause = nullptr;
  QPushButton* btnresume = nullptr;
  QPushButton* btnstop = nullptr;
  QTimer Timer1;

  // The entry playing (nullptr when none).
  platform::AudioStream* Stream() const { return stream_.get(); }
  // The caption of the row being played ("" when none).
  const std::string& Playing() const { return playing_; }

  void done(int result) override;

 protected:
  PlaylistForm(const ui::WindowContext& context, bool ticks);

  // Caption, reading the playlist member and adding its rows; selects the
  // first row. Rows are ticked when the list has tick boxes.
  void LoadList(const std::string& member);
  // The row Play starts from, given the selected one (nullptr: none).
  virtual QTreeWidgetItem* StartRow(QTreeWidgetItem* selected) { return selected; }
  // The row after `current` to play next (nullptr: the list is done).
  virtual QTreeWidgetItem* NextRow(QTreeWidgetItem* current);
  // Hooks for the list with tick boxes.
  virtual void OnStarted(bool url) {}
  virtual void OnPolled(bool url) {}
  virtual void OnPaused() {}
  virtual void OnResumed() {}
  virtual void OnStopped() {}
  void SetButtons(bool play, bool pause, bool resume, bool stop);
  static bool IsUrlRow(const QTreeWidgetItem* row);

  ui::WindowContext context_;
  bool ticks_;

 private:
  void Release();

  std::unique_ptr<platform::AudioStream> stream_;
  base::MemoryStream memory_;  // the member playing, reused from row to row
  std::string playing_;
  bool playingUrl_ = false;
  int64_t lastPosition_ = -1;
  QElapsedTimer still_;
};

}  // namespace media
