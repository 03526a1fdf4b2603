#include "core/pass.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/placement.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {
using namespace ::ui;

bool PasswordAccepted = false;

Tpassfrm::Tpassfrm(std::string bookPassword, QWidget* mainForm)
    : QDialog(mainForm), password_(std::move(bookPassword)), mainForm_(mainForm) {
  setWindowTitle("Vantle Book Password Required");
  setFixedSize(415, 213);
  auto* info = new QLabel(
      "The Creator of this Vantle Book has\nprotected this Book with a Password.\n\nIf you know the Password, "
      "enter it below.",
      this);
  QFont bold = info->font();
  bold.setBold(true);
  info->setFont(bold);
  info->setGeometry(16, 12, 383, 80);
  auto* prompt = new QLabel("Vantle Book Access Password:", this);
  prompt->setGeometry(16, 100, 383, 20);
  edpass = new QLineEdit(this);
  edpass->setEchoMode(QLineEdit::Password);
  edpass->setGeometry(16, 124, 383, 26);
  btnok = new QPushButton("OK", this);
  btnok->setGeometry(216, 168, 88, 30);
  SpeedButton2 = new QPushButton("Cancel", this);
  SpeedButton2->setGeometry(311, 168, 88, 30);
  // Enter in the edit acts as OK and is swallowed there; Esc is swallowed too.
  btnok->setAutoDefault(false);
  SpeedButton2->setAutoDefault(false);
  connect(btnok, &QPushButton::clicked, this, &Tpassfrm::btnokClick);
  connect(SpeedButton2, &QPushButton::clicked, this, &Tpassfrm::SpeedButton2Click);
  connect(edpass, &QLineEdit::returnPressed, this, &Tpassfrm::btnokClick);
  FormCreate();
}

void Tpassfrm::FormCreate() {
  edpass->clear();
  PasswordAccepted = false;
}

void Tpassfrm::btnokClick() {
  // Compared as typed: a character the book's code page lacks must not
  // pass for the "?" it would become.
  if (edpass->text() == platform::ToQ(password_)) {
    PasswordAccepted = true;
    accept();
  } else {
    platform::ErrorBox("Sorry, you have entered the wrong password!");
  }
}

void Tpassfrm::SpeedButton2Click() { reject(); }

void Tpassfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  CenterOverForm(*this, mainForm_);
}

void Tpassfrm::keyPressEvent(QKeyEvent* e) {
  // Esc would close the window; the edit swallows it instead.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

}  // namespace core
