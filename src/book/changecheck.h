// The two checks that download a web page and decide by its length whether
// it changed since it was last reported: the exit-up check when the engine
// closes, and the "WEBFILECHECK=" action. No Qt: the main form shows the note
// window, the message box, the browser window and the web-check dialog from
// the outcome these functions return.
//
// Rules, shared by both checks:
//  1. The downloaded text, trimmed, is a page only when it contains no "404"
//     and, lower-cased, contains both "<body" and "</body".
//  2. n is the trimmed text's length in bytes; b is the whole number stored in
//     the check's state file (0 when the file is missing or malformed).
//  3. The change in percent is 100 when b is 0, otherwise (100 / b) * |n - b|
//     in long double, in that order, rounded to the nearest whole number with
//     exact halves going to the even neighbour.
//  4. A change of 10 percent or more counts; only a counted change stores n.
//  5. An answer with an error status (a server error, a missing page) is no
//     page, whatever its body holds.
//  6. The download ends after `deadlineMs` as a whole, and at once when
//     `cancelled` says so (the reader closed the busy window): a cancelled
//     check stores nothing and reports nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "book/deadlines.h"

namespace book {

constexpr const char* kExitUpStateFile = "Vantle.update";
constexpr const char* kExitCheckPage = "~exitcheck.htm";
constexpr const char* kWebCheckPage = "~webcheck.htm";
constexpr const char* kNoChangesText = "No Changes or Information Found";
// The largest page the checks read.
constexpr int64_t kMaxCheckedPageBytes = 16 << 20;

bool IsWebPage(std::string_view trimmedText);
int64_t ChangePercent(int64_t n, int64_t b);
bool PageChanged(int64_t n, int64_t b);

// The stored length, 0 when the file is missing or malformed.
int64_t ReadStoredLength(const std::string& path);
bool StoreLength(const std::string& path, int64_t n);

// "~Vantle_" + the executable's name without folder and extension + "_webcheck.dat".
std::string WebCheckStateName(std::string_view executablePath);

// True when a check of `url` can reach its server: a loopback host always,
// any other when the machine has a network.
bool CanReach(const std::string& url);

struct CheckContext {
  std::string agent;          // the engine's internet agent
  std::string appDataFolder;  // where the state files live
  std::string tempFolder;     // a private folder for the downloaded page
  std::function<bool(const std::string& url)> online = CanReach;
  std::function<void()> processMessages;
  std::function<bool()> cancelled;  // asked while the page comes
  int stallTimeoutSeconds = 30;
  int64_t deadlineMs = Deadlines().pageCheckMs;
};

enum class ExitUpResult {
  Offline,    // no network: say nothing
  NoChanges,  // show kNoChangesText
  Changed,    // the new length is stored: show the page in the browser window
  Cancelled,  // the reader closed the note window: say nothing
};

// On Changed, `page` (when given) receives the page as downloaded (trimmed),
// to be shown without fetching it again.
ExitUpResult CheckExitUp(const std::string& exitUpUrl, const CheckContext& context, std::string* page = nullptr);

struct WebCheckResult {
  enum class Kind {
    Ignored,    // not an http:// URL: nothing happens
    Offline,    // no network: silent
    NoFile,     // the download failed: silent
    Unchanged,  // silent
    Changed,    // the new length is stored: ask with message and flags
    Down,       // not a page: say so with message and flags
    Cancelled,  // the reader ended the check: silent
  };
  Kind kind = Kind::Ignored;
  std::string message;  // for the web-check window, lines joined with CR LF
  int flags = 0;        // 3: "YES"/"No" offer to open; 4: "OK" only
};

WebCheckResult CheckWebPage(const std::string& url, const std::string& executablePath,
                            const CheckContext& context);

}  // namespace book
