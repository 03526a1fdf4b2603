// The FTP upload widget's work on a TFtp client, without Qt: connect, list
// the current remote folder, change folder, upload the ticked entries,
// disconnect. Every step reports through status lines, the texts the widget's
// status list shows, in UTF-8: names from the server are read as the client
// decodes them (UTF-8 or the server's code page), so a name shows as it is.
//
// A listing that gives no names says why in a status line: the folder is
// empty, or the listing failed (with the client's reason), was cut off by
// kListingDeadlineMs or by Abort.
//
// An upload that fails for one file (it cannot be read, the server refuses
// it, its name holds a letter that a server naming in Windows-1252 would get
// as "?") adds a line with the reason and the others go on; the run still
// ends with "Upload complete.". An abort (the window closing) stops the run
// after the client returns, without further lines. The password never reaches a
// status line: the client keeps it out of its response texts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/streams.h"
#include "base/strings.h"
#include "platform/myftp/myftp.h"

namespace zipftp {

struct RemoteEntry {
  std::string name;   // the bytes the server sent, sent back as they are
  std::string shown;  // UTF-8
  bool directory = false;
};

struct UploadEntry {
  std::string text;  // a bare member name, or a path on disk
  bool ticked = true;
};

// The upload list from a list member's lines (each line's bare file name)
// or from paths (as they are), every entry ticked.
std::vector<UploadEntry> UploadListFrom(const base::StringList& lines, bool listGiven);

using StatusSink = std::function<void(const std::string& line)>;
// Opens what to send for an upload-list entry; nullptr with a reason when it
// cannot be read.
using SourceOpener = std::function<std::unique_ptr<base::Stream>(const std::string& entry, std::string& reason)>;

class FtpWork {
 public:
  FtpWork(myftp::TFtp& client, StatusSink status) : client_(client), status_(std::move(status)) {}

  // The time a folder's listing may take, however the server drips it.
  static constexpr int64_t kListingDeadlineMs = 120000;
  int64_t listingDeadlineMs = kListingDeadlineMs;  // tests shorten it

  // Clears nothing itself; adds the connect lines. False when the client
  // could not connect ("Error connect to server ...!" is the last line).
  bool Connect(const std::string& server, const std::string& user, const std::string& password, bool passive);
  // The current remote folder: ".." first unless it is "/", then the
  // folders, then the files, each in the server's order. A folder whose
  // listing is too large to read gives ".." alone and a line that says so.
  std::vector<RemoteEntry> GetDir();
  // Into the entry (a file entry fails); on success `listing` is the new
  // folder's GetDir. Adds the success or failure line.
  bool ChangeDir(const RemoteEntry& entry, std::vector<RemoteEntry>& listing);

  enum class UploadResult { Done, NothingTicked, Aborted };
  // Uploads `entries` (the ticked ones, in order, as UTF-8 text) into the
  // current remote folder under their bare file names.
  UploadResult Upload(const std::vector<std::string>& entries, const SourceOpener& open);
  void Disconnect(const std::string& server);

 private:
  void Status(const std::string& line) {
    if (status_) status_(line);
  }
  // A text of the server's (a folder, a reply) as UTF-8.
  std::string Text(const std::string& bytes) const { return client_.NameToText(bytes); }

  myftp::TFtp& client_;
  StatusSink status_;
};

}  // namespace zipftp
