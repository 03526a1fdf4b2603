// The two ways an action parameter is cut into fields at the separator byte
// 0xE7 (c with cedilla in Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace base {

inline constexpr char kParamSep = '\xE7';

// Take a field: returns the text before the first separator and leaves what
// follows it in `rest`. Without a separator the field is empty and `rest`
// stays whole.
std::string TakeField(std::string& rest, char sep = kParamSep);

struct HeadTail {
  std::string head;
  std::string tail;
};

// Split an optional tail: with a separator, head is the text before the first
// one and tail everything after it (further separators included); without one,
// head is the whole text and tail is `defaultTail`.
HeadTail SplitTail(std::string_view text, std::string_view defaultTail, char sep = kParamSep);

}  // namespace base
