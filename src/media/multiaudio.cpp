/*
 * Lays out the fixed-size window of a playlist without tick boxes: the base form makes the list
 * and its playback buttons, the constructor places them, and FormInit fills the rows.
 */
#include "media/multiaudio.h"

#include "ui/placement.h"

namespace media {

Tmultiaudiofrm::Tmultiaudiofrm(const ui::WindowContext& context) : PlaylistForm(context, false) {
  setFixedSize(433, 386);
  Label1 = new QLabel("Click \"Play\" to play the list, or double click to play from the clicked audio file", this);
  Label1->setWordWrap(true);
  Label1->setGeometry(8, 6, 417, 32);
  lv->setGeometry(8, 40, 417, 300);
  btnclose = new QPushButton("Close", this);
  int x = 8;
  for (QPushButton* b : {btnplay, btnpause, btnresume, btnstop}) {
    b->setGeometry(x, 350, 75, 27);
    x += 81;
  }
  // 433 - 8 - 75 = 350 leaves 8 pixels at the right.
  btnclose->setGeometry(433 - 8 - 75, 350, 75, 27);
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  ui::CenterInWorkAreaWithFloor(*this);
}

void Tmultiaudiofrm::FormInit(const std::string& member, int) { LoadList(member); }

}  // namespace media
