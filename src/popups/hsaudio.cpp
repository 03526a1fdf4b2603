/*
 * Builds a small playback dialog and starts its audio as soon as a source is given. The two
 * loading methods differ in how they make the stream; Start then hands it to the button scheme,
 * shows either the buttons or the label, and plays. From then on Timer1 carries the stream's state
 * back into the buttons.
 */
#include "popups/hsaudio.h"

#include <QFont>

#include "base/cp1252.h"
#include "ui/placement.h"

namespace popups {

Thsaudiofrm::Thsaudiofrm(QWidget* mainForm) : QDialog(mainForm) {
  setWindowTitle("Audio Playback");
  setFixedSize(322, 65);
  buttons.Create(this);
  btnclose = new QPushButton("Close", this);
  btnclose->setToolTip("Close");
  btnclose->setFocusPolicy(Qt::NoFocus);
  btnclose->resize(58, 25);
  int x = 6;
  for (QPushButton* b : {buttons.btnplay, buttons.btnpause, buttons.btnresume, buttons.btnstop, btnclose}) {
    b->move(x, 20);
    x += 63;
  }
  Label1 = new QLabel("Playing Audio...", this);
  QFont f("Arial");
  f.setPixelSize(21);
  f.setBold(true);
  Label1->setFont(f);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(0, 0, 322, 65);
  Label1->hide();
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  // Timer1Timer stops the poll when the audio ends, so each Play has to start it again.
  buttons.onPlay = [this] { Timer1.start(250); };
  Timer1.stop();
  connect(&Timer1, &QTimer::timeout, this, &Thsaudiofrm::Timer1Timer);
  ui::CenterOverForm(*this, mainForm);
}

Thsaudiofrm::~Thsaudiofrm() { Release(); }

bool Thsaudiofrm::IsUrl(const std::string& source) {
  return base::LowerCase(source).find("http:") != std::string::npos;
}

void Thsaudiofrm::PlayAudioFile(const std::string& source, int pos, int mode) {
  source_ = source;
  stream_ = IsUrl(source) ? platform::AudioStream::FromUrl(source) : platform::AudioStream::FromFile(source);
  Start(pos, mode);
}

void Thsaudiofrm::PlayAudioStream(base::MemoryStream& audio, int pos, int mode) {
  source_.clear();
  const std::string& bytes = audio.Bytes();
  stream_ = platform::AudioStream::FromMemory(bytes.data(), bytes.size());
  Start(pos, mode);
}

void Thsaudiofrm::Start(int pos, int mode) {
  mode_ = mode;
  pos_ = pos;
  buttons.SetStream(stream_.get());
  // Any mode other than 1 gets the buttons.
  bool controls = mode != 1;
  for (QPushButton* b : {buttons.btnplay, buttons.btnpause, buttons.btnresume, buttons.btnstop, btnclose})
    b->setVisible(controls);
  Label1->setVisible(!controls);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (controls) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  // Changing the flags hides a window that is already visible, so it has to be shown after this.
  setWindowFlags(flags);
  btnplayClick();
  // This must follow the Play call, which sets the buttons itself and leaves Play on; here Play
  // goes off.
  buttons.SetEnabled(false, true, false, true);
}

void Thsaudiofrm::Timer1Timer() {
  // An address that has sent nothing yet shows the stopped state until
  // sound comes; the poll goes on and shows the playing state then.
  if (stream_ && stream_->Waiting()) {
    buttons.SetEnabled(true, false, false, false);
    waiting_ = true;
    return;
  }
  // A paused stream is still active and keeps the poll waiting.
  if (!stream_ || stream_->IsActive() == platform::AudioState::Stopped) {
    Timer1.stop();
    waiting_ = false;
    btnstopClick();
  } else if (waiting_) {
    waiting_ = false;
    // Only the first tick after the wait sets the buttons, so later ticks don't undo what a Pause
    // or Resume press has set.
    buttons.SetEnabled(false, true, false, true);
  }
}

void Thsaudiofrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
}

void Thsaudiofrm::Release() {
  Timer1.stop();
  // The scheme lets go of its pointer before the stream is freed, so a late press can't reach a
  // dead object. The destructor may run this again after done; stream_ is then null and nothing is
  // stopped twice.
  buttons.SetStream(nullptr);
  if (stream_) stream_->Stop();
  stream_.reset();
}

void Thsaudiofrm::done(int result) {
  Release();
  QDialog::done(result);
}

}  // namespace popups
