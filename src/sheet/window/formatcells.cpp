/*
 * Fills a form from one cell style and builds a new style from it on request. The constructor
 * copies the starting style into start_ and sets each widget from it; Style reads the widgets back
 * over a copy, so the caller should use it only once the dialog was accepted.
 */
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
  // Editable, so a font name missing on this machine still shows and is kept.
  font->setEditable(true);
  font->addItems(QFontDatabase::families());
  font->setCurrentText(QString::fromStdString(start.font.name));
  size = new QSpinBox(this);
  // The range comes before the value, since a spin box cuts values to its current range, by
  // default 0 to 99.
  size->setRange(1, 409);
  // A point is 20 twips: 240 shows as 12, and Style turns 12 back into 240.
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
  // The index is the HAlign value itself, here and in Style, so the items must stay in the enum's
  // order.
  align->setCurrentIndex(static_cast<int>(start.align));
  form->addRow("Font", font);
  form->addRow("Size", size);
  form->addRow(bold);
  form->addRow(italic);
  form->addRow(underline);
  form->addRow(strike);
  form->addRow("Horizontal alignment", align);
  // Common codes to pick from; any other code can be typed.
  number = new QComboBox(this);
  number->setEditable(true);
  number->addItems({"General", "0", "0.00", "#,##0", "#,##0.00", "0%", "0.00%", "0.00E+00", "\"$\"#,##0.00",
                    "#,##0.00_);[Red]\\(#,##0.00\\)", "m/d/yy", "d-mmm-yy", "yyyy-mm-dd", "h:mm", "h:mm:ss",
                    "h:mm AM/PM", "m/d/yy h:mm", "[h]:mm:ss", "@"});
  number->setCurrentText(start.format.empty() ? "General" : QString::fromStdString(start.format));
  form->addRow("Number format", number);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

sheet::CellStyle TFormatCells::Style() const {
  // Starting from the copy keeps what the form has no widget for, such as fill, edges and font
  // colour.
  sheet::CellStyle s = start_;
  s.font.name = font->currentText().toStdString();
  s.font.twips = size->value() * 20;
  s.font.bold = bold->isChecked();
  s.font.italic = italic->isChecked();
  s.font.underline = underline->isChecked();
  s.font.strike = strike->isChecked();
  s.align = static_cast<sheet::HAlign>(align->currentIndex());
  std::string code = number->currentText().trimmed().toStdString();
  // Blank input and "General" in any letter case count as the same; other codes keep their text,
  // so " 0.00 " gives "0.00".
  s.format = code.empty() || QString::fromStdString(code).compare("General", Qt::CaseInsensitive) == 0 ? "" : code;
  return s;
}

}  // namespace sheetwindow
