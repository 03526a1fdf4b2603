// The warning shown when the executable's folder cannot be written and the
// engine falls back to the per-user data folder.
#pragma once

#include <QCheckBox>
#include <QDialog>

namespace core {

class Tprotectedmsgfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tprotectedmsgfrm(QWidget* parent = nullptr);
  void FormCreate();
  void SpeedButton1Click();
  QCheckBox* CheckBox1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
};

// The warning's text as the reader sees it.
QString ProtectedWarningText();

}  // namespace core
