// The playlist of the click action "USERMULTIAUDIO=": the list with a tick
// box per row (only ticked rows play), Up and Down to reorder, a progress
// bar and a status line. The parameter is the playlist member, the byte
// 0xE7 and a colour word for the background panel. Position codes 0-8 place
// the window; any other code leaves it at the top-left corner of the screen.
#pragma once

#include <QProgressBar>
#include <QWidget>

#include "media/playlistform.h"

namespace media {

class Tusermultiaudiofrm : public PlaylistForm {
  Q_OBJECT
 public:
  explicit Tusermultiaudiofrm(const ui::WindowContext& context);

  void FormInit(const std::string& param, int pos);

  void btnupClick();
  void btndownClick();

  QWidget* bgpanel = nullptr;
  QPushButton* btnup = nullptr;
  QPushButton* btndown = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* progress = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  QTreeWidgetItem* StartRow(QTreeWidgetItem* selected) override;
  QTreeWidgetItem* NextRow(QTreeWidgetItem* current) override;
  void OnStarted(bool url) override;
  void OnPolled(bool url) override;
  void OnPaused() override;
  void OnResumed() override;
  void OnStopped() override;

 private:
  void SwapWith(int offset);
  QTreeWidgetItem* FirstTickedFrom(int index);
  int pos_ = -1;
  std::string caption_;
};

}  // namespace media
