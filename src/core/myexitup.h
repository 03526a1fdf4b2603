// The exit-up check at close: a note window while the update page is
// fetched, then either "No Changes or Information Found" or the page in its
// own window. The decision is made by CheckExitUp (changecheck.h). The fetch
// ends after the page-check deadline (book/deadlines.h), and closing the
// note ends it at once without a word.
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
  bool Cancelled() const { return cancelled_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QWidget* mainForm_;
  bool cancelled_ = false;
};

void DoExitUp(TForm1& form, const std::string& exitUpUrl);

}  // namespace core
