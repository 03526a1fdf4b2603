// The picture popup with audio: the picture (or animated GIF) of the picture
// popup above a coloured 34-pixel bar with Play, Pause, Resume, Stop and
// Close. Client area: picture width + 2 by picture height + bar + 2; under a
// picture narrower than the bar's buttons need, the bar is wider and the
// picture is centred above it. A click
// on the picture closes the window; the window effect plays as it appears
// and, after the audio has stopped, before it goes. While the audio plays,
// every 250 ms the stream is asked whether it has ended.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <memory>
#include <string>

#include "base/streams.h"
#include "platform/audio.h"
#include "popups/audiobuttons.h"
#include "popups/pictureviews.h"

namespace popups {

class Timageaudioform : public QDialog {
  Q_OBJECT
 public:
  explicit Timageaudioform(QWidget* mainForm = nullptr);
  ~Timageaudioform() override;

  // `ext` comes lower-cased; only ".gif" animates. `audio` must outlive the
  // window.
  bool LoadImageAndAudio(base::MemoryStream& picture, base::MemoryStream& audio, int pos,
                         const std::string& colour, const std::string& ext);

  void btnplayClick() { buttons.Play(); }
  void btnpauseClick() { buttons.Pause(); }
  void btnresumeClick() { buttons.Resume(); }
  void btnstopClick() { buttons.Stop(); }

  static constexpr int kBarHeight = 34;
  static constexpr int kBarMargin = 6, kBarGap = 5;
  // The width of each button, and the narrowest bar that holds all five.
  int ButtonWidth() const;
  int BarMinWidth() const;
  PictureViews views;
  QFrame* RzPanel1 = nullptr;
  AudioButtonScheme buttons;
  QPushButton* btnclose = nullptr;
  platform::AudioStream* Stream() const { return stream_.get(); }
  QSize PictureSize() const { return pictureSize_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayoutBar();
  void Release();
  int pos_ = -1;
  QSize pictureSize_;
  std::unique_ptr<platform::AudioStream> stream_;
  bool closing_ = false;
};

}  // namespace popups
