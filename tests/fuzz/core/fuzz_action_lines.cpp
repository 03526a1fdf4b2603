// Action lines, hotspot members and picture markers from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/strings.h"
#include "core/Unit1.h"
#include "core/actions.h"

// Runs arbitrary bytes through the action line, hotspot and marker parsers, feeding each parsed
// hotspot's action back into the action line parser; results are ignored, as just crashes matter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  core::GetActionParameters(text);
  for (const auto& h : core::ParseHotspots(base::SplitLines(text))) {
    core::HotspotContains(h, 10, 10);
    core::GetActionParameters(h.action);
  }
  std::string action;
  int mode;
  core::TForm1::ProcessMarker(text, action, mode);
  return 0;
}
