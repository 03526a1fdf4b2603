// The book-password window: asked once at start when the book has a password;
// closing it without the right one ends the program.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <string>

namespace core {

// Set by the window: true only after the right password was typed.
extern bool PasswordAccepted;

class Tpassfrm : public QDialog {
  Q_OBJECT
 public:
  Tpassfrm(std::string bookPassword, QWidget* mainForm);

  void FormCreate();
  void btnokClick();
  void SpeedButton2Click();

  QLineEdit* edpass = nullptr;
  QPushButton* btnok = nullptr;
  QPushButton* SpeedButton2 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::string password_;
  QWidget* mainForm_;
};

}  // namespace core
