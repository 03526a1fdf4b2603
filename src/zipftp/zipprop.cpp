#include "zipftp/zipprop.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "ui/placement.h"
#include "ui/promptwindows.h"

namespace zipftp {
namespace {

constexpr int kDesignWidth = 236;

}  // namespace

int Tzippropfrm::TitleBarWidth(const QString& title) {
  // Window managers draw titles in a bold face about the size of the
  // application's; the frame's icon and its three buttons take about 110
  // pixels beside it.
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(title) + 110;
}

Tzippropfrm::Tzippropfrm(QWidget* widget) : QDialog(widget), widget_(widget) {
  setObjectName("zippropfrm");
  setWindowTitle("Compression and Password");
  setWindowFlags(ui::kPromptWindowFlags);
  // The design's small window holds its texts in a face of Arial's widths.
  QFont face("Liberation Sans");
  face.setPointSize(9);
  setFont(face);
  // As wide as the design, or as its title needs beside the frame's icon
  // and buttons, whichever is more; the controls stay in the middle.
  const int width = std::max(kDesignWidth, TitleBarWidth(windowTitle()));
  setFixedSize(width, 194);
  const int dx = (width - kDesignWidth) / 2;
  auto* heading = new QLabel("Select Compression (0=lowest, 9=best)", this);
  heading->setGeometry(dx + 10, 8, 220, 18);
  tbcompression = new QSlider(Qt::Horizontal, this);
  tbcompression->setRange(0, 9);
  tbcompression->setTickPosition(QSlider::TicksBothSides);
  tbcompression->setTickInterval(1);
  tbcompression->setPageStep(1);
  tbcompression->setGeometry(dx + 14, 28, 208, 30);
  // The digits under the ticks: the handle's centre runs from half a
  // handle's width in from either end.
  for (int i = 0; i <= 9; ++i) {
    auto* digit = new QLabel(QString::number(i), this);
    digit->setAlignment(Qt::AlignHCenter);
    digit->setGeometry(dx + 14 + 5 + i * 198 / 9 - 8, 58, 16, 16);
  }
  auto* hint = new QLabel("If you want to password protect your\nfiles, enter a password below.", this);
  hint->setGeometry(dx + 10, 82, 220, 34);
  edpw = new QLineEdit(this);
  edpw->setEchoMode(QLineEdit::Password);
  edpw->setGeometry(dx + 10, 120, 216, 24);
  SpeedButton1 = new QPushButton("OK", this);
  SpeedButton1->setGeometry(dx + 40, 156, 75, 28);
  SpeedButton1->setDefault(true);
  SpeedButton2 = new QPushButton("Cancel", this);
  SpeedButton2->setGeometry(dx + 121, 156, 75, 28);
  connect(SpeedButton1, &QPushButton::clicked, this, &Tzippropfrm::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &Tzippropfrm::SpeedButton2Click);
  // FormCreate: empty password, best compression, not OK.
  edpw->clear();
  tbcompression->setValue(9);
  ok_ = false;
}

void Tzippropfrm::SpeedButton1Click() {
  ok_ = true;
  accept();
}

void Tzippropfrm::SpeedButton2Click() { reject(); }

int Tzippropfrm::Level() const { return tbcompression->value(); }

// UTF-8: the bytes a password typed here has for the unzip tools of a UTF-8
// desktop, and the form AES passwords take.
std::string Tzippropfrm::Password() const { return edpw->text().toUtf8().toStdString(); }

void Tzippropfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::CenterOverForm(*this, widget_);
}

}  // namespace zipftp
