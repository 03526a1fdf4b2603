// The FTP side of TFtp against a real pyftpdlib server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/streams.h"
#include "platform/myftp/myftp.h"
#include "loopback_ftp.h"
#include "loopback_http.h"
#include "scriptserver.h"
#include "deadline.h"
#include "temp_folder.h"

using myftp::TFtp;
using nettest::TempFolder;
using testsupport::LoopbackFtpServer;

namespace {

// Drives TFtp through login, folder changes, listings and uploads, first against an ordinary
// server and then against a scripted one whose replies are malformed, endless or missing. A test
// sets Port and the mode, connects, calls an operation and reads its outcome from the return
// value, ResponseCode, ResponseText and the callbacks. Folder and session state live in the TFtp
// object, so the order of calls within a test matters. Listing lines, masks, the find record and
// password masking are tested directly as functions, without a server.
const char* kUser = "reader";
const char* kPassword = "s3cret-Pa55";

// root/
//   readme.txt  .profile  odd:name.txt  what?.txt  notes.md
//   pub/  a.txt  deep/
//   .hidden/   bad:dir/   link -> pub
//   names with a CR or an LF inside: dir<CR>cr/  c<CR>d.txt  l<LF>f.txt
class FtpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = std::make_unique<TempFolder>();
    const std::string& r = root_->Path();
    // Every file holds its own name as its content.
    for (const char* f : {"readme.txt", ".profile", "odd:name.txt", "what?.txt", "notes.md"})
      base::WriteWholeFile(r + "/" + f, f);
    fs::create_directories(r + "/pub/deep");
    fs::create_directories(r + "/.hidden");
    fs::create_directories(r + "/bad:dir");
    // A server in text mode may send a CR inside a name as a line end.
    fs::create_directories(r + "/dir\rcr");
    base::WriteWholeFile(r + "/c\rd.txt", "cr");
    base::WriteWholeFile(r + "/l\nf.txt", "lf");
    base::WriteWholeFile(r + "/pub/a.txt", "a");
    fs::create_directory_symlink(r + "/pub", r + "/link");
    server_ = std::make_unique<LoopbackFtpServer>(r, kUser, kPassword);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server.
    ASSERT_GT(server_->Port(), 0) << "pyftpdlib did not start";
  }

  // ASSERT_TRUE leaves this helper and not the calling test, which goes on with an unconnected
  // client after a failure. The reply text in the message tells why.
  void Connect(TFtp& ftp, bool passive = true) {
    ftp.Port = server_->Port();
    ftp.Passive = passive;
    ASSERT_TRUE(ftp.Connect("127.0.0.1", kUser, kPassword)) << ftp.ResponseText();
  }

  std::unique_ptr<TempFolder> root_;
  // Members are destroyed in reverse order, so the server goes before the folder it serves.
  std::unique_ptr<LoopbackFtpServer> server_;
};

// Works on a copy and returns it, for comparisons that must not depend on the order in which the
// server lists names.
base::StringList Sorted(base::StringList list) {
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace

TEST_F(FtpClient, ListsAndChangesFoldersInPassiveAndActiveMode) {
  for (bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    TFtp ftp("agent");
    Connect(ftp, passive);
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(ftp.ResponseCode(), 230);
    EXPECT_EQ(ftp.GetRemoteDir(), "/");
    // 257 is the FTP reply that names the current folder, so the code now belongs to this question
    // and no longer to the login's 230.
    EXPECT_EQ(ftp.ResponseCode(), 257);

    // No ".", "..", ".hidden", no name with a colon, no link.
    base::StringList dirs;
    std::vector<std::pair<std::string, int>> events;
    ftp.OnGetFileList = [&](const std::string& name, int type) { events.emplace_back(name, type); };
    EXPECT_TRUE(ftp.ListDirs("*.*", dirs, true));
    EXPECT_EQ(dirs, base::StringList{"pub"});
    // The callback gets the path with its folder, "/pub", while the list holds the bare name.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"/pub", 1}}));
    EXPECT_EQ(ftp.ResponseCode(), 226);

    // Dot files are files; colons and question marks are not.
    base::StringList files;
    EXPECT_TRUE(ftp.ListFiles("*.*", files));
    EXPECT_EQ(Sorted(files), (base::StringList{".profile", "notes.md", "readme.txt"}));
    // A successful ListFiles ends with code 0 and no text, unlike ListDirs above, which leaves the
    // server's 226 in place.
    EXPECT_EQ(ftp.ResponseCode(), 0);
    EXPECT_EQ(ftp.ResponseText(), "");

    EXPECT_TRUE(ftp.ChangeRemoteDir("pub"));
    EXPECT_EQ(ftp.ResponseCode(), 250);
    EXPECT_EQ(ftp.GetRemoteDir(), "/pub");
    // An empty mask works like "*.*". The list still held three names from the root, so a single
    // name also shows that a successful listing replaces the old content.
    EXPECT_TRUE(ftp.ListFiles("", files));
    EXPECT_EQ(files, base::StringList{"a.txt"});
    EXPECT_TRUE(ftp.ListDirs("", dirs, false));
    EXPECT_EQ(dirs, base::StringList{"deep"});

    // A refused change keeps the server's 550 and leaves the current folder as it was.
    EXPECT_FALSE(ftp.ChangeRemoteDir("nothing-here"));
    EXPECT_EQ(ftp.ResponseCode(), 550);
    EXPECT_EQ(ftp.GetRemoteDir(), "/pub");
    EXPECT_TRUE(ftp.ChangeRemoteDir(".."));
    EXPECT_EQ(ftp.GetRemoteDir(), "/");

    ftp.Disconnect();
    EXPECT_FALSE(ftp.Connected());
    // Without a session the code is -1, which no server reply can produce.
    EXPECT_EQ(ftp.ResponseCode(), -1);
  }
}

TEST_F(FtpClient, MasksPickTheFolderAndFilterNames) {
  TFtp ftp("agent");
  Connect(ftp);
  base::StringList files{"left alone"};
  std::vector<std::string> events;
  ftp.OnGetFileList = [&](const std::string& name, int) { events.push_back(name); };

  EXPECT_FALSE(ftp.ListFiles("*.zip", files));  // nothing found: the list stays
  EXPECT_EQ(files, base::StringList{"left alone"});
  EXPECT_TRUE(ftp.ListFiles("*.txt", files));
  EXPECT_EQ(files, base::StringList{"readme.txt"});
  // The part before the last slash chooses the folder to list, and the rest filters the names. The
  // current folder does not change.
  EXPECT_TRUE(ftp.ListFiles("pub/*.txt", files));
  EXPECT_EQ(files, base::StringList{"a.txt"});
  EXPECT_TRUE(ftp.ListFiles("/pub/a.???", files));
  EXPECT_EQ(files, base::StringList{"a.txt"});
  // Event paths repeat the folder as the mask wrote it: "pub/a.txt" for a relative one,
  // "/pub/a.txt" for an absolute one. Without a folder the current one is used, giving
  // "/readme.txt". The mask that found nothing raised no event.
  EXPECT_EQ(events, (std::vector<std::string>{"/readme.txt", "pub/a.txt", "/pub/a.txt"}));
}

TEST_F(FtpClient, RefusedLoginFailsAndNeverShowsThePassword) {
  TFtp ftp("agent");
  ftp.Port = server_->Port();
  EXPECT_FALSE(ftp.Connect("127.0.0.1", kUser, "wrong-password"));
  EXPECT_FALSE(ftp.Connected());
  EXPECT_EQ(ftp.ResponseCode(), 530);
  // A server may repeat what it was sent, so the reply text is searched for the password and not
  // just the code checked.
  EXPECT_EQ(ftp.ResponseText().find("wrong-password"), std::string::npos);

  // Without a session every operation says so.
  EXPECT_EQ(ftp.GetRemoteDir(), "");
  // The refused login leaves no session behind: operations fail with this fixed text and a code of
  // -1 and do not send anything on the old connection.
  EXPECT_EQ(ftp.ResponseCode(), -1);
  EXPECT_EQ(ftp.ResponseText(), "000 No internet session!");
  base::StringList list;
  EXPECT_FALSE(ftp.ListDirs("*.*", list, false));
  EXPECT_FALSE(ftp.ListFiles("*.*", list));
  EXPECT_FALSE(ftp.ChangeRemoteDir("pub"));
  base::MemoryStream data("x");
  EXPECT_FALSE(ftp.UploadStream(&data, "x.txt"));
  EXPECT_EQ(ftp.ResponseText(), "000 No internet session!");

  // A good login afterwards shows nothing of the password either.
  Connect(ftp);
  EXPECT_EQ(ftp.ResponseText().find(kPassword), std::string::npos);
}

TEST_F(FtpClient, UploadReportsRoundedPercentagesAndStoresTheBytes) {
  TFtp ftp("agent");
  Connect(ftp);
  base::MemoryStream small("at the top");
  EXPECT_TRUE(ftp.UploadStream(&small, "top.txt")) << ftp.ResponseText();
  std::string top;
  EXPECT_TRUE(base::ReadWholeFile(root_->File("top.txt"), top));
  EXPECT_EQ(top, "at the top");

  // Uploads go to the current folder, so the first file landed in the root and the next one is
  // expected under pub.
  ASSERT_TRUE(ftp.ChangeRemoteDir("pub"));
  std::string bytes(20000, '\0');
  // As 31 is odd, 256 steps run through all byte values, line ends and zeros included. A transfer
  // that converted text would therefore not store the same bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  base::MemoryStream stream(bytes);
  stream.SetPosition(500);  // the upload rewinds
  std::vector<int> percents;
  ftp.OnUploadProgress = [&](int p) { percents.push_back(p); };
  EXPECT_TRUE(ftp.UploadStream(&stream, "up load.bin")) << ftp.ResponseText();
  // Progress comes once per block of 8192 bytes: 8192 of 20000 is 40.96 percent, shown as 41, then
  // 16384 is 81.92, shown as 82, and the short last block reaches 100.
  EXPECT_EQ(percents, (std::vector<int>{41, 82, 100}));
  EXPECT_EQ(ftp.ResponseCode(), 226);
  std::string stored;
  ASSERT_TRUE(base::ReadWholeFile(root_->File("pub/up load.bin"), stored));
  EXPECT_EQ(stored, bytes);

  // An empty stream ends at once, with no progress and no division.
  percents.clear();
  base::MemoryStream empty;
  EXPECT_TRUE(ftp.UploadStream(&empty, "empty.bin"));
  EXPECT_TRUE(percents.empty());

  EXPECT_FALSE(ftp.UploadStream(nullptr, "x.bin"));
  EXPECT_EQ(ftp.ResponseText(), "000 Input Stream not valid!");
  // Sent as it stands, this name would end the upload command early and make the server read a
  // second one that deletes a.txt. It has to be refused before anything is sent, and the file must
  // still exist.
  EXPECT_FALSE(ftp.UploadStream(&stream, "two\r\nDELE a.txt"));
  EXPECT_TRUE(std::filesystem::exists(root_->File("pub/a.txt")));
}

TEST_F(FtpClient, UploadAbortedAfterTheFirstBlockFails) {
  TFtp ftp("agent");
  Connect(ftp);
  base::MemoryStream stream(std::string(100000, 'z'));
  std::vector<int> percents;
  ftp.OnUploadProgress = [&](int p) {
    percents.push_back(p);
    // The abort is called from inside the upload's own callback, so it has to take effect before
    // the next block. A second percentage in the list would mean that it did not.
    ftp.AbortTransfer();
  };
  EXPECT_FALSE(ftp.UploadStream(&stream, "big.bin"));
  EXPECT_EQ(percents, std::vector<int>{8});  // 8192 of 100000
  // The next operation clears the flag and the session goes on.
  EXPECT_EQ(ftp.GetRemoteDir(), "/");
  // The abort flag lasts until the next operation starts. If it stayed set, the folder question
  // above would have failed.
  EXPECT_FALSE(ftp.Aborted());
}

TEST(FtpStall, ASilentServerFailsAfterTheTimeOut) {
  // The HTTP server waits for a request and says nothing: to an FTP client it
  // is a server that never sends its greeting.
  testsupport::LoopbackHttpServer silent;
  TFtp ftp("agent");
  ftp.Port = silent.Port();
  // Has to be set before Connect, because the wait that it limits, the one for the greeting,
  // happens inside that call.
  ftp.StallTimeoutSeconds = 1;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ftp.Connect("127.0.0.1", kUser, kPassword));
  // Not for ever: the stall time ends the wait for the greeting.
  EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kHang);
  EXPECT_FALSE(ftp.Connected());
}

TEST(FtpHelpers, InvalidCharsAndRemoteDir) {
  for (char c : std::string("\"*/:<>?\\|")) EXPECT_TRUE(TFtp::HasInvalidChars(std::string("a") + c)) << c;
  EXPECT_FALSE(TFtp::HasInvalidChars("plain name-1_(2).txt"));
  // Control characters and bytes above 127 are not in this set. Line breaks and NUL in a name are
  // refused as well, but that is tested with the server further down.
  EXPECT_FALSE(TFtp::HasInvalidChars("\x01\xE9"));
  EXPECT_EQ(TFtp::ExtractRemoteDir("*.*"), "");
  EXPECT_EQ(TFtp::ExtractRemoteDir("pub/*.txt"), "pub");
  // The last part holds no wildcard here, so it belongs to the folder and is kept, while "*.txt"
  // above is cut off.
  EXPECT_EQ(TFtp::ExtractRemoteDir("pub/deep"), "pub/deep");
  EXPECT_EQ(TFtp::ExtractRemoteDir(""), "");
}

TEST(FtpHelpers, RedactsThePasswordFromServerTexts) {
  struct Case {
    const char* text;
    const char* password;
    const char* shown;
  };
  // A long password is masked even inside a longer word. A short one is masked when it stands
  // alone, or "o" would spoil words like "Login". The mask has eight stars whatever the password's
  // length, so it does not give that away, and an empty password changes nothing.
  const Case cases[] = {
      {"500 'PASS s3cret-Pa55': command not understood", "s3cret-Pa55", "500 'PASS ********': command not understood"},
      {"530 bad xs3cret-Pa55x", "s3cret-Pa55", "530 bad x********x"},
      {"530 Login incorrect.", "o", "530 Login incorrect."},
      {"500 PASS o: unknown", "o", "500 PASS ********: unknown"},
      {"230 User ok logged in", "ok", "230 User ******** logged in"},
      {"500 'PASS o' unknown", "o", "500 'PASS ********' unknown"},
      {"331 Password required", "", "331 Password required"},
  };
  for (const Case& c : cases) EXPECT_EQ(TFtp::Redact(c.text, c.password), c.shown) << c.text;
}

TEST(FtpListing, ParsesUnixAndDosLinesAndMarksLinks) {
  struct Case {
    std::string line;
    bool parsed;
    std::string name;
    bool dir;
    bool link;
    uint64_t size;
  };
  // Covers Unix lines with and without a group and DOS lines with a date first. A link's name ends
  // before the arrow, a CR at the end is dropped, and blanks inside a name stay. Lines are refused
  // when they are summaries, when the size is not a number, or when the name is too long for the
  // record.
  const Case cases[] = {
      {"drwxr-xr-x   2 owner group        4096 Dec 17 05:00 pub", true, "pub", true, false, 4096},
      {"-rw-r--r--   1 owner group       12345 Jan  1  2025 two words.txt", true, "two words.txt", false, false, 12345},
      {"lrwxrwxrwx   1 owner group           3 Dec 17 05:00 link -> pub", true, "link", false, true, 3},
      {"-rw-r--r--   1 owner     20 Dec 17 05:00 nogroup.txt", true, "nogroup.txt", false, false, 20},
      {"12-17-26  05:00AM       <DIR>          Folder", true, "Folder", true, false, 0},
      {"12-17-26  05:00AM                  42 file.bin\r", true, "file.bin", false, false, 42},
      {"total 12", false, "", false, false, 0},
      {"", false, "", false, false, 0},
      {"-rw-r--r-- 1 o g notanumber Dec 17 05:00 x", false, "", false, false, 0},
      {"-rw-r--r-- 1 o g 1 Dec 17 05:00 " + std::string(300, 'n'), false, "", false, false, 0},
  };
  for (const Case& c : cases) {
    auto entry = myftp::ParseListLine(c.line);
    ASSERT_EQ(entry.has_value(), c.parsed) << c.line;
    // A refused line has no entry, and reading through the empty optional would be undefined.
    if (!entry) continue;
    EXPECT_EQ(entry->Name(), c.name) << c.line;
    EXPECT_EQ(entry->IsDirectory(), c.dir) << c.line;
    EXPECT_EQ(myftp::SymbolicLink(*entry), c.link) << c.line;
    EXPECT_EQ(entry->size, c.size) << c.line;
  }
}

TEST(FtpListing, FindRecordIs320BytesAndAppends) {
  // The size is chosen to need more than 32 bits: 5000000000 is 0x12A05F200, so the high half is 1
  // and the low half 0x2A05F200, each stored with its lowest byte first.
  auto entry = myftp::ParseListLine("-rw-r--r-- 1 o g 5000000000 Dec 17 05:00 big.iso");
  ASSERT_TRUE(entry);
  std::string bytes = myftp::EncodeFindData(*entry);
  ASSERT_EQ(bytes.size(), 320u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x80);
  EXPECT_EQ(bytes.substr(28, 4), std::string("\x01\0\0\0", 4));       // size high
  EXPECT_EQ(bytes.substr(32, 4), std::string("\x00\xF2\x05\x2A", 4));  // size low
  // The length is given because the comparison must include the closing zero. Without it the
  // string would end before that byte.
  EXPECT_EQ(bytes.substr(44, 8), std::string("big.iso\0", 8));
  TempFolder dir;
  ASSERT_TRUE(myftp::WriteFindData(dir.File("list.dat"), *entry));
  ASSERT_TRUE(myftp::WriteFindData(dir.File("list.dat"), *entry));
  // Two calls, two records of 320 bytes: writing appends and does not replace the file.
  EXPECT_EQ(std::filesystem::file_size(dir.File("list.dat")), 640u);
}

TEST(FtpListing, MaskMatching) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  // "*.*" also matches names without a dot, and an empty mask matches any name. "?" stands for
  // exactly one character, so "a?c" refuses "ac". Letter case counts. The "*a*b" rows need a
  // matcher that tries later positions for a star and still insists on the end of the name.
  const Case cases[] = {
      {"*.*", "noext", true}, {"", "x", true},         {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true}, {"a?c", "ac", false},
      {"*a*b*", "xxaxxbxx", true}, {"*a*b", "xxaxxbx", false}, {"A.TXT", "a.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(myftp::MatchesMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(FtpListing, GarbageRepliesParseWithoutHarm) {
  // Fragments of real lines cut and mixed at random, plus raw bytes.
  const std::string pieces[] = {"drwxr-xr-x", "-rw-r--r--", "lrwxrwxrwx", " 1 ", "owner", "12-17-26",
                                "05:00AM", "<DIR>", " -> ", "4096", "Dec 17 05:00", "\r\n", "\n",
                                std::string(300, 'n'), std::string("\0\xff", 2), "  "};
  // A fixed seed gives the same 2000 replies on every run, so a failure can be repeated. The
  // unsigned arithmetic wraps around by definition.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    std::string reply;
    int parts = next() % 40;
    for (int i = 0; i < parts; ++i) {
      // About one part in five is a raw byte, the others are pieces of real lines. The shifts skip
      // the lowest bits, which repeat after a few steps in a generator of this kind.
      if (next() % 5 == 0)
        reply += static_cast<char>(next() >> 16);
      else
        reply += pieces[(next() >> 8) % std::size(pieces)];
    }
    for (const myftp::FindData& entry : myftp::ParseListing(reply)) {
      EXPECT_FALSE(entry.Name().empty());
      // The name must be shorter than its field, which leaves room for the closing zero in the
      // record.
      EXPECT_LT(entry.Name().size(), myftp::kFindNameSize);
      EXPECT_EQ(myftp::EncodeFindData(entry).size(), myftp::kFindDataSize);
    }
  }
}

TEST_F(FtpClient, ProxySettingsOfTheEnvironmentAreIgnored) {
  int closedPort;
  {
    // The port is free again when this block ends, so the proxy address set below leads nowhere
    // and a transfer that followed it would fail.
    testsupport::LoopbackHttpServer gone;
    closedPort = gone.Port();
  }
  const std::string proxy = "http://127.0.0.1:" + std::to_string(closedPort);
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ftp_proxy", "ALL_PROXY", "all_proxy"})
    setenv(name, proxy.c_str(), 1);
  testsupport::LoopbackHttpServer web;
  web.SetPage("/p.htm", "direct");
  TFtp ftp("agent");
  std::string body;
  // HttpGet returns the number of bytes in the body, and "direct" has 6.
  EXPECT_EQ(ftp.HttpGet(web.Url("/p.htm"), body), 6);
  Connect(ftp);
  base::StringList dirs;
  EXPECT_TRUE(ftp.ListDirs("*.*", dirs, false));
}

namespace {

// A server that lies in its replies (hostile_ftp.py), with the log of every
// command line it received.
struct HostileServer {
  TempFolder root;
  TempFolder logs;
  // Built from logs, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  std::string log = logs.Path() + "/commands.log";
  std::unique_ptr<testsupport::ScriptServer> server;

  HostileServer(const std::string& pwdReply, int64_t listBytes, const std::string& listMode = "") {
    // The bait: the hostile replies try to have this file deleted, and the tests check that it is
    // still there.
    base::WriteWholeFile(root.Path() + "/victim", "still here");
    server = std::make_unique<testsupport::ScriptServer>(
        "hostile_ftp.py", std::vector<std::string>{root.Path(), kUser, kPassword, log, pwdReply,
                                                   std::to_string(listBytes), listMode});
  }
  // A client logged in to this server.
  void Connect(TFtp& ftp) const {
    ASSERT_GT(server->Port(), 0);
    ftp.Port = server->Port();
    ASSERT_TRUE(ftp.Connect("127.0.0.1", kUser, kPassword)) << ftp.ResponseText();
  }
  // Reads the log from disk at each call, so it shows the commands sent up to then. The tests ask
  // after Disconnect.
  std::string Commands() const {
    std::string text;
    base::ReadWholeFile(log, text);
    return text;
  }
};

}  // namespace

TEST(FtpHostileServer, AFolderNameWithLineBreaksOrNulNeverReachesACommand) {
  // As the server sends them: \r, \n and \0 stand for those bytes.
  const char* replies[] = {
      "257 \"/x\\r\\nDELE victim\"",
      "257 \"/x\\rDELE victim\"",
      "257 \"/x\\nDELE victim\"",
      "257 \"/x\\0DELE victim\"",
      "257-\"/x\\r\\nDELE victim\" is here\\r\\n257 end",
  };
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    HostileServer hostile(reply, 0);
    ASSERT_GT(hostile.server->Port(), 0);
    TFtp ftp("test agent");
    ftp.Port = hostile.server->Port();
    ftp.StallTimeoutSeconds = 5;
    // The home folder comes in the same reply: either the login fails on
    // it, or there is no folder name to be had (a reply cut at its line
    // break has no closing quote).
    if (!ftp.Connect("127.0.0.1", kUser, kPassword)) {
      EXPECT_STREQ(ftp.ResponseText().c_str(), myftp::kUnsafeNameText);
    } else {
      // The folder is unknown now, yet the calls below still have to build their commands. Their
      // results do not matter here; what counts is that nothing from the reply turns up in the
      // log.
      EXPECT_EQ(ftp.GetRemoteDir(), "");
      base::StringList list;
      ftp.ListFiles("*.*", list);
      ftp.ChangeRemoteDir("sub");
      base::MemoryStream upload("x");
      ftp.UploadStream(&upload, "new.txt");
      ftp.Disconnect();
    }
    std::string commands = hostile.Commands();
    // Searches the whole log and not just the starts of lines, so the text must not appear even as
    // part of another command.
    EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
    EXPECT_TRUE(std::filesystem::exists(hostile.root.Path() + "/victim"));
  }
}

TEST(FtpHostileServer, ANameFromThisSideWithLineBreaksOrNulIsRefusedToo) {
  HostileServer server("", 0);
  TFtp ftp("test agent");
  server.Connect(ftp);
  // The last name needs its length, since a plain literal would end at the zero and lose the part
  // that matters. 16 counts 15 characters and the literal's own closing zero.
  for (const std::string& name : {std::string("sub\r\nDELE victim"), std::string("sub\rDELE victim"),
                                  std::string("sub\nDELE victim"), std::string("sub\0DELE victim", 16)}) {
    EXPECT_FALSE(ftp.ChangeRemoteDir(name));
    // A bad name from the caller has its own text, different from the one for a bad name in a
    // server's reply.
    EXPECT_STREQ(ftp.ResponseText().c_str(), myftp::kInvalidNameText);
    base::MemoryStream upload("x");
    EXPECT_FALSE(ftp.UploadStream(&upload, name));
    base::StringList list;
    // Here the line break sits in the folder part of the mask, so that part has to be checked
    // before the client changes to it or lists it.
    EXPECT_FALSE(ftp.ListFiles(name + "/*.*", list));
  }
  ftp.Disconnect();
  std::string commands = server.Commands();
  EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
  EXPECT_TRUE(std::filesystem::exists(server.root.Path() + "/victim"));
}

TEST(FtpHostileServer, AListingOverThirtyTwoMegabytesFailsAndSaysSo) {
  // 40000000 bytes are above the limit whether a megabyte is counted as 1000000 or as 1048576
  // bytes.
  HostileServer hostile("", 40000000);
  TFtp ftp("test agent");
  hostile.Connect(ftp);
  base::StringList list = {"left as it was"};
  EXPECT_FALSE(ftp.ListFiles("*.*", list));
  EXPECT_STREQ(ftp.ResponseText().c_str(), myftp::kListingTooLargeText);
  EXPECT_EQ(list, base::StringList{"left as it was"});
  // The session goes on.
  EXPECT_EQ(ftp.GetRemoteDir(), "/");
}

TEST(FtpHostileServer, ListedNamesWithCrLfOrNulAreLeftOut) {
  HostileServer hostile("", 0, "names");
  TFtp ftp("test agent");
  hostile.Connect(ftp);
  base::StringList dirs, files;
  std::vector<std::string> events;
  ftp.OnGetFileList = [&](const std::string& name, int) { events.push_back(name); };
  // One listing fills both lists. The names left out raise no event either, so a caller that
  // follows the callback is protected like one that reads the lists.
  ASSERT_TRUE(ftp.ListEntries("*.*", dirs, files));
  EXPECT_EQ(dirs, base::StringList{"plain"});
  EXPECT_EQ(files, base::StringList{"plain.txt"});
  EXPECT_EQ(events, (std::vector<std::string>{"/plain", "/plain.txt"}));
}

// Listings that never end or never start fail, and say why.
TEST(FtpHostileServer, AListingThatDripsOrHasNoDataConnectionFailsWithItsReason) {
  // The drip is cut off by the operation's deadline; a data connection
  // never made ends with the connect and accept time-outs.
  struct Case {
    const char* mode;
    bool passive;
    int64_t deadlineMs;
    const char* text;
  } cases[] = {
      {"drip", true, 4000, myftp::kListingTimedOutText},
      {"nopasv", true, 0, myftp::kDataConnectionText},
      {"noconnect", false, 0, myftp::kDataConnectionText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HostileServer hostile("", 0, c.mode);
    TFtp ftp("test agent");
    ftp.Passive = c.passive;
    hostile.Connect(ftp);
    // Set after the login so that it applies to the listing alone. The rows with 0 rely on the
    // stall time below and on the time-outs for the data connection.
    ftp.DeadlineMs = c.deadlineMs;
    ftp.StallTimeoutSeconds = 2;
    base::StringList list = {"left as it was"};
    EXPECT_FALSE(ftp.ListFiles("*.*", list));
    // ListFiles also returns false when nothing matches the mask, so ListFailed and the text are
    // what mark a broken listing.
    EXPECT_TRUE(ftp.ListFailed());
    EXPECT_STREQ(ftp.ResponseText().c_str(), c.text);
    EXPECT_EQ(list, base::StringList{"left as it was"});
  }
}

// A long listing lets the window be served while it arrives, and an abort
// from there ends it before its end.
TEST(FtpHostileServer, ALongListingPumpsAndStopsOnAbort) {
  HostileServer hostile("", 8000000);
  TFtp ftp("test agent");
  hostile.Connect(ftp);
  size_t names = 0;
  ftp.OnGetFileList = [&](const std::string&, int) { ++names; };
  // Aborts once a name has been reported, which works only if names are handed out while the
  // listing is still arriving.
  ftp.OnProcessMessages = [&] {
    if (names > 0) ftp.AbortTransfer();
  };
  base::StringList dirs, files;
  EXPECT_FALSE(ftp.ListEntries("*.*", dirs, files));
  EXPECT_TRUE(ftp.ListFailed());
  EXPECT_GT(names, 0u);
  // The server sends lines of 32 bytes, so 8000000 bytes make 250000 names, and an effective abort
  // leaves the count below that.
  EXPECT_LT(names, 8000000u / 32) << "the abort did not end the listing";
  // Names already reported through the callback do not reach the list when the listing fails.
  EXPECT_TRUE(files.empty());
  // The whole of it, without an abort: every name, each once.
  ftp.OnProcessMessages = nullptr;
  EXPECT_TRUE(ftp.ListEntries("*.*", dirs, files));
  // Runs on the same session after the abort, so nothing left over from the cut listing may be
  // counted: exactly 250000 names, beginning with number zero.
  EXPECT_EQ(files.size(), 8000000u / 32);
  EXPECT_EQ(files.front(), "00000000000");
}
