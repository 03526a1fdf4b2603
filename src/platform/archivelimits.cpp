/*
 * Picks a member's row in kMemberKinds by its name's last extension, ignoring case.
 */
#include "platform/archivelimits.h"

#include <cctype>
#include <string>

namespace platform {

const MemberKind& KindOfMember(std::string_view name) {
  const size_t dot = name.rfind('.');
  std::string ext;
  // The dot stays in: "a.tar.GZ" gives ".gz", so listed extensions match only with their dot and
  // in lower case.
  if (dot != std::string_view::npos)
    for (char c : name.substr(dot)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  constexpr size_t kRows = std::size(kMemberKinds);
  // The last row is not searched; it answers for a missing or unlisted extension.
  for (size_t i = 0; i + 1 < kRows && !ext.empty(); ++i) {
    std::string_view list = kMemberKinds[i].extensions;
    for (size_t at = 0; at < list.size();) {
      size_t stop = list.find(' ', at);
      if (stop == std::string_view::npos) stop = list.size();
      if (list.substr(at, stop - at) == ext) return kMemberKinds[i];
      at = stop + 1;
    }
  }
  return kMemberKinds[kRows - 1];
}

}  // namespace platform
