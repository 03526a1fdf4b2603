// The table of screens: screens grouped under their group names, a double
// click shows one (after its password).
#pragma once

#include <QDialog>
#include <QTreeWidget>

namespace core {

class TForm1;

class Ttocnewfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Ttocnewfrm(TForm1& main);

  void FormCreate();
  void buildTree();
  void tvDblClick();
  void Panel1Click();

  // The screen chosen by a double click, or -1.
  int ChosenPage() const { return chosen_; }

  QTreeWidget* tv = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TForm1& main_;
  int chosen_ = -1;
};

}  // namespace core
