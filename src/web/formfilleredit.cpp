/*
 * Edits one snippet in a memo of fixed size, opened to the left of the button that was clicked.
 * FormInit fills it, and Text is read after the dialog was accepted. Line breaks are LF in the
 * memo and CR LF outside it.
 */
#include "web/formfilleredit.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"

namespace web {

Tformfillereditfrm::Tformfillereditfrm(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Memo1 = new QPlainTextEdit(this);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setText("OK");
  SpeedButton2 = new QToolButton(this);
  SpeedButton2->setText("Cancel");
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  bar->addWidget(SpeedButton2);
  bar->addWidget(SpeedButton1);
  auto* column = new QVBoxLayout(this);
  column->addWidget(Memo1, 1);
  column->addLayout(bar);
  setFixedSize(382, 144);
  // Typing stops at the limit; a longer stored snippet stays whole.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    // Deleting raises textChanged again, so an overlong paste is trimmed one character at a time
    // before the cursor. Text set while the memo lacks focus is not cut.
    if (Memo1->toPlainText().size() <= kMaxLength || !Memo1->hasFocus()) return;
    QTextCursor c = Memo1->textCursor();
    c.deletePreviousChar();
    Memo1->setTextCursor(c);
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { reject(); });
}

void Tformfillereditfrm::FormInit(const QString& caption, const QString& text, QPoint point) {
  setWindowTitle(caption);
  const QRect work = ui::WorkArea();
  int top = point.y();
  // QRect::bottom() is the last row inside, hence the + 1. With a work area of rows 0 to 1039, a
  // point at y = 950 moves up to 1040 - 8 - 144 = 888.
  if (top + height() > work.bottom() + 1 - 8) top = work.bottom() + 1 - 8 - height();
  ui::MoveFrameTo(*this, QPoint(point.x() - width() - 16, top));
  Memo1->setPlainText(QString(text).replace("\r\n", "\n"));
}

QString Tformfillereditfrm::Text() const { return Memo1->toPlainText().replace("\n", "\r\n"); }

// Either refusal leaves the dialog open with the text intact.
void Tformfillereditfrm::SpeedButton1Click() {
  if (Memo1->toPlainText().isEmpty()) {
    platform::InfoBox("You did not enter any text.");
    return;
  }
  // The snippet file stores a line break as "ç".
  if (!ui::Keepable({Memo1->toPlainText()}, ui::KeptIn::AnsiLineMarked, "The form filler's snippet file")) return;
  accept();
}

}  // namespace web
