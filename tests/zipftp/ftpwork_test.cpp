// The FTP upload widget's work against a real pyftpdlib server on 127.0.0.1:
// the status lines of connecting, the listing with "..", changing folders,
// uploads that arrive byte for byte, a failure of one file among others, and
// an abort in the middle of an upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "base/streams.h"
#include "support/bookbuilder.h"
#include "support/loopback_ftp.h"
#include "support/scriptserver.h"
#include "zipftp/logic/ftpwork.h"

using namespace zipftp;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

const char* kUser = "reader";
const char* kPassword = "Pa55-w0rd-xyz";

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

std::vector<std::string> Texts(const std::vector<RemoteEntry>& entries) {
  std::vector<std::string> out;
  for (const RemoteEntry& e : entries) out.push_back((e.directory ? "[" : "") + e.shown + (e.directory ? "]" : ""));
  return out;
}

// root/
//   readme.txt
//   pub/ a.txt  deep/
//   incoming/  taken.bin/ (a folder where an upload wants a file)
class FtpWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::WriteWholeFile(root.File("readme.txt"), "read me");
    fs::create_directories(root.File("pub/deep"));
    base::WriteWholeFile(root.File("pub/a.txt"), "a");
    fs::create_directories(root.File("incoming/taken.bin"));
    server = std::make_unique<testsupport::LoopbackFtpServer>(root.Path(), kUser, kPassword);
    ASSERT_GT(server->Port(), 0) << "pyftpdlib did not start";
    client.Port = server->Port();
  }

  bool Connect(const std::string& password = kPassword) {
    return work.Connect("127.0.0.1", kUser, password, true);
  }

  TempDir root;
  std::unique_ptr<testsupport::LoopbackFtpServer> server;
  myftp::TFtp client{"test agent"};
  std::vector<std::string> lines;
  FtpWork work{client, [this](const std::string& line) { lines.push_back(line); }};
};

}  // namespace

TEST_F(FtpWorkTest, AWrongPasswordGivesTheConnectFailureLines) {
  EXPECT_FALSE(Connect("not-the-password"));
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(lines, (std::vector<std::string>{"Trying to connect to server 127.0.0.1...",
                                             "Error connect to server 127.0.0.1!"}));
}

TEST_F(FtpWorkTest, ListsWithDotDotBelowTheRootAndChangesFolders) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(lines, (std::vector<std::string>{"Trying to connect to server 127.0.0.1...",
                                             "Connected to server 127.0.0.1.", "Current Directory is /",
                                             "Getting File and Directory List from server..."}));
  auto sorted = [](std::vector<std::string> v, size_t from) {
    std::sort(v.begin() + from, v.end());
    return v;
  };
  // Folders first, then files; no ".." at the root.
  std::vector<std::string> top = Texts(work.GetDir());
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(sorted({top[0], top[1]}, 0), (std::vector<std::string>{"[incoming]", "[pub]"}));
  EXPECT_EQ(top[2], "readme.txt");

  lines.clear();
  std::vector<RemoteEntry> listing;
  ASSERT_TRUE(work.ChangeDir({"pub", "pub"}, listing));
  EXPECT_EQ(Texts(listing), (std::vector<std::string>{"[..]", "[deep]", "a.txt"}));
  EXPECT_EQ(lines, std::vector<std::string>{"Current directory is /pub"});

  lines.clear();
  ASSERT_TRUE(work.ChangeDir({"deep", "deep"}, listing));
  EXPECT_EQ(Texts(listing), std::vector<std::string>{"[..]"});
  EXPECT_EQ(lines, (std::vector<std::string>{"The folder /pub/deep is empty.", "Current directory is /pub/deep"}));
  ASSERT_TRUE(work.ChangeDir({"..", ".."}, listing));
  ASSERT_TRUE(work.ChangeDir({"..", ".."}, listing));
  EXPECT_EQ(Texts(listing).size(), 3u);
  EXPECT_EQ(lines.back(), "Current directory is /");

  // A file entry cannot be entered: a status line, nothing else changes.
  lines.clear();
  listing.clear();
  EXPECT_FALSE(work.ChangeDir({"readme.txt", "readme.txt"}, listing));
  EXPECT_TRUE(listing.empty());
  EXPECT_EQ(lines, std::vector<std::string>{"Unable to change to directory readme.txt"});
  EXPECT_EQ(client.GetRemoteDir(), "/");

  lines.clear();
  work.Disconnect("127.0.0.1");
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(lines, (std::vector<std::string>{"Disconnecting from server 127.0.0.1...",
                                             "Disconnected from server 127.0.0.1."}));
}

TEST_F(FtpWorkTest, UploadsEveryReadableEntryByteForByteAndReportsTheOthers) {
  std::string big;
  for (int i = 0; i < 30000; ++i) big += char(i * 31 % 251);
  std::map<std::string, std::string> sources = {
      {"/home/r/big.bin", big}, {"/home/r/empty.txt", ""}, {"/home/r/taken.bin", "refused by the server"},
      {"C:\\books\\note.txt", "a Windows path's bare name"}};
  SourceOpener open = [&](const std::string& entry, std::string& reason) -> std::unique_ptr<base::Stream> {
    auto it = sources.find(entry);
    if (it == sources.end()) {
      reason = "the file could not be read.";
      return nullptr;
    }
    return std::make_unique<base::MemoryStream>(it->second);
  };
  ASSERT_TRUE(Connect());
  std::vector<RemoteEntry> listing;
  ASSERT_TRUE(work.ChangeDir({"incoming", "incoming"}, listing));
  lines.clear();

  EXPECT_EQ(work.Upload({}, open), FtpWork::UploadResult::NothingTicked);
  EXPECT_EQ(lines, std::vector<std::string>{"Preparing upload..."});
  lines.clear();

  auto result = work.Upload(
      {"/home/r/big.bin", "/home/r/gone.txt", "/home/r/taken.bin", "/home/r/empty.txt", "C:\\books\\note.txt"}, open);
  EXPECT_EQ(result, FtpWork::UploadResult::Done);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Preparing upload...");
  EXPECT_EQ(lines[1], "Uploading big.bin");
  EXPECT_EQ(lines[2], "Uploading gone.txt");
  EXPECT_EQ(lines[3], "Unable to upload gone.txt: the file could not be read.");
  EXPECT_EQ(lines[4], "Uploading taken.bin");
  EXPECT_EQ(lines[5].rfind("Unable to upload taken.bin: 55", 0), 0u) << lines[5];
  EXPECT_EQ(lines[6], "Uploading empty.txt");
  EXPECT_EQ(lines[7], "Uploading note.txt");
  EXPECT_EQ(lines[8], "Upload complete.");
  EXPECT_EQ(Read(root.File("incoming/big.bin")), big);
  EXPECT_TRUE(fs::exists(root.File("incoming/empty.txt")));
  EXPECT_EQ(fs::file_size(root.File("incoming/empty.txt")), 0u);
  EXPECT_EQ(Read(root.File("incoming/note.txt")), "a Windows path's bare name");
  EXPECT_TRUE(fs::is_directory(root.File("incoming/taken.bin")));
  for (const std::string& line : lines) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

TEST_F(FtpWorkTest, AnAbortEndsTheRunningUploadAndTheRest) {
  std::string big(4 << 20, 'b');
  client.ReceiveBufferSize = 8192;
  // The window closes once some of the first file has gone.
  client.OnUploadProgress = [&](int percent) {
    if (percent >= 2) client.AbortTransfer();
  };
  SourceOpener open = [&](const std::string&, std::string&) -> std::unique_ptr<base::Stream> {
    return std::make_unique<base::MemoryStream>(big);
  };
  ASSERT_TRUE(Connect());
  lines.clear();
  EXPECT_EQ(work.Upload({"first.bin", "second.bin"}, open), FtpWork::UploadResult::Aborted);
  EXPECT_EQ(lines, (std::vector<std::string>{"Preparing upload...", "Uploading first.bin"}));
  EXPECT_FALSE(fs::exists(root.File("second.bin")));
  std::error_code ec;
  EXPECT_LT(fs::file_size(root.File("first.bin"), ec), big.size());
  // The client is still usable: the window's close disconnects it.
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
}

// FtpWork on a client of hostile_ftp.py serving `root` (LIST_BYTES and
// LIST_MODE as that script takes them); the status lines go to `lines`.
struct HostileWork {
  TempDir root, logs;
  testsupport::ScriptServer server;
  myftp::TFtp client{"test agent"};
  std::vector<std::string> lines;
  FtpWork work{client, [this](const std::string& line) { lines.push_back(line); }};

  HostileWork(const std::string& listBytes, const std::string& mode)
      : server("hostile_ftp.py", {root.Path(), kUser, kPassword, logs.File("commands.log"), "", listBytes, mode}) {
    client.Port = server.Port();
  }
  bool Connect() { return server.Port() > 0 && work.Connect("127.0.0.1", kUser, kPassword, true); }
};

TEST(FtpWorkListing, AFolderTooLargeToListSaysSo) {
  // A server whose every listing is 40 MB of made-up entries.
  HostileWork hostile("40000000", "");
  ASSERT_TRUE(hostile.Connect());
  hostile.lines.clear();
  EXPECT_TRUE(hostile.work.GetDir().empty());
  EXPECT_EQ(hostile.lines,
            std::vector<std::string>{"The list of the folder / is larger than 32 MB and cannot be shown."});
}

// A list that shows nothing says why in the status list.
TEST(FtpWorkListing, AnEmptyListSaysWhy) {
  struct Case {
    const char* mode;
    const char* line;
  } cases[] = {
      {"drip", "The server did not finish the list of the folder / within 3 seconds; it is not shown."},
      {"nopasv", "The list of the folder / could not be read: The connection for the folder's listing could not be made."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HostileWork hostile("0", c.mode);
    hostile.work.listingDeadlineMs = 3000;
    ASSERT_TRUE(hostile.Connect());
    hostile.lines.clear();
    EXPECT_TRUE(hostile.work.GetDir().empty());
    EXPECT_EQ(hostile.lines, std::vector<std::string>{c.line});
  }
}

// Names with letters beyond ASCII show as they are and go up under their
// own name: against a server that names in UTF-8 (and says so), and one
// that says nothing and names in Windows-1252. A name with a letter
// Windows-1252 lacks goes only to the first; the second would get "?" in
// its place, so the file is not sent and the status says why.
TEST(FtpWorkNames, NonAsciiNamesShowAndUploadAsTheyAre) {
  for (const char* mode : {"", "cp1252"}) {
    SCOPED_TRACE(mode);
    HostileWork hostile("0", mode);
    TempDir& root = hostile.root;
    std::vector<std::string>& lines = hostile.lines;
    FtpWork& work = hostile.work;
    myftp::TFtp& client = hostile.client;
    fs::create_directories(root.File("\xC3\x84rger dir"));  // "Ärger dir"
    base::WriteWholeFile(root.File("caf\xC3\xA9.txt"), "x");
    ASSERT_TRUE(hostile.Connect());
    EXPECT_EQ(client.Utf8Names(), std::string(mode).empty());
    std::vector<RemoteEntry> top = work.GetDir();
    EXPECT_EQ(Texts(top), (std::vector<std::string>{"[\xC3\x84rger dir]", "caf\xC3\xA9.txt"}));
    std::vector<RemoteEntry> inside;
    lines.clear();
    ASSERT_TRUE(work.ChangeDir(top[0], inside));
    EXPECT_EQ(lines.back(), "Current directory is /\xC3\x84rger dir");
    SourceOpener open = [](const std::string&, std::string&) -> std::unique_ptr<base::Stream> {
      return std::make_unique<base::MemoryStream>("size");
    };
    lines.clear();
    const std::string lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA\xC5\xBA.txt";  // Łódźź.txt
    EXPECT_EQ(work.Upload({"/home/r/" + lodz, "/home/r/gr\xC3\xB6\xC3\x9F" "e.txt"}, open),
              FtpWork::UploadResult::Done);
    std::vector<std::string> expected = {"Preparing upload...", "Uploading " + lodz};
    if (client.Utf8Names()) {
      EXPECT_EQ(Read(root.File("\xC3\x84rger dir/" + lodz)), "size");
    } else {
      expected.push_back("Unable to upload " + lodz + ": the server takes file names in the Western European code "
                         "page (Windows-1252), which has no room for \xC5\x81, \xC5\xBA.");
    }
    expected.insert(expected.end(), {"Uploading gr\xC3\xB6\xC3\x9F" "e.txt", "Upload complete."});
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Read(root.File("\xC3\x84rger dir/gr\xC3\xB6\xC3\x9F" "e.txt")), "size");
    std::vector<std::string> listed = Texts(work.GetDir()), sent = {"[..]", "gr\xC3\xB6\xC3\x9F" "e.txt"};
    if (client.Utf8Names()) sent.push_back(lodz);
    std::sort(listed.begin() + 1, listed.end());  // in the server's order
    std::sort(sent.begin() + 1, sent.end());
    EXPECT_EQ(listed, sent);
  }
}
