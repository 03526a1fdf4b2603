#include "base/numbers.h"

#include <cfenv>
#include <cmath>

namespace base {

std::optional<int32_t> ParseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    neg = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * base + d;
    // Hexadecimal may spell the full 32-bit pattern (as colours do).
    if (v > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
  }
  if (base == 16) {
    int32_t r = static_cast<int32_t>(static_cast<uint32_t>(v));
    return neg ? -r : r;
  }
  if (neg) return static_cast<int32_t>(-v);
  if (v > 0x7FFFFFFF) return std::nullopt;
  return static_cast<int32_t>(v);
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
  auto v = ParseInt(text);
  return v ? *v : def;
}

int64_t RoundHalfEven(long double value) {
  // nearbyint honours the current rounding mode, which is to-nearest-even
  // unless someone changed it; make sure for the duration of the call.
  int old = std::fegetround();
  if (old != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  long double r = std::nearbyintl(value);
  if (old != FE_TONEAREST) std::fesetround(old);
  return static_cast<int64_t>(r);
}

}  // namespace base
