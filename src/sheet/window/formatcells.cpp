#include "sheet/window/formatcells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QSpinBox>

namespace sheetwindow {

TFormatCells::TFormatCells(const sheet::CellStyle& start, QWidget* parent) : QDialog(parent), start_(start) {
  setWindowTitle("Format Cells");
  auto* form = new QFormLayout(this);
  font = new QComboBox(this);
  font->setEditable(true);
  font->addItems(QFontDatabase::families());
  font->setCurrentText(QString::fromStdString(start.font.name));
  size = new QSpinBox(this);
  size->setRange(1, 409);
  size->setValue(start.font.twips / 20);
  bold = new QCheckBox("Bold", this);
  italic = new QCheckBox("Italic", this);
  underline = new QCheckBox("Underline", this);
  strike = new QCheckBox("StrikeOut", this);
  bold->setChecked(start.font.bold);
  italic->setChecked(start.font.italic);
  underline->setChecked(start.font.underline);
  strike->setChecked(start.font.strike);
  align = new QComboBox(this);
  align->addItems({"General", "Left", "Center", "Right", "Fill", "Justify"});
  align->setCurrentIndex(static_cast<int>(start.align));
  form->addRow("Font", font);
  form->addRow("Size", size);
  form->addRow(bold);
  form->addRow(italic);
  form->addRow(underline);
  form->addRow(strike);
  form->addRow("Horizontal alignment", align);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

sheet::CellStyle TFormatCells::Style() const {
  sheet::CellStyle s = start_;
  s.font.name = font->currentText().toStdString();
  s.font.twips = size->value() * 20;
  s.font.bold = bold->isChecked();
  s.font.italic = italic->isChecked();
  s.font.underline = underline->isChecked();
  s.font.strike = strike->isChecked();
  s.align = static_cast<sheet::HAlign>(align->currentIndex());
  return s;
}

}  // namespace sheetwindow
