// The effect-text popup: a short text on a coloured panel.
#pragma once

#include <string>

#include "popups/textpanel.h"

namespace popups {

class Teffecttextfrm : public TextPanelForm {
  Q_OBJECT
 public:
  explicit Teffecttextfrm(QWidget* mainForm = nullptr) : TextPanelForm(mainForm) {}
  // `colour` is "YELLOW", "RED" or "BLUE" (exact); another word keeps the
  // design colour.
  void FormInit(const std::string& text, const std::string& colour, int pos);
};

}  // namespace popups
