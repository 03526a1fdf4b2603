/*
 * Builds a small frameless calendar dialog and keeps the chosen day for its caller. OK copies the
 * calendar's selection into date_ and sets ok_ before closing; Cancel just closes, so ok_ keeps
 * the false it got at construction.
 */
#include "trackers/catcal.h"

#include <QVBoxLayout>

#include "platform/dialogs.h"

namespace trackers {

Tcatcalfrm::Tcatcalfrm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  cal = new QCalendarWidget(this);
  cal->setObjectName("cal");
  cal->setGridVisible(false);
  cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  cal->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
  layout->addWidget(cal);
  auto* buttons = new QHBoxLayout;
  SpeedButton3 = new QPushButton("OK", this);
  SpeedButton1 = new QPushButton("Cancel", this);
  for (QPushButton* b : {SpeedButton3, SpeedButton1}) {
    b->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  // The month view needs more than the classic 161 x 183 with today's fonts.
  resize(QSize(161, 183).expandedTo(layout->sizeHint()));
  // Locks the size just chosen, which is the larger value in each direction: a layout hint of 240
  // x 170 gives 240 x 183.
  setFixedSize(size());
  FormCreate();
}

void Tcatcalfrm::SpeedButton3Click() {
  QDate d = cal->selectedDate();
  if (!d.isValid()) {
    // The dialog stays open for another try.
    platform::InfoBox("Please select a date.");
    return;
  }
  date_ = d;
  ok_ = true;
  accept();
}

void Tcatcalfrm::SpeedButton1Click() { reject(); }

}  // namespace trackers
