// Advertisement lists: authentication, acceptance, download and rotation.
#include "book/adlist.h"

#include "base/cp1252.h"
#include "book/deadlines.h"
#include "platform/myftp/myftp.h"

namespace book {

namespace {

std::string RemoveFirstWww(std::string_view text) {
  std::string out(text);
  size_t at = base::LowerCase(text).find("www.");
  if (at != std::string::npos) out.erase(at, 4);
  return out;
}

std::string Base64Mime(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  auto put = [&](char c) {
    // The break is written just before the 77th character, not after the 76th, so the output does
    // not end in a line break: 57 input bytes give 76 characters and no break, 58 give 80
    // characters with one.
    if (column == 76) {
      out += "\r\n";
      column = 0;
    }
    out += c;
    ++column;
  };
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Missing tail bytes count as zero bits and show as "=": the single byte "M" gives "TQ==".
    uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
    size_t have = std::min<size_t>(3, bytes.size() - i);
    if (have > 1) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (have > 2) chunk |= static_cast<unsigned char>(bytes[i + 2]);
    put(kAlphabet[(chunk >> 18) & 63]);
    put(kAlphabet[(chunk >> 12) & 63]);
    put(have > 1 ? kAlphabet[(chunk >> 6) & 63] : '=');
    put(have > 2 ? kAlphabet[chunk & 63] : '=');
  }
  return out;
}

std::optional<base::StringList> Accept(std::string_view bytes, std::string_view url, bool test404) {
  if (bytes.empty()) return std::nullopt;
  base::StringList lines = base::SplitLines(bytes);
  if (lines.empty()) return std::nullopt;
  // The test covers the whole body, so a list with "404" in one advertisement's text or URL is
  // refused too.
  if (test404 && base::Trim(bytes).find("404") != std::string::npos) return std::nullopt;
  if (!IsGenuineAdList(lines[0], url)) return std::nullopt;
  // Without the authentication line, index 0 is the first advertisement. A list holding nothing
  // else is accepted and comes back empty.
  lines.erase(lines.begin());
  return lines;
}

}  // namespace

std::string AdAuthEncoding(std::string_view url) { return Base64Mime(RemoveFirstWww(url)); }

bool IsGenuineAdList(std::string_view firstLine, std::string_view url) {
  if (base::LowerCase(firstLine).find("auth=") == std::string::npos) return false;
  // The check above guarantees a "=", so find cannot fail here. The value starts after the line's
  // first "=", which need not be the one in "auth=": "x=auth=abc" yields "auth=abc".
  std::string_view value = firstLine.substr(firstLine.find('=') + 1);
  return base::SameText(AdAuthEncoding(url), RemoveFirstWww(value));
}

std::optional<base::StringList> AcceptDownloadedAdList(std::string_view bytes, std::string_view url) {
  return Accept(bytes, url, true);
}

std::optional<base::StringList> AcceptOfflineAdList(std::string_view bytes, std::string_view url) {
  return Accept(bytes, url, false);
}

bool GetTickerTape(const std::string& url, const std::string& agent, base::StringList& list,
                   const std::function<void()>& processMessages) {
  if (url.empty()) return false;
  myftp::TFtp client(agent);
  client.MaxDownloadBytes = kMaxAdListBytes;
  client.DeadlineMs = Deadlines().startupFetchMs;
  client.OnProcessMessages = processMessages;
  std::string body;
  if (client.HttpGet(url, body) <= 0) return false;
  auto ads = AcceptDownloadedAdList(body, url);
  if (!ads) return false;
  // The list is replaced only after the body has been accepted, so an earlier return leaves the
  // caller's list as it was.
  list = std::move(*ads);
  return true;
}

bool IsWebUrl(std::string_view url) {
  std::string lower = base::LowerCase(url.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool AdState::GetAdl(const std::string& agent, const std::function<void()>& processMessages) {
  if (!GetTickerTape(AdListUrl, agent, AdList, processMessages)) return false;
  // The new list may be shorter than the old one, so the rotation restarts. The source changes
  // along with the list because ClickUrl judges the URL by it.
  NextAdIndex = 0;
  source = AdSource::Network;
  return true;
}

bool AdState::UseOfflineList(std::string_view memberBytes) {
  auto ads = AcceptOfflineAdList(memberBytes, AdListUrl);
  if (!ads) return false;
  AdList = std::move(*ads);
  NextAdIndex = 0;
  source = AdSource::Book;
  return true;
}

void AdState::Load(const std::string& agent,
                   const std::function<std::optional<std::string>()>& readOfflineMember,
                   const std::function<void()>& processMessages) {
  // An accepted list without advertisements also counts as success and ends the search here. When
  // both lists fail, the state stays as it was.
  if (GetAdl(agent, processMessages)) return;
  if (!readOfflineMember) return;
  if (auto bytes = readOfflineMember()) UseOfflineList(*bytes);
}

// NextAdIndex names the line to show next. The call copies that line into AdUrl and AdText and
// then advances, so these two keep describing the advertisement on display.
bool AdState::GetNextAd() {
  if (AdList.empty() || NextAdIndex < 0 || NextAdIndex >= static_cast<int>(AdList.size())) return false;
  const std::string& line = AdList[static_cast<size_t>(NextAdIndex)];
  size_t sep = line.find("==");
  if (sep != std::string::npos) {
    AdUrl = line.substr(0, sep);
    AdText = line.substr(sep + 2);
  } else {
    // A line without "==" loses its first character, as lists written for
    // the engine have always been shown.
    AdUrl.clear();
    AdText = line.empty() ? std::string() : line.substr(1);
  }
  ++NextAdIndex;
  // Wrapping here keeps the index in range for the next call: three lines are shown as 0, 1, 2, 0.
  if (NextAdIndex == static_cast<int>(AdList.size())) NextAdIndex = 0;
  return true;
}

std::optional<std::string> AdState::ClickUrl() const {
  // AdUrl is empty before the first GetNextAd and for a line without "==", so a click then opens
  // nothing.
  if (AdList.empty() || AdUrl.empty()) return std::nullopt;
  if (source == AdSource::Network && !IsWebUrl(AdUrl)) return std::nullopt;
  return AdUrl;
}

// Each call with a filled list moves the rotation on, so calling it again to redraw the same
// screen would show another advertisement.
TickerFeed FeedTicker(AdState& ads, const std::string& description) {
  TickerFeed feed;
  if (ads.AdList.empty()) {
    if (description.empty()) return feed;
    feed.visible = true;
    feed.topText = description.substr(0, kMaxTickerTextBytes);
    return feed;
  }
  ads.GetNextAd();
  feed.visible = true;
  feed.topText = ads.AdText.substr(0, kMaxTickerTextBytes);
  feed.hint = kAdHint;
  feed.handCursor = true;
  return feed;
}

}  // namespace book
