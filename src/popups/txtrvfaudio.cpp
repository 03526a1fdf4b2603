/*
 * Shows a plain-text or RVF document above a bar of audio buttons and owns the audio stream. The
 * constructor builds the bar and starts watching its size; loading then sets the window size and
 * colour, fills and formats the view and hands the stream to the buttons. Both done and the
 * destructor release the audio, whichever way the window goes.
 */
#include "popups/txtrvfaudio.h"

#include <QEvent>
#include <QVBoxLayout>

#include "popups/docwindow.h"
#include "ui/placement.h"

namespace popups {

namespace {
constexpr int kBarHeight = 41;
}

Ttxtrvfaudiofrm::Ttxtrvfaudiofrm(QWidget* mainForm) : DocumentForm(mainForm, "Text/RVF Display") {
  RzPanel1 = new QFrame(this);
  RzPanel1->setFixedHeight(kBarHeight);
  RzPanel1->setAutoFillBackground(true);
  QPalette pal = RzPanel1->palette();
  pal.setColor(QPalette::Window, Qt::white);
  RzPanel1->setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(rv, 1);
  layout->addWidget(RzPanel1);

  buttons.Create(RzPanel1);
  btnclose = new QPushButton("Close", RzPanel1);
  btnclose->setToolTip("Close");
  btnclose->setFocusPolicy(Qt::NoFocus);
  btnclose->resize(58, 25);
  int x = 8;
  for (QPushButton* b : {buttons.btnplay, buttons.btnpause, buttons.btnresume, buttons.btnstop}) {
    // The four buttons land at 8, 71, 134 and 197.
    b->move(x, 8);
    x += 63;
  }
  // The left position is provisional: KeepCloseButtonPlace is called at each load and at each
  // resize of the bar.
  btnclose->move(0, 8);
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  // The bar's resize events go to the bar, not to this dialog, so a filter is needed to see them.
  RzPanel1->installEventFilter(this);
  buttons.PollForEnd(250);
}

Ttxtrvfaudiofrm::~Ttxtrvfaudiofrm() { Release(); }

bool Ttxtrvfaudiofrm::LoadDocumentAndAudio(base::MemoryStream& document, base::MemoryStream& audio, int pos,
                                           const std::string& colour, const std::string& ext) {
  SizeAndPlace(false, pos);
  ui::ApplyTheme(*RzPanel1, colour);
  KeepCloseButtonPlace(*RzPanel1, *buttons.btnplay, *btnclose);
  if (ext == ".txt") {
    rv->LoadText(document.Bytes(), 0, 0);
  } else if (ext == ".rvf") {
    document.SetPosition(0);
    rv->LoadRVFStream(document);
  }
  rv->Format();
  const std::string& bytes = audio.Bytes();
  stream_ = platform::AudioStream::FromMemory(bytes.data(), bytes.size());
  buttons.SetStream(stream_.get());
  buttons.SetEnabled(true, true, true, true);
  return true;
}

bool Ttxtrvfaudiofrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RzPanel1 && event->type() == QEvent::Resize)
    KeepCloseButtonPlace(*RzPanel1, *buttons.btnplay, *btnclose);
  // The event is only observed here; passing it on lets the bar handle its own resize as well.
  return DocumentForm::eventFilter(watched, event);
}

// The buttons let go of the stream before it is destroyed. After a normal closing this runs again
// from the destructor, so buttons.Release must bear a second call.
void Ttxtrvfaudiofrm::Release() {
  buttons.Release();
  stream_.reset();
}

void Ttxtrvfaudiofrm::done(int result) {
  Release();
  DocumentForm::done(result);
}

}  // namespace popups
