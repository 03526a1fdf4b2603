// The FTP upload widget's work; what it promises is in ftpwork.h.
#include "zipftp/logic/ftpwork.h"

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/utf8.h"

namespace zipftp {
namespace {

// The characters of a UTF-8 name that Windows-1252 lacks, each once, in the
// order they first appear, joined by ", ".
std::string LettersWithoutCp1252(const std::string& name) {
  // An empty result means the whole name fits the code page. For "łódź" the result is "ł, ź",
  // since ó and d are in Windows-1252.
  std::string out;
  std::u32string seen;
  for (size_t at = 0; at < name.size();) {
    const base::Utf8Char c = base::DecodeUtf8(name, at);
    at += c.size;
    if ((c.valid && base::UnicodeToCp1252(c.code) >= 0) || seen.find(c.code) != std::u32string::npos) continue;
    seen += c.code;
    if (!out.empty()) out += ", ";
    // A malformed sequence is shown as U+FFFD, so the status line built from this text stays valid
    // UTF-8.
    base::AppendUtf8(out, c.valid ? c.code : U'\uFFFD');
  }
  return out;
}

}  // namespace

std::vector<UploadEntry> UploadListFrom(const base::StringList& lines, bool listGiven) {
  std::vector<UploadEntry> list;
  for (const std::string& line : lines) list.push_back({listGiven ? base::ExtractFileName(line) : line, true});
  return list;
}

bool FtpWork::Connect(const std::string& server, const std::string& user, const std::string& password,
                      bool passive) {
  Status("Trying to connect to server " + server + "...");
  // The mode has to be set before the client connects; it is taken anew from the caller at each
  // call.
  client_.Passive = passive;
  if (!client_.Connect(server, user, password)) {
    Status("Error connect to server " + server + "!");
    return false;
  }
  Status("Connected to server " + server + ".");
  Status("Current Directory is " + Text(client_.GetRemoteDir()));
  // This line only announces the listing. The caller fetches it with GetDir.
  Status("Getting File and Directory List from server...");
  return true;
}

std::vector<RemoteEntry> FtpWork::GetDir() {
  if (client_.OnProcessMessages) client_.OnProcessMessages();
  std::string dir = client_.GetRemoteDir();
  const std::string shownDir = Text(dir);
  // A listing that finds nothing fails and leaves its lists as they were.
  base::StringList dirs, files;
  std::vector<RemoteEntry> entries;
  if (dir != "/") entries.push_back({"..", "..", true});
  // The listing gets its own time limit. The client's limit is put back before any return, so
  // later transfers run under the one it had.
  const int64_t deadline = client_.DeadlineMs;
  client_.DeadlineMs = listingDeadlineMs;
  const bool listed = client_.ListEntries("*.*", dirs, files);
  client_.DeadlineMs = deadline;
  if (!listed) {
    // The way back up stays; the folder itself is not shown.
    const std::string& why = client_.ResponseText();
    // ListEntries also returns false for an empty folder, so the causes are tried from the most
    // specific down and "empty" is what remains. A reason that starts with "000 " is shown without
    // those four characters.
    if (client_.Aborted())
      Status("The list of the folder " + shownDir + " was stopped.");
    else if (why == myftp::kListingTooLargeText)
      Status("The list of the folder " + shownDir + " is larger than 32 MB and cannot be shown.");
    else if (why == myftp::kListingTimedOutText)
      Status("The server did not finish the list of the folder " + shownDir + " within " +
             std::to_string(listingDeadlineMs / 1000) + " seconds; it is not shown.");
    else if (client_.ListFailed())
      Status("The list of the folder " + shownDir + " could not be read: " +
             Text(why.rfind("000 ", 0) == 0 ? why.substr(4) : why));
    else
      Status("The folder " + shownDir + " is empty.");
    return entries;
  }
  entries.reserve(entries.size() + dirs.size() + files.size());
  for (std::string& d : dirs) {
    // The shown text is made first because the raw name is moved out of d on the next line.
    std::string shown = Text(d);
    entries.push_back({std::move(d), std::move(shown), true});
  }
  // Swapping with an empty list gives the memory back before the files are converted, which
  // clear() need not do; a listing can be many megabytes.
  base::StringList().swap(dirs);
  for (std::string& f : files) {
    std::string shown = Text(f);
    entries.push_back({std::move(f), std::move(shown), false});
  }
  return entries;
}

bool FtpWork::ChangeDir(const RemoteEntry& entry, std::vector<RemoteEntry>& listing) {
  if (client_.OnProcessMessages) client_.OnProcessMessages();
  // The server gets back the raw bytes it sent, while the status lines use the converted text. On
  // failure the caller's listing is left untouched.
  if (!client_.ChangeRemoteDir(entry.name)) {
    Status("Unable to change to directory " + entry.shown);
    return false;
  }
  // A folder that was entered but could not be listed still counts as success; GetDir has then
  // added the reason.
  listing = GetDir();
  Status("Current directory is " + Text(client_.GetRemoteDir()));
  return true;
}

FtpWork::UploadResult FtpWork::Upload(const std::vector<std::string>& entries, const SourceOpener& open) {
  Status("Preparing upload...");
  if (entries.empty()) return UploadResult::NothingTicked;
  for (const std::string& entry : entries) {
    std::string name = base::ExtractFileName(entry);
    Status("Uploading " + name);
    // A server that takes names in Windows-1252 would get "?" for a letter
    // that code page lacks: the file would arrive under another name.
    if (const std::string lacking = client_.Utf8Names() ? "" : LettersWithoutCp1252(name); !lacking.empty()) {
      Status("Unable to upload " + name + ": the server takes file names in the Western European code page "
             "(Windows-1252), which has no room for " + lacking + ".");
      // The file is skipped before its source is opened, and the next entry goes on.
      continue;
    }
    std::string reason;
    // The stream belongs to this round of the loop and is closed at its end, so one source is open
    // at a time.
    std::unique_ptr<base::Stream> source = open(entry, reason);
    if (!source) {
      Status("Unable to upload " + name + ": " + reason);
      continue;
    }
    bool sent = client_.UploadStream(source.get(), client_.TextToName(name));
    // The abort is tested before the result, so a transfer that was stopped adds no failure line.
    if (client_.Aborted()) return UploadResult::Aborted;
    if (!sent) {
      std::string response = Text(client_.ResponseText());
      Status("Unable to upload " + name + ": " + (response.empty() ? "the transfer failed." : response));
    }
  }
  // Reached even when some or all files failed: Done says that the run came to its end, not that
  // each file arrived.
  Status("Upload complete.");
  return UploadResult::Done;
}

void FtpWork::Disconnect(const std::string& server) {
  Status("Disconnecting from server " + server + "...");
  client_.Disconnect();
  Status("Disconnected from server " + server + ".");
}

}  // namespace zipftp
