// The "Search and Replace" prompt.
#include "core/srunit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/placement.h"
#include "ui/promptwindows.h"
#include "core/layers.h"
#include "ui/boundedtext.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {

Tsrform::Tsrform(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Search and Replace");
  setWindowFlags(kPromptWindowFlags);
  setFixedSize(452, 173);
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(10, 8, 432, 40);
  Label1->setWordWrap(true);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(10, 52, 432, 80);
  SpeedButton1 = new QPushButton("OK", this);
  SpeedButton1->setGeometry(272, 140, 80, 26);
  SpeedButton2 = new QPushButton("Cancel", this);
  SpeedButton2->setGeometry(362, 140, 80, 26);
  connect(SpeedButton1, &QPushButton::clicked, this, &Tsrform::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &Tsrform::SpeedButton2Click);
}

void Tsrform::FormInit(const std::string& prompt, const std::string& search, int pos) {
  pos_ = pos;
  search_ = search;
  Label1->setText(ui::LabelText(prompt));
  Memo1->clear();
}

void Tsrform::SpeedButton1Click() {
  if (Memo1->toPlainText().isEmpty()) {
    platform::InfoBox("Required text is missing!");
    Memo1->setFocus();
    return;
  }
  result_ = MemoText(*Memo1);
  accept();
}

void Tsrform::SpeedButton2Click() { reject(); }

void Tsrform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceByCode(*this, pos_, PlacementRule::Popup);
}

std::string AskReplacement(const std::string& prompt, const std::string& search, int pos) {
  Tsrform window;
  window.FormInit(prompt, search, pos);
  platform::CurrentDialogs().RunModal(window);
  return window.Result();
}

}  // namespace core
