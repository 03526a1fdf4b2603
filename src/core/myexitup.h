// The exit-up check at close: a note window while the update page is
// fetched, then either "No Changes or Information Found" or the page in its
// own window. The decision is made by CheckExitUp (changecheck.h).
#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace core {

class TForm1;

class Tmyexitupfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tmyexitupfrm(QWidget* mainForm = nullptr);
  QLabel* Label1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* mainForm_;
};

void DoExitUp(TForm1& form, const std::string& exitUpUrl);

}  // namespace core
