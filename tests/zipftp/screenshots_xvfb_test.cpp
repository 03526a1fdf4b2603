// Screenshots of the ZIP and FTP widgets on a real X server, in the state a
// reader sees them: an archive listed, the properties asked, a server's
// folder listed with its status lines, the upload list. They are written to
// build/screenshots/ with their frames for a person to look at; the test
// checks that each window drew itself and cut no text short.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "book/config.h"
#include "book/settings.h"
#include "support/bookbuilder.h"
#include "support/loopback_ftp.h"
#include "support/qt/eventwait.h"
#include "support/qt/layoutcheck.h"
#include "support/qt/recording_dialogs.h"
#include "zipftp/ftpwidget.h"
#include "zipftp/zipprop.h"
#include "zipftp/zipwidget.h"

namespace fs = std::filesystem;

namespace {

// Shows `w` with its frame, saves the picture, and finds nothing cut short
// or past an edge.
QImage Shot(QWidget& w, const std::string& name) {
  QImage image = testsupport::ShootFramed(w, QString::fromStdString(name));
  EXPECT_EQ(testsupport::LayoutProblems(w), std::vector<std::string>{}) << name;
  return image;
}

// What a list's cell gives its text less than its width, on each side.
constexpr int kCellPadding = 4;

// More than a blank window: many pixels differ from the first one.
bool Drawn(const QImage& image) {
  int differing = 0;
  QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) differing += image.pixel(x, y) != first;
  return differing > 200;
}

}  // namespace

TEST(ZipFtpScreens, TheWidgetsAsAReaderSeesThem) {
  testsupport::RecordingDialogs dialogs;
  testsupport::TempDir dir;

  // The ZIP widget with an archive: a folder tree and a file, one password.
  fs::create_directories(dir.File("Holiday/photos"));
  base::WriteWholeFile(dir.File("Holiday/itinerary.txt"), std::string(6000, 'i'));
  base::WriteWholeFile(dir.File("Holiday/photos/beach.jpg"), std::string(48000, '\x5a'));
  base::WriteWholeFile(dir.File("Holiday/photos/harbour.jpg"), std::string(52000, '\x3c'));
  base::WriteWholeFile(dir.File("notes.txt"), "packing list");
  zipftp::Tzipwidgetfrm zip;
  zip.FormInit("Widget: ZIP Archives", 4);
  // The dialogs are answered: the names to create and add, and the
  // properties window, photographed on its way.
  dialogs.onModal = [&](QDialog& d) {
    if (auto* files = qobject_cast<QFileDialog*>(&d)) {
      const char* pick = files->objectName() == "sd" ? "Holiday.zip" : files->objectName() == "selfolder" ? "Holiday" : "notes.txt";
      files->selectFile(QString::fromStdString(dir.File(pick)));
      return int(QDialog::Accepted);
    }
    auto& props = dynamic_cast<zipftp::Tzippropfrm&>(d);
    props.tbcompression->setValue(6);
    props.edpw->setText("secret");
    QImage image = Shot(props, "zipftp-properties");
    EXPECT_TRUE(testsupport::ShowsWhole(*props.edpw));
    EXPECT_TRUE(Drawn(image));
    props.SpeedButton1Click();
    return props.result();
  };
  zip.show();
  zip.btnnewClick();
  ASSERT_TRUE(zip.ArchiveOpen());
  zip.btnaddfolderClick();
  zip.btnaddfilesClick();
  zip.lvzip->topLevelItem(1)->setSelected(true);
  QImage image = Shot(zip, "zipftp-zip-widget");
  EXPECT_TRUE(Drawn(image));
  EXPECT_EQ(zip.lvzip->topLevelItemCount(), 4);
  // Every cell's text whole in its column, a cell's padding on each side.
  for (int row = 0; row < zip.lvzip->topLevelItemCount(); ++row)
    for (int column = 0; column < zip.lvzip->columnCount(); ++column) {
      const QString text = zip.lvzip->topLevelItem(row)->text(column);
      EXPECT_TRUE(testsupport::StandsWhole(*zip.lvzip, text, zip.lvzip->columnWidth(column) - 2 * kCellPadding))
          << text.toStdString() << " in column " << column;
    }
  zip.close();

  // The FTP widget connected to a server, then its upload list.
  testsupport::TempDir root;
  fs::create_directories(root.File("public_html/images"));
  fs::create_directories(root.File("backup"));
  base::WriteWholeFile(root.File("index.html"), "<p>hello</p>");
  base::WriteWholeFile(root.File("public_html/about.html"), "about");
  testsupport::LoopbackFtpServer server(root.Path(), "reader", "Pa55-w0rd");
  ASSERT_GT(server.Port(), 0);
  testsupport::BookBuilder book;
  book.Add("uploads.lst", "photo.jpg\r\nchime.ogg\r\nreadme.txt\r\n").Add("readme.txt", "read me");
  book.Build(dir.File("book.zip"), book::DefaultEngineSettings().archivePassword);
  book::BookArchive archive(dir.File("book.zip"), book::DefaultEngineSettings().archivePassword);
  book::TConfig config;
  config.DataFolder = dir.Path();
  zipftp::Tftpwidgetfrm ftp(ui::WindowContext{nullptr, &config, &archive});
  ftp.Client().Port = server.Port();
  ftp.FormInit("FTP:MY\xE7uploads.lst", 4);
  ftp.show();
  ftp.edserver->setText("127.0.0.1");
  ftp.eduser->setText("reader");
  ftp.edpass->setText("Pa55-w0rd");
  ftp.btnconnectClick();
  ASSERT_TRUE(ftp.Client().Connected());
  ASSERT_TRUE(ftp.SelectEntry("public_html"));
  ftp.lbfilesDblClick();
  image = Shot(ftp, "zipftp-ftp-server");
  EXPECT_TRUE(Drawn(image));
  // The status lines and the server's names whole in their lists (a name
  // beside its picture).
  for (int i = 0; i < ftp.lbstatus->count(); ++i) {
    const QString line = ftp.lbstatus->item(i)->text();
    EXPECT_TRUE(testsupport::StandsWhole(*ftp.lbstatus, line, ftp.lbstatus->viewport()->width() - 2 * kCellPadding))
        << line.toStdString();
  }
  const QAbstractItemModel* rows = ftp.lbfiles->model();
  ASSERT_GT(rows->rowCount(), 0);
  for (int i = 0; i < rows->rowCount(); ++i) {
    const QString name = rows->index(i, 0).data().toString();
    const int room = ftp.lbfiles->viewport()->width() - ftp.lbfiles->iconSize().width() - 4 * kCellPadding;
    EXPECT_TRUE(testsupport::StandsWhole(*ftp.lbfiles, name, room)) << name.toStdString();
  }
  ftp.lblpart2Click();
  ftp.lballfiles->item(2)->setCheckState(Qt::Unchecked);
  image = Shot(ftp, "zipftp-ftp-upload-list");
  EXPECT_TRUE(Drawn(image));
  ftp.close();
  EXPECT_FALSE(ftp.Client().Connected());

  // For the reader's own files: the other sentence and two more buttons.
  zipftp::Tftpwidgetfrm own(ui::WindowContext{nullptr, &config, &archive});
  own.FormInit("FTP:OWN\xE7", 4);
  image = Shot(own, "zipftp-ftp-own-files");
  EXPECT_TRUE(Drawn(image));
  own.close();
}
