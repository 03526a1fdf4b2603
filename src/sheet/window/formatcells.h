// "Format Cells...": font, size, style, horizontal alignment and number
// format for the selection, started from its top left cell.
#pragma once

#include <QDialog>

#include "sheet/workbook.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace sheetwindow {

class TFormatCells : public QDialog {
  Q_OBJECT
 public:
  TFormatCells(const sheet::CellStyle& start, QWidget* parent = nullptr);
  sheet::CellStyle Style() const;

  QComboBox *font, *align, *number;
  QSpinBox* size;
  QCheckBox *bold, *italic, *underline, *strike;

 private:
  sheet::CellStyle start_;
};

}  // namespace sheetwindow
