// TFtp: the engine's FTP client (one connection at a time: connect, current
// directory, list, change directory, upload a stream) and its one-call HTTP
// downloader, over libcurl. No Qt: a GUI caller hands in OnProcessMessages,
// which every operation calls between blocks and at least every 50 ms while
// it waits, so the window stays responsive and AbortTransfer can be clicked.
//
// Promises:
//  - every connection carries the agent string given to the constructor and
//    goes out directly, never through a proxy;
//  - no wait is unbounded: connecting gives up after 10 s, a server reply
//    that does not come within StallTimeoutSeconds fails, and so does a
//    transfer that stalls that long (curl averages the speed over a few
//    seconds, so a stall after a burst is noticed up to 5 s later);
//  - a server that keeps sending a byte now and then is cut off only by
//    DeadlineMs, the time the whole operation may take: each caller sets the
//    one that fits its purpose; without one (0) the caller must offer an
//    abort;
//  - an http or https answer with an error status (400 and above) is a
//    failure (kHttpOpenFailed), whatever its body says; HttpStatus tells it;
//  - the FTP password is never part of ResponseText or any other text this
//    class produces;
//  - no command carries a CR, LF or NUL byte in its argument, whether the
//    argument came from the caller or from the server (a folder name in a
//    257 reply): such a name is refused (kInvalidNameText, kUnsafeNameText),
//    a connection whose home folder has one fails, and listed names with one
//    are left out;
//  - a listing larger than kMaxListingBytes is not read: the list fails
//    with kListingTooLargeText; a listing is read as it arrives and only
//    the names taken are kept, and it lets the caller's window be served
//    every 50 ms however many names it holds;
//  - a listed name with a line break is left out whole, never listed cut
//    short at the break (finddata.h: ListingReader);
//  - HttpDownload saves through base::FileSaver, only when the transfer
//    completed: a failure never leaves a partial file under the final name
//    and never destroys a file already there.
//
// Operations block the calling thread. AbortTransfer may be called from
// OnProcessMessages (the GUI's event loop) or from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/savefile.h"
#include "base/streams.h"
#include "base/strings.h"
#include "platform/myftp/finddata.h"

namespace myftp {

using TProgressEvent = std::function<void(int percent)>;
using TGetFileList = std::function<void(const std::string& fname, int ftype)>;
using THttpDownloadEvent = std::function<void(const std::string& filename, int64_t downloaded)>;
using TSearchProgress = std::function<void(const std::string& filename)>;
using TOnCreateDir = std::function<void(const std::string& filename)>;

// HttpDownload results; a completed download returns its byte count (>= 0).
enum HttpResult : int64_t {
  kHttpSessionFailed = -1,  // the transfer machinery could not be set up
  kHttpOpenFailed = -2,     // the URL could not be opened, the server answered with an error
                            // status, or the page says "404 not found"
  kHttpBrokeOff = -3,       // the connection dropped or stalled after it had answered,
                            // or the body grew past MaxDownloadBytes
  kHttpCreateFailed = -4,   // the local file could not be created
  kHttpWriteFailed = -5,    // a block could not be written whole
  kHttpAborted = -6,        // AbortTransfer
};

constexpr const char* kNoSessionText = "000 No internet session!";
constexpr const char* kInvalidStreamText = "000 Input Stream not valid!";
constexpr const char* kInvalidNameText = "000 Invalid name!";
constexpr const char* kUnsafeNameText =
    "000 The server named a folder with a line break or a zero byte in it; the name was refused.";
constexpr const char* kListingTooLargeText = "000 The folder's listing is larger than 32 MB and was not read.";
constexpr const char* kListingTimedOutText = "000 The server did not finish the folder's listing in the time allowed.";
constexpr const char* kDataConnectionText = "000 The connection for the folder's listing could not be made.";

constexpr int kConnectTimeoutMs = 10000;
constexpr size_t kMaxListingBytes = 32u << 20;
constexpr size_t kHttpBlockSize = 2048;
// How much of a downloaded body is kept to look for "404 not found".
constexpr size_t kHeadBytes = 1024;

class TFtp {
 public:
  explicit TFtp(std::string agent);
  ~TFtp();
  TFtp(const TFtp&) = delete;
  TFtp& operator=(const TFtp&) = delete;

  // Read-only properties.
  const std::string& ResponseText() const { return responseText_; }
  int ResponseCode() const { return responseCode_; }
  bool Connected() const { return connected_; }
  bool Aborted() const { return aborted_.load(); }
  // The status of the last HttpDownload or HttpGet answered over http or
  // https; 0 when there was none.
  int HttpStatus() const { return httpStatus_; }

  // Read/write properties.
  bool Passive = true;
  uint32_t ReceiveBufferSize = 8192;  // upload block size
  int Port = 21;                      // FTP control port
  int StallTimeoutSeconds = 30;       // no byte and no reply for this long: fail
  int64_t MaxDownloadBytes = 0;       // 0: no limit
  int64_t DeadlineMs = 0;             // the whole operation, connecting included; 0: no limit

  TProgressEvent OnUploadProgress;
  TGetFileList OnGetFileList;
  THttpDownloadEvent OnHttpDownload;
  // Declared for the forms that assign them; no operation fires them.
  TProgressEvent OnDownloadProgress;
  TSearchProgress OnSearchProgress;
  TOnCreateDir OnCreateDir;
  // The message pump of the caller's window.
  std::function<void()> OnProcessMessages;

  // True when the machine has a network interface up other than loopback.
  static bool InternetAvailable();

  bool Connect(const std::string& server, const std::string& userName, const std::string& password);
  void Disconnect();
  std::string GetRemoteDir();
  bool ListDirs(const std::string& mask, base::StringList& list, bool reload);
  bool ListFiles(const std::string& mask, base::StringList& list);
  // Both at once, from one listing: the folders as ListDirs takes them and
  // the files as ListFiles does. No event names a folder twice.
  bool ListEntries(const std::string& mask, base::StringList& dirs, base::StringList& files);
  // Whether the last listing failed for another reason than finding no
  // name that fits its mask (ResponseText says which).
  bool ListFailed() const { return listFailed_; }
  bool ChangeRemoteDir(const std::string& directory);
  bool UploadStream(base::Stream* stream, const std::string& remoteName);
  void AbortTransfer() { aborted_.store(true); }

  // Downloads `url` (http, https or ftp) into `localFile`; see HttpResult.
  // A page with an error status, or one saying "404 not found", is left in
  // `localFile` when no file was there before. Does not clear Aborted first.
  int64_t HttpDownload(const std::string& url, const std::string& localFile);
  // The transfer alone, for a caller with its own rule for what may take a
  // file's place: the body goes into `saver`, which the caller commits or
  // drops; the words rule above is not applied. `head` receives the body's
  // first kHeadBytes; OnHttpDownload reports `eventName`.
  int64_t HttpDownloadInto(const std::string& url, base::FileSaver& saver, const std::string& eventName,
                           std::string& head);
  // The same into memory; the file results do not occur. `body` is replaced
  // only on success.
  int64_t HttpGet(const std::string& url, std::string& body);

  // Names on the server are bytes. A server that announced UTF8 in its
  // FEAT reply (and was asked for it with OPTS UTF8 ON) names everything in
  // UTF-8; any other server in its own code page, taken as Windows-1252,
  // unless a name's bytes are valid UTF-8. NameToText gives a name as UTF-8
  // text; TextToName gives the bytes to send for a name of the reader's.
  // A name taken from a listing goes back as it came.
  bool Utf8Names() const { return utf8_; }
  std::string NameToText(const std::string& name) const;
  std::string TextToName(const std::string& text) const;

  // Helpers with the given names.
  static bool HasInvalidChars(const std::string& name);
  static std::string ExtractRemoteDir(const std::string& path);
  // `text` with `password` replaced by asterisks: anywhere when it has four
  // characters or more, only as a word of its own when shorter.
  static std::string Redact(std::string text, const std::string& password);

 private:
  struct Session;
  struct Sink;

  void ClearResponse();
  void NoSession();
  void SetResponse(const std::string& text);
  bool List(const std::string& mask, base::StringList* dirs, base::StringList* files);
  int64_t Fetch(const std::string& url, Sink& sink);
  std::string RedactPassword(std::string text) const;
  void Pump();

  std::string agent_;
  std::string responseText_;
  int responseCode_ = 0;
  int httpStatus_ = 0;
  bool connected_ = false;
  bool listFailed_ = false;
  bool utf8_ = false;
  std::atomic<bool> aborted_{false};
  std::unique_ptr<Session> session_;
};

}  // namespace myftp
