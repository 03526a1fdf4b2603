// The text-clip form: seven labelled fields whose texts the reader keeps in
// "quickform.txt" in the data folder and copies to the clipboard one by one.
// One window for the run, hidden when closed, labelled by the first action.
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "widgets/textfiles.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace widgets {

class Ttextclipfrm : public QDialog {
  Q_OBJECT
 public:
  Ttextclipfrm(const std::string& dataFolder, QWidget* parent = nullptr);

  // `param`: seven labels and a colour word, cut at 0xE7. Codes 0 to 8 place
  // the window; the others leave it at the top-left corner of the screen.
  void FormInit(const std::string& param, int pos);
  std::string FilePath() const;

  void btnsaveClick();
  void btnloadClick();
  void Clip(int field);  // 0 to 6

  QuickForm Texts() const;
  void SetTexts(const QuickForm& texts);

  QWidget* bgpanel = nullptr;
  std::array<QLabel*, kQuickFields> labels{};
  std::array<QLineEdit*, 5> edits{};            // ed71 .. ed75
  std::array<QPlainTextEdit*, 2> memos{};       // memo76, memo77
  std::array<QPushButton*, kQuickFields> clips{};
  QPushButton* btnsave = nullptr;
  QPushButton* btnload = nullptr;
  QPushButton* SpeedButton1 = nullptr;  // Hide

 private:
  std::string dataFolder_;
};

}  // namespace widgets
