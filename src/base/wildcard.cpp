/*
 * Matches a whole name against a mask in one loop, without recursion, by returning to the latest
 * star when a later character fails.
 */
#include "base/wildcard.h"

#include <string>

#include "base/cp1252.h"

namespace base {

bool WildcardMatch(std::string_view name, std::string_view mask, bool ignoreCase) {
  auto same = [ignoreCase](char a, char b) {
    if (!ignoreCase) return a == b;
    return UpperCp1252(static_cast<unsigned char>(a)) == UpperCp1252(static_cast<unsigned char>(b));
  };
  // Iterative match with one back-tracking point: the last "*" seen.
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      // The star first matches nothing; its place is kept for retries.
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      // Lets the star take one more character and restarts the mask behind it.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace base
