// The calendar the category chooser opens in date mode: a borderless month
// view with OK and Cancel. The caller reads Ok() and Date() afterwards.
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QPushButton>

namespace trackers {

class Tcatcalfrm : public QDialog {
 public:
  explicit Tcatcalfrm(QWidget* parent = nullptr);
  void SpeedButton3Click();  // OK
  void SpeedButton1Click();  // Cancel
  bool Ok() const { return ok_; }
  QDate Date() const { return date_; }

  QCalendarWidget* cal;
  QPushButton* SpeedButton3;
  QPushButton* SpeedButton1;

 private:
  void FormCreate() { ok_ = false; }
  bool ok_ = false;
  QDate date_;
};

}  // namespace trackers
