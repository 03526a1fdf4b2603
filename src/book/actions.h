// The action language of hotspots, the start action and picture markers.
//
// An action line holds, anywhere and in any order:
//   "BEGINOVER:" over action ":ENDOVER"     run when the pointer enters
//   "OVERPOS:" digit                        its position code
//   "BEGINCLICK:" click action ":ENDCLICK"  run on a click
//   "CLICKPOS:" digit                       its position code
// An action is a keyword ending in "=" and its parameter. Every test is exact,
// letter case included; anything unknown has kind -1 and does nothing.
//
// A line longer than kMaxActionLineBytes is no action (kinds -1) and a hotspot
// with one is skipped: no action needs that much, and cutting one would make
// it do something else.
//
// A screen's hotspot member is a list of line pairs: an action line, then
// "RECT:x,y,w,h" (left-top corner and size) or "ELLIPSE:cx,cy,w,h" (centre and
// size). A pair with a number that does not read (-1) or another prefix is
// skipped; a last unpaired line is ignored.
#pragma once

#include <string>
#include <vector>

#include "base/strings.h"

namespace book {

constexpr size_t kMaxActionLineBytes = 64 * 1024;

enum OverKind {
  okNone = -1, okFileAudio = 0, okFileVideo, okFileFlash, okUrlExt, okUrlInt, okPage, okText,
  okFilePdf, okFileImage, okFile, okAny, okToolTip
};

enum ClickKind {
  ckNone = -1, ckFileAudio = 0, ckFileVideo, ckFileFlash, ckUrlExt, ckUrlInt, ckPage, ckText,
  ckFilePdf, ckFileImage, ckFile, ckAny, ckRvf = 12, ckRunWidget, ckCalendar, ckTextRvfAudio,
  ckTextAudio, ckImageAudio, ckMakeFile, ckAudioNoCtrl, ckSearchReplace, ckAlterSearch,
  ckAddToFileUser, ckDesktopIcon, ckStartWindows, ckSystemTray, ckWebFileCheck, ckVedivivBrowser,
  ckSpreadsheet, ckNewSpreadsheet, ckWebLink, ckSecretBrowser, ckCopyTextClip, ckTextMeUser,
  ckImageText, ckFtp, ckZip, ckTextDay, ck7TextClip, ckHttpDownload, ckJpgAnimator, ckPaypal,
  ckScript, ckCheckList, ckFormFiller, ckMultiAudio, ckUserMultiAudio
};

struct ActionParameters {
  int overKind = okNone;
  std::string overParam;
  int overPos = -1;
  int clickKind = ckNone;
  std::string clickParam;
  int clickPos = -1;
};

// The keyword of a kind ("PAGE="), or "" for an unknown code.
const char* OverKeyword(int kind);
const char* ClickKeyword(int kind);

ActionParameters GetActionParameters(const std::string& line);

enum class HotspotShape { Rect, Ellipse };

struct Hotspot {
  HotspotShape shape = HotspotShape::Rect;
  int left = 0, top = 0, width = 0, height = 0;  // bounding box in picture pixels
  std::string action;                            // the action line
};

// The accepted hotspots of a hotspot member's lines, in line order.
std::vector<Hotspot> ParseHotspots(const base::StringList& lines);

// True when (x, y) lies inside the hotspot's region: right and bottom edges
// are outside; an ellipse is the one inscribed in the bounding box.
bool HotspotContains(const Hotspot& h, int x, int y);

}  // namespace book
