/*
 * Shows the palette as a popup and reports the square picked. A press on a ColourSquare hands its
 * tag to the form, which stores it and closes; the caller reads Chosen() afterwards.
 */
#include "sheet/window/xlscol.h"

#include <QMouseEvent>
#include <QPushButton>

namespace sheetwindow {

namespace {

class ColourSquare : public QWidget {
 public:
  ColourSquare(int tag, QColor colour, Txlscolfrm* form) : QWidget(form), tag_(tag), form_(form) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_->Shape1MouseDown(tag_);
  }

 private:
  int tag_;
  Txlscolfrm* form_;
};

}  // namespace

Txlscolfrm::Txlscolfrm(const std::array<uint32_t, 56>& palette, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setFixedSize(191, 197);
  // Eight squares a row, seven rows, 3 pixels apart.
  for (int tag = 0; tag < 56; ++tag) {
    // Palette entries are read as 0xRRGGBB.
    uint32_t c = palette[size_t(tag)];
    auto* s = new ColourSquare(tag, QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF), this);
    // Tag 10 falls in column 2 of row 1, at (50, 27).
    s->move(4 + (tag % 8) * 23, 4 + (tag / 8) * 23);
    s->setToolTip(QString::number(tag));
    squares_.push_back(s);
  }
  auto* close = new QPushButton("Close", this);
  close->setGeometry(4, 197 - 30, 183, 26);
  connect(close, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

void Txlscolfrm::FormInit(QPoint screenPoint) {
  move(screenPoint);
  // Reset on each opening, so a popup dismissed by a click outside it also reports -1.
  chosen_ = -1;
}

void Txlscolfrm::Shape1MouseDown(int tag) {
  // Stored before accept(), which ends the modal run.
  chosen_ = tag;
  accept();
}

void Txlscolfrm::SpeedButton2Click() {
  chosen_ = -1;
  reject();
}

}  // namespace sheetwindow
