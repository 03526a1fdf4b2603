// Exit-up and web-page change checks; the rules are in changecheck.h.
#include "book/changecheck.h"

#include <cstdio>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/numbers.h"
#include "base/streams.h"
#include "base/strings.h"
#include "platform/myftp/myftp.h"

namespace book {

namespace {

std::string HostOf(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  // A bracketed IPv6 address contains colons, so it is cut at its "]" and not at the first ":":
  // "[::1]:80" gives "[::1]". Without a "]" the result is empty.
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

enum class Fetched { NoFile, Cancelled, Text };

// Downloads `url` to `name` in the temporary folder and gives its trimmed
// text (empty for an error page, which is never a page). The file is deleted
// after reading.
Fetched DownloadText(const std::string& url, const std::string& name, const CheckContext& context,
                     std::string& text) {
  if (context.tempFolder.empty()) return Fetched::NoFile;
  std::string path = base::JoinPath(context.tempFolder, name);
  myftp::TFtp client(context.agent);
  client.StallTimeoutSeconds = context.stallTimeoutSeconds;
  client.MaxDownloadBytes = kMaxCheckedPageBytes;
  client.DeadlineMs = context.deadlineMs;
  // Runs during the transfer. Messages are processed before the question is asked, so a
  // cancellation they bring takes effect in the same round.
  client.OnProcessMessages = [&client, &context] {
    if (context.processMessages) context.processMessages();
    if (context.cancelled && context.cancelled()) client.AbortTransfer();
  };
  std::remove(path.c_str());  // never read a page left from an earlier run
  if (context.cancelled && context.cancelled()) return Fetched::Cancelled;
  // The outcome is judged below by Aborted, the file and the status, not by this call's result.
  client.HttpDownload(url, path);
  // Tested before the file is read, so a cancelled transfer is not judged by whatever text had
  // arrived.
  if (client.Aborted()) return Fetched::Cancelled;
  std::string bytes;
  if (!base::ReadWholeFile(path, bytes)) return Fetched::NoFile;
  std::remove(path.c_str());
  // An error status still returns Text, but with an empty string that fails IsWebPage.
  // CheckWebPage then reports Down, while CheckExitUp reports NoChanges.
  text = client.HttpStatus() >= 400 ? std::string() : base::Trim(bytes);
  return Fetched::Text;
}

}  // namespace

bool IsWebPage(std::string_view trimmedText) {
  // Any "404" disqualifies the text, even inside a longer number such as 14045.
  if (trimmedText.find("404") != std::string_view::npos) return false;
  std::string lower = base::LowerCase(trimmedText);
  // "<body" is matched without its ">" so that a tag with attributes passes.
  return lower.find("<body") != std::string::npos && lower.find("</body") != std::string::npos;
}

int64_t ChangePercent(int64_t n, int64_t b) {
  // Avoids dividing by zero and makes a first check, with no stored length, count as a change.
  if (b == 0) return 100;
  long double difference = static_cast<long double>(n > b ? n - b : b - n);
  long double percent = (100.0L / static_cast<long double>(b)) * difference;
  return base::RoundHalfEven(percent);
}

// The percentage is already rounded, so the real threshold is 9.5: with 800 stored, 876 bytes give
// 9.5, which rounds to 10 and counts, while 875 give 9.375, which rounds to 9 and does not.
bool PageChanged(int64_t n, int64_t b) { return ChangePercent(n, b) >= 10; }

int64_t ReadStoredLength(const std::string& path) {
  std::string text;
  // Text over 64 bytes is taken as malformed. The resulting 0 makes the next valid page count as
  // changed.
  if (!base::ReadWholeFile(path, text) || text.size() > 64) return 0;
  return base::StrToIntDef(base::Trim(text), 0);
}

bool StoreLength(const std::string& path, int64_t n) {
  return base::WriteWholeFile(path, std::to_string(n) + "\r\n");
}

std::string WebCheckStateName(std::string_view executablePath) {
  return "~Vantle_" + base::NameWithoutExt(executablePath) + "_webcheck.dat";
}

bool CanReach(const std::string& url) {
  std::string host = base::LowerCase(HostOf(url));
  // Loopback needs no network, so it is decided before asking for one. HostOf has already removed
  // the port, so "localhost:8080" matches too.
  if (host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0) return true;
  return myftp::TFtp::InternetAvailable();
}

ExitUpResult CheckExitUp(const std::string& exitUpUrl, const CheckContext& context, std::string* page) {
  // An empty online function skips the test and goes straight to the download.
  if (context.online && !context.online(exitUpUrl)) return ExitUpResult::Offline;
  std::string text;
  Fetched fetched = DownloadText(exitUpUrl, kExitCheckPage, context, text);
  if (fetched == Fetched::Cancelled) return ExitUpResult::Cancelled;
  if (fetched == Fetched::NoFile) return ExitUpResult::NoChanges;
  if (!IsWebPage(text)) return ExitUpResult::NoChanges;
  std::string state = base::JoinPath(context.appDataFolder, kExitUpStateFile);
  int64_t n = static_cast<int64_t>(text.size());
  // An uncounted change leaves the stored length alone, so small edits add up: with 800 stored,
  // 850 bytes are 6 percent and pass unreported, but a later 900 is 12 percent of the same 800 and
  // counts.
  if (!PageChanged(n, ReadStoredLength(state))) return ExitUpResult::NoChanges;
  StoreLength(state, n);
  // The move empties text, so its length must be taken before this.
  if (page) *page = std::move(text);
  return ExitUpResult::Changed;
}

WebCheckResult CheckWebPage(const std::string& url, const std::string& executablePath,
                            const CheckContext& context) {
  using Kind = WebCheckResult::Kind;
  WebCheckResult result;
  if (url.empty() || base::LowerCase(url).rfind("http://", 0) != 0) return result;
  // The kind is set ahead of each test, so an early return already carries the right outcome.
  result.kind = Kind::Offline;
  if (context.online && !context.online(url)) return result;
  std::string text;
  Fetched fetched = DownloadText(url, kWebCheckPage, context, text);
  result.kind = fetched == Fetched::Cancelled ? Kind::Cancelled : Kind::NoFile;
  if (fetched != Fetched::Text) return result;
  if (!IsWebPage(text)) {
    result.kind = Kind::Down;
    result.message = "The Web Page (or file) at\r\n" + url + "\r\nappear to be down?";
    result.flags = 4;
    return result;
  }
  // The state file is named after the executable and not the URL, so checks of different URLs from
  // one executable compare against the same stored length.
  std::string state = base::JoinPath(context.appDataFolder, WebCheckStateName(executablePath));
  int64_t n = static_cast<int64_t>(text.size());
  result.kind = Kind::Unchanged;
  if (!PageChanged(n, ReadStoredLength(state))) return result;
  StoreLength(state, n);
  result.kind = Kind::Changed;
  result.message = "The Web Page (or file) at\r\n" + url + "\r\nhas changed. Would you like to see it?";
  result.flags = 3;
  return result;
}

}  // namespace book
