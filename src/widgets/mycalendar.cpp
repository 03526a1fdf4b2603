/*
 * Lets the reader pick a day and copy it as English text. FormInit only stores the place code;
 * showEvent applies it, so the code has to be given before the window is shown. Copying closes the
 * dialog as accepted, while Close rejects it and leaves the clipboard alone.
 */
#include "widgets/mycalendar.h"
#include "ui/promptwindows.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>

#include "ui/placement.h"

namespace widgets {

QString CalendarText(const QDate& date) { return QLocale(QLocale::English).toString(date, "MMMM d, yyyy"); }

Tmycalendarfrm::Tmycalendarfrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("mycalendarfrm");
  setWindowFlags(Qt::Dialog | ui::kSystemMenuOnly);
  setFixedSize(284, 310);
  mxCalendar1 = new QCalendarWidget(this);
  // English day and month names, as the rest of the book's windows speak.
  mxCalendar1->setLocale(QLocale(QLocale::English));
  // The calendar ends at 238; the buttons below take 244 to 271 and 275 to 302, inside the fixed
  // height of 310.
  mxCalendar1->setGeometry(0, 0, 284, 310 - 72);
  mxCalendar1->setSelectedDate(QDate::currentDate());
  mxCalendar1->setGridVisible(false);
  SpeedButton2 = new QPushButton("Copy Date to Clipboard", this);
  SpeedButton2->setGeometry(8, 310 - 66, 284 - 16, 27);
  SpeedButton1 = new QPushButton("Close", this);
  SpeedButton1->setGeometry(8, 310 - 35, 284 - 16, 27);
  connect(SpeedButton2, &QPushButton::clicked, this, &Tmycalendarfrm::SpeedButton2Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::reject);
}

void Tmycalendarfrm::FormInit(int pos) { pos_ = pos; }

void Tmycalendarfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs at every showing, so a window moved by the reader and shown again is placed anew by the
  // last code.
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
}

void Tmycalendarfrm::SpeedButton2Click() {
  QGuiApplication::clipboard()->setText(CalendarText(mxCalendar1->selectedDate()));
  accept();
}

}  // namespace widgets
