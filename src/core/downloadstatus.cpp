// The download status window.
#include "core/downloadstatus.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "base/numbers.h"
#include "ui/boundedtext.h"
#include "ui/placement.h"
#include "platform/qtext.h"

namespace core {
using namespace ::ui;

// Shows a download's text, byte count and rate, and records the wish to abort. The caller reports
// totals through Total(), while the timer started by Forminit turns the latest total into the rate
// that the next Total() prints. Abort and closing only set a flag, which the caller has to poll.
// The added second in DownloadRate avoids a division by zero: 307200 bytes at `seconds` 2 are 300
// KB over 3, so 100.
int32_t DownloadRate(int64_t bytes, int32_t seconds) {
  long double rate = static_cast<long double>(bytes) / (static_cast<long double>(seconds) + 1) / 1024.0L;
  return static_cast<int32_t>(base::RoundHalfEven(rate));
}

Tdownloadstatusfrm::Tdownloadstatusfrm(QWidget* mainForm) : QDialog(nullptr), mainForm_(mainForm) {
  setWindowTitle("Downloading...");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(430, 111);
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(8, 10, 414, 20);
  Label1->setAlignment(Qt::AlignCenter);
  Label3 = new QLabel(this);
  Label3->setGeometry(8, 40, 414, 20);
  Label3->setAlignment(Qt::AlignCenter);
  SpeedButton1 = new QPushButton("Abort", this);
  SpeedButton1->setGeometry(175, 74, 80, 28);
  connect(SpeedButton1, &QPushButton::clicked, this, &Tdownloadstatusfrm::SpeedButton1Click);
  connect(&Timer1, &QTimer::timeout, this, &Tdownloadstatusfrm::Timer1Timer);
  abort_ = false;
  bytes_ = 0;
  seconds_ = rate_ = 0;
}

Tdownloadstatusfrm::~Tdownloadstatusfrm() { Timer1.stop(); }

void Tdownloadstatusfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterOverForm(*this, mainForm_);
}

void Tdownloadstatusfrm::Forminit(const std::string& text) {
  Label1->setText(ui::LabelText(text));
  Label3->setText("0 bytes downloaded so far...");
  // Draws at once, without waiting for the event loop.
  Label1->repaint();
  Label3->repaint();
  Timer1.start(1000);
}

void Tdownloadstatusfrm::Total(int64_t bytes) {
  Label3->setText(QString::number(bytes) + " bytes downloaded so far at " + QString::number(rate_) + "kb/s...");
  Label3->repaint();
  bytes_ = bytes;
}

void Tdownloadstatusfrm::Timer1Timer() {
  // Uses the count before it grows: the first tick passes 0 and so divides by one second.
  rate_ = DownloadRate(bytes_, seconds_);
  ++seconds_;
}

void Tdownloadstatusfrm::SpeedButton1Click() { abort_ = true; }

void Tdownloadstatusfrm::closeEvent(QCloseEvent* event) {
  // The download loop closes the window when it ends.
  event->ignore();
  abort_ = true;
}

}  // namespace core
