// The text-input window: asks the book's question, and on OK adds the
// reader's text, framed by the author's texts, to a file in the data folder
// and puts the whole file on the clipboard.
#pragma once

#include <QDialog>
#include <string>

#include "widgets/textfiles.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace widgets {

class Ttextmeuserfrm : public QDialog {
  Q_OBJECT
 public:
  Ttextmeuserfrm(const std::string& dataFolder, QWidget* parent = nullptr);

  // Codes 0 to 8 place the window; the others leave it at the top-left
  // corner of the screen.
  void FormInit(const std::string& param, int pos);
  // The file the answer goes to; "" when the action names none usable.
  std::string FilePath() const;

  void SpeedButton1Click();  // OK

  QWidget* bgpanel = nullptr;
  QLabel* lblask = nullptr;
  QPlainTextEdit* memo1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;  // Cancel
  QPushButton* SpeedButton1 = nullptr;  // OK

 private:
  std::string dataFolder_;
  TextMeUserParam param_;
};

}  // namespace widgets
