/*
 * Finds the table row that caps a member's size: the name from its last dot on is lower-cased into
 * a small buffer and compared, word by word, with the rows' lists.
 */
#include "platform/base/archivelimits.h"

#include <iterator>

namespace platform {

const MemberKind& KindOfMember(std::string_view name) {
  constexpr size_t kRows = std::size(kMemberKinds);
  const size_t dot = name.rfind('.');
  // Every listed extension is short; a longer one is of no listed kind.
  char ext[8];
  const size_t n = dot == std::string_view::npos ? 0 : name.size() - dot;
  // n counts the dot, so no dot (0) and a trailing dot (1) both mean the last row.
  if (n < 2 || n > sizeof ext) return kMemberKinds[kRows - 1];
  for (size_t i = 0; i < n; ++i) {
    char c = name[dot + i];
    ext[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view e(ext, n);
  for (size_t i = 0; i + 1 < kRows; ++i) {
    std::string_view list = kMemberKinds[i].extensions;
    for (size_t at = 0; at < list.size();) {
      size_t stop = list.find(' ', at);
      if (stop == std::string_view::npos) stop = list.size();
      if (list.substr(at, stop - at) == e) return kMemberKinds[i];
      at = stop + 1;
    }
  }
  return kMemberKinds[kRows - 1];
}

}  // namespace platform
