// The "Add to File from User" prompt.
#include "core/addfilefromuser.h"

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

Taddfilefromuserfrm::Taddfilefromuserfrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Add to File from User");
  setWindowFlags(kPromptWindowFlags);
  setFixedSize(480, 220);
  bgpanel = new QWidget(this);
  bgpanel->setGeometry(0, 0, 480, 220);
  bgpanel->setAutoFillBackground(true);
  Label1 = new QLabel(bgpanel);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(10, 8, 460, 36);
  Label1->setWordWrap(true);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Memo1 = new QPlainTextEdit(bgpanel);
  Memo1->setGeometry(10, 48, 460, 126);
  SpeedButton1 = new QPushButton("OK", bgpanel);
  SpeedButton1->setGeometry(300, 184, 80, 26);
  SpeedButton2 = new QPushButton("Cancel", bgpanel);
  SpeedButton2->setGeometry(390, 184, 80, 26);
  connect(SpeedButton1, &QPushButton::clicked, this, &Taddfilefromuserfrm::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &Taddfilefromuserfrm::SpeedButton2Click);
  result_.clear();
}

void Taddfilefromuserfrm::FormInit(const std::string& prompt, const std::string& colour, int pos) {
  pos_ = pos;
  Label1->setText(ui::LabelText(prompt));
  Memo1->clear();
  ApplyTheme(*bgpanel, colour);
}

void Taddfilefromuserfrm::SpeedButton1Click() {
  if (Memo1->toPlainText().isEmpty()) {
    platform::InfoBox("Please enter the text to add.");
    return;
  }
  result_ = MemoText(*Memo1);
  accept();
}

void Taddfilefromuserfrm::SpeedButton2Click() { reject(); }

void Taddfilefromuserfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceByCode(*this, pos_, PlacementRule::Popup);
}

std::string AddFileFromUser(const std::string& prompt, const std::string& colour, int pos) {
  Taddfilefromuserfrm window;
  window.FormInit(prompt, colour, pos);
  platform::CurrentDialogs().RunModal(window);
  return window.Result();
}

}  // namespace core
