// TFtp over libcurl. Every operation runs its transfer through a curl multi
// handle in slices of at most 50 ms, calling the caller's message pump
// between slices and checking the abort flag, so nothing here waits without
// a bound and the caller's window keeps painting.
//
// The FTP connection lives in the session's multi handle between operations;
// curl logs in again by itself when the server has closed it. The server's
// current directory is not trusted across operations: the session keeps the
// absolute path and every operation names it explicitly.
#include "platform/myftp/myftp.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/cp1252.h"
#include "base/utf8.h"
#include "base/numbers.h"
#include "base/savefile.h"

namespace myftp {

namespace {

constexpr long kPollSliceMs = 50;
constexpr size_t kMaxResponseBytes = 32768;
constexpr size_t kMaxResponsesKept = 64;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct EasyDeleter {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number in the first three characters; a reply that does not start with
// one gives 0 rather than an error to the caller.
int CodeOf(const std::string& text) {
  if (text.size() < 3 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[2])) return 0;
  return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

// Characters that would change what an FTP command line or a URL says.
bool HasControlBytes(const std::string& s) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0') return true;
  return false;
}

bool ValidHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (unsigned char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(static_cast<char>(c)) ||
              c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

void ApplyCommon(CURL* easy, const std::string& agent, int stallSeconds, int64_t deadlineMs) {
  long stall = stallSeconds > 0 ? stallSeconds : 30;
  // A server that drips a byte now and then never stalls; only a deadline
  // for the whole operation ends it.
  if (deadlineMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stall);
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
}

// Runs one transfer to its end, pumping between slices. `stopped` is set when
// the abort flag ended it from here.
CURLcode RunTransfer(CURLM* multi, CURL* easy, const std::atomic<bool>& aborted,
                     const std::function<void()>& pump, bool& stopped) {
  stopped = false;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    if (aborted.load()) {
      stopped = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, kPollSliceMs, nullptr);
    if (pump) pump();
  }
  curl_multi_remove_handle(multi, easy);
  return result;
}

std::string Escape(CURL* easy, const std::string& segment) {
  char* e = curl_easy_escape(easy, segment.c_str(), static_cast<int>(segment.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

// Joins a relative path to an absolute folder; an absolute path stands alone.
std::string Resolve(const std::string& folder, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  if (path.empty()) return folder;
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  return out + path;
}

// Commands for the server, each checked before it joins the list: a line
// break or a zero byte in an argument would end the command there and let
// the rest of it (a name from the server, or one typed) stand as a command of
// its own. Nothing with such a byte is sent.
class Commands {
 public:
  bool Add(const std::string& verb, const std::string& argument = {}) {
    if (HasControlBytes(argument)) {
      refused_ = true;
      return false;
    }
    std::string line = argument.empty() ? verb : verb + " " + argument;
    curl_slist* grown = curl_slist_append(list_.get(), line.c_str());
    if (!grown) {
      refused_ = true;
      return false;
    }
    list_.release();
    list_.reset(grown);
    return true;
  }
  bool Refused() const { return refused_; }
  curl_slist* List() const { return list_.get(); }

 private:
  SlistPtr list_;
  bool refused_ = false;
};

// The quoted path of a 257 reply, with doubled quotes undone. Empty when
// there is none, or when it holds a line break or a zero byte: such a name
// is never taken as a folder of ours.
std::string QuotedPath(const std::string& reply) {
  size_t open = reply.find('"');
  if (open == std::string::npos) return {};
  std::string out;
  for (size_t i = open + 1; i < reply.size(); ++i) {
    if (reply[i] == '"') {
      if (i + 1 < reply.size() && reply[i + 1] == '"') {
        out += '"';
        ++i;
      } else {
        return HasControlBytes(out) ? std::string() : out;
      }
    } else {
      out += reply[i];
    }
  }
  return {};
}

// A FEAT reply (211, one feature a line, each after a blank) that names
// UTF8.
bool AnnouncesUtf8(const std::vector<std::string>& replies) {
  for (const std::string& reply : replies) {
    if (CodeOf(reply) != 211) continue;
    size_t at = 0;
    while ((at = reply.find('\n', at)) != std::string::npos) {
      ++at;
      size_t from = reply.find_first_not_of(' ', at);
      if (from == std::string::npos || from == at) continue;
      size_t to = reply.find_first_of("\r\n ", from);
      if (base::SameText(reply.substr(from, to == std::string::npos ? std::string::npos : to - from), "UTF8"))
        return true;
    }
  }
  return false;
}

// A 257 reply whose quoted path holds a line break or a zero byte.
bool HasUnsafePath(const std::string& reply) {
  size_t open = reply.find('"');
  if (open == std::string::npos) return false;
  size_t close = reply.find('"', open + 1);
  while (close != std::string::npos && close + 1 < reply.size() && reply[close + 1] == '"')
    close = reply.find('"', close + 2);
  return HasControlBytes(reply.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

// Replaces the password in a server's text. A long password goes wherever it
// appears; a short one only where it stands as a word of its own, so that a
// password "ok" does not mangle every reply.
}  // namespace

std::string TFtp::Redact(std::string text, const std::string& password) {
  if (password.empty()) return text;
  if (password.size() >= 4) return base::ReplaceAll(text, password, "********");
  auto isWordChar = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
  };
  size_t pos = 0;
  while ((pos = text.find(password, pos)) != std::string::npos) {
    size_t end = pos + password.size();
    bool alone = (pos == 0 || !isWordChar(text[pos - 1])) && (end == text.size() || !isWordChar(text[end]));
    if (alone) {
      text.replace(pos, password.size(), "********");
      pos += 8;
    } else {
      pos = end;
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// The FTP session: the connection cache, the login and the folder we are in.

struct TFtp::Session {
  MultiPtr multi;
  EasyPtr easy;
  std::string host;  // as it goes into a URL
  int port = 21;
  std::string user;
  std::string password;
  bool passive = true;
  std::string cwd = "/";
  std::vector<std::string> replies;  // of the running operation, oldest first
  std::string pending;               // lines of a reply not yet complete

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Session*>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!s->pending.empty()) s->pending += "\r\n";
    if (s->pending.size() + line.size() <= kMaxResponseBytes) s->pending += line;
    bool last = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
                (line.size() == 3 || line[3] == ' ');
    if (last) {
      if (s->replies.size() >= kMaxResponsesKept) s->replies.erase(s->replies.begin());
      s->replies.push_back(std::move(s->pending));
      s->pending.clear();
    }
    return n;
  }

  // Resets the handle for a new operation with the login and the mode.
  void Prepare(const std::string& agent, int stallSeconds, int64_t deadlineMs) {
    CURL* e = easy.get();
    curl_easy_reset(e);
    ApplyCommon(e, agent, stallSeconds, deadlineMs);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Session::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    if (!passive) curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
    replies.clear();
    pending.clear();
  }

  // URL of a folder (with its closing "/") or of a file in it.
  std::string Url(const std::string& folder, const std::string* file = nullptr) {
    std::string url = "ftp://" + host + ":" + std::to_string(port) + "/%2F";
    size_t pos = 0;
    bool first = true;
    while (pos <= folder.size()) {
      size_t end = folder.find('/', pos);
      if (end == std::string::npos) end = folder.size();
      std::string seg = folder.substr(pos, end - pos);
      if (!seg.empty()) {
        if (!first) url += '/';
        url += Escape(easy.get(), seg);
        first = false;
      }
      pos = end + 1;
    }
    url += '/';
    if (file) url += Escape(easy.get(), *file);
    return url;
  }

  std::string LastReply() const { return replies.empty() ? std::string() : replies.back(); }
  // The last reply whose code is `code`, or the last reply.
  std::string ReplyWithCode(int code) const {
    for (auto it = replies.rbegin(); it != replies.rend(); ++it)
      if (CodeOf(*it) == code) return *it;
    return LastReply();
  }
};

struct TFtp::Sink {
  base::FileSaver* file = nullptr;
  std::string* memory = nullptr;
  std::string* head = nullptr;  // the first kHeadBytes of a file's body
  std::string eventName;
  TFtp* owner = nullptr;
  int64_t total = 0;
  bool writeFailed = false;
  bool tooBig = false;
  bool aborted = false;

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t n = size * count;
    // Blocks of at most 2048 bytes, each written, reported and followed by
    // the abort check and the pump.
    for (size_t done = 0; done < n;) {
      size_t len = std::min(kHttpBlockSize, n - done);
      if (s->owner->MaxDownloadBytes > 0 && s->total + static_cast<int64_t>(len) > s->owner->MaxDownloadBytes) {
        s->tooBig = true;
        return 0;
      }
      if (s->file) {
        if (!s->file->Write({data + done, len})) {
          s->writeFailed = true;
          return 0;
        }
        if (s->head && s->head->size() < kHeadBytes)
          s->head->append(data + done, std::min(len, kHeadBytes - s->head->size()));
      } else {
        s->memory->append(data + done, len);
      }
      s->total += static_cast<int64_t>(len);
      done += len;
      if (s->owner->OnHttpDownload) s->owner->OnHttpDownload(s->eventName, s->total);
      if (s->owner->aborted_.load()) {
        s->aborted = true;
        return 0;
      }
      s->owner->Pump();
    }
    return n;
  }
};

// ---------------------------------------------------------------------------

TFtp::TFtp(std::string agent) : agent_(std::move(agent)) { GlobalInit(); }

TFtp::~TFtp() = default;

void TFtp::Pump() {
  if (OnProcessMessages) OnProcessMessages();
}

void TFtp::ClearResponse() {
  responseText_.clear();
  responseCode_ = 0;
}

void TFtp::NoSession() {
  responseText_ = kNoSessionText;
  responseCode_ = -1;
}

std::string TFtp::RedactPassword(std::string text) const {
  return session_ ? Redact(std::move(text), session_->password) : text;
}

// A reply becomes the response only when it says something; an operation
// that got no reply keeps the previous text.
void TFtp::SetResponse(const std::string& text) {
  if (text.empty()) return;
  responseText_ = RedactPassword(text);
  responseCode_ = CodeOf(responseText_);
}

bool TFtp::InternetAvailable() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = a->ifa_flags;
    found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}

bool TFtp::Connect(const std::string& server, const std::string& userName,
                   const std::string& password) {
  aborted_ = false;
  if (session_) Disconnect();
  // A server on this machine needs no network.
  if (!IsLoopbackHost(server) && !InternetAvailable()) {
    ClearResponse();
    return false;
  }
  if (!ValidHost(server) || HasControlBytes(userName) || HasControlBytes(password)) {
    responseText_ = kInvalidNameText;
    responseCode_ = 0;
    return false;
  }
  auto s = std::make_unique<Session>();
  s->multi.reset(curl_multi_init());
  s->easy.reset(curl_easy_init());
  if (!s->multi || !s->easy) {
    NoSession();
    return false;
  }
  s->host = (server.find(':') != std::string::npos && server.front() != '[') ? "[" + server + "]" : server;
  s->port = Port;
  s->user = userName;
  s->password = password;
  s->passive = Passive;
  session_ = std::move(s);

  session_->Prepare(agent_, StallTimeoutSeconds, DeadlineMs);
  std::string url = "ftp://" + session_->host + ":" + std::to_string(session_->port) + "/";
  curl_easy_setopt(session_->easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(session_->easy.get(), CURLOPT_NOBODY, 1L);
  // What the server can do; a server that knows no FEAT is not refused.
  Commands feat;
  feat.Add("*FEAT");
  curl_easy_setopt(session_->easy.get(), CURLOPT_QUOTE, feat.List());
  bool stopped = false;
  CURLcode rc = RunTransfer(session_->multi.get(), session_->easy.get(), aborted_,
                            OnProcessMessages, stopped);
  if (rc != CURLE_OK) {
    SetResponse(session_->LastReply());
    session_.reset();
    return false;
  }
  char* entry = nullptr;
  curl_easy_getinfo(session_->easy.get(), CURLINFO_FTP_ENTRY_PATH, &entry);
  // curl read the entry path from the same kind of reply; the one it gives
  // may have been cut at a zero byte, so the reply itself is asked too.
  if ((entry && HasControlBytes(entry)) || HasUnsafePath(session_->ReplyWithCode(257))) {
    responseText_ = kUnsafeNameText;
    responseCode_ = 0;
    session_.reset();
    return false;
  }
  session_->cwd = (entry && *entry == '/') ? entry : "/";
  const std::string loggedIn = session_->ReplyWithCode(230);
  utf8_ = AnnouncesUtf8(session_->replies);
  if (utf8_) {
    // Servers that announce UTF-8 names may still wait to be asked for them.
    session_->Prepare(agent_, StallTimeoutSeconds, DeadlineMs);
    Commands opts;
    opts.Add("*OPTS", "UTF8 ON");
    curl_easy_setopt(session_->easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(session_->easy.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(session_->easy.get(), CURLOPT_QUOTE, opts.List());
    RunTransfer(session_->multi.get(), session_->easy.get(), aborted_, OnProcessMessages, stopped);
  }
  SetResponse(loggedIn);
  connected_ = true;
  return true;
}

std::string TFtp::NameToText(const std::string& name) const {
  return utf8_ || base::IsUtf8(name) ? name : base::Cp1252ToUtf8(name);
}

std::string TFtp::TextToName(const std::string& text) const {
  return utf8_ ? text : base::Utf8ToCp1252(text);
}

void TFtp::Disconnect() {
  if (session_) {
    NoSession();
    session_.reset();  // curl says QUIT and closes the connection
  }
  connected_ = false;
  utf8_ = false;
}

std::string TFtp::GetRemoteDir() {
  aborted_ = false;
  if (!session_) {
    NoSession();
    return {};
  }
  Session& s = *session_;
  s.Prepare(agent_, StallTimeoutSeconds, DeadlineMs);
  Commands quote;
  if (!quote.Add("CWD", s.cwd) || !quote.Add("PWD")) {
    responseText_ = kUnsafeNameText;
    responseCode_ = 0;
    return {};
  }
  std::string url = s.Url("/");
  curl_easy_setopt(s.easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.easy.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(s.easy.get(), CURLOPT_QUOTE, quote.List());
  bool stopped = false;
  CURLcode rc = RunTransfer(s.multi.get(), s.easy.get(), aborted_, OnProcessMessages, stopped);
  std::string reply = s.ReplyWithCode(257);
  SetResponse(reply);
  if (rc != CURLE_OK || CodeOf(reply) != 257) return {};
  if (HasUnsafePath(reply)) {
    responseText_ = kUnsafeNameText;
    responseCode_ = 0;
    return {};
  }
  std::string dir = QuotedPath(reply);
  if (!dir.empty()) s.cwd = dir;
  return dir;
}

bool TFtp::ChangeRemoteDir(const std::string& directory) {
  aborted_ = false;
  if (!session_) {
    NoSession();
    return false;
  }
  if (HasControlBytes(directory) || directory.empty()) {
    responseText_ = kInvalidNameText;
    responseCode_ = 0;
    return false;
  }
  Session& s = *session_;
  s.Prepare(agent_, StallTimeoutSeconds, DeadlineMs);
  Commands quote;
  if (!quote.Add("CWD", s.cwd) || !quote.Add("CWD", directory) || !quote.Add("PWD")) {
    responseText_ = kUnsafeNameText;
    responseCode_ = 0;
    return false;
  }
  std::string url = s.Url("/");
  curl_easy_setopt(s.easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.easy.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(s.easy.get(), CURLOPT_QUOTE, quote.List());
  bool stopped = false;
  CURLcode rc = RunTransfer(s.multi.get(), s.easy.get(), aborted_, OnProcessMessages, stopped);
  if (rc != CURLE_OK) {
    SetResponse(s.LastReply());
    return false;
  }
  if (HasUnsafePath(s.ReplyWithCode(257))) {
    responseText_ = kUnsafeNameText;
    responseCode_ = 0;
    return false;
  }
  std::string pwd = QuotedPath(s.ReplyWithCode(257));
  if (!pwd.empty()) s.cwd = pwd;
  // The reply to the change itself: the one before PWD's.
  std::string reply = s.replies.size() >= 2 ? s.replies[s.replies.size() - 2] : s.LastReply();
  SetResponse(reply);
  return true;
}

bool TFtp::ListDirs(const std::string& mask, base::StringList& list, bool reload) {
  (void)reload;  // nothing is cached between listings
  return List(mask, &list, nullptr);
}

bool TFtp::ListFiles(const std::string& mask, base::StringList& list) { return List(mask, nullptr, &list); }

bool TFtp::ListEntries(const std::string& mask, base::StringList& dirs, base::StringList& files) {
  return List(mask, &dirs, &files);
}

namespace {

// The listing as it arrives: each line is parsed as it completes and only
// the names taken are kept, so a listing costs what its names cost.
struct ListingSink {
  ListingReader reader;
  std::function<bool(const FindData&)> onEntry;  // false: stop
  size_t received = 0;
  bool tooLarge = false;
  bool stopped = false;

  static size_t OnBytes(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<ListingSink*>(user);
    const size_t n = size * count;
    if (s->received + n > kMaxListingBytes) {
      s->tooLarge = true;
      return 0;
    }
    s->received += n;
    s->reader.Feed(std::string_view(data, n), [s](const FindData& e) {
      if (!s->stopped && !s->onEntry(e)) s->stopped = true;
    });
    return s->stopped ? 0 : n;
  }
};

// Why a listing that got no reply of the server's own to tell it failed.
const char* ListingFailure(CURLcode rc) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return kListingTimedOutText;
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_PORT_FAILED:
      return kDataConnectionText;
    default: return nullptr;
  }
}

}  // namespace

bool TFtp::List(const std::string& mask, base::StringList* dirs, base::StringList* files) {
  aborted_ = false;
  listFailed_ = false;
  if (!session_) {
    NoSession();
    listFailed_ = true;
    return false;
  }
  if (HasControlBytes(mask)) {
    responseText_ = kInvalidNameText;
    responseCode_ = 0;
    listFailed_ = true;
    return false;
  }
  Session& s = *session_;
  // The mask's folder part picks the folder, its last part filters names.
  size_t slash = mask.rfind('/');
  std::string folderPart = slash == std::string::npos ? std::string() : mask.substr(0, slash);
  std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  std::string folder = (slash == 0) ? std::string("/") : Resolve(s.cwd, folderPart);
  const std::string eventFolder = ExtractRemoteDir(mask);

  base::StringList takenDirs, takenFiles;
  size_t found = 0;
  auto lastPump = std::chrono::steady_clock::now();
  ListingSink sink;
  sink.onEntry = [&](const FindData& entry) {
    if (!MatchesMask(pattern, entry.Name())) return true;
    ++found;
    if (!SymbolicLink(entry)) {
      const std::string name = entry.Name();
      const bool usable = !HasControlBytes(name) && !HasInvalidChars(name);
      if (usable && dirs && entry.IsDirectory() && name[0] != '.') {
        takenDirs.push_back(name);
        if (OnGetFileList) OnGetFileList(eventFolder + "/" + name, 1);
      } else if (usable && files && !entry.IsDirectory()) {
        takenFiles.push_back(name);
        if (OnGetFileList) OnGetFileList(eventFolder + "/" + name, 0);
      }
    }
    if (aborted_.load()) return false;
    // The window is served now and then, not for every one of a million
    // names.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump >= std::chrono::milliseconds(kPollSliceMs)) {
      lastPump = now;
      Pump();
    }
    return !aborted_.load();
  };

  s.Prepare(agent_, StallTimeoutSeconds, DeadlineMs);
  std::string url = s.Url(folder);
  curl_easy_setopt(s.easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.easy.get(), CURLOPT_WRITEFUNCTION, &ListingSink::OnBytes);
  curl_easy_setopt(s.easy.get(), CURLOPT_WRITEDATA, &sink);
  bool stopped = false;
  CURLcode rc = RunTransfer(s.multi.get(), s.easy.get(), aborted_, OnProcessMessages, stopped);
  if (rc == CURLE_OK) sink.reader.Finish([&](const FindData& e) { sink.onEntry(e); });
  if (stopped || sink.stopped || aborted_.load()) {
    SetResponse(s.LastReply());
    listFailed_ = true;
    return false;
  }
  if (sink.tooLarge) {
    responseText_ = kListingTooLargeText;
    responseCode_ = 0;
    listFailed_ = true;
    return false;
  }
  if (rc != CURLE_OK) {
    // A time-out before the first byte is a data connection that never came.
    if (const char* why = rc == CURLE_OPERATION_TIMEDOUT && sink.received == 0 ? kDataConnectionText
                                                                               : ListingFailure(rc)) {
      responseText_ = why;
      responseCode_ = 0;
    } else {
      SetResponse(s.LastReply());
    }
    listFailed_ = true;
    return false;
  }
  if (found == 0) {
    SetResponse(s.LastReply());
    return false;
  }
  if (dirs) dirs->swap(takenDirs);
  if (files) files->swap(takenFiles);
  if (dirs)
    SetResponse(s.LastReply());
  else
    ClearResponse();
  return true;
}

bool TFtp::UploadStream(base::Stream* stream, const std::string& remoteName) {
  aborted_ = false;
  if (!session_) {
    NoSession();
    return false;
  }
  if (!stream) {
    responseText_ = kInvalidStreamText;
    return false;
  }
  if (remoteName.empty() || HasControlBytes(remoteName)) {
    responseText_ = kInvalidNameText;
    responseCode_ = 0;
    return false;
  }
  Session& s = *session_;
  std::string target = Resolve(s.cwd, remoteName);
  size_t slash = target.rfind('/');
  std::string folder = target.substr(0, slash);
  std::string file = target.substr(slash + 1);

  struct Upload {
    TFtp* self;
    base::Stream* stream;
    int64_t total;
    int64_t sent = 0;
    std::vector<char> block;
    static size_t OnRead(char* out, size_t size, size_t count, void* user) {
      auto* u = static_cast<Upload*>(user);
      size_t room = std::min(size * count, u->block.size());
      size_t n = u->stream->Read(u->block.data(), room);
      if (n == 0) return 0;
      std::memcpy(out, u->block.data(), n);
      u->self->Pump();
      if (u->self->aborted_.load()) return CURL_READFUNC_ABORT;
      u->sent += static_cast<int64_t>(n);
      if (u->self->OnUploadProgress) {
        long double percent = static_cast<long double>(u->sent) / u->total * 100.0L;
        u->self->OnUploadProgress(static_cast<int>(base::RoundHalfEven(percent)));
      }
      return n;
    }
  };
  stream->SetPosition(0);
  Upload up{this, stream, stream->Size(), 0, {}};
  up.block.resize(ReceiveBufferSize > 0 ? ReceiveBufferSize : 8192);

  s.Prepare(agent_, StallTimeoutSeconds, DeadlineMs);
  std::string url = s.Url(folder, &file);
  curl_easy_setopt(s.easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.easy.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(s.easy.get(), CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(s.easy.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(up.total));
  curl_easy_setopt(s.easy.get(), CURLOPT_READFUNCTION, &Upload::OnRead);
  curl_easy_setopt(s.easy.get(), CURLOPT_READDATA, &up);
  bool stopped = false;
  CURLcode rc = RunTransfer(s.multi.get(), s.easy.get(), aborted_, OnProcessMessages, stopped);
  SetResponse(s.LastReply());
  return rc == CURLE_OK;
}

// ---------------------------------------------------------------------------
// HTTP

int64_t TFtp::Fetch(const std::string& url, Sink& sink) {
  MultiPtr multi(curl_multi_init());
  EasyPtr easy(curl_easy_init());
  if (!multi || !easy) return kHttpSessionFailed;
  CURL* e = easy.get();
  ApplyCommon(e, agent_, StallTimeoutSeconds, DeadlineMs);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(kHttpBlockSize));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Sink::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  sink.owner = this;
  httpStatus_ = 0;
  bool stopped = false;
  CURLcode rc = RunTransfer(multi.get(), e, aborted_, OnProcessMessages, stopped);
  if (rc == CURLE_OK) {
    // An error page arrived whole, but it is not what was asked for.
    char* scheme = nullptr;
    curl_easy_getinfo(e, CURLINFO_SCHEME, &scheme);
    bool web = scheme && (base::SameText(scheme, "http") || base::SameText(scheme, "https"));
    long status = 0;
    if (web) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    httpStatus_ = static_cast<int>(status);
    return status >= 400 ? kHttpOpenFailed : sink.total;
  }
  if (stopped || sink.aborted) return kHttpAborted;
  if (sink.writeFailed) return kHttpWriteFailed;
  if (sink.tooBig) return kHttpBrokeOff;
  // A redirect to a scheme other than http or https, or a redirect loop,
  // never opened a page.
  if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_TOO_MANY_REDIRECTS) return kHttpOpenFailed;
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  return (status != 0 || sink.total > 0) ? kHttpBrokeOff : kHttpOpenFailed;
}

int64_t TFtp::HttpGet(const std::string& url, std::string& body) {
  std::string data;
  Sink sink;
  sink.memory = &data;
  int64_t result = Fetch(url, sink);
  if (result >= 0) body = std::move(data);
  return result;
}

int64_t TFtp::HttpDownloadInto(const std::string& url, base::FileSaver& saver, const std::string& eventName,
                               std::string& head) {
  head.clear();
  if (!saver.IsOpen()) return kHttpCreateFailed;
  Sink sink;
  sink.file = &saver;
  sink.head = &head;
  sink.eventName = eventName;
  return Fetch(url, sink);
}

int64_t TFtp::HttpDownload(const std::string& url, const std::string& localFile) {
  size_t slash = localFile.rfind('/');
  if (localFile.empty() || slash == localFile.size() - 1) return kHttpCreateFailed;
  base::FileSaver saver(localFile);
  std::string head;
  int64_t result = HttpDownloadInto(url, saver, localFile, head);
  if (result == kHttpCreateFailed) return result;
  // An error page stays for the caller to read, as a "404 not found" page
  // does below, but never in place of a file that was there before.
  const bool there = base::FileExists(localFile);
  if (result == kHttpOpenFailed && httpStatus_ >= 400) {
    if (!there) saver.Commit();
    return result;
  }
  if (result < 0) return result;
  size_t zero = head.find('\0');
  if (zero != std::string::npos) head.resize(zero);
  bool notFound = base::LowerCase(head).find("404 not found") != std::string::npos;
  if (notFound && there) return kHttpOpenFailed;
  if (!saver.Commit()) return kHttpWriteFailed;
  return notFound ? kHttpOpenFailed : result;
}

// ---------------------------------------------------------------------------
// Helpers

bool TFtp::HasInvalidChars(const std::string& name) {
  static constexpr char kInvalid[] = "\"*/:<>?\\|";
  for (char c : name)
    if (std::strchr(kInvalid, c) && c != '\0') return true;
  return false;
}

std::string TFtp::ExtractRemoteDir(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.find('.') == std::string::npos) return path;
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace myftp
