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
  btnclose = new SpeedButton("Close", "Close", RzPanel1);
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  buttons.PollForEnd(250);
  ui::CenterOverForm(*this, mainForm);
}

Timageaudioform::~Timageaudioform() { Release(); }

bool Timageaudioform::LoadImageAndAudio(base::MemoryStream& picture, base::MemoryStream& audio, int pos,
                                        const std::string& colour, const std::string& ext) {
  pos_ = pos;
  pictureSize_ = views.Load(picture.Bytes(), ext);
  // A picture that does not decode leaves its view empty (the window is the
  // bar alone, so it can still be found and closed). The bar is never
  // narrower than its buttons with their captions whole: under a narrow
  // picture it is wider, and the picture stands centred above it.
  const QSize pic = pictureSize_.isEmpty() ? QSize(0, 0) : pictureSize_;
  const int bar = std::max(pic.width(), BarMinWidth());
  setFixedSize(bar + 2, pic.height() + kBarHeight + 2);
  views.SetGeometry(QRect(1 + (bar - pic.width()) / 2, 1, pic.width(), pic.height()));
  RzPanel1->setGeometry(1, 1 + pic.height(), bar, kBarHeight);
  ui::ApplyTheme(*RzPanel1, colour);
  LayoutBar();
  const std::string& bytes = audio.Bytes();
  stream_ = platform::AudioStream::FromMemory(bytes.data(), bytes.size());
  buttons.SetStream(stream_.get());
  buttons.SetEnabled(true, true, true, true);
  return true;
}

int Timageaudioform::ButtonWidth() const {
  return BarButtonWidth({buttons.btnplay, buttons.btnpause, buttons.btnresume, buttons.btnstop, btnclose});
}

int Timageaudioform::BarMinWidth() const { return 2 * kBarMargin + 5 * ButtonWidth() + 4 * kBarGap; }

void Timageaudioform::LayoutBar() {
  // Four buttons from the left, Close as far from the right edge as Play is
  // from the left; all of one width, each caption whole.
  const int w = ButtonWidth(), h = SpeedButton::kHeight;
  int x = kBarMargin;
  for (QPushButton* b : {buttons.btnplay, buttons.btnpause, buttons.btnresume, buttons.btnstop}) {
    b->setGeometry(x, (kBarHeight - h) / 2, w, h);
    x += w + kBarGap;
  }
  btnclose->setGeometry(0, (kBarHeight - h) / 2, w, h);
  KeepCloseButtonPlace(*RzPanel1, *buttons.btnplay, *btnclose);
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
  buttons.Release();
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
