/*
 * Plays only the ticked rows of a playlist and lets the user reorder them. StartRow and NextRow,
 * called by the base form, pass over rows without a tick by means of FirstTickedFrom, which moves
 * the selection as it searches. The On hooks keep the progress bar, the status line and the move
 * buttons in step with the stream; those buttons stay off from start to stop, so the order cannot
 * change under the row playing. FormInit stores the position code that showEvent uses, so it has
 * to run before the window is shown.
 */
#include "media/usermultiaudio.h"

#include <algorithm>

#include "base/cutting.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/placement.h"

namespace media {

Tusermultiaudiofrm::Tusermultiaudiofrm(const ui::WindowContext& context) : PlaylistForm(context, true) {
  setFixedSize(445, 416);
  bgpanel = new QWidget(this);
  bgpanel->setAutoFillBackground(true);
  bgpanel->setGeometry(0, 0, 445, 416);
  bgpanel->lower();
  lv->setParent(bgpanel);
  lv->setGeometry(8, 8, 429, 290);
  btnup = new QPushButton("Up", bgpanel);
  btndown = new QPushButton("Down", bgpanel);
  SpeedButton1 = new QPushButton("Close", bgpanel);
  btnup->setGeometry(8, 304, 60, 27);
  btndown->setGeometry(72, 304, 60, 27);
  int x = 8;
  for (QPushButton* b : {btnplay, btnpause, btnresume, btnstop}) {
    b->setParent(bgpanel);
    b->setGeometry(x, 338, 75, 27);
    x += 81;
  }
  SpeedButton1->setGeometry(445 - 8 - 75, 338, 75, 27);
  Label1 = new QLabel(bgpanel);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(8, 368, 429, 18);
  progress = new QProgressBar(bgpanel);
  progress->setTextVisible(true);
  progress->setGeometry(8, 388, 429, 20);
  progress->setRange(0, 100);
  progress->setValue(0);
  connect(btnup, &QPushButton::clicked, this, &Tusermultiaudiofrm::btnupClick);
  connect(btndown, &QPushButton::clicked, this, &Tusermultiaudiofrm::btndownClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::reject);
  ui::MoveFrameTo(*this, QPoint(0, 0));
}

void Tusermultiaudiofrm::FormInit(const std::string& param, int pos) {
  pos_ = pos;
  size_t sep = param.find(base::kParamSep);
  // Without a separator the whole parameter is taken as the colour and the member name stays
  // empty.
  std::string member = sep == std::string::npos ? "" : param.substr(0, sep);
  std::string colour = sep == std::string::npos ? param : param.substr(sep + 1);
  ui::ApplyTheme(*bgpanel, colour);
  LoadList(member);
  btnup->setEnabled(true);
  btndown->setEnabled(true);
}

void Tusermultiaudiofrm::showEvent(QShowEvent* event) {
  PlaylistForm::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
}

// Each row visited becomes the current one, so a search without a hit leaves the selection on the
// last row. With row 1 unticked and row 2 ticked, a search from 1 selects 1, then 2, and returns
// 2. An index past the end returns nullptr and selects nothing.
QTreeWidgetItem* Tusermultiaudiofrm::FirstTickedFrom(int index) {
  for (int i = index; i < lv->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lv->topLevelItem(i);
    lv->setCurrentItem(row);
    if (row->checkState(0) == Qt::Checked) return row;
  }
  return nullptr;
}

QTreeWidgetItem* Tusermultiaudiofrm::StartRow(QTreeWidgetItem* selected) {
  if (!selected) return nullptr;
  if (selected->checkState(0) == Qt::Checked) return selected;
  return FirstTickedFrom(lv->indexOfTopLevelItem(selected));
}

QTreeWidgetItem* Tusermultiaudiofrm::NextRow(QTreeWidgetItem* current) {
  int i = lv->indexOfTopLevelItem(current);
  if (i < 0) return nullptr;
  QTreeWidgetItem* keep = current;
  QTreeWidgetItem* next = FirstTickedFrom(i + 1);
  // Undoes the search's move, so that the selection stays on the row that played last.
  if (!next) lv->setCurrentItem(keep);
  return next;
}

void Tusermultiaudiofrm::OnStarted(bool url) {
  platform::AudioStream* s = Stream();
  if (url || !s) {
    progress->setRange(0, 100);
    progress->setValue(0);
  } else {
    // The media layer learns the length while it opens the stream; the poll
    // sets it as soon as it is known.
    progress->setRange(0, static_cast<int>(std::clamp<int64_t>(s->Length(), 0, INT32_MAX)));
    // A length still unknown gives the range 0 to 0, which QProgressBar shows as a busy bar.
    // Values are clamped because the stream counts in 64 bits and the bar in int.
    progress->setValue(static_cast<int>(std::clamp<int64_t>(s->Position(), 0, INT32_MAX)));
  }
  btnup->setEnabled(false);
  btndown->setEnabled(false);
  // Kept for OnResumed, which puts back the line that OnPaused replaces.
  caption_ = Playing();
  Label1->setText(platform::ToQ("Playing " + caption_));
}

void Tusermultiaudiofrm::OnPolled(bool url) {
  platform::AudioStream* s = Stream();
  if (url || !s || s->IsActive() != platform::AudioState::Playing) return;
  int length = static_cast<int>(std::clamp<int64_t>(s->Length(), 0, INT32_MAX));
  if (length > 0 && progress->maximum() != length) progress->setRange(0, length);
  // Never beyond the range: at length 5000 a position of 5120 shows as 5000, and while the length
  // is 0 the value stays 0.
  progress->setValue(std::min(length, static_cast<int>(std::clamp<int64_t>(s->Position(), 0, INT32_MAX))));
}

void Tusermultiaudiofrm::OnPaused() {
  btnup->setEnabled(false);
  btndown->setEnabled(false);
  Label1->setText("Playback paused");
}

void Tusermultiaudiofrm::OnResumed() {
  btnup->setEnabled(false);
  btndown->setEnabled(false);
  Label1->setText(platform::ToQ("Playing " + caption_));
}

void Tusermultiaudiofrm::OnStopped() {
  btnup->setEnabled(true);
  btndown->setEnabled(true);
  progress->setRange(0, 100);
  progress->setValue(0);
  Label1->clear();
}

// Exchanges the contents of two rows instead of moving the items. A current row and a neighbour at
// `offset` must exist, which both callers check first. From row 2 with offset -1 the entry lands
// in row 1 and stays selected, so repeated clicks carry it further up.
void Tusermultiaudiofrm::SwapWith(int offset) {
  QTreeWidgetItem* row = lv->currentItem();
  int i = lv->indexOfTopLevelItem(row);
  QTreeWidgetItem* other = lv->topLevelItem(i + offset);
  // Caption, duration and tick change places; the selection follows.
  for (int c = 0; c < 2; ++c) {
    QString t = row->text(c);
    row->setText(c, other->text(c));
    other->setText(c, t);
  }
  Qt::CheckState tick = row->checkState(0);
  row->setCheckState(0, other->checkState(0));
  other->setCheckState(0, tick);
  lv->setCurrentItem(other);
}

void Tusermultiaudiofrm::btnupClick() {
  QTreeWidgetItem* row = lv->currentItem();
  if (!row) return platform::InfoBox("No audio file selected.");
  if (lv->indexOfTopLevelItem(row) == 0) return platform::InfoBox("The audio file is already at the top of the list.");
  SwapWith(-1);
}

void Tusermultiaudiofrm::btndownClick() {
  QTreeWidgetItem* row = lv->currentItem();
  if (!row) return platform::InfoBox("No audio file selected.");
  if (lv->indexOfTopLevelItem(row) == lv->topLevelItemCount() - 1)
    return platform::InfoBox("The audio file is already at the bottom of the list.");
  SwapWith(1);
}

}  // namespace media
