// "JPGANIMATOR=" fields, cut at the byte 0xE7: "FULLSCREEN:YES" or not,
// "CENTER:YES" or not, key ":" seconds, key ":" count, then count member
// names. The number after the first ":" is read as a whole number, 5 when it
// is not one; a count larger than the names given adds empty names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace widgets {

struct AnimatorParam {
  bool fullScreen = false;
  bool center = false;
  int seconds = 5;
  // The names the action gives (bare names), and how many steps a round has:
  // steps past the given names are empty names that show nothing new. A
  // count is never turned into that many strings.
  std::vector<std::string> names;
  int64_t count = 0;

  // The name at step `index` of a round; "" for the empty ones.
  const std::string& NameAt(int64_t index) const;
};

// An interval of 0 seconds or less would start a timer that never pauses:
// those take the default too.
AnimatorParam CutAnimator(const std::string& param);

}  // namespace widgets
