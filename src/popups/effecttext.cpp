/*
 * Fills the inherited text panel with its text, colour and position.
 */
#include "popups/effecttext.h"

namespace popups {

void Teffecttextfrm::FormInit(const std::string& text, const std::string& colour, int pos) {
  SetText(text);
  SetColour(colour);
  SetPosition(pos);
}

}  // namespace popups
