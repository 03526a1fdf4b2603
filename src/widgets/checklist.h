// The checklist window: a titled list of items with tick boxes, kept in a
// ".ckl" file in the data folder, saved by OK and printed by Print.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "widgets/textfiles.h"

class QLabel;
class QListWidget;
class QPushButton;
class QPrinter;

namespace widgets {

inline constexpr const char* kNoList = "NO LIST AVAILABLE!";

class Tchecklistfrm : public QDialog {
  Q_OBJECT
 public:
  Tchecklistfrm(const std::string& dataFolder, QWidget* parent = nullptr);

  // `param`: the list file's name, 0xE7, a colour word. Codes 0 to 5 place
  // the window; the others leave it at the top-left corner of the screen.
  void FormInit(const std::string& param, int pos);
  void LoadList();

  std::vector<CheckItem> Items() const;
  // The list's file; "" when the action named none that can be used.
  std::string ListPath() const;

  void btnokClick();
  void btnprintClick();
  // Prints the list on `printer` as Print does after the dialog.
  void PrintOn(QPrinter& printer) const;

  QWidget* bgpanel = nullptr;
  QLabel* Label1 = nullptr;  // the title
  QListWidget* list = nullptr;
  QPushButton* btnprint = nullptr;
  QPushButton* btncancel = nullptr;
  QPushButton* btnok = nullptr;

 private:
  void FitToList();

  std::string dataFolder_;
  std::string fileName_;  // bare
};

}  // namespace widgets
