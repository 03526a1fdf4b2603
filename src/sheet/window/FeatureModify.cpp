/*
 * Offers four ways to shift cells or take entire rows or columns, and turns the checked button
 * into a sheet::ShiftKind. The insert flag changes only the wording; Kind gives the same values
 * either way.
 */
#include "sheet/window/FeatureModify.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sheetwindow {

TFeatureModifyForm::TFeatureModifyForm(bool insert, QWidget* parent) : QDialog(parent) {
  setWindowTitle(insert ? "Insert" : "Delete");
  auto* box = new QGroupBox(insert ? "Insert" : "Delete", this);
  auto* inner = new QVBoxLayout(box);
  const char* texts[4] = {insert ? "Shift cells right" : "Shift cells left", "Shift cells top", "Entire row",
                          "Entire column"};
  for (int i = 0; i < 4; ++i) {
    // Sharing box as parent makes the radio buttons exclusive: checking one clears the others.
    options_[i] = new QRadioButton(texts[i], box);
    inner->addWidget(options_[i]);
  }
  options_[0]->setChecked(true);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addWidget(buttons);
}

sheet::ShiftKind TFeatureModifyForm::Kind() const {
  static const sheet::ShiftKind kinds[4] = {sheet::ShiftKind::Sideways, sheet::ShiftKind::Vertical,
                                            sheet::ShiftKind::EntireRow, sheet::ShiftKind::EntireColumn};
  // Buttons and table share one order: a checked options_[2] gives EntireRow.
  for (int i = 0; i < 4; ++i)
    if (options_[i]->isChecked()) return kinds[i];
  return kinds[0];
}

// The enum's own number picks the button, so ShiftKind's values must run 0 to 3 in the order of
// Kind's table.
void TFeatureModifyForm::Choose(sheet::ShiftKind kind) { options_[static_cast<int>(kind)]->setChecked(true); }

}  // namespace sheetwindow
