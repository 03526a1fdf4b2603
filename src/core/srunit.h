// The prompt of "SEARCHREPLACE=": asks the reader for the replacement text.
// The result is the memo's text, empty unless OK was pressed with some text.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace core {

class Tsrform : public QDialog {
  Q_OBJECT
 public:
  explicit Tsrform(QWidget* parent = nullptr);

  // The search text is kept but not shown.
  void FormInit(const std::string& prompt, const std::string& search, int pos);
  void SpeedButton1Click();  // OK
  void SpeedButton2Click();  // Cancel

  const std::string& Result() const { return result_; }

  QLabel* Label1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string result_;
  std::string search_;
  int pos_ = -1;
};

// Runs the window modally through the dialogs seam; the replacement or "".
std::string AskReplacement(const std::string& prompt, const std::string& search, int pos);

}  // namespace core
