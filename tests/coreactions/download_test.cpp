// The download action against the loopback HTTP server: the folder dialog,
// the status window, the outcomes, and that nothing half-done or foreign is
// left under the final name.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "core/downloadstatus.h"
#include "core/httpdownload.h"
#include "coreactions.h"
#include "support/loopback_http.h"

using namespace coreactionstest;
using testsupport::HttpPage;
namespace fs = std::filesystem;

namespace {

// The seconds argument counts from zero, so the divisor is one more: 300 KB at 2 is 300 / 3 = 100.
// Exact halves go to the even neighbour: 1.5 and 2.5 both give 2, while 3.5 gives 4.
TEST(DownloadRate, KilobytesPerSecondRoundedHalfToEven) {
  struct Case {
    // The last case is 5,242,880,000 bytes, more than 32 bits hold, so the count must stay 64 bits
    // wide until it is divided.
    int64_t bytes;
    int32_t seconds, rate;
  } cases[] = {
      {300 * 1024, 2, 100},  // after three seconds
      {0, 0, 0},
      {1536, 0, 2},          // 1.5
      {2560, 0, 2},          // 2.5
      {3584, 0, 4},          // 3.5
      {5000LL * 1024 * 1024, 0, 5120000},
  };
  for (const auto& c : cases) EXPECT_EQ(core::DownloadRate(c.bytes, c.seconds), c.rate) << c.bytes;
}

TEST(DownloadStatus, CountsAndRateAsTheTimerTicks) {
  core::Tdownloadstatusfrm w;
  EXPECT_EQ(w.windowTitle(), "Downloading...");
  w.Forminit("http://127.0.0.1/a.zip");
  EXPECT_EQ(w.Label1->text(), "http://127.0.0.1/a.zip");
  EXPECT_EQ(w.Label3->text(), "0 bytes downloaded so far...");
  EXPECT_TRUE(w.Timer1.isActive());
  w.Total(300 * 1024);
  // The timer's handler is called directly, so no real seconds have to pass. Three ticks with
  // 307200 bytes give the 100 of the first rate case.
  for (int i = 0; i < 3; ++i) w.Timer1Timer();
  EXPECT_EQ(w.Rate(), 100);
  // The same total is given again so that the label is written anew, now with a rate. It still
  // shows 307200, so Total takes the count so far and not an increment.
  w.Total(300 * 1024);
  EXPECT_EQ(w.Label3->text(), "307200 bytes downloaded so far at 100kb/s...");
  EXPECT_FALSE(w.AbortRequested());
  w.SpeedButton1->click();
  EXPECT_TRUE(w.AbortRequested());
}

// A Book whose modal handler answers the folder dialog with a temporary folder of its own. Tests
// set chooseFolder and the server's pages before they click.
struct Download : Book {
  testsupport::LoopbackHttpServer server;
  testsupport::TempDir target;
  bool chooseFolder = true;
  std::vector<QString> folderTitles;
  Download() {
    dialogs.onModal = [this](QDialog& d) {
      auto* files = qobject_cast<QFileDialog*>(&d);
      // Any dialog that is not a file dialog is refused, and its title is not recorded here.
      if (!files) return int(QDialog::Rejected);
      auto* instruction = files->findChild<QLabel*>("lblinstruction");
      // Caption and instruction are joined by a bar so that one comparison covers both; without
      // the label the second half is empty.
      folderTitles.push_back(files->windowTitle() + "|" + (instruction ? instruction->text() : QString()));
      // The instruction and the caption fit the dialog's width.
      EXPECT_GE(files->minimumWidth(), instruction ? instruction->sizeHint().width() : 0);
      // The title is recorded before this, so a cancelled dialog still counts as shown.
      if (!chooseFolder) return int(QDialog::Rejected);
      files->selectFile(QString::fromStdString(target.Path()));
      return int(QDialog::Accepted);
    };
  }
  std::string Saved(const std::string& name) const { return target.File(name); }
  // Whatever the download left in the chosen folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // Every name is listed, not just the expected one, so a partial file left under a temporary
    // name shows up too.
    for (const auto& e : fs::directory_iterator(target.Path())) names.push_back(e.path().filename().string());
    // The order in which a directory is walked is unspecified; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(HttpDownload, FetchesIntoTheChosenFolderAndReplacesAnOlderCopy) {
  Download d;
  std::string body(100000, 'x');
  d.server.SetPage("/files/tool.zip", body);
  d.Click(book::ckHttpDownload, d.server.Url("/files/tool.zip"));
  // The first element is read next, so the test has to stop here if no dialog came.
  ASSERT_EQ(d.folderTitles.size(), 1u);
  EXPECT_EQ(d.folderTitles[0],
            "Browse for Folder|You are about to download a file from the internet.\nPlease select the folder where "
            "the file shall be saved.");
  EXPECT_EQ(Read(d.Saved("tool.zip")), body);
  EXPECT_EQ(d.dialogs.LastText(), "Download complete.");
  EXPECT_EQ(d.Entries(), std::vector<std::string>{"tool.zip"});
  EXPECT_TRUE(d.form->isEnabled());

  // The second body is 3 bytes against 100000, so appending to the old copy, or overwriting only
  // its start, would be noticed.
  d.server.SetPage("/files/tool.zip", "new");
  d.Click(book::ckHttpDownload, d.server.Url("/files/tool.zip"));
  EXPECT_EQ(Read(d.Saved("tool.zip")), "new");
}

TEST(HttpDownload, CancellingTheFolderDialogDownloadsNothing) {
  Download d;
  d.chooseFolder = false;
  d.server.SetPage("/a.txt", "a");
  d.Click(book::ckHttpDownload, d.server.Url("/a.txt"));
  // No request at all reached the server, so the folder is asked for before the download begins.
  EXPECT_EQ(d.server.Requests("/a.txt"), 0);
  EXPECT_TRUE(d.dialogs.boxes.empty());
}

TEST(HttpDownload, FailuresLeaveNoFileAndNeverTouchAnExistingOne) {
  // The cases differ in how the failure shows: by status, by a page that comes with status 200 but
  // says 404 Not Found, or by a connection dropped before the whole body has come.
  struct Case {
    const char* name;
    HttpPage page;
    const char* text;
  } cases[] = {
      {"missing.zip", HttpPage(404, "<html><title>404 NOT FOUND</title></html>"), "File not found on web!"},
      // An error status fails whatever the page says.
      {"quiet404.zip", HttpPage(404, "<html>Sorry</html>"), "File not found on web!"},
      {"broken.zip", HttpPage(500, "<html>Internal error</html>"),
       "Unable to access the target website to download the file!"},
      {"errorpage.zip", HttpPage(200, "<h1>404 Not Found</h1>"), "File not found on web!"},
      {"dropped.zip", HttpPage(200, std::string(50000, 'd'), HttpPage::Mode::DropHalfWay, 20000),
       "Unable to access the target website to download the file!"},
  };
  for (bool existing : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (existing ? " over an existing file" : ""));
      // A fresh book, server and folder for every case, so neither files nor messages carry over
      // from the one before.
      Download d;
      d.server.SetPage(std::string("/") + c.name, c.page);
      // The older file has the download's own final name, so writing straight to that name would
      // destroy it.
      if (existing) base::WriteWholeFile(d.Saved(c.name), "the reader's own");
      d.Click(book::ckHttpDownload, d.server.Url(std::string("/") + c.name));
      EXPECT_EQ(d.dialogs.LastText(), c.text);
      if (existing) {
        EXPECT_EQ(Read(d.Saved(c.name)), "the reader's own");
        // The reader's file must also be the only one, which rules out a leftover partial file
        // beside it.
        EXPECT_EQ(d.Entries(), std::vector<std::string>{c.name});
      } else {
        EXPECT_TRUE(d.Entries().empty());
      }
      EXPECT_TRUE(d.form->isEnabled());
    }
  }
}

TEST(HttpDownload, AUrlWithoutAFileNameSavesNothing) {
  Download d;
  // The page exists and can be fetched; what is missing is a name after the last slash to save it
  // under.
  d.server.SetPage("/dir/", "index");
  d.Click(book::ckHttpDownload, d.server.Url("/dir/"));
  EXPECT_EQ(d.dialogs.LastText(), "Unable to save file!");
  EXPECT_TRUE(d.Entries().empty());
}

// The reader started this download: it has no deadline and no size cap, but
// shows what has come and stops on Abort or when its window is closed.
TEST(HttpDownload, AbortOrClosingTheWindowEndsItAndDeletesThePartialFile) {
  struct Case {
    const char* what;
    HttpPage page;
    bool closeWindow;
  } cases[] = {
      // Half the body arrives, then the server goes quiet.
      {"stalled, Abort", HttpPage(200, std::string(400000, 'b'), HttpPage::Mode::StallHalfWay, 100000), false},
      // A body that never ends, a little at a time: no stall to notice.
      {"endless, Abort", testsupport::DripPage(HttpPage::Mode::DripBody, 20000, 20, 200, "b"), false},
      {"endless, closed", testsupport::DripPage(HttpPage::Mode::DripBody, 20000, 20, 200, "b"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Download d;
    d.server.SetPage("/big.bin", c.page);
    bool formDisabled = false;
    // Besides holding the count, seen marks that the probe has acted: once it is not zero, later
    // ticks do nothing.
    int64_t seen = 0;
    QString progress;
    QTimer probe;
    // Click returns only when the download is over, so the window has to be worked from inside its
    // event loop. This timer does that, and it may use the locals by reference because it is
    // stopped before they go.
    QObject::connect(&probe, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* status = qobject_cast<core::Tdownloadstatusfrm*>(w);
        // Waiting for 100000 bytes makes sure the abort comes in the middle of the body, with a
        // partial file to remove.
        if (!status || !status->isVisible() || status->BytesSoFar() < 100000 || seen) continue;
        // Read before the abort, since the form is enabled again once the download has ended.
        formDisabled = !d.form->isEnabled();
        seen = status->BytesSoFar();
        // Count and label are taken in the same callback, so no data can arrive between them and
        // they must agree.
        progress = status->Label3->text();
        if (c.closeWindow) status->close();
        else status->SpeedButton1->click();
      }
    });
    probe.start(20);
    d.Click(book::ckHttpDownload, d.server.Url("/big.bin"));
    probe.stop();
    // This also fails when the probe never found the window, because seen is then still 0.
    EXPECT_GE(seen, 100000);
    // Only the beginning is compared, as the rate that may follow depends on the machine's speed.
    EXPECT_TRUE(progress.startsWith(QString::number(seen) + " bytes downloaded so far")) << progress.toStdString();
    EXPECT_TRUE(formDisabled);
    EXPECT_EQ(d.dialogs.LastText(), "Download aborted");
    EXPECT_TRUE(d.Entries().empty());
    EXPECT_TRUE(d.form->isEnabled());
  }
}

}  // namespace
