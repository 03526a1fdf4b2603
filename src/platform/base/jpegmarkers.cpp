/*
 * Walks the segments from marker to marker, checking each step against the end of the data, until
 * a comment, the scan or damage stops it.
 */
#include "platform/base/jpegmarkers.h"

namespace platform {

std::optional<std::string> FirstJpegComment(std::string_view b) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return std::nullopt;
  size_t p = 2;
  while (p < b.size()) {
    if (at(p) != 0xFF) return std::nullopt;  // not at a marker: damaged
    while (p < b.size() && at(p) == 0xFF) ++p;
    if (p >= b.size()) return std::nullopt;
    unsigned char marker = at(p++);
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or the scan starts
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (p + 2 > b.size()) return std::nullopt;
    // The length counts its own two bytes: 00 05 leaves 3 bytes of payload, and a value below 2
    // would make len - 2 wrap.
    size_t len = (static_cast<size_t>(at(p)) << 8) | at(p + 1);
    if (len < 2 || p + len > b.size()) return std::nullopt;
    if (marker == 0xFE) return std::string(b.substr(p + 2, len - 2));
    p += len;
  }
  return std::nullopt;
}

}  // namespace platform
