// The tests' one deadline for something that must happen: a wait returns as
// soon as it happens, and gives up only after this long, which a machine
// however loaded does not reach; only a hang does. Checks on how long
// something took use it only as that bound, never as a measure of speed.
#pragma once

#include <chrono>

namespace testsupport {

inline constexpr int kHangMs = 120000;
inline constexpr std::chrono::milliseconds kHang{kHangMs};

}  // namespace testsupport
