/*
 * Plays the current screen's track and the book's background track so that one gives way to the
 * other, and runs the slideshow's timers and button. WireBookAudio attaches a single BookAudio to
 * the form and hooks its methods into the form's callbacks and services. Popups and loss of focus
 * put hold reasons on both tracks, and a held track goes on only when its last reason is released.
 * bgGaveWay_ remembers that the background was stopped for a screen track, so that AudioButtons
 * can bring it back on a later screen.
 */
#include "core/bookaudio.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <climits>

#include "base/strings.h"
#include "core/Unit1.h"

namespace core {

namespace {

QPushButton* BarButton(QWidget* bar, const QString& text, const char* hint) {
  auto* b = new QPushButton(text, bar);
  b->setToolTip(hint);
  b->setFixedSize(25, 25);
  // Without focus, a click on the bar does not take the keyboard away from the widget that has it.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// The two slideshow glyphs: a frame of film, and the same frame lit.
QIcon SlideGlyph(bool lit) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(40, 40, 40));
  p.setBrush(lit ? QColor(230, 60, 40) : QColor(200, 200, 200));
  p.drawRect(1, 3, 13, 10);
  p.setBrush(Qt::NoBrush);
  p.drawLine(4, 3, 4, 12);
  p.drawLine(11, 3, 11, 12);
  return QIcon(pm);
}

}  // namespace

bool BookAudio::Track::Playing() const { return stream && stream->IsActive() == platform::AudioState::Playing; }

// Only a playing track is paused and marked, so one that was stopped or had ended is not started
// by a later Release. A track already held collects the further reason: held by a popup and then
// by the application, it needs both releases.
void BookAudio::Track::Hold(unsigned reason) {
  if (Playing()) {
    stream->Pause();
    held |= reason;
  } else if (held != 0) {
    held |= reason;
  }
}

void BookAudio::Track::Release(unsigned reason) {
  if ((held & reason) == 0) return;
  held &= ~reason;
  // The state is checked again because the stream may have left the paused state while the hold
  // was on.
  if (held == 0 && stream && stream->IsActive() == platform::AudioState::Paused) stream->Play(false);
}

// The stream goes before the bytes it was created from; in the other order, a stream reading them
// in place would point at freed memory.
void BookAudio::Track::Reset() {
  stream.reset();
  bytes.clear();
  held = 0;
}

BookAudio::BookAudio(TForm1& form) : QObject(&form), form_(form) {
  // BookAudioOf finds the object by this name among the form's direct children.
  setObjectName("BookAudio");
  imgslide[0] = SlideGlyph(false);
  imgslide[1] = SlideGlyph(true);
  btnplay = BarButton(form.buttonpanel, QString::fromUtf8("\u25B6"), "Playback Audio of this Screen");
  btnstop = BarButton(form.buttonpanel, QString::fromUtf8("\u25A0"), "Stop Audio Playback for this Screen");
  btnslideshow = BarButton(form.buttonpanel, QString(), "Enable/Disable Slideshow");
  btnslideshow->setCheckable(true);
  btnslideshow->setIcon(imgslide[0]);
  btnplay->setEnabled(false);
  btnstop->setEnabled(false);
  form.btnbgaudio->setToolTip("Start/Stop the Playback of the Background Audio");
  if (auto* bar = qobject_cast<QBoxLayout*>(form.buttonpanel->layout())) {
    int at = bar->indexOf(form.btnbgaudio);
    if (at < 0) at = bar->count();
    // Stop goes in first and Play then takes the same index. With the background button at 4, the
    // bar reads Play 4, Stop 5, background 6, slideshow 7.
    bar->insertWidget(at, btnstop);
    bar->insertWidget(at, btnplay);
    bar->insertWidget(bar->indexOf(form.btnbgaudio) + 1, btnslideshow);
  }

  connect(btnplay, &QPushButton::clicked, this, &BookAudio::btnplayClick);
  connect(btnstop, &QPushButton::clicked, this, &BookAudio::btnstopClick);
  connect(form.btnbgaudio, &QPushButton::clicked, this, &BookAudio::btnbgaudioClick);
  // clicked is not emitted by setChecked(), so StartSlideshow and StopSlideshow can set the button
  // without being called again.
  connect(btnslideshow, &QPushButton::clicked, this, &BookAudio::btnslideshowClick);
  connect(&form.slidetimer, &QTimer::timeout, this, &BookAudio::slidetimerTimer);
  connect(&form.slidetimerbuttonchange, &QTimer::timeout, this, &BookAudio::slidetimerbuttonchangeTimer);

  form.installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
      JvAppEvents1Activate();
    else
      JvAppEvents1Deactivate();
  });
}

// After Shutdown both tracks are already empty, and resetting them again does nothing.
BookAudio::~BookAudio() {
  page_.Reset();
  bg_.Reset();
}

// A restore is a change whose old state was minimised while the form no longer is. Maximising a
// normal window matches neither branch. The form still gets the event.
bool BookAudio::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form_ && event->type() == QEvent::WindowStateChange) {
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (form_.isMinimized())
      JvAppEvents1Minimize();
    else if (change->oldState() & Qt::WindowMinimized)
      JvAppEvents1Restore();
  }
  return QObject::eventFilter(watched, event);
}

void BookAudio::AudioButtons() {
  // The previous screen's track goes; the background comes back when the
  // screen track had silenced it, whether that track still played or had
  // ended by itself.
  const bool handBack = bgGaveWay_;
  // Cleared before the new track is set up, because btnplayClick below may set it again. With
  // auto-playing screens in a row, the memory is thus renewed until a screen without auto-play
  // hands the sound back.
  bgGaveWay_ = false;
  page_.Reset();
  if (form_.Config.PageAudioStream && !form_.Config.PageAudioStream->Bytes().empty()) {
    page_.bytes = form_.Config.PageAudioStream->Bytes();
    page_.stream = platform::AudioStream::FromMemory(page_.bytes.data(), page_.bytes.size());
  }
  if (!form_.HasAudio) {
    btnplay->setEnabled(false);
    btnstop->setEnabled(false);
    return;
  }
  if (base::ValueOf(form_.Config.PageConfig, "AutoPlayAudio") == "YES") {
    btnplayClick();
    // Without a stream btnplayClick has only disabled the buttons, so control falls through to the
    // hand-back below.
    if (page_.stream) return;
  }
  btnplay->setEnabled(page_.stream != nullptr);
  btnstop->setEnabled(false);
  // The background returns only if its button is still on, the application is in front and no
  // popup is open.
  if (handBack && form_.btnbgaudio->isChecked() && bg_.stream && !inBackground_ && popupDepth_ == 0) {
    bg_.held = 0;
    bg_.stream->Play(false);
  }
}

void BookAudio::btnplayClick() {
  if (!page_.stream) {
    btnplay->setEnabled(false);
    btnstop->setEnabled(false);
    return;
  }
  if (!form_.HasAudio) return;
  if (form_.btnbgaudio->isChecked() && bg_.stream) {
    // Stopped rather than held, with the hold reasons cleared, so that closing a popup or
    // returning to the application cannot start it under the screen's track.
    bg_.stream->Stop();
    bg_.held = 0;
    bgGaveWay_ = true;
  }
  page_.held = 0;
  page_.stream->Play(true);
  btnplay->setEnabled(false);
  btnstop->setEnabled(true);
}

// Also ends the background's silence: it plays again whenever its button is on, so the flag is
// cleared and the next screen has nothing to hand back.
void BookAudio::btnstopClick() {
  if (!form_.HasAudio) return;
  if (page_.stream) page_.stream->Stop();
  page_.held = 0;
  btnstop->setEnabled(false);
  btnplay->setEnabled(page_.stream != nullptr);
  bgGaveWay_ = false;
  if (form_.btnbgaudio->isChecked() && bg_.stream) {
    bg_.held = 0;
    bg_.stream->Play(false);
  }
}

void BookAudio::btnbgaudioClick() {
  if (!form_.HasAudio) return;
  if (form_.btnbgaudio->isChecked())
    PlayBGAudio();
  else
    StopBGAudio();
}

void BookAudio::PlayBGAudio() {
  if (!form_.btnbgaudio->isChecked() || !form_.Config.BGAudioStream || !form_.HasAudio) return;
  // The background stream is created on first use and kept across screens; later calls only
  // restart it.
  if (!bg_.stream) {
    bg_.bytes = form_.Config.BGAudioStream->Bytes();
    bg_.stream = platform::AudioStream::FromMemory(bg_.bytes.data(), bg_.bytes.size());
  }
  bg_.held = 0;
  bgGaveWay_ = false;
  bg_.stream->Stop();
  bg_.stream->Play(true);
}

// The stream is kept for the next start. Clearing the hold and the flag keeps Release and
// AudioButtons from reviving a background the reader has switched off.
void BookAudio::StopBGAudio() {
  if (!form_.HasAudio || !bg_.stream) return;
  bg_.stream->Stop();
  bg_.held = 0;
  bgGaveWay_ = false;
}

void BookAudio::StartBackgroundAudio() {
  // The button must be on first, since PlayBGAudio returns when it is off. setChecked() emits no
  // clicked signal, hence the direct call below.
  if (form_.Config.BGAudioStream && form_.Config.BookAutoPlayBGAudio) form_.btnbgaudio->setChecked(true);
  PlayBGAudio();
}

// Counts nested popups. With two open, only the first holds the tracks and only the closing of the
// last one releases them.
void BookAudio::PauseAudio() {
  if (++popupDepth_ > 1) return;
  page_.Hold(ByPopup);
  bg_.Hold(ByPopup);
}

void BookAudio::ResumeAudio() {
  // A resume without a matching pause is ignored, so the depth never drops below zero.
  if (popupDepth_ == 0 || --popupDepth_ > 0) return;
  page_.Release(ByPopup);
  bg_.Release(ByPopup);
}

void BookAudio::ApplicationPause() {
  // Set before the early return, so that AudioButtons knows the application is away even if
  // nothing was held. Minimising may also deactivate the application; the reason is a bit, not a
  // count, so holding twice still takes one release.
  inBackground_ = true;
  if (!form_.View() || !form_.HasAudio) return;
  page_.Hold(ByApplication);
  bg_.Hold(ByApplication);
}

void BookAudio::ApplicationResume() {
  inBackground_ = false;
  if (!form_.View() || !form_.HasAudio) return;
  page_.Release(ByApplication);
  bg_.Release(ByApplication);
}

void BookAudio::JvAppEvents1Minimize() { ApplicationPause(); }

void BookAudio::JvAppEvents1Deactivate() { ApplicationPause(); }

void BookAudio::JvAppEvents1Restore() { ApplicationResume(); }

void BookAudio::JvAppEvents1Activate() {
  // A minimised form stays silent until it is restored.
  if (form_.isVisible() && !form_.isMinimized()) ApplicationResume();
}

void BookAudio::btnslideshowClick() {
  if (btnslideshow->isChecked())
    StartSlideshow();
  else
    StopSlideshow();
}

namespace {
// The delay in ms; 0 means the slideshow never advances.
int SlideInterval(int32_t seconds) {
  if (seconds <= 0) return 0;
  // The product is formed in 64 bits and capped at what a timer interval can hold: 5 seconds give
  // 5000, while 3,000,000 seconds would give 3,000,000,000 and become 2,147,483,647.
  return static_cast<int>(std::min<int64_t>(int64_t{seconds} * 1000, INT_MAX));
}
}  // namespace

void BookAudio::StartSlideshow() {
  btnslideshow->setChecked(true);
  form_.SlideShowDown = true;
  form_.slidetimerbuttonchange.start(250);
  form_.CurrentPage = 0;
  form_.DisplayPage(0);
  // A zero interval would fire without pause.
  int interval = SlideInterval(form_.Config.BookSlideDelay);
  // The button is read again because the slideshow may have been switched off while the first
  // screen was being shown.
  if (interval > 0 && btnslideshow->isChecked()) form_.slidetimer.start(interval);
}

void BookAudio::StopSlideshow() {
  form_.slidetimer.stop();
  form_.slidetimerbuttonchange.stop();
  btnslideshow->setChecked(false);
  form_.SlideShowDown = false;
  form_.SlideBlink = 0;
  SetSlideshowButton(0);
}

// The timer rests while the screen changes, so a slow screen is not overtaken by the next tick and
// the delay counts from when it is up. On the last screen btnnextClick ends the slideshow through
// nextAtLastScreen, which unchecks the button, and the timer stays off.
void BookAudio::slidetimerTimer() {
  form_.slidetimer.stop();
  form_.btnnextClick();
  int interval = SlideInterval(form_.Config.BookSlideDelay);
  if (btnslideshow->isChecked() && interval > 0) form_.slidetimer.start(interval);
}

void BookAudio::slidetimerbuttonchangeTimer() {
  if (btnslideshow->isChecked()) {
    // Flips between 0 and 1 on each tick, so the lit glyph shows every other quarter of a second.
    form_.SlideBlink = 1 - form_.SlideBlink;
  } else {
    form_.slidetimerbuttonchange.stop();
    form_.SlideBlink = 0;
  }
  SetSlideshowButton(form_.SlideBlink);
}

void BookAudio::SetSlideshowButton(int glyph) { btnslideshow->setIcon(imgslide[glyph == 1 ? 1 : 0]); }

// The timers stop first, so that no tick opens another screen with a new stream. Both streams are
// gone before the audio system itself is freed.
void BookAudio::Shutdown() {
  form_.slidetimer.stop();
  form_.slidetimerbuttonchange.stop();
  page_.Reset();
  bg_.Reset();
  platform::AudioFree();
}

BookAudio* BookAudioOf(TForm1& form) { return form.findChild<BookAudio*>("BookAudio", Qt::FindDirectChildrenOnly); }

BookAudio* WireBookAudio(TForm1& form) {
  // A second call returns the existing object; another one would connect every button and timer
  // twice.
  if (BookAudio* existing = BookAudioOf(form)) return existing;
  auto* audio = new BookAudio(form);
  CoreServices& s = form.Services();
  s.initialiseAudio = [] { return platform::AudioInit(); };
  s.pauseAudio = [audio] { audio->PauseAudio(); };
  s.resumeAudio = [audio] { audio->ResumeAudio(); };
  s.shutdownAudio = [audio] { audio->Shutdown(); };
  form.audioButtons = [audio] { audio->AudioButtons(); };
  form.startBackgroundAudio = [audio] { audio->StartBackgroundAudio(); };
  form.startSlideShow = [audio] { audio->StartSlideshow(); };
  // Also runs when Next is pressed on the last screen without a slideshow. The slideshow state is
  // then merely reset, the screen's track stops and the background resumes if its button is on.
  form.nextAtLastScreen = [audio] {
    audio->StopSlideshow();
    audio->btnstopClick();
  };
  return audio;
}

}  // namespace core
