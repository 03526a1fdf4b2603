#include "book/actions.h"

#include "base/numbers.h"

namespace book {
namespace {

const char* const kOver[] = {"FILEAUDIO=", "FILEVIDEO=", "FILEFLASH=", "URLEXT=", "URLINT=", "PAGE=",
                             "TEXT=",      "FILEPDF=",   "FILEIMAGE=", "FILE=",   "ANY=",    "TOOLTIP="};

// Index = click kind; code 11 has no keyword.
const char* const kClick[] = {
    "FILEAUDIO=",      "FILEVIDEO=",     "FILEFLASH=",     "URLEXT=",       "URLINT=",
    "PAGE=",           "TEXT=",          "FILEPDF=",       "FILEIMAGE=",    "FILE=",
    "ANY=",            "",               "RVF=",           "RUNWIDGET=",    "CALENDAR=",
    "TEXTRVFAUDIO=",   "TEXTAUDIO=",     "IMAGEAUDIO=",    "MAKEFILE=",     "AUDIONOCTRL=",
    "SEARCHREPLACE=",  "ALTERSEARCH=",   "ADDTOFILEUSER=", "DESKTOPICON=",  "STARTWINDOWS=",
    "SYSTEMTRAY=",     "WEBFILECHECK=",  "VEDIVIVBROWSER=", "SPREADSHEET=", "NEWSPREADSHEET=",
    "WEBLINK=",        "SECRETBROWSER=", "COPYTEXTCLIP=",  "TEXTMEUSER=",   "IMAGETEXT=",
    "FTP=",            "ZIP=",           "TEXTDAY=",       "7TEXTCLIP=",    "HTTPDOWNLOAD=",
    "JPGANIMATOR=",    "PAYPAL=",        "SCRIPT=",        "CHECKLIST=",    "FORMFILLER=",
    "MULTIAUDIO=",     "USERMULTIAUDIO="};

constexpr int kOverCount = sizeof kOver / sizeof kOver[0];
constexpr int kClickCount = sizeof kClick / sizeof kClick[0];

// The part between a begin marker and the first end marker, in 1-based
// character positions as the action language counts them: it starts `skip`
// characters after the begin marker's position (at character `skip` when there
// is none) and ends just before the end marker (at the line's end when there is
// none). Books rely on these exact edges, absent markers included.
std::string PartBetween(const std::string& line, const char* begin, size_t skip, const char* end) {
  size_t b = base::Pos(begin, line);      // 1-based, 0 when absent
  size_t e = base::Pos(end, line);        // 1-based, 0 when absent
  long start = static_cast<long>(b + skip);       // 1-based first character
  long stop = e ? static_cast<long>(e) : 0;       // one past the last character
  long length = stop - start;
  if (length < 1) return {};
  return line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

int KindOf(const std::string& text, const char* const* table, int count) {
  for (int k = 0; k < count; ++k) {
    const char* kw = table[k];
    if (*kw && base::StartsWith(text, kw)) return k;
  }
  return -1;
}

std::string ParamOf(const std::string& text) {
  size_t eq = text.find('=');
  return eq == std::string::npos ? text : text.substr(eq + 1);
}

int PositionAfter(const std::string& line, const char* marker) {
  size_t p = line.find(marker);
  if (p == std::string::npos) return -1;
  size_t at = p + std::char_traits<char>::length(marker);
  if (at >= line.size()) return -1;
  char c = line[at];
  return (c >= '0' && c <= '9') ? c - '0' : -1;
}

bool ReadShapeNumbers(const std::string& rest, int n[4]) {
  std::string r = rest;
  for (int i = 0; i < 4; ++i) {
    std::string field;
    if (i < 3) {
      size_t comma = r.find(',');
      field = comma == std::string::npos ? r : r.substr(0, comma);
      r = comma == std::string::npos ? std::string() : r.substr(comma + 1);
    } else {
      field = r;
    }
    n[i] = base::StrToIntDef(field, -1);
    if (n[i] == -1) return false;
  }
  return true;
}

}  // namespace

const char* OverKeyword(int kind) { return kind >= 0 && kind < kOverCount ? kOver[kind] : ""; }
const char* ClickKeyword(int kind) { return kind >= 0 && kind < kClickCount ? kClick[kind] : ""; }

ActionParameters GetActionParameters(const std::string& line) {
  ActionParameters a;
  if (line.size() > kMaxActionLineBytes) return a;
  std::string over = PartBetween(line, "BEGINOVER:", 10, ":ENDOVER");
  a.overKind = KindOf(over, kOver, kOverCount);
  a.overParam = ParamOf(over);
  a.overPos = PositionAfter(line, "OVERPOS:");
  std::string click = PartBetween(line, "BEGINCLICK:", 11, ":ENDCLICK");
  a.clickKind = KindOf(click, kClick, kClickCount);
  a.clickParam = ParamOf(click);
  a.clickPos = PositionAfter(line, "CLICKPOS:");
  return a;
}

std::vector<Hotspot> ParseHotspots(const base::StringList& lines) {
  std::vector<Hotspot> out;
  for (size_t k = 0; 2 * k + 1 < lines.size(); ++k) {
    const std::string& action = lines[2 * k];
    const std::string& shape = lines[2 * k + 1];
    if (action.size() > kMaxActionLineBytes) continue;
    Hotspot h;
    h.action = action;
    int n[4];
    if (base::StartsWith(shape, "RECT:")) {
      if (!ReadShapeNumbers(shape.substr(5), n)) continue;
      h.shape = HotspotShape::Rect;
      h.left = n[0];
      h.top = n[1];
      h.width = n[2];
      h.height = n[3];
    } else if (base::StartsWith(shape, "ELLIPSE:")) {
      if (!ReadShapeNumbers(shape.substr(8), n)) continue;
      h.shape = HotspotShape::Ellipse;
      // Halves round down, as an integer division of the original does for
      // the sizes books use; negative sizes are skipped above only at -1.
      h.left = n[0] - n[2] / 2;
      h.top = n[1] - n[3] / 2;
      h.width = n[2];
      h.height = n[3];
    } else {
      continue;
    }
    out.push_back(std::move(h));
  }
  return out;
}

bool HotspotContains(const Hotspot& h, int x, int y) {
  if (h.width <= 0 || h.height <= 0) return false;
  if (x < h.left || y < h.top || x >= h.left + h.width || y >= h.top + h.height) return false;
  if (h.shape == HotspotShape::Rect) return true;
  // The ellipse inscribed in [left, left+w) x [top, top+h), tested at the
  // pixel centre.
  double rx = h.width / 2.0, ry = h.height / 2.0;
  double dx = (x + 0.5 - h.left) - rx, dy = (y + 0.5 - h.top) - ry;
  return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
}

}  // namespace book
