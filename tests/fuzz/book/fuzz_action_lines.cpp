// Action lines, hotspot members and picture markers from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/strings.h"
#include "book/marker.h"
#include "book/actions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  book::GetActionParameters(text);
  for (const auto& h : book::ParseHotspots(base::SplitLines(text))) {
    book::HotspotContains(h, 10, 10);
    book::GetActionParameters(h.action);
  }
  std::string action;
  int mode;
  book::ProcessMarker(text, action, mode);
  return 0;
}
