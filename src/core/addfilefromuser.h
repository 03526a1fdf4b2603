// The prompt of "ADDTOFILEUSER=": the reader types the text that is appended
// to the book's file. The result is the memo's text, lines joined by CR LF,
// empty unless OK was pressed with some text.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace core {

class Taddfilefromuserfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Taddfilefromuserfrm(QWidget* parent = nullptr);

  void FormInit(const std::string& prompt, const std::string& colour, int pos);
  void SpeedButton1Click();  // OK
  void SpeedButton2Click();  // Cancel

  const std::string& Result() const { return result_; }

  QWidget* bgpanel = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string result_;
  int pos_ = -1;
};

// Runs the window modally through the dialogs seam; the reader's text or "".
std::string AddFileFromUser(const std::string& prompt, const std::string& colour, int pos);

}  // namespace core
