// Whole numbers read with a default, and rounding to even.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// A 32-bit whole number: optional leading blanks, an optional sign, then
// decimal digits, or hexadecimal after "$" or "0x". Anything else, an empty
// text or a value out of range gives nothing.
std::optional<int32_t> ParseInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t def);

// Rounds half-way cases to the even neighbour (2.5 -> 2, 3.5 -> 4), as the
// engine's percentages and sizes expect. Never std::round.
int64_t RoundHalfEven(long double value);

}  // namespace base
