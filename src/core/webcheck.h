// "WEBFILECHECK=" and its window: the page's change (or its absence) is
// offered to the reader, who may open it in the browser. The decision is
// made by CheckWebPage (changecheck.h); this is the window around it.
#pragma once

#include <QDialog>
#include <string>

#include "book/changecheck.h"

class QLabel;
class QPushButton;

namespace core {

class TForm1;

class Twebcheckfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Twebcheckfrm(QWidget* parent = nullptr);

  // flags: bit value 2 makes Cancel read "No", 1 makes OK read "YES", 4 makes
  // OK read "OK" and hides Cancel.
  void FormInit(const std::string& message, const std::string& url, int pos, int flags);
  void btnokClick();
  void btncancelClick();

  QLabel* Label1 = nullptr;
  QPushButton* btnok = nullptr;
  QPushButton* btncancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string url_;
  int pos_ = -1;
};

// Creates the window, initialises it and runs it modally through the seam.
void PopupDialog(const std::string& message, const std::string& url, int pos, int flags);

// What the checks need from their surroundings, filled from the main form.
book::CheckContext MakeCheckContext(const TForm1& form, const std::string& tempFolder);

void ProcessWebCheck(TForm1& form, const std::string& url, int pos);

}  // namespace core
