/*
 * A fixed-size warning with a tick box and a Close button. The window stores no choice itself: the
 * box starts unticked and its state stays readable in CheckBox1 after closing.
 */
#include "core/protectedmsg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/placement.h"

namespace core {
using namespace ::ui;

QString ProtectedWarningText() {
  return QStringLiteral(
      "WARNING: You software is running from a \"protected\" directory. This MAY, or may not, cause unusual "
      "behavior from the software, because this software needs to be able to create and read \"support\" files "
      "to run properly. \n\nThe software will automatically attempt to adjust, for you, for running from a "
      "protected directory, by using standard system data directories. However, IF you do experience odd "
      "behavior, you might consider installing the software in an \"open\" directory.");
}

Tprotectedmsgfrm::Tprotectedmsgfrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Warning");
  setFixedSize(379, 223);
  auto* text = new QLabel(ProtectedWarningText(), this);
  // The text has a single paragraph break, so its long lines must wrap to fit the 355 pixels.
  text->setWordWrap(true);
  text->setGeometry(12, 8, 355, 160);
  CheckBox1 = new QCheckBox("Do not show me again", this);
  CheckBox1->setGeometry(12, 184, 200, 24);
  auto* close = new QPushButton("Close", this);
  close->setGeometry(279, 182, 88, 28);
  connect(close, &QPushButton::clicked, this, &Tprotectedmsgfrm::SpeedButton1Click);
  // Must follow the creation of CheckBox1, which it dereferences.
  FormCreate();
}

void Tprotectedmsgfrm::FormCreate() { CheckBox1->setChecked(false); }

void Tprotectedmsgfrm::SpeedButton1Click() { accept(); }

// Placed at each show, after the base handler has run.
void Tprotectedmsgfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  CenterInWorkAreaWithFloor(*this);
}

}  // namespace core
