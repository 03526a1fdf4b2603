// Format strings of list levels and sequences, applied to string arguments
// only. The text comes from files, so it is interpreted here and never handed
// to a C formatter.
//
// Placeholder grammar:  "%" [INDEX ":"] ["-"] [WIDTH] ["." PRECISION] TYPE
//   "%%"        a percent sign
//   INDEX       the argument to use; later placeholders without an index go on
//               from INDEX + 1
//   "-"         pad on the right instead of the left
//   WIDTH       the least width, padded with blanks
//   PRECISION   the most characters taken from the argument
//   TYPE        "s" or "S"; any other type does not fit a string argument
// A "*" in place of a number, a missing argument, a bad type or a number
// above kMaxFormatNumber rejects the whole format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rvf {

inline constexpr int kMaxFormatNumber = 4096;

// False (and `out` unspecified) when the format is rejected.
bool FormatStrings(std::string_view format, const std::vector<std::string>& args, std::string& out);

}  // namespace rvf
