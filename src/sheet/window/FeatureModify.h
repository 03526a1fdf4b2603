// TFeatureModifyForm: asks how to insert or delete cells. A heading
// ("Insert" or "Delete"), four options (the first chosen at start), "Ok" and
// "Cancel"; Escape cancels.
#pragma once

#include <QDialog>

#include "sheet/editor.h"

class QRadioButton;

namespace sheetwindow {

class TFeatureModifyForm : public QDialog {
  Q_OBJECT
 public:
  TFeatureModifyForm(bool insert, QWidget* parent = nullptr);

  sheet::ShiftKind Kind() const;
  void Choose(sheet::ShiftKind kind);
  QRadioButton* Option(int i) const { return options_[i]; }

 private:
  QRadioButton* options_[4];
};

}  // namespace sheetwindow
