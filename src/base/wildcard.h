// Windows-style file masks: "*" matches any run of characters, "?" exactly
// one, on the whole name.
#pragma once

#include <string_view>

namespace base {

bool WildcardMatch(std::string_view name, std::string_view mask, bool ignoreCase);

}  // namespace base
