// The FTP upload widget's window against a real pyftpdlib server, with a
// book archive made by zip holding the upload list and its members.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <filesystem>
#include <map>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "book/config.h"
#include "book/settings.h"
#include "support/bookbuilder.h"
#include "support/loopback_ftp.h"
#include "support/scriptserver.h"
#include "support/qt/layoutcheck.h"
#include "support/qt/recording_dialogs.h"
#include "zipftp/ftpwidget.h"
#include "zipftp/zipprop.h"
#include "zipftp/zipwidget.h"

using testsupport::TempDir;
using zipftp::Tftpwidgetfrm;
namespace fs = std::filesystem;

namespace {

const char* kUser = "reader";
const char* kPassword = "Pa55-w0rd-xyz";

// A non-empty refusal is both the switch and the reason handed back: Write then fails and stores
// nothing. Windows of one test share the store, so a later one can read what an earlier one saved.
class MapStore : public zipftp::SecretStore {
 public:
  std::map<std::string, std::string> secrets;
  std::string refusal;  // UTF-8, as a store words it; "" stores
  bool Write(const std::string& key, const std::string& secret, std::string& reason) override {
    if (!refusal.empty()) {
      reason = refusal;
      return false;
    }
    secrets[key] = secret;
    return true;
  }
  std::optional<std::string> Read(const std::string& key) override {
    auto it = secrets.find(key);
    return it == secrets.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

// The remote list's rows as shown.
std::vector<std::string> Rows(const Tftpwidgetfrm& w) {
  std::vector<std::string> rows;
  const QAbstractItemModel* model = w.lbfiles->model();
  for (int i = 0; i < model->rowCount(); ++i) rows.push_back(model->index(i, 0).data().toString().toStdString());
  return rows;
}

// Only an item that has a check state gets a "[x] " or "[ ] " in front. This lets one helper serve
// the upload list, whose rows have boxes, and the status list, whose rows come out bare.
std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    std::string text = item->text().toStdString();
    if (item->data(Qt::CheckStateRole).isValid()) text = (item->checkState() == Qt::Checked ? "[x] " : "[ ] ") + text;
    items.push_back(text);
  }
  return items;
}

// A book whose "uploads.lst" names two members (with folder parts that
// do not count), a data folder, and a server:
//   root/ readme.txt  incoming/
class FtpWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every byte value from 0 to 255 occurs, 11 full rounds and 184 bytes more. NUL, CR and LF are
    // among them, so a transfer that treats the member as text would change it and fail the
    // comparison.
    for (int i = 0; i < 3000; ++i) two += char(i % 256);
    testsupport::BookBuilder book;
    book.Add("uploads.lst", "C:\\stuff\\one.txt\r\nsub/two.bin\r\n").Add("one.txt", "first member").Add("two.bin", two);
    book.Build(dir.File("book.zip"), book::DefaultEngineSettings().archivePassword);
    archive = book::BookArchive(dir.File("book.zip"), book::DefaultEngineSettings().archivePassword);
    fs::create_directories(dir.File("data"));
    config.DataFolder = dir.File("data");
    base::WriteWholeFile(root.File("readme.txt"), "read me");
    fs::create_directories(root.File("incoming"));
    server = std::make_unique<testsupport::LoopbackFtpServer>(root.Path(), kUser, kPassword);
    // Without a port no test can connect; a fatal failure in SetUp keeps the test body from
    // running.
    ASSERT_GT(server->Port(), 0);
  }

  // The server's port is known only at run time, so it is set on the client before anything
  // connects. The window holds pointers to the fixture's config, archive and store and must be
  // gone before them; the tests keep it in a local variable, which sees to that.
  std::unique_ptr<Tftpwidgetfrm> Window(const std::string& parameter) {
    auto w = std::make_unique<Tftpwidgetfrm>(ui::WindowContext{nullptr, &config, &archive}, &store);
    w->Client().Port = server->Port();
    w->FormInit(parameter, -1);
    return w;
  }

  // Fills in the fields and calls the button's handler directly. It does not say whether the login
  // worked: callers look at Client().Connected(), the dialogs or the status lines.
  void Connect(Tftpwidgetfrm& w, const char* password = kPassword) {
    w.edserver->setText("127.0.0.1");
    w.eduser->setText(kUser);
    w.edpass->setText(password);
    w.btnconnectClick();
  }

  // A failed ASSERT here leaves only this helper, so the calling test runs on and its next checks
  // fail as well.
  void DoubleClick(Tftpwidgetfrm& w, const char* entry) {
    ASSERT_TRUE(w.SelectEntry(entry)) << entry;
    w.lbfilesDblClick();
  }

  std::vector<std::string> Status(const Tftpwidgetfrm& w) { return Items(w.lbstatus); }

  // Members are destroyed from the last to the first, so the server goes before the folder it
  // serves.
  TempDir dir, root;
  std::string two;
  book::TConfig config;
  book::BookArchive archive;
  MapStore store;
  std::unique_ptr<testsupport::LoopbackFtpServer> server;
  testsupport::RecordingDialogs dialogs;
};

}  // namespace

TEST_F(FtpWidget, TheParameterChoosesTheLabelsAndTheUploadList) {
  struct Case {
    std::string parameter;
    const char* mode;
    const char* part2;
    bool yourFilesButtons;
    bool listGiven;
    std::vector<std::string> list;
  };
  // The byte E7 parts the mode from the name of the list. A bare list name gives the reader's own
  // files mode and still loads the list; nothing after E7 means no list and no rows. Members of a
  // given list start ticked.
  const Case cases[] = {
      {"FTP:MY\xE7uploads.lst", "Upload provided files", "provided files", false, true, {"[x] one.txt", "[x] two.bin"}},
      {"uploads.lst", "Upload your files", "your files", true, true, {"[x] one.txt", "[x] two.bin"}},
      {"FTP:MY\xE7", "Upload provided files", "provided files", false, false, {}},
      {"FTP:OWN\xE7", "Upload your files", "your files", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    auto w = Window(c.parameter);
    EXPECT_EQ(w->lblmode->text().toStdString(), c.mode);
    EXPECT_EQ(w->lblpart2->text().toStdString(), c.part2);
    EXPECT_EQ(w->lblpart3->text().toStdString(), "will be uploaded to:");
    // The window is never shown in this test, so isVisible would be false for every button.
    // isVisibleTo asks whether the button would show if its page did.
    EXPECT_EQ(w->btnaddfiles->isVisibleTo(w->pfiles), c.yourFilesButtons);
    EXPECT_EQ(w->btnyourfiles->isVisibleTo(w->pmyftp), c.yourFilesButtons);
    EXPECT_EQ(w->ListGiven(), c.listGiven);
    EXPECT_EQ(Items(w->lballfiles), c.list);
    EXPECT_EQ(w->pages->currentWidget(), w->pmyftp);
    EXPECT_TRUE(w->btnconnect->isEnabled());
    EXPECT_FALSE(w->btnupload->isEnabled() || w->btnabort->isEnabled() || w->btndisconnect->isEnabled());
    // Each part of the sentence starts 4 pixels after the one before it.
    if (w->lblpart2->y() == w->lblpart3->y()) {
      // QRect::right() is the last pixel inside the label, hence the 1 before the gap of 4. A
      // label at x 10 and 50 wide has right() 59, so the next one starts at 64. Labels on
      // different lines are not compared.
      EXPECT_EQ(w->lblpart3->x(), w->lblpart2->geometry().right() + 1 + 4);
    }
  }
}

TEST_F(FtpWidget, ConnectFailuresAreToldAndTheWindowStaysDisconnected) {
  auto w = Window("FTP:MY\xE7uploads.lst");
  w->edserver->setText("127.0.0.1");
  w->btnconnectClick();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.LastText(), "Please enter server, usename and password.");
  // The missing user and password are noticed before any attempt, so not even the "Trying to
  // connect" line appears.
  EXPECT_TRUE(Status(*w).empty());

  Connect(*w, "wrong-password");
  EXPECT_EQ(dialogs.boxes.back().kind, platform::BoxKind::Error);
  EXPECT_EQ(dialogs.LastText(), "Unable to connect to server 127.0.0.1!");
  EXPECT_EQ(Status(*w), (std::vector<std::string>{"Trying to connect to server 127.0.0.1...",
                                                  "Error connect to server 127.0.0.1!"}));
  EXPECT_TRUE(w->btnconnect->isEnabled());
  EXPECT_FALSE(w->btnupload->isEnabled());
}

// The client sends the login in Windows-1252: a character it lacks would go
// as "?" and the server refuse a login typed right. Told at Connect and at
// Save, before anything is tried or kept; a password's characters are never
// shown.
TEST_F(FtpWidget, ALoginTheClientCannotSendIsToldAndNeitherTriedNorSaved) {
  struct Case {
    const char* user;
    const char* password;
    const char* atConnect;
    const char* atSave;
  };
  // A bad character in the user name is shown, one in the password is only said to exist. At Save
  // the user name is refused on behalf of the settings file, so its message differs from the one
  // at Connect.
  const Case cases[] = {
      {"łukasz", kPassword, "The FTP user name cannot hold these characters: ł\n",
       "The settings file ftpsettings.ini cannot hold these characters: ł\n"},
      {kUser, "Pa55-ωord", "The FTP password cannot hold some of the characters typed.\n",
       "The FTP password cannot hold some of the characters typed.\n"},
  };
  auto w = Window("FTP:MY\xE7");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // The cases share one window and one recorder; clearing makes the counts of 1 and 2 below
    // belong to this case.
    dialogs.boxes.clear();
    w->edserver->setText("127.0.0.1");
    w->eduser->setText(c.user);
    w->edpass->setText(c.password);
    w->btnconnectClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.LastText().startsWith(c.atConnect)) << dialogs.LastText().toStdString();
    EXPECT_TRUE(Status(*w).empty());
    EXPECT_FALSE(w->Client().Connected());
    w->SpeedButton1Click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(dialogs.LastText().startsWith(c.atSave)) << dialogs.LastText().toStdString();
    for (const auto& box : dialogs.boxes) EXPECT_FALSE(box.text.contains("ω")) << box.text.toStdString();
    // The check comes before both places a save writes to, so neither the file nor the store may
    // hold anything.
    EXPECT_FALSE(fs::exists(dir.File("data/ftpsettings.ini")));
    EXPECT_TRUE(store.secrets.empty());
    // What was typed stays in the fields, so the reader can correct it.
    EXPECT_EQ(w->eduser->text(), QString(c.user));
    EXPECT_EQ(w->edpass->text(), QString(c.password));
  }
}

TEST_F(FtpWidget, BrowsesAndUploadsTheTickedMembersOfTheBook) {
  auto w = Window("FTP:MY\xE7uploads.lst");
  Connect(*w);
  ASSERT_TRUE(w->Client().Connected()) << dialogs.LastText().toStdString();
  EXPECT_FALSE(w->btnconnect->isEnabled() || w->btnabort->isEnabled());
  EXPECT_TRUE(w->btnupload->isEnabled() && w->btndisconnect->isEnabled());
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"incoming", "readme.txt"}));
  EXPECT_EQ(w->lbfiles->model()->index(0, 0).data(Qt::UserRole).toInt(), 0);  // folder picture
  EXPECT_EQ(w->lbfiles->model()->index(1, 0).data(Qt::UserRole).toInt(), 1);  // file picture

  // A double click on a file is tried as a change of folder too; the refusal becomes a status
  // line, not a box.
  DoubleClick(*w, "readme.txt");
  EXPECT_EQ(Status(*w).back(), "Unable to change to directory readme.txt");
  DoubleClick(*w, "incoming");
  EXPECT_EQ(Status(*w).back(), "Current directory is /incoming");
  // The folder is empty, but below the root the way up is always listed.
  EXPECT_EQ(Rows(*w), std::vector<std::string>{".."});

  // Only the ticked member goes; then all of them.
  w->lblpart2Click();
  EXPECT_EQ(w->pages->currentWidget(), w->pfiles);
  // Unticks every row, so that the next line leaves two.bin as the one ticked member.
  w->SpeedButton4Click();
  w->lballfiles->item(1)->setCheckState(Qt::Checked);
  w->SpeedButton2Click();
  EXPECT_EQ(w->pages->currentWidget(), w->pmyftp);
  w->btnuploadClick();
  EXPECT_FALSE(fs::exists(root.File("incoming/one.txt")));
  EXPECT_EQ(Read(root.File("incoming/two.bin")), two);
  // The server's list shows the new file without being asked.
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"..", "two.bin"}));
  // Turns each tick around: one.txt was off and two.bin on, now it is the other way.
  // SpeedButton3Click below ticks them all.
  w->SpeedButton5Click();
  EXPECT_EQ(Items(w->lballfiles), (std::vector<std::string>{"[x] one.txt", "[ ] two.bin"}));
  w->SpeedButton3Click();
  w->btnuploadClick();
  EXPECT_EQ(Read(root.File("incoming/one.txt")), "first member");
  auto status = Status(*w);
  // The status list grows over the whole session, so just the last four lines, those of this
  // upload, are compared.
  EXPECT_EQ(std::vector<std::string>(status.end() - 4, status.end()),
            (std::vector<std::string>{"Preparing upload...", "Uploading one.txt", "Uploading two.bin",
                                      "Upload complete."}));
  w->SpeedButton4Click();
  w->btnuploadClick();
  EXPECT_EQ(dialogs.LastText(), "No files in your file list.");

  DoubleClick(*w, "..");
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"incoming", "readme.txt"}));
  w->btndisconnectClick();
  EXPECT_FALSE(w->Client().Connected());
  EXPECT_TRUE(Rows(*w).empty() && w->btnconnect->isEnabled() && !w->btnupload->isEnabled());
  EXPECT_EQ(Status(*w).back(), "Disconnected from server 127.0.0.1.");
  for (const std::string& line : Status(*w)) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

TEST_F(FtpWidget, UploadsTheReadersOwnFilesAndClosingAbortsARunningUpload) {
  TempDir mine;
  std::string small = "the reader's own words";
  // 24 MB, far more than one block, so the upload is still running when the close arrives.
  std::string big(24 << 20, 'B');
  base::WriteWholeFile(mine.File("small.txt"), small);
  base::WriteWholeFile(mine.File("big.bin"), big);
  auto w = Window("FTP:OWN\xE7");
  std::deque<std::string> picks = {mine.File("small.txt"), mine.File("big.bin")};
  // Acts in the reader's place whenever a modal dialog opens: it picks the next path and accepts.
  // The cast throws if the dialog is not a file dialog, and there must be a path left for each
  // click on Add.
  dialogs.onModal = [&](QDialog& d) {
    auto& files = dynamic_cast<QFileDialog&>(d);
    EXPECT_EQ(files.windowTitle(), "Select the files to upload...");
    files.selectFile(QString::fromStdString(picks.front()));
    picks.pop_front();
    return int(QDialog::Accepted);
  };
  w->btnyourfilesClick();
  w->btnaddfilesClick();
  w->btnaddfilesClick();
  // Files the reader adds keep their full path and start unticked, unlike the members of a given
  // list, so they must be ticked before the upload.
  EXPECT_EQ(Items(w->lballfiles), (std::vector<std::string>{"[ ] " + mine.File("small.txt"),
                                                            "[ ] " + mine.File("big.bin")}));
  w->SpeedButton3Click();
  w->SpeedButton2Click();
  w->show();
  Connect(*w);
  ASSERT_TRUE(w->Client().Connected());

  // The window is closed while the big file is on its way.
  bool closed = false;
  w->Client().ReceiveBufferSize = 8192;
  w->Client().OnUploadProgress = [&](int percent) {
    if (percent >= 5 && percent < 100 && !closed) {  // the big file, not the one-block small one
      closed = true;
      // The close is queued for the event loop instead of being run inside the client's own
      // progress call. It gets its turn because the upload serves events while it sends; closed
      // keeps it from being queued twice.
      QTimer::singleShot(0, w.get(), [&] { w->close(); });
    }
  };
  w->btnuploadClick();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->Client().Connected());
  // The small file is first in the list and was through before the close, so it must be whole.
  EXPECT_EQ(Read(root.File("small.txt")), small);
  std::error_code ec;
  // If the file were missing, file_size would return the largest possible number, so this check
  // fails then too instead of passing.
  EXPECT_LT(fs::file_size(root.File("big.bin"), ec), big.size());
  EXPECT_NE(Status(*w).back(), "Upload complete.");
}

TEST_F(FtpWidget, SavesTheSettingsWithTheirPasswordProtected) {
  std::string path = dir.File("data/ftpsettings.ini");
  base::WriteWholeFile(path, "Server=ftp.example.org\r\nUser=ann\r\nPass=Sw0rdfish!\r\nPassive=yes\r\n");
  auto w = Window("FTP:MY\xE7");
  EXPECT_EQ(w->edserver->text(), "ftp.example.org");
  EXPECT_EQ(w->eduser->text(), "ann");
  EXPECT_EQ(w->edpass->text(), "Sw0rdfish!");
  // The file says yes in small letters, which does not count as ticked; the save below writes YES.
  EXPECT_FALSE(w->ckpassive->isChecked());
  w->ckpassive->setChecked(true);
  w->SpeedButton1Click();
  EXPECT_TRUE(dialogs.boxes.empty());
  std::string text = Read(path);
  EXPECT_EQ(text.find("Sw0rdfish!"), std::string::npos) << text;
  EXPECT_NE(text.find("Passive=YES\r\n"), std::string::npos) << text;

  // A second window on the same folder and store: the file no longer has the password in clear, so
  // it must have come back through the store.
  auto again = Window("FTP:MY\xE7");
  EXPECT_EQ(again->edpass->text(), "Sw0rdfish!");
  EXPECT_TRUE(again->ckpassive->isChecked());
}

TEST_F(FtpWidget, TheSecretStoresOwnWordsAreShownAsTheyWereWritten) {
  auto w = Window("FTP:MY\xE7");
  w->edserver->setText("ftp.example.org");
  w->eduser->setText("ann");
  w->edpass->setText("Sw0rdfish!");
  store.refusal = "le trousseau « connexion » est verrouillé";
  w->SpeedButton1Click();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // The store's reason is UTF-8 and must be decoded as such on its way to the box. Read as
  // Windows-1252, each é would show as Ã©.
  EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8("le trousseau « connexion » est verrouillé")))
      << dialogs.boxes[0].text.toStdString();
}

TEST(ZipFtpLayout, EveryTextHasRoomAtTheDefaultFont) {
  testsupport::RecordingDialogs dialogs;
  book::TConfig config;
  book::BookArchive archive;
  zipftp::Tzipwidgetfrm zip;
  zip.FormInit("Widget: ZIP Archives", -1);
  zipftp::Tzippropfrm props(&zip);
  // The names go into the failure text, to tell which window has the problem.
  std::vector<std::pair<std::string, QWidget*>> windows = {{"zip", &zip}, {"properties", &props}};
  // Both modes of the FTP widget, each on both of its pages.
  Tftpwidgetfrm provided(ui::WindowContext{nullptr, &config, &archive}, nullptr);
  provided.FormInit("FTP:MY\xE7", -1);
  Tftpwidgetfrm own(ui::WindowContext{nullptr, &config, &archive}, nullptr);
  own.FormInit("FTP:OWN\xE7", -1);
  for (Tftpwidgetfrm* ftp : {&provided, &own}) windows.push_back({ftp == &own ? "ftp, own files" : "ftp", ftp});
  for (auto& [name, window] : windows) {
    // Sizes and positions are settled only once a window is shown and its events are handled, so
    // measuring earlier would judge an unfinished layout.
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(testsupport::LayoutProblems(*window), std::vector<std::string>{}) << name;
  }
  for (Tftpwidgetfrm* ftp : {&provided, &own}) {
    // Turns to the page with the upload list. The handler is called directly because the button
    // itself is hidden in the provided files mode.
    ftp->btnyourfilesClick();
    QApplication::processEvents();
    EXPECT_EQ(testsupport::LayoutProblems(*ftp), std::vector<std::string>{}) << "upload list";
  }
}

// A folder of 100,000 names: the window is served while they arrive, Abort
// is live and stops the listing, Close takes effect at once, and the whole
// list shows when nothing stops it.
TEST(FtpWidgetLongListing, TheWindowAnswersWhileAFolderOfManyNamesIsListed) {
  constexpr int kNames = 100000;
  TempDir root, logs, data;
  // The listing is asked for in bytes, at 32 for each entry: 100,000 names make 3,200,000 bytes,
  // well below the 32 MB at which a folder is called too large to show.
  testsupport::ScriptServer server("hostile_ftp.py", {root.Path(), kUser, kPassword, logs.File("commands.log"), "",
                                                      std::to_string(kNames * 32)});
  ASSERT_GT(server.Port(), 0);
  testsupport::RecordingDialogs dialogs;
  book::TConfig config;
  config.DataFolder = data.Path();
  MapStore store;
  // Each call makes a shown window with the login filled in. It needs no book archive, as its
  // parameter names no upload list.
  auto window = [&] {
    auto w = std::make_unique<Tftpwidgetfrm>(ui::WindowContext{nullptr, &config, nullptr}, &store);
    w->Client().Port = server.Port();
    w->FormInit("FTP:MY\xE7", -1);
    w->edserver->setText("127.0.0.1");
    w->eduser->setText(kUser);
    w->edpass->setText(kPassword);
    w->show();
    return w;
  };
  int names = 0;
  // Arranges for once to run in the middle of the next listing, and starts the count again. once
  // is captured by copy, because the caller's temporary is gone by the time names arrive.
  auto listed = [&](Tftpwidgetfrm& w, const std::function<void()>& once) {
    names = 0;
    w.Client().OnGetFileList = [&, once](const std::string&, int) {
      // Equality with 1000 holds a single time per listing, so once is queued a single time. The
      // timer runs it from the event loop, as a real click would come, not from within the
      // client's callback.
      if (++names == 1000) QTimer::singleShot(0, &w, once);
    };
  };

  // The whole of it, with the window's own events served meanwhile.
  auto w = window();
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  // btnconnectClick returns only after the list is done, so ticks can rise in between only if the
  // window's events are served during the listing.
  tick.start(20);
  bool abortLive = false;
  listed(*w, [&] { abortLive = w->btnabort->isEnabled(); });
  w->btnconnectClick();
  ASSERT_TRUE(w->Client().Connected());
  EXPECT_EQ(Rows(*w).size(), size_t{kNames});
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(abortLive);
  EXPECT_FALSE(w->btnabort->isEnabled());
  w->btndisconnectClick();

  // Abort, clicked while the names arrive.
  listed(*w, [&] { w->btnabort->click(); });
  w->btnconnectClick();
  // Abort ends the listing but not the session: the login stays, upload and disconnect are live,
  // and the names already received are dropped rather than shown as if they were the whole folder.
  EXPECT_TRUE(w->Client().Connected());
  EXPECT_LT(names, kNames);
  EXPECT_TRUE(Rows(*w).empty());
  EXPECT_EQ(Items(w->lbstatus).back(), "The list of the folder / was stopped.");
  EXPECT_FALSE(w->btnabort->isEnabled());
  EXPECT_TRUE(w->btnupload->isEnabled() && w->btndisconnect->isEnabled());
  w->btndisconnectClick();

  // Close, clicked while the names arrive.
  listed(*w, [&] { w->close(); });
  w->btnconnectClick();
  EXPECT_FALSE(w->isVisible());
  // Unlike Abort, closing the window ends the connection as well, and does so before the remaining
  // names are read.
  EXPECT_FALSE(w->Client().Connected());
  EXPECT_LT(names, kNames);
}
