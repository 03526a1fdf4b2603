#include "popups/imageaudio.h"

#include <QEvent>
#include <algorithm>

#include "popups/docwindow.h"
#include "popups/effecthost.h"
#include "ui/placement.h"

namespace popups {

Timageaudioform::Timageaudioform(QWidget* mainForm) : QDialog(mainForm) {
  setWindowTitle("Image Display");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  setToolTip("Click the image to close this window");
  views.Create(this);
  for (QLabel* v : {views.ie, views.iem}) v->installEventFilter(this);
  RzPanel1 = new QFrame(this);
  RzPanel1->setAutoFillBackground(true);
  buttons.Create(RzPanel1);
  btnclose = new QPushButton("Close", RzPanel1);
  btnclose->setToolTip("Close");
  btnclose->setFocusPolicy(Qt::NoFocus);
  btnclose->resize(58, 25);
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  connect(buttons.btnstop, &QPushButton::clicked, this, [this] { Timer1.stop(); });
  buttons.onPlay = [this] { Timer1.start(250); };
  connect(&Timer1, &QTimer::timeout, this, &Timageaudioform::Timer1Timer);
  ui::CenterOverForm(*this, mainForm);
}

Timageaudioform::~Timageaudioform() { Release(); }

bool Timageaudioform::LoadImageAndAudio(base::MemoryStream& picture, base::MemoryStream& audio, int pos,
                                        const std::string& colour, const std::string& ext) {
  pos_ = pos;
  pictureSize_ = views.Load(picture.Bytes(), ext);
  // A picture that does not decode leaves its view empty; the bar keeps a
  // width its buttons fit in, so the window can still be found and closed.
  QSize pic = pictureSize_.isEmpty() ? QSize(kNoPictureWidth, 0) : pictureSize_;
  setFixedSize(pic.width() + 2, pic.height() + kBarHeight + 2);
  views.SetGeometry(QRect(1, 1, pic.width(), pic.height()));
  RzPanel1->setGeometry(1, 1 + pic.height(), pic.width(), kBarHeight);
  ui::ApplyTheme(*RzPanel1, colour);
  LayoutBar();
  const std::string& bytes = audio.Bytes();
  stream_ = platform::AudioStream::FromMemory(bytes.data(), bytes.size());
  buttons.SetStream(stream_.get());
  buttons.SetEnabled(true, true, true, true);
  return true;
}

void Timageaudioform::LayoutBar() {
  // Five buttons across; on a narrow picture they shrink rather than overlap.
  const int margin = 6, gap = 5;
  const int w = std::clamp((RzPanel1->width() - 2 * margin - 4 * gap) / 5, 20, 58);
  int x = margin;
  for (QPushButton* b : {buttons.btnplay, buttons.btnpause, buttons.btnresume, buttons.btnstop}) {
    b->setGeometry(x, (kBarHeight - 25) / 2, w, 25);
    x += w + gap;
  }
  btnclose->setGeometry(0, (kBarHeight - 25) / 2, w, 25);
  KeepCloseButtonPlace(*RzPanel1, *buttons.btnplay, *btnclose);
}

void Timageaudioform::btnstopClick() {
  Timer1.stop();
  buttons.Stop();
}

void Timageaudioform::Timer1Timer() {
  if (!stream_ || stream_->IsActive() == platform::AudioState::Stopped) btnstopClick();
}

void Timageaudioform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
  PlayShowEffect(*this);
}

bool Timageaudioform::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == views.ie || watched == views.iem) && event->type() == QEvent::MouseButtonPress) {
    close();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Timageaudioform::Release() {
  Timer1.stop();
  buttons.SetStream(nullptr);
  if (stream_) stream_->Stop();
  stream_.reset();
}

void Timageaudioform::done(int result) {
  if (closing_) return;
  closing_ = true;
  // The audio stops before the closing effect starts.
  Release();
  PlayHideEffectAndWait(*this);
  QDialog::done(result);
}

}  // namespace popups
