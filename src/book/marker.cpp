/*
 * Splits a picture's comment into a marker mode and the action text after it.
 */
#include "book/marker.h"

#include "base/numbers.h"

namespace book {

void ProcessMarker(const std::string& comment, std::string& action, int& mode) {
  mode = -1;
  action.clear();
  if (comment.find("MODE:") == std::string::npos) return;
  std::string rest = comment.size() > 5 ? comment.substr(5) : std::string();
  size_t end = rest.find(":ENDMODE ");
  if (end == std::string::npos) return;
  // "MODE:12:ENDMODE go" leaves "12:ENDMODE go" in `rest`, so the text before the keyword gives
  // mode 12.
  mode = base::StrToIntDef(rest.substr(0, end), -1);
  size_t inComment = comment.find(":ENDMODE ");
  // 9 is the length of ":ENDMODE " with its trailing space.
  action = comment.substr(inComment + 9);
}

}  // namespace book
