// The FTP password in the desktop's secret store. Built twice: once run
// inside a private D-Bus session with an unlocked GNOME keyring
// (ZIPFTP_WITH_STORE 1, see with_keyring.sh), once with no session bus at all
// (ZIPFTP_WITH_STORE 0). Either way the password never reaches the settings
// file, the status list or the program's log in clear.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QtGlobal>

#include "base/streams.h"
#include "book/config.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"
#include "zipftp/ftpwidget.h"
#include "zipftp/keychainstore.h"

namespace {

const std::string kPassword = "Sw0rdfish-in-clear";

// Everything the program logs through Qt during a test.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

void Capture(QtMsgType, const QMessageLogContext&, const QString& message) { Log().push_back(message.toStdString()); }

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace

TEST(SecretStore, KeepsThePasswordOnlyWhereAStoreExists) {
  zipftp::KeychainStore store;
  std::string reason;
  bool written = store.Write("ftpsettings-test", kPassword, reason);
  if (ZIPFTP_WITH_STORE) {
    ASSERT_TRUE(written) << reason;
    EXPECT_EQ(zipftp::KeychainStore().Read("ftpsettings-test"), kPassword);
    EXPECT_FALSE(store.Read("ftpsettings-other"));
  } else {
    EXPECT_FALSE(written);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(store.Read("ftpsettings-test"));
  }
}

TEST(SecretStore, TheWindowProtectsAnOldPlainPasswordWhenSaving) {
  qInstallMessageHandler(Capture);
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  book::TConfig config;
  config.DataFolder = dir.Path();
  std::string path = dir.File("ftpsettings.ini");
  base::WriteWholeFile(path, "Server=127.0.0.1\r\nUser=ann\r\nPass=" + kPassword + "\r\nPassive=NO\r\n");
  {
    zipftp::Tftpwidgetfrm w(ui::WindowContext{nullptr, &config, nullptr});
    w.FormInit("FTP:MY\xE7", -1);
    EXPECT_EQ(w.edpass->text().toStdString(), kPassword);
    w.SpeedButton1Click();
    for (int i = 0; i < w.lbstatus->count(); ++i)
      EXPECT_FALSE(w.lbstatus->item(i)->text().contains(QString::fromStdString(kPassword)));
  }
  std::string text = Read(path);
  EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  zipftp::Tftpwidgetfrm again(ui::WindowContext{nullptr, &config, nullptr});
  if (ZIPFTP_WITH_STORE) {
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.LastText().toStdString();
    EXPECT_EQ(again.edpass->text().toStdString(), kPassword);
  } else {
    // The reader is told, and the file keeps no password at all.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.LastText().startsWith("The password was not saved: ")) << dialogs.LastText().toStdString();
    EXPECT_EQ(text, "Server=127.0.0.1\r\nUser=ann\r\nPass=\r\nPassive=NO\r\n");
    EXPECT_EQ(again.edpass->text(), "");
  }
  qInstallMessageHandler(nullptr);
  for (const std::string& line : Log()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}
