// The text prompts' shared frame; what it promises is in memoprompt.h.
#include "core/memoprompt.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/filenames.h"
#include "platform/qtext.h"
#include "ui/boundedtext.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"

namespace core {

// Lays the controls out once, from fixed margins and the heights in the frame; the window cannot
// be resized, so nothing is laid out again.
TMemoPrompt::TMemoPrompt(QWidget* parent, const QString& caption, const Frame& frame) : QDialog(parent) {
  constexpr int kMargin = 10, kButtonWidth = 80, kButtonHeight = 26;
  const int width = frame.size.width(), inner = width - 2 * kMargin;
  setWindowTitle(caption);
  setWindowFlags(ui::kPromptWindowFlags);
  setFixedSize(frame.size);
  bgpanel = new QWidget(this);
  bgpanel->setGeometry(QRect(QPoint(0, 0), frame.size));
  Label1 = new QLabel(bgpanel);
  // Without this the label would guess the format and could render tags in a prompt as markup.
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(kMargin, 8, inner, frame.promptHeight);
  Label1->setWordWrap(true);
  Memo1 = new QPlainTextEdit(bgpanel);
  Memo1->setGeometry(kMargin, frame.memoTop, inner, frame.memoHeight);
  SpeedButton1 = new QPushButton("OK", bgpanel);
  // Counted from the right edge: in a window 400 wide OK starts at 220 and Cancel at 310, leaving
  // 10 between them and 10 after.
  SpeedButton1->setGeometry(width - 2 * (kMargin + kButtonWidth), frame.buttonsTop, kButtonWidth, kButtonHeight);
  SpeedButton2 = new QPushButton("Cancel", bgpanel);
  SpeedButton2->setGeometry(width - kMargin - kButtonWidth, frame.buttonsTop, kButtonWidth, kButtonHeight);
  connect(SpeedButton1, &QPushButton::clicked, this, &TMemoPrompt::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TMemoPrompt::SpeedButton2Click);
}

// Only stores the position; the move waits for showEvent.
void TMemoPrompt::Prompt(const std::string& prompt, int pos) {
  pos_ = pos;
  Label1->setText(ui::LabelText(prompt));
  Memo1->clear();
}

// Blanks count as text here, since only a memo without a single character is empty. Both early
// returns come before result_ is set, and result_ is set before accept() so that it is ready once
// the dialog closes.
void TMemoPrompt::SpeedButton1Click() {
  if (Memo1->toPlainText().isEmpty()) {
    TextMissing();
    return;
  }
  // The file keeps Windows-1252: a character it lacks would be written as "?".
  const QString file = platform::ToQ(base::ExtractFileName(file_));
  if (!ui::Keepable({Memo1->toPlainText()}, ui::KeptIn::Ansi, ui::FileWhere(file))) return;
  result_ = ui::MemoText(*Memo1);
  accept();
}

void TMemoPrompt::SpeedButton2Click() { reject(); }

void TMemoPrompt::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
}

}  // namespace core
