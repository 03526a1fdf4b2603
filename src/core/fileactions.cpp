// Append-once files and search and replace; see fileactions.h.
#include "core/fileactions.h"

#include <QApplication>
#include <QSaveFile>
#include <cstdio>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "core/Unit1.h"
#include "core/altersr.h"
#include "platform/myftp/myftp.h"
#include "book/deadlines.h"
#include "book/settings.h"
#include "core/srunit.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {
using namespace ::book;
using namespace ::ui;

namespace {

// Appends a line to a file once, or replaces text in a file, and reports the outcome in message
// boxes. Both replace actions read the whole file within a size limit, replace ignoring case and
// save the result whole. ProcessSearchReplace starts from the copy in its folder, taken from the
// book if absent, and writes to the output name. ProcessAlterSearch writes back to the file the
// reader chose or the one it downloaded.
constexpr const char* kDisabledText = "Text has been added to the file. This hotspot is now disabled";
// Files the search and replace actions read whole into memory.
constexpr int64_t kMaxEditedFileBytes = 64 << 20;

// The size is checked before the buffer grows, so an oversized file costs no memory. Exactly
// 67108864 bytes still passes; one more fails.
bool ReadLimited(const std::string& path, std::string& bytes) {
  base::FileStream in(path, base::FileStream::Mode::Read);
  if (!in.IsOpen()) return false;
  int64_t size = in.Size();
  if (size < 0 || size > kMaxEditedFileBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  return in.ReadExact(bytes.data(), bytes.size());
}

}  // namespace

bool AppendOnce(const std::string& folder, const std::string& file, const std::string& text,
                base::StringList& done) {
  if (base::IndexOf(done, file) >= 0) return false;
  bool ok = false;
  if (auto bare = base::SafeBareName(file)) {
    std::string path = base::JoinPath(folder, *bare);
    // Append mode creates a file that is not there yet, and binary mode keeps the CR LF as
    // written.
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
      std::string line = text + "\r\n";
      ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
      // fclose stands first so that the file is closed even after a failed write. Its result
      // counts too, because buffered bytes may reach the disk only then.
      ok = std::fclose(f) == 0 && ok;
    }
  }
  if (!ok) {
    platform::ErrorBox("Unable to make your file!");
    return false;
  }
  // Added only after success, so a failed attempt can be repeated.
  done.push_back(file);
  platform::InfoBox(kDisabledText);
  return true;
}

void MakeFile(TForm1& form, const std::string& file, const std::string& text) {
  AppendOnce(form.Config.MakeFileFolder, file, text, form.MakeFileDone);
}

void AddToFileUser(TForm1& form, const std::string& file, const std::string& text) {
  AppendOnce(form.Config.AddToFileUserFolder, file, text, form.AddToFileUserDone);
}

// Compares the result with the original instead of counting matches: replacing "cat" by "cat" in
// "cat" is no change, but in "Cat" it is one.
bool ReplaceIgnoringCase(const std::string& text, const std::string& search, const std::string& replacement,
                         std::string& result) {
  result = base::ReplaceAll(text, search, replacement, true);
  return result != text;
}

// QSaveFile writes to a temporary file, and only commit() puts it at `path`. Any earlier failure
// leaves the existing file as it was.
bool SaveWhole(const std::string& path, const std::string& bytes) {
  QSaveFile file(platform::PathToQ(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

void ProcessSearchReplace(TForm1& form, const std::string& source, const std::string& output, int pos,
                          const std::string& replacement, const std::string& search, const std::string& prompt) {
  std::string with = replacement;
  if (!prompt.empty()) {
    with = AskReplacement(prompt, search, pos, output);
    // With a prompt, the reader's answer takes the place of `replacement`, and an empty answer
    // ends the action without a message.
    if (with.empty()) return;
  }
  const std::string& folder = form.Config.SearchReplaceFolder;
  auto bareSource = base::SafeBareName(source);
  std::string path = base::JoinPath(folder, bareSource ? *bareSource : std::string());
  // A copy already in the folder wins over the book's, so changes saved there under the source
  // name are kept and built upon.
  if (bareSource && !base::FileExists(path)) {
    // The book's own copy is the starting point; a missing member ends quietly.
    if (!form.GetFromZip(*bareSource, path)) return;
  }
  std::string text;
  // Also catches a source without a usable bare name, and a fetch that reported success but left
  // no file.
  if (!bareSource || !base::FileExists(path) || !ReadLimited(path, text)) {
    platform::ErrorBox("Unable to open file " + platform::PathToQ(path));
    return;
  }
  std::string changed;
  if (!ReplaceIgnoringCase(text, search, with, changed)) {
    platform::InfoBox("No text to replace was found.\nThe text was not saved.");
    return;
  }
  auto bareOutput = base::SafeBareName(output);
  if (!bareOutput || !SaveWhole(base::JoinPath(folder, *bareOutput), changed)) {
    platform::ErrorBox("Unable to save file!");
    return;
  }
  platform::InfoBox("Operation complete.");
}

void ProcessAlterSearch(TForm1& form, const std::string& search, const std::string& replacement, int pos) {
  std::string chosen = AskAlterSearchSource(pos, base::ExtractFilePath(form.Environment().exePath));
  if (chosen.empty()) return;
  std::string path = chosen;
  if (base::StartsWith(base::LowerCase(chosen), "http://")) {
    // Slashes become backslashes so that ExtractFileName can cut there: /files/list.txt gives
    // list.txt.
    auto bare = base::SafeBareName(base::ExtractFileName(base::ReplaceAll(chosen, "/", "\\")));
    // Starts as a failure, so a URL without a usable last part reaches the error box below without
    // any request.
    int64_t got = myftp::kHttpCreateFailed;
    if (bare) {
      path = base::JoinPath(form.Config.AlterSearchFolder, *bare);
      myftp::TFtp client(Settings().internetAgent);
      client.OnProcessMessages = [] { QCoreApplication::processEvents(); };
      // No window offers an Abort here: the download is held to the size the
      // action can edit and to a deadline.
      client.MaxDownloadBytes = kMaxEditedFileBytes;
      client.DeadlineMs = Deadlines().unattendedDownloadMs;
      // Must be noted before the download: afterwards nothing tells an earlier file from a new
      // one, and only a new one may be removed on failure.
      bool existed = base::FileExists(path);
      got = client.HttpDownload(chosen, path);
      // The client leaves a "404 not found" page for its caller to read;
      // here it is no file to change.
      if (got <= 0 && !existed) std::remove(path.c_str());
    }
    if (got <= 0) {
      platform::ErrorBox(platform::ToQ("Unable to download " + chosen + "!"));
      return;
    }
  }
  std::string text;
  if (!ReadLimited(path, text)) {
    platform::ErrorBox("Unable to open file " + platform::PathToQ(path));
    return;
  }
  std::string changed;
  if (!ReplaceIgnoringCase(text, search, replacement, changed)) {
    platform::InfoBox("No string to replace found.\nThe original file was not modified.");
    return;
  }
  // `path` is also the file that was read, so the original is replaced and no copy of it is kept.
  if (!SaveWhole(path, changed)) {
    platform::ErrorBox("Unable to save file!");
    return;
  }
  platform::InfoBox("Operation complete.");
}

}  // namespace core
