// The document popup with audio: a plain-text or RVF member in the rich-text
// view above a coloured bar with Play, Pause, Resume, Stop and Close. Nothing
// plays until Play; while it plays, every 250 ms the stream is asked whether
// it has ended, and then the Stop handling runs. Closing stops the poll and
// the audio.
#pragma once

#include <QFrame>
#include <QPushButton>
#include <memory>
#include <string>

#include "base/streams.h"
#include "platform/audio.h"
#include "popups/audiobuttons.h"
#include "popups/rtfrvf.h"

namespace popups {

class Ttxtrvfaudiofrm : public DocumentForm {
  Q_OBJECT
 public:
  explicit Ttxtrvfaudiofrm(QWidget* mainForm = nullptr);
  ~Ttxtrvfaudiofrm() override;

  // ".txt" loads plain text (text style 0, paragraph style 0), ".rvf" RVF;
  // anything else leaves the view empty. `audio` must outlive the window.
  bool LoadDocumentAndAudio(base::MemoryStream& document, base::MemoryStream& audio, int pos,
                            const std::string& colour, const std::string& ext);

  void btnplayClick() { buttons.Play(); }
  void btnpauseClick() { buttons.Pause(); }
  void btnresumeClick() { buttons.Resume(); }
  void btnstopClick() { buttons.Stop(); }

  QFrame* RzPanel1 = nullptr;
  AudioButtonScheme buttons;
  QPushButton* btnclose = nullptr;
  platform::AudioStream* Stream() const { return stream_.get(); }

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Release();
  std::unique_ptr<platform::AudioStream> stream_;
};

}  // namespace popups
