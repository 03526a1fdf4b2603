/*
 * Builds a frameless text window of fixed size and runs its opening and closing effects. Callers
 * set the text, colour and position code first; the position is used when the window is shown.
 * Closing goes through done, which plays the effect, gives derived forms their AfterHideEffect
 * hook and only then ends the dialog.
 */
#include "popups/textpanel.h"

#include <QFont>
#include <QPalette>
#include <QTextDocument>

#include "ui/boundedtext.h"
#include "ui/placement.h"
#include "platform/qtext.h"
#include "popups/effecthost.h"

namespace popups {

TextPanelForm::TextPanelForm(QWidget* mainForm) : QDialog(mainForm) {
  setWindowTitle("Text Display");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(381, 301);
  bgpanel = new QFrame(this);
  bgpanel->setGeometry(0, 0, 381, 301);
  bgpanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bgpanel->setLineWidth(4);
  QPalette pal = bgpanel->palette();
  pal.setColor(QPalette::Window, platform::WinColor(0x00FFF2E6));
  bgpanel->setPalette(pal);
  bgpanel->setAutoFillBackground(true);

  memotext = new QPlainTextEdit(bgpanel);
  memotext->setGeometry(28, 28, 326, 228);
  memotext->setReadOnly(true);
  QFont f("Arial");
  f.setPixelSize(13);
  memotext->setFont(f);
  memotext->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memotext->setFocusPolicy(Qt::ClickFocus);
  // The text keeps 16 pixels from every edge of the box.
  memotext->document()->setDocumentMargin(16);

  SpeedButton2 = new QPushButton("Close", bgpanel);
  SpeedButton2->setFocusPolicy(Qt::NoFocus);
  // The left edge comes to 283, so the button ends at 353, 28 pixels short of the window's right
  // edge.
  SpeedButton2->setGeometry(381 - 28 - 70, 266, 70, 25);
  connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
  ui::CenterOverForm(*this, mainForm);
}

void TextPanelForm::SetText(const std::string& text) {
  QString q = platform::ToQ(ui::BoundedText(text, ui::kMaxBoxTextBytes));
  // The bars become line breaks before the wrap mode is chosen, so that the choice is made on the
  // same text the box will show.
  q.replace(QLatin1Char('|'), QLatin1Char('\n'));
  memotext->setWordWrapMode(ui::WrapModeFor(q));
  memotext->setPlainText(q);
}

void TextPanelForm::SetColour(const std::string& colourWord) { ui::ApplyTheme(*bgpanel, colourWord); }

void TextPanelForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
  PlayShowEffect(*this);
}

void TextPanelForm::done(int result) {
  // A second call while the closing effect still runs returns here, so the effect and the hook run
  // once. The flag is not cleared again: a form serves for a single closing.
  if (closing_) return;
  closing_ = true;
  PlayHideEffectAndWait(*this);
  AfterHideEffect();
  QDialog::done(result);
}

}  // namespace popups
