/*
 * Cuts text at its first separator, either consuming the string given or copying both parts out.
 */
#include "base/cutting.h"

namespace base {

std::string TakeField(std::string& rest, char sep) {
  size_t p = rest.find(sep);
  if (p == std::string::npos) return {};
  std::string field = rest.substr(0, p);
  // The separator goes too, so repeated calls step through the fields.
  rest.erase(0, p + 1);
  return field;
}

HeadTail SplitTail(std::string_view text, std::string_view defaultTail, char sep) {
  size_t p = text.find(sep);
  if (p == std::string_view::npos) return {std::string(text), std::string(defaultTail)};
  return {std::string(text.substr(0, p)), std::string(text.substr(p + 1))};
}

}  // namespace base
