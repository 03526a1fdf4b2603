// The Flash preview's parameter and its table of video-sharing sites.
#include "media/formats/flashfile.h"

#include <cctype>

#include "base/cp1252.h"
#include "base/cutting.h"
#include "base/filenames.h"
#include "base/numbers.h"
#include "base/strings.h"

namespace media {

TFlashFile ParseFlashFile(std::string_view param) {
  TFlashFile f;
  std::string rest(param);
  f.Mode = base::TakeField(rest);
  std::string size = base::LowerCase(base::TakeField(rest));
  f.Source = base::TakeField(rest);
  f.Rest = rest;
  size_t x = size.find('x');
  if (x == std::string::npos) {
    f.Width = 425;
    f.Height = base::StrToIntDef(size, 355);
  } else {
    f.Width = base::StrToIntDef(std::string_view(size).substr(0, x), 425);
    f.Height = base::StrToIntDef(std::string_view(size).substr(x + 1), 355);
  }
  return f;
}

std::string FlashKind(std::string_view source) {
  std::string s = base::ReplaceAll(source, "/", "\\");
  return base::LowerCase(base::ExtractFileExt(s));
}

namespace {

// The value of query key `key` ("v=...") up to the next "&" or "#".
std::string QueryValue(std::string_view url, std::string_view key) {
  for (char lead : {'?', '&'}) {
    std::string needle = std::string(1, lead) + std::string(key) + "=";
    size_t at = url.find(needle);
    if (at == std::string_view::npos) continue;
    std::string_view v = url.substr(at + needle.size());
    return std::string(v.substr(0, v.find_first_of("&#")));
  }
  return {};
}

// The last path segment before any query ("/video/x7tgad" -> "x7tgad").
std::string LastSegment(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool SafeId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

// The sites' Flash players are gone; their embeddable pages play the same
// videos in the web view. Sites without one keep the page address.
std::string YouTubePlayer(std::string_view url) {
  std::string id = QueryValue(url, "v");
  if (id.empty()) id = LastSegment(url);
  return SafeId(id) ? "https://www.youtube-nocookie.com/embed/" + id + "?autoplay=1" : std::string();
}

std::string DailymotionPlayer(std::string_view url) {
  std::string id = LastSegment(url);
  id = id.substr(0, id.find('_'));  // "/video/x7tgad_title" -> "x7tgad"
  return SafeId(id) ? "https://www.dailymotion.com/embed/video/" + id + "?autoplay=1" : std::string();
}

std::string KeepPage(std::string_view) { return {}; }

const VideoSite kSites[] = {
    {"youtube.com", 425, 355, YouTubePlayer},
    {"myspace.com", 430, 346, KeepPage},
    {"dailymotion.com", 420, 328, DailymotionPlayer},
    {"video.google.com", 400, 326, KeepPage},
    {"metacafe.com", 400, 345, KeepPage},
    {"revver.com", 480, 392, KeepPage},
};

}  // namespace

const VideoSite* VideoSites(size_t& count) {
  count = std::size(kSites);
  return kSites;
}

const VideoSite* FindVideoSite(std::string_view source) {
  std::string lower = base::LowerCase(source);
  for (const VideoSite& s : kSites)
    if (lower.find(s.domain) != std::string::npos) return &s;
  return nullptr;
}

}  // namespace media
