// Likeness weights for map-mode merging.
#include "rvf/RVMapWht.h"

#include <cstdlib>

#include "base/numbers.h"

namespace rvf {

// The distance is scaled by a, so the order of arguments matters: 10 against 8 with w 100 gives
// 80, but 8 against 10 gives 75. The separate branch for a == 0 avoids dividing by zero.
int64_t IntegerWeight(int64_t a, int64_t b, int64_t w) {
  long double r;
  if (a != 0)
    r = (1.0L - static_cast<long double>(std::llabs(a - b)) / std::llabs(a)) * w;
  else
    r = (1.0L - static_cast<long double>(std::llabs(b))) * w;
  return base::RoundHalfEven(r);
}

int32_t ColorToRGB(int32_t color) {
  // Default colours of the classic Windows scheme, by system colour index.
  static const int32_t kSystem[] = {
      0xC8C8C8, 0x000000, 0xA56E3A, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000,
      0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x6A240A, 0xFFFFFF, 0xC0C0C0,
      0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x404040, 0xC0C0C0, 0x000000,
      0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0x6A240A, 0xC0C0C0};
  uint32_t u = static_cast<uint32_t>(color);
  if (u & 0x80000000u) {
    // The low byte is the index: 0x80000005 gives 0xFFFFFF, and an index past the table gives
    // black.
    uint32_t idx = u & 0xFF;
    return idx < sizeof kSystem / sizeof kSystem[0] ? kSystem[idx] : 0;
  }
  return color;
}

int64_t ColorWeight(int32_t c1, int32_t c2, int64_t w, int64_t wNone) {
  const int32_t kNone = 0x1FFFFFFF;
  bool n1 = c1 == kNone, n2 = c2 == kNone;
  // Both tests must come before ColorToRGB, which would pass kNone through as if it were white.
  if (n1 && n2) return wNone + 3 * w;
  if (n1 || n2) return 0;
  uint32_t a = static_cast<uint32_t>(ColorToRGB(c1)), b = static_cast<uint32_t>(ColorToRGB(c2));
  int64_t sum = 0;
  bool brightA = false, brightB = false;
  for (int shift = 0; shift <= 16; shift += 8) {
    int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // Each channel is divided on its own and truncated: a difference of 10 with w 100 costs 3.
    sum -= std::llabs(int64_t(ca) - cb) * w / 255;
    brightA = brightA || ca > 64;
    brightB = brightB || cb > 64;
  }
  if (brightA == brightB) sum += wNone;
  return sum;
}

}  // namespace rvf
