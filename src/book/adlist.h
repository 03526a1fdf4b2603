// The advertisement list behind the screen view's ticker: downloading and
// authenticating a list, the offline list from the book, the rotation of one
// advertisement per shown screen, and what the ticker shows and a click
// opens. No Qt: the screen view and the secret page call these and do the
// drawing, the cursor and the opening themselves.
//
// A list is text in lines (CR, LF or CR LF):
//   line 1      "auth=" (any letter case) and, after the line's first "=",
//               the authentication value
//   lines 2..n  one advertisement each: URL "==" text; empty lines count
// It is genuine for URL u when the value, with its first "www." removed,
// equals ignoring letter case the MIME Base64 of u with its first "www."
// removed (a CR LF after every 76 output characters, so only URLs of at most
// 57 bytes can match a one-line value).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/strings.h"

namespace book {

constexpr const char* kOfflineAdListMember = "vorplank.tap";
constexpr const char* kAdHint =
    "Click to see this item. It will open a new window and not affect your eBook.";
// A list bigger than this is not an advertisement list.
constexpr size_t kMaxAdListBytes = 1u << 20;
// The ticker shows at most this much of an advertisement or description.
constexpr size_t kMaxTickerTextBytes = 4096;

// MIME Base64 of `url` with its first "www." (any letter case) removed.
std::string AdAuthEncoding(std::string_view url);

// The authentication rule on a list's first line.
bool IsGenuineAdList(std::string_view firstLine, std::string_view url);

// The advertisements (lines 2 to n) of a downloaded list, or nothing when it
// is empty, contains "404" anywhere, lacks "auth=" in line 1 or is not genuine.
std::optional<base::StringList> AcceptDownloadedAdList(std::string_view bytes, std::string_view url);

// The same for the list stored in the book, which is not tested for "404".
std::optional<base::StringList> AcceptOfflineAdList(std::string_view bytes, std::string_view url);

// Downloads the list at `url` (http, https or ftp). On success `list` holds its
// advertisements and the result is true; otherwise `list` is left alone.
// Failures are silent; an error status is a failure, and the whole download
// ends after Deadlines().startupFetchMs.
bool GetTickerTape(const std::string& url, const std::string& agent, base::StringList& list,
                   const std::function<void()>& processMessages = {});

// True for a URL the engine may open when it came from the network.
bool IsWebUrl(std::string_view url);

enum class AdSource { None, Network, Book };

// The list and the rotation for one run of the engine.
struct AdState {
  std::string AdListUrl;
  base::StringList AdList;
  int NextAdIndex = 0;
  std::string AdText;
  std::string AdUrl;
  AdSource source = AdSource::None;

  // Downloads the list from AdListUrl (an empty URL downloads nothing).
  bool GetAdl(const std::string& agent, const std::function<void()>& processMessages = {});
  // Takes the book's offline list when it passes the rule with AdListUrl.
  bool UseOfflineList(std::string_view memberBytes);
  // The download, and the offline list only when the download failed or was
  // refused. `readOfflineMember` gives the member's bytes when the book has it.
  void Load(const std::string& agent,
            const std::function<std::optional<std::string>()>& readOfflineMember,
            const std::function<void()>& processMessages = {});
  // Moves to the next advertisement; false when there is none.
  bool GetNextAd();
  // What a click on the ticker opens: nothing with an empty list, and a URL
  // from the network only when it is http or https.
  std::optional<std::string> ClickUrl() const;
};

// What the screen view's ticker shows for a screen.
struct TickerFeed {
  bool visible = false;
  std::string topText;
  std::string hint;  // empty: no hint
  bool handCursor = false;
};

// Takes the next advertisement when there is a list; otherwise the screen's
// description, and a hidden ticker when that is empty too. The text is cut
// to kMaxTickerTextBytes.
TickerFeed FeedTicker(AdState& ads, const std::string& description);

}  // namespace book
