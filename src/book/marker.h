// The action a screen's picture carries in its JPEG comment:
//   "MODE:" n ":ENDMODE " action
// n is the marker's mode (a whole number, -1 when it does not read); the
// action is everything after ":ENDMODE ". A comment without both keywords
// gives mode -1 and no action.
#pragma once

#include <string>

namespace book {

void ProcessMarker(const std::string& comment, std::string& action, int& mode);

}  // namespace book
