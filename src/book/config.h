// The book's configuration and the run-time state the core keeps about it:
// one record, filled once at start-up from the archive's text members.
//
// Parse rules of the members (lists of "name=value" lines):
//   key      the first line whose text before its first "=" equals the key,
//            ignoring case; the value is not trimmed; missing gives "".
//   flag     true only for the exact text "YES".
//   number   a whole number; missing or malformed gives the default.
//   colour   a whole number in the layout 0x00BBGGRR.
//   style    Bold.., Italic.., Underline.. numbers; non-zero switches it on.
//
// Caps: a caption (the title page's four texts, a table-of-screens entry or
// group) keeps its first kMaxCaptionBytes; any other text value its first
// kMaxSettingBytes. A value that names something (a URL, a font) and is
// longer than kMaxSettingBytes is dropped rather than cut, since a cut one
// would name something else. Passwords are compared, never shown, and keep
// their length.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/streams.h"
#include "base/strings.h"

namespace book {

class BookArchive;

constexpr size_t kMaxCaptionBytes = 256;
constexpr size_t kMaxSettingBytes = 4096;

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontStyle&) const = default;
};

struct LabelFont {
  int32_t color = 0;
  int32_t size = 20;
  std::string name = "arial";
  FontStyle style;
};

struct TConfig {
  std::string BookTitle;
  std::string BookSubTitle;
  std::string BookVersion;
  std::string BookCopyright;
  std::string BookPassword;
  std::string BookMainBannerUrl;
  std::string BookAboutBannerUrl;
  bool BookAutoSlide = false;
  int32_t BookSlideDelay = 0;
  bool BookMatchAudio = false;
  bool BookAutoPlayBGAudio = false;
  base::StringList PageNames;
  base::StringList PagePasswords;
  base::StringList PageConfig;
  base::StringList TocEntries;
  base::StringList TocGroups;
  std::string DataFolder;
  LabelFont Title{0, 24, "arial", {}};   // ColorTitle, SizeTitle, NameTitle, StyleTitle
  LabelFont SubTitle;                    // ...SubTitle
  LabelFont Version;                     // ...Version
  LabelFont Copyright;                   // ...Copyright
  std::string AboutBanner;  // JPEG bytes of "br_aboutbanner.jpg"; empty when none
  std::string AboutLogo;    // JPEG bytes of "br_logo.jpg"
  std::string AdListUrl;
  base::StringList AdList;
  int32_t NextAdIndex = 0;
  base::StringList PageActions;
  bool HotspotOutLine = false;
  int32_t HotspotInactiveColor = 255;
  int32_t HotspotActiveColor = 0xFF0000;
  bool HotspotToolTips = false;
  bool TransitionEffects = true;
  std::string StartAction;
  base::StringList MarkerDone;
  std::string MakeFileFolder;
  std::string SearchReplaceFolder;
  std::string AlterSearchFolder;
  std::string AddToFileUserFolder;
  std::unique_ptr<base::MemoryStream> BGAudioStream;
  uint32_t BGAudioHandle = 0;
  std::unique_ptr<base::MemoryStream> PageAudioStream;
  uint32_t PageAudioHandle = 0;
};

// What the configuration read found besides the record: the title page's
// pictures, which belong to the window rather than to the record.
struct ConfigExtras {
  std::string mainBanner;  // JPEG bytes of "br_mainbanner.jpg"
  std::string softArt;     // JPEG bytes of "br_softart.jpg"
  std::string exitUpUrl;   // ExitUpURL of "exitupurl.txt" when not empty
};

bool IsFlag(const std::string& value);

// Fills `config` from "settings.dat" and the optional members, in one archive
// session. False when "settings.dat" is missing. `runAdvertisements` is called
// while the archive is still open (the offline list is read through it).
bool ReadConfig(const BookArchive& book, TConfig& config, ConfigExtras& extras,
                const std::function<void(TConfig&, const std::string& offlineList, bool hasOfflineList)>&
                    runAdvertisements = {});

// Fills PageNames, TocEntries, TocGroups and PagePasswords in one session.
void ReadPageList(const BookArchive& book, TConfig& config);

// StartAction := trimmed "startaction.act"; left as it is when missing.
void ReadStartAction(const BookArchive& book, TConfig& config);

// True when the archive holds "hasaudio.txt" or any "*.ogg" member.
bool ReadBookHasAudio(const BookArchive& book);

}  // namespace book
