// The web-link editor: a borderless window in which the reader types a site
// address; the engine keeps it for later URLs that hold "]]WEBLINK]]".
#pragma once

#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace widgets {

class Tweblinkfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tweblinkfrm(QWidget* parent = nullptr);

  // The stored link is not shown: the edit starts empty. Codes 0 to 8 place
  // the window; the others leave it at the top-left corner of the screen.
  void FormInit(int pos, const std::string& colour, const std::string& text, const std::string& currentLink);
  void SpeedButton1Click();  // OK

  // What OK took; empty after Cancel, so the stored link is kept.
  std::string LinkEntered;

  QFrame* bgpanel = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lbltext = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* edlink = nullptr;
  QPushButton* SpeedButton2 = nullptr;  // Cancel
  QPushButton* SpeedButton1 = nullptr;  // OK
};

}  // namespace widgets
