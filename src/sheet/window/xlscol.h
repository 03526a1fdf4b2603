// Txlscolfrm: the colour palette under the colour button. A borderless
// 191 x 197 window of 56 squares (20 x 20, tags 0 to 55, each painted with the
// book's palette colour of its tag) and a "Close" button. A click on a square
// chooses its tag and closes; Close chooses nothing (-1).
#pragma once

#include <QDialog>
#include <QPoint>
#include <array>
#include <cstdint>
#include <vector>

class QPushButton;

namespace sheetwindow {

class Txlscolfrm : public QDialog {
  Q_OBJECT
 public:
  Txlscolfrm(const std::array<uint32_t, 56>& palette, QWidget* parent = nullptr);

  // The window's top left corner goes to `screenPoint`; no colour chosen.
  void FormInit(QPoint screenPoint);
  int Chosen() const { return chosen_; }
  // The square of palette place `tag`, for tests.
  QWidget* Square(int tag) const { return squares_.at(size_t(tag)); }

  void Shape1MouseDown(int tag);
  void SpeedButton2Click();

 private:
  std::vector<QWidget*> squares_;
  int chosen_ = -1;
};

}  // namespace sheetwindow
