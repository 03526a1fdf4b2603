// Action lines, hotspot members, picture markers and the cutting of every
// kind's parameter from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/strings.h"
#include "book/actionparams.h"
#include "book/actions.h"
#include "book/marker.h"

// Runs arbitrary bytes through the parsers for action lines, hotspots, markers and action
// parameters, looking for crashes rather than checking results. The hotspot path is chained: lines
// become hotspots, and each hotspot's action is parsed again as an action line.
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
  // Each cutter gets the text without a check that it belongs to that kind, so malformed
  // parameters reach them all.
  book::CutSource(text);
  book::CutWebInt(text);
  book::CutText(text);
  book::CutDocument(text);
  book::CutWidget(text);
  book::CutDocumentAudio(text);
  book::CutTextAudio(text);
  book::CutImageAudio(text);
  book::CutMakeFile(text);
  book::CutSearchReplace(text);
  book::CutAlterSearch(text);
  book::CutAddToFileUser(text);
  book::CutDesktopIcon(text);
  book::CutGuideMe(text);
  book::CutSpreadsheet(text);
  book::CutWebLink(text);
  book::CutSecretBrowser(text);
  book::CutCopyTextClip(text);
  book::CutTextDay(text);
  book::CutPayPal(text);
  book::CutFormFiller(text);
  return 0;
}
