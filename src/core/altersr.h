// The prompt of "ALTERSEARCH=": the reader picks a text file on the computer
// or names one by an http URL. The result is the path or the URL, empty
// unless OK passed its checks.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {

class Taltersrform : public QDialog {
  Q_OBJECT
 public:
  explicit Taltersrform(QWidget* parent = nullptr);

  void FormInit(int pos);
  // Where Browse starts: the executable's folder.
  void SetStartFolder(const std::string& folder) { startFolder_ = folder; }
  void SpeedButton1Click();  // Browse
  void SpeedButton2Click();  // OK
  void SpeedButton5Click();  // Close
  void edurlChange();

  const std::string& Result() const { return result_; }

  QLineEdit* edpcfile = nullptr;
  QLineEdit* edurl = nullptr;
  QRadioButton* rbpc = nullptr;
  QRadioButton* rburl = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton5 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string result_;
  std::string startFolder_;
  int pos_ = -1;
};

// The window's check of a typed URL: "" when it passes, else the error text.
std::string CheckAlterSearchUrl(const std::string& url);

// Runs the window modally through the dialogs seam; the path, the URL or "".
std::string AskAlterSearchSource(int pos, const std::string& startFolder);

}  // namespace core
