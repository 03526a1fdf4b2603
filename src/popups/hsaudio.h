// The audio popup: plays one audio file from a URL, a file or a member held
// in memory, with the popup button scheme (mode 0) or with only the words
// "Playing Audio..." and no way to close it but the system's (mode 1).
// Every 250 ms it asks the stream whether it has ended; then it shows the
// stopped state and stays open.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>

#include "base/streams.h"
#include "platform/audio.h"
#include "popups/audiobuttons.h"

namespace popups {

class Thsaudiofrm : public QDialog {
  Q_OBJECT
 public:
  explicit Thsaudiofrm(QWidget* mainForm = nullptr);
  ~Thsaudiofrm() override;

  // A source whose lower-cased text holds "http:" is a URL; anything else a
  // file path.
  void PlayAudioFile(const std::string& source, int pos, int mode);
  // `audio` is read in place and must outlive the window.
  void PlayAudioStream(base::MemoryStream& audio, int pos, int mode);

  void btnplayClick() { buttons.Play(); }
  void btnpauseClick() { buttons.Pause(); }
  void btnresumeClick() { buttons.Resume(); }
  void btnstopClick() { buttons.Stop(); }
  void Timer1Timer();

  static bool IsUrl(const std::string& source);

  AudioButtonScheme buttons;
  QPushButton* btnclose = nullptr;
  QLabel* Label1 = nullptr;
  QTimer Timer1;
  platform::AudioStream* Stream() const { return stream_.get(); }
  int Mode() const { return mode_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Start(int pos, int mode);
  void Release();

  std::string source_;
  int mode_ = 0;
  int pos_ = -1;
  bool waiting_ = false;  // the stopped state is shown while nothing has come
  std::unique_ptr<platform::AudioStream> stream_;
};

}  // namespace popups
