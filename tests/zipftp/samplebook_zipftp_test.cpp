// The sample book's screen of the ZIP and FTP widgets, wired as src/main
// wires them: each hotspot opens its window, the provided-files upload with
// the list member of the book.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <filesystem>

#include "base/streams.h"
#include "base/strings.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "main/wiring.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"
#include "zipftp/ftpwidget.h"

namespace fs = std::filesystem;

// Drives the start-up as a person would: create the form, press start, then go to the page by its
// position in PageNames. Each step is asserted, since View() and its hotspots are used straight
// after.
TEST(SampleBookZipFtp, TheScreensHotspotsOpenTheWidgets) {
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  fs::copy_file(SAMPLE_BOOK, dir.File("book.zip"));
  base::WriteWholeFile(dir.File("vantle"), "stub");
  core::StartupEnvironment env;
  env.exePath = dir.File("vantle");
  env.appDataFolder = dir.File("appdata");
  env.screenWidth = 1280;
  env.isRunningFromCD = 0;
  core::TForm1 form(env);
  app::WireAll(form);
  ASSERT_TRUE(form.FormCreate());
  form.btnstartClick();
  int screen = base::IndexOf(form.Config.PageNames, "zipftp.jpg");
  ASSERT_GE(screen, 0);
  ASSERT_TRUE(form.GoToPage(screen));

  std::vector<std::string> seen;
  // The handler stands in for a person at each modal window. It notes the title, adds the mode
  // label and listed files for an FTP window, and answers Rejected.
  dialogs.onModal = [&](QDialog& d) {
    std::string what = d.windowTitle().toStdString();
    if (auto* ftp = qobject_cast<zipftp::Tftpwidgetfrm*>(&d)) {
      what += " / " + ftp->lblmode->text().toStdString() + " /";
      for (int i = 0; i < ftp->lballfiles->count(); ++i) what += ' ' + ftp->lballfiles->item(i)->text().toStdString();
    }
    seen.push_back(what);
    return int(QDialog::Rejected);
  };
  core::TForm2* view = form.View();
  for (const auto& h : view->hotspots) {
    if (h.action.find("PAGE=") != std::string::npos) continue;
    // Hotspot positions count from the picture's corner, so the offset is added. A hotspot at left
    // 100 with width 40 is clicked at 120 plus the offset.
    view->ieClick(view->ie->PictureOffset() + QPoint(h.left + h.width / 2, h.top + h.height / 2));
  }
  // The windows are expected in the order of view->hotspots. The last text ends at its slash
  // because that window lists no files.
  EXPECT_EQ(seen, (std::vector<std::string>{"Widget: ZIP Archives",
                                            "Widget: FTP Upload / Upload provided files / photo.jpg chime.ogg",
                                            "Widget: FTP Upload / Upload your files /"}));
}
