/*
 * Fills a TConfig record from the members of a book archive. ReadConfig takes the settings,
 * pictures, background audio and hotspot options in one session, and a missing "settings.dat" is
 * the one absence that makes it fail. ReadPageList builds four parallel lists in which the same
 * index means the same screen, splitting the work over threads for large books. ReadStartAction
 * and ReadBookHasAudio each open a session of their own. Errors thrown while reading reach the
 * caller.
 */
#include "book/config.h"

#include "base/filenames.h"
#include "base/numbers.h"
#include "book/actions.h"
#include "book/bookarchive.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace book {
namespace {

// A value of 300 bytes comes back as its first 256; the cut counts bytes, not characters.
std::string Caption(const base::StringList& s, const std::string& key) {
  std::string v = base::ValueOf(s, key);
  if (v.size() > kMaxCaptionBytes) v.resize(kMaxCaptionBytes);
  return v;
}

// A value that names something: whole or not at all.
std::string Name(std::string v) {
  if (v.size() > kMaxSettingBytes) v.clear();
  return v;
}

std::string Name(const base::StringList& s, const std::string& key) { return Name(base::ValueOf(s, key)); }

// The suffix completes each key, so "Title" reads "ColorTitle", "SizeTitle", "NameTitle" and so
// on. An overlong font name comes back empty from Name and so ends as "arial", just like a missing
// one.
void ReadFont(const base::StringList& s, const char* suffix, int32_t defaultSize, LabelFont& f) {
  std::string sfx(suffix);
  f.color = base::StrToIntDef(base::ValueOf(s, "Color" + sfx), 0);
  f.size = base::StrToIntDef(base::ValueOf(s, "Size" + sfx), defaultSize);
  f.name = Name(s, "Name" + sfx);
  if (f.name.empty()) f.name = "arial";
  // Cleared first because the lines below only switch styles on; without this a second read would
  // keep the styles of the first.
  f.style = {};
  if (base::StrToIntDef(base::ValueOf(s, "Bold" + sfx), 0) != 0) f.style.bold = true;
  if (base::StrToIntDef(base::ValueOf(s, "Italic" + sfx), 0) != 0) f.style.italic = true;
  if (base::StrToIntDef(base::ValueOf(s, "Underline" + sfx), 0) != 0) f.style.underline = true;
}

// An empty list cannot tell a missing member from an empty one, so `present` does. Callers that
// reuse one variable must test it before the next call.
base::StringList ReadLines(BookArchive::Session& s, const std::string& name, bool& present) {
  std::string bytes;
  present = s.Read(name, bytes);
  return base::SplitLines(bytes);
}

}  // namespace

bool IsFlag(const std::string& value) { return value == "YES"; }

// A false return leaves the record untouched; an exception further down leaves it partly filled.
bool ReadConfig(const BookArchive& book, TConfig& c, ConfigExtras& extras,
                const std::function<void(TConfig&, const std::string&, bool)>& runAdvertisements) {
  BookArchive::Session s(book);
  bool present = false;
  base::StringList set = ReadLines(s, "settings.dat", present);
  if (!present) return false;

  c.BookTitle = Caption(set, "BookTitle");
  c.BookSubTitle = Caption(set, "BookSubTitle");
  c.BookVersion = Caption(set, "BookVersion");
  c.BookCopyright = Caption(set, "BookCopyright");
  c.BookPassword = base::ValueOf(set, "BookPassword");
  c.BookMainBannerUrl = Name(set, "BookMainBannerUrl");
  c.BookAboutBannerUrl = Name(set, "BookAboutBannerUrl");
  c.BookAutoSlide = IsFlag(base::ValueOf(set, "BookAutoSlide"));
  c.BookSlideDelay = base::StrToIntDef(base::ValueOf(set, "BookSlideDelay"), 0);
  c.BookMatchAudio = IsFlag(base::ValueOf(set, "BookMatchAudio"));
  c.BookAutoPlayBGAudio = IsFlag(base::ValueOf(set, "BookAutoPlayBGAudio"));
  ReadFont(set, "Title", 24, c.Title);
  ReadFont(set, "SubTitle", 20, c.SubTitle);
  ReadFont(set, "Version", 20, c.Version);
  ReadFont(set, "Copyright", 20, c.Copyright);
  // On unless the text is exactly "FALSE", so a missing key leaves transitions on, the reverse of
  // IsFlag.
  c.TransitionEffects = base::ValueOf(set, "TransitionEffects") != "FALSE";

  base::StringList exitUp = ReadLines(s, "exitupurl.txt", present);
  if (present) extras.exitUpUrl = Name(exitUp, "ExitUpURL");

  // The results are not checked because a book may lack these pictures.
  s.Read("br_mainbanner.jpg", extras.mainBanner);
  s.Read("br_softart.jpg", extras.softArt);
  s.Read("br_aboutbanner.jpg", c.AboutBanner);
  s.Read("br_logo.jpg", c.AboutLogo);

  auto bg = std::make_unique<base::MemoryStream>();
  if (s.Extract("br_bgaudio.ogg", *bg)) {
    // Rewound so that playback starts at the first byte, not where extraction stopped.
    bg->SetPosition(0);
    c.BGAudioStream = std::move(bg);
  } else {
    c.BGAudioStream.reset();
    // Overrules the flag read above, so that it is never set without a stream to play.
    c.BookAutoPlayBGAudio = false;
  }

  c.AdListUrl.clear();
  c.AdList.clear();
  c.NextAdIndex = 0;
  std::string adl;
  if (s.Read("adl.ini", adl)) c.AdListUrl = Name(base::Trim(adl));
  std::string offline;
  bool hasOffline = s.Read("vorplank.tap", offline);
  // Runs after the reset above, with AdListUrl already filled in, so the callback starts from an
  // empty list and index 0.
  if (runAdvertisements) runAdvertisements(c, offline, hasOffline);

  // Set before "hotspot.cfg" is looked for, so a book without it gets these values and not older
  // ones. In the 0x00BBGGRR layout 255 is pure red and 0xFF0000 pure blue.
  c.HotspotOutLine = false;
  c.HotspotInactiveColor = 255;
  c.HotspotActiveColor = 0xFF0000;
  c.HotspotToolTips = false;
  base::StringList hs = ReadLines(s, "hotspot.cfg", present);
  if (present) {
    c.HotspotOutLine = IsFlag(base::ValueOf(hs, "OutLine"));
    c.HotspotToolTips = IsFlag(base::ValueOf(hs, "ToolTips"));
    std::string inactive = base::ValueOf(hs, "Inactive");
    if (!inactive.empty()) c.HotspotInactiveColor = base::StrToIntDef(inactive, 255);
    std::string active = base::ValueOf(hs, "Active");
    if (!active.empty()) c.HotspotActiveColor = base::StrToIntDef(active, 0xFF0000);
  }
  return true;
}

namespace {

// What the table of screens and the screen passwords take from a screen's
// ".cfg" member.
struct PageEntry {
  std::string toc, group, password;
};

// Fills out[from] up to but not including out[to]. `out` must already have one entry per page:
// nothing is appended, which lets several threads write to separate runs of the same vector
// without a lock.
void ReadPageEntries(BookArchive::Session& s, const base::StringList& pages, bool fromOrder, size_t from, size_t to,
                     std::vector<PageEntry>& out) {
  std::string cfg;
  for (size_t i = from; i < to; ++i) {
    const std::string& page = pages[i];
    PageEntry& e = out[i];
    if (s.Read(base::ChangeFileExt(page, ".cfg"), cfg)) {
      auto lines = base::SplitLines(cfg);
      e.toc = Caption(lines, "TocEntry");
      e.group = Caption(lines, "Group");
      e.password = base::ValueOf(lines, "Password");
      // A blank entry is replaced by the page's name only when "pageorder.dat" gave the pages;
      // otherwise it stays blank. A page without a ".cfg" gets its name either way.
      if (e.toc.empty() && fromOrder) e.toc = base::NameWithoutExt(page);
    } else {
      e.toc = base::NameWithoutExt(page);
    }
    // Caption has already cut the entries it read; this cuts names taken from the file name.
    if (e.toc.size() > kMaxCaptionBytes) e.toc.resize(kMaxCaptionBytes);
  }
}

// Books of this many screens have their screens' settings read on several
// threads, each with its own session, in runs of screens side by side.
constexpr size_t kPagesPerThread = 1000;
constexpr unsigned kMaxPageThreads = 4;

}  // namespace

void ReadPageList(const BookArchive& book, TConfig& c) {
  BookArchive::Session s(book);
  c.PageNames.clear();
  c.TocEntries.clear();
  c.TocGroups.clear();
  c.PagePasswords.clear();
  std::string order;
  bool fromOrder = s.Read("pageorder.dat", order);
  if (fromOrder) {
    c.PageNames = base::SplitLines(order);
  } else {
    s.ForEach("*.kzv", [&](const std::string& name) { c.PageNames.push_back(name); });
  }
  const size_t count = c.PageNames.size();
  std::vector<PageEntry> entries(count);
  // 2500 screens on eight cores give min(2, 4, 8) = 2 threads; fewer than 2000 screens give 1 or 0
  // and are read right here. hardware_concurrency may return 0 when it does not know, hence the
  // floor of 1.
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(
      {count / kPagesPerThread, kMaxPageThreads, std::max(1u, std::thread::hardware_concurrency())}));
  if (threads <= 1) {
    ReadPageEntries(s, c.PageNames, fromOrder, 0, count, entries);
  } else {
    // The first run here, the others on threads. A member that cannot be
    // read ends the reading with the error of the first such screen, as
    // reading them in order would.
    const size_t per = (count + threads - 1) / threads;
    std::vector<std::exception_ptr> errors(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
      workers.emplace_back([&, t] {
        // An exception leaving a thread's function would end the program, so it is kept in this
        // thread's own slot until after the join.
        try {
          BookArchive::Session own(book);
          // `per` is rounded up, so the last run must be capped: 5003 screens on 4 threads give
          // runs of 1251, and the last goes from 3753 to 5003 instead of 5004.
          ReadPageEntries(own, c.PageNames, fromOrder, std::min(count, t * per), std::min(count, (t + 1) * per),
                          entries);
        } catch (...) {
          errors[t] = std::current_exception();
        }
      });
    }
    // Caught here as well, because leaving with unjoined threads would end the program.
    try {
      ReadPageEntries(s, c.PageNames, fromOrder, 0, std::min(count, per), entries);
    } catch (...) {
      errors[0] = std::current_exception();
    }
    // Neither `entries` nor `errors` may be read before every worker has finished.
    for (auto& w : workers) w.join();
    for (const auto& e : errors)
      if (e) std::rethrow_exception(e);
  }
  c.TocEntries.reserve(count);
  c.TocGroups.reserve(count);
  c.PagePasswords.reserve(count);
  // Screens without a ".cfg" still add an empty group and password, which keeps the lists as long
  // as PageNames.
  for (auto& e : entries) {
    c.TocEntries.push_back(std::move(e.toc));
    c.TocGroups.push_back(std::move(e.group));
    c.PagePasswords.push_back(std::move(e.password));
  }
}

void ReadStartAction(const BookArchive& book, TConfig& c) {
  BookArchive::Session s(book);
  std::string text;
  if (!s.Read("startaction.act", text)) return;
  // An action line longer than any action needs is no action.
  std::string action = base::Trim(text);
  // An overlong line leaves StartAction as it was, the same as a missing member.
  if (action.size() <= kMaxActionLineBytes) c.StartAction = std::move(action);
}

bool ReadBookHasAudio(const BookArchive& book) {
  BookArchive::Session s(book);
  return s.Has("hasaudio.txt") || s.Has("*.ogg");
}

}  // namespace book
