// Likeness weights that map-mode merging adds up to find the most alike style.
#pragma once

#include <cstdint>

namespace rvf {

// (1 - |A - B| / |A|) x W, or (1 - |B|) x W when A is 0; rounded half to
// even. Can be negative.
int64_t IntegerWeight(int64_t a, int64_t b, int64_t w);

// 0 when exactly one colour is clNone; WNone + 3 W when both are. Otherwise
// the sum over red, green and blue of -(|c1 - c2| x W / 255), plus WNone
// when both colours agree on whether any channel exceeds 64. System colours
// are resolved to RGB first.
int64_t ColorWeight(int32_t c1, int32_t c2, int64_t w, int64_t wNone);

// A system colour (0x800000nn) as RGB in the default scheme; others as they are.
int32_t ColorToRGB(int32_t color);

}  // namespace rvf
