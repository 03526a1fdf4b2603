// The calendar: a month calendar, today selected, whose chosen date the
// reader copies to the clipboard as "March 5, 2024".
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QPushButton;

namespace widgets {

// "mmmm d, yyyy" with English month names, whatever the system's language.
QString CalendarText(const QDate& date);

class Tmycalendarfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tmycalendarfrm(QWidget* parent = nullptr);

  // Codes 0 to 8 and -1 (the centre) place the window; others leave it.
  void FormInit(int pos);
  void SpeedButton2Click();  // Copy Date to Clipboard

  QCalendarWidget* mxCalendar1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton1 = nullptr;  // Close

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int pos_ = -2;
};

}  // namespace widgets
