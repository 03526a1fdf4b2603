// "ftpsettings.ini": reading by name, the passive flag, the protected
// password, old files with the password in clear, and a save that is whole
// or nothing. The store here is a map; the desktop's store has its own tests.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "base/streams.h"
#include "support/bookbuilder.h"
#include "zipftp/logic/ftpsettings.h"

using namespace zipftp;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// A store kept in a map, so the tests can look at the keys and secrets written. With refuse set,
// Write gives a reason and leaves the map as it was, while Read still answers from what is there.
class MapStore : public SecretStore {
 public:
  bool refuse = false;
  std::map<std::string, std::string> secrets;
  bool Write(const std::string& key, const std::string& secret, std::string& reason) override {
    if (refuse) {
      reason = "the store is locked";
      return false;
    }
    secrets[key] = secret;
    return true;
  }
  std::optional<std::string> Read(const std::string& key) override {
    auto it = secrets.find(key);
    if (it == secrets.end()) return std::nullopt;
    return it->second;
  }
};

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace

TEST(FtpSettingsFile, ReadsValuesByNameAndTicksPassiveOnlyForYes) {
  TempDir dir;
  std::string path = dir.File(kFtpSettingsName);
  struct Case {
    const char* text;
    const char* server;
    const char* user;
    const char* password;
    bool passive;
  };
  // Names match in any case and any order, and bare LF line ends do as well as CRLF. The flag
  // needs exactly YES: yes, Yes and a YES after a space all read as false.
  const Case cases[] = {
      {"Server=ftp.example.org\r\nUser=ann\r\nPass=\r\nPassive=YES\r\n", "ftp.example.org", "ann", "", true},
      {"Server=h\r\nPassive=yes\r\n", "h", "", "", false},
      {"Passive=Yes\nuser=bob\nSERVER=10.0.0.1\n", "10.0.0.1", "bob", "", false},
      {"Passive= YES\r\n", "", "", "", false},
      {"", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    base::WriteWholeFile(path, c.text);
    FtpSettings s = ReadFtpSettings(path, nullptr);
    EXPECT_EQ(s.server, c.server);
    EXPECT_EQ(s.user, c.user);
    EXPECT_EQ(s.password, c.password);
    EXPECT_EQ(s.passive, c.passive);
  }
  FtpSettings none = ReadFtpSettings(dir.File("missing.ini"), nullptr);
  EXPECT_EQ(none.server, "");
  EXPECT_FALSE(none.passive);
}

TEST(FtpSettingsFile, APlainPasswordIsReadAndProtectedAtTheNextSave) {
  TempDir dir;
  std::string path = dir.File(kFtpSettingsName);
  base::WriteWholeFile(path, "Server=127.0.0.1\r\nUser=ann\r\nPass=Sw0rdfish!\r\nPassive=NO\r\n");
  MapStore store;
  FtpSettings s = ReadFtpSettings(path, &store);
  EXPECT_EQ(s.password, "Sw0rdfish!");
  EXPECT_TRUE(s.plainPassword);

  SaveResult saved = WriteFtpSettings(path, s, &store);
  EXPECT_TRUE(saved.written);
  EXPECT_TRUE(saved.passwordKept);
  EXPECT_EQ(saved.message, "");
  std::string text = Read(path);
  EXPECT_EQ(text.find("Sw0rdfish!"), std::string::npos) << text;
  // Base64 hides nothing, as anyone can decode it, so the encoded password must be absent from the
  // file too.
  EXPECT_EQ(text.find(Base64Encode("Sw0rdfish!")), std::string::npos) << text;
  // ASSERT, because the next lines dereference begin(), which an empty map does not allow.
  ASSERT_EQ(store.secrets.size(), 1u);
  EXPECT_EQ(store.secrets.begin()->second, "Sw0rdfish!");
  // The four lines in their order, the password as a Base64 reference.
  std::string reference = Base64Encode(kReferencePrefix + store.secrets.begin()->first);
  EXPECT_EQ(text, "Server=127.0.0.1\r\nUser=ann\r\nPass=" + reference + "\r\nPassive=NO\r\n");

  FtpSettings again = ReadFtpSettings(path, &store);
  EXPECT_EQ(again.password, "Sw0rdfish!");
  EXPECT_FALSE(again.plainPassword);
  // Saving again keeps the one secret.
  again.password = "changed";
  again.passive = true;
  EXPECT_TRUE(WriteFtpSettings(path, again, &store).passwordKept);
  // The second save must reuse the first one's key. A new key for each save would leave an old
  // secret behind in the store every time.
  EXPECT_EQ(store.secrets.size(), 1u);
  EXPECT_EQ(ReadFtpSettings(path, &store).password, "changed");
  EXPECT_TRUE(ReadFtpSettings(path, &store).passive);
  // Without the store the reference gives no password, never the reference.
  FtpSettings lost = ReadFtpSettings(path, nullptr);
  EXPECT_EQ(lost.password, "");
  // Tells a password that could not be fetched from one that was never set; both read as "".
  EXPECT_TRUE(lost.passwordLost);
}

TEST(FtpSettingsFile, WithoutAStoreThePasswordIsNotWrittenAndTheReaderIsTold) {
  TempDir dir;
  std::string path = dir.File(kFtpSettingsName);
  FtpSettings s{"h", "u", "Sw0rdfish!", true};
  MapStore refusing;
  refusing.refuse = true;
  // Having no store and having one that refuses must end alike: the other three values are
  // written, Pass stays empty and the message says why. The casts give both list elements one
  // type, without which the loop's list could not be deduced.
  for (SecretStore* store : {static_cast<SecretStore*>(nullptr), static_cast<SecretStore*>(&refusing)}) {
    SaveResult saved = WriteFtpSettings(path, s, store);
    EXPECT_TRUE(saved.written);
    EXPECT_FALSE(saved.passwordKept);
    EXPECT_NE(saved.message.find("The password was not saved"), std::string::npos);
    EXPECT_NE(saved.message.find(store ? "the store is locked" : "no secret store"), std::string::npos)
        << saved.message;
    EXPECT_EQ(saved.message.find("Sw0rdfish!"), std::string::npos);
    EXPECT_EQ(Read(path), "Server=h\r\nUser=u\r\nPass=\r\nPassive=YES\r\n");
    // Made by this save: for its owner's eyes only.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The next round must create the file anew, or its permission check would look at a leftover.
    fs::remove(path);
  }
}

TEST(FtpSettingsFile, ASaveIsWholeOrNothing) {
  TempDir dir;
  std::string path = dir.File(kFtpSettingsName);
  const std::string before = "Server=old\r\nUser=old\r\nPass=\r\nPassive=NO\r\n";
  base::WriteWholeFile(path, before);
  // A file-size limit makes every write past 16 bytes fail, as a full disk does.
  pid_t pid = fork();
  // The limit holds for a whole process, so a child takes it and the test program goes on without
  // it.
  if (pid == 0) {
    // By default this signal kills the process; ignored, it lets the write fail with an error that
    // the save can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    SaveResult r = WriteFtpSettings(path, {"a-much-longer-server-name.example.org", "someone", "", false}, nullptr);
    // An EXPECT failing in the child would not reach the parent, so the exit code carries the
    // verdict. _exit also skips the destructors and exit handlers.
    _exit(!r.written && r.message.find("could not be saved") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Read(path), before);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename());
  // The settings file must be alone in the folder: a failed save leaves no half-written helper
  // file beside it.
  EXPECT_EQ(names, std::vector<std::string>{kFtpSettingsName});
}

TEST(FtpSettingsFile, Base64RoundTripsAndRefusesOtherText) {
  // One to four bytes go through each padding: two signs, one, none, then two again. The last
  // string gives its length, as its leading NUL would otherwise make it empty.
  for (std::string bytes : {std::string("a"), std::string("ab"), std::string("abc"), std::string("\0\xff\x10z", 4)})
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
  // 14 bytes are four groups of three and two left over, so 20 characters with one padding sign.
  EXPECT_EQ(Base64Encode("secret-store:k"), "c2UyxfP8QNP9j8DcJio=");
  // Refused are empty text, a length that is no multiple of four, padding too long or in the wrong
  // place, and characters outside the alphabet.
  for (const char* text : {"", "abc", "ab=c", "a===", "Sw0rdfish!", "YQ==YQ==", "YQ=a"})
    EXPECT_FALSE(Base64Decode(text)) << text;
}
