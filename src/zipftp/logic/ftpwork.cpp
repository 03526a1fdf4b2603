// The FTP upload widget's work; what it promises is in ftpwork.h.
#include "zipftp/logic/ftpwork.h"

#include "base/filenames.h"

namespace zipftp {

std::vector<UploadEntry> UploadListFrom(const base::StringList& lines, bool listGiven) {
  std::vector<UploadEntry> list;
  for (const std::string& line : lines) list.push_back({listGiven ? base::ExtractFileName(line) : line, true});
  return list;
}

bool FtpWork::Connect(const std::string& server, const std::string& user, const std::string& password,
                      bool passive) {
  Status("Trying to connect to server " + server + "...");
  client_.Passive = passive;
  if (!client_.Connect(server, user, password)) {
    Status("Error connect to server " + server + "!");
    return false;
  }
  Status("Connected to server " + server + ".");
  Status("Current Directory is " + client_.GetRemoteDir());
  Status("Getting File and Directory List from server...");
  return true;
}

std::vector<RemoteEntry> FtpWork::GetDir() {
  if (client_.OnProcessMessages) client_.OnProcessMessages();
  std::string dir = client_.GetRemoteDir();
  // A listing that finds nothing fails and leaves its list as it was.
  base::StringList dirs, files;
  std::vector<RemoteEntry> entries;
  if (dir != "/") entries.push_back({"..", true});
  if (!client_.ListDirs("*.*", dirs, false) && client_.ResponseText() == myftp::kListingTooLargeText) {
    // The way back up stays; the folder itself is not shown.
    Status("The list of the folder " + dir + " is larger than 32 MB and cannot be shown.");
    return entries;
  }
  client_.ListFiles("*.*", files);
  for (const std::string& d : dirs) entries.push_back({d, true});
  for (const std::string& f : files) entries.push_back({f, false});
  return entries;
}

bool FtpWork::ChangeDir(const std::string& entry, std::vector<RemoteEntry>& listing) {
  if (client_.OnProcessMessages) client_.OnProcessMessages();
  if (!client_.ChangeRemoteDir(entry)) {
    Status("Unable to change to directory " + entry);
    return false;
  }
  listing = GetDir();
  Status("Current directory is " + client_.GetRemoteDir());
  return true;
}

FtpWork::UploadResult FtpWork::Upload(const std::vector<std::string>& entries, const SourceOpener& open) {
  Status("Preparing upload...");
  if (entries.empty()) return UploadResult::NothingTicked;
  for (const std::string& entry : entries) {
    std::string name = base::ExtractFileName(entry);
    Status("Uploading " + name);
    std::string reason;
    std::unique_ptr<base::Stream> source = open(entry, reason);
    if (!source) {
      Status("Unable to upload " + name + ": " + reason);
      continue;
    }
    bool sent = client_.UploadStream(source.get(), name);
    if (client_.Aborted()) return UploadResult::Aborted;
    if (!sent) {
      std::string response = client_.ResponseText();
      Status("Unable to upload " + name + ": " + (response.empty() ? "the transfer failed." : response));
    }
  }
  Status("Upload complete.");
  return UploadResult::Done;
}

void FtpWork::Disconnect(const std::string& server) {
  Status("Disconnecting from server " + server + "...");
  client_.Disconnect();
  Status("Disconnected from server " + server + ".");
}

}  // namespace zipftp
