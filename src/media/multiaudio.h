// The playlist of the click action "MULTIAUDIO=": a fixed list of book
// members and URLs played in order from the selected row to the end.
// Centred in the work area when it is made; the position code is not used.
#pragma once

#include "media/playlistform.h"

namespace media {

class Tmultiaudiofrm : public PlaylistForm {
  Q_OBJECT
 public:
  explicit Tmultiaudiofrm(const ui::WindowContext& context);

  void FormInit(const std::string& member, int pos);

  QLabel* Label1 = nullptr;
  QPushButton* btnclose = nullptr;
};

}  // namespace media
