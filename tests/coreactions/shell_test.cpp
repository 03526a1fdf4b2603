// Desktop Entry files for the shortcut and the autostart entry, the tray's
// refusal where there is none, and the clipboard with its timed notice.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QSettings>
#include <QTimer>

#include "core/copytextclip.h"
#include "core/shortcuts.h"
#include "core/systemtray.h"
#include "coreactions.h"
#include "ui/programicon.h"

using namespace coreactionstest;

namespace {

// Points the desktop and autostart folders into the test's own folder.
struct Folders {
  // The destructor body runs before members are destroyed, so both folder settings are cleared
  // while the temporary folder still exists.
  testsupport::TempDir dir;
  Folders() {
    core::SetDesktopFolder(QString::fromStdString(dir.File("Desktop")));
    core::SetAutostartFolder(QString::fromStdString(dir.File("autostart")));
  }
  ~Folders() {
    core::SetDesktopFolder({});
    core::SetAutostartFolder({});
  }
};

// The keys of a desktop file as a desktop reads them.
QString Key(const std::string& path, const char* key) {
  // QSettings decodes the backslash escapes and quotes of the ini format, so callers compare the
  // plain value and not the bytes in the file. A missing key gives an empty string.
  QSettings entry(QString::fromStdString(path), QSettings::IniFormat);
  entry.beginGroup("Desktop Entry");
  return entry.value(key).toString();
}

TEST(AnyFile, OneNamedMemberIsExtractedAndOpenedButAWildcardNamesNone) {
  Book b;
  b.Click(book::ckAny, "template.txt");
  EXPECT_EQ(b.opened, std::vector<QString>{QString::fromStdString(b.DataFile("template.txt"))});
  // The patterns cover a bare star, a star with an extension, a question mark and a star behind a
  // folder path. The list of opened files is cleared for each one, because the click before the
  // loop left an entry in it.
  for (const char* name : {"*", "*.txt", "templat?.txt", "C:\\docs\\*"}) {
    SCOPED_TRACE(name);
    b.opened.clear();
    b.Click(book::ckAny, name);
    // The paragraph event reaches the same file action by another route, so a wildcard has to be
    // turned down there as well as on a click.
    b.form->ProcessOverPara(book::okAny, name, -1);
    EXPECT_TRUE(b.opened.empty());
    EXPECT_FALSE(base::FileExists(b.DataFile("*")));
    EXPECT_FALSE(base::FileExists(b.DataFile("*.txt")));
  }
}

TEST(DesktopEntry, FieldsAreEscapedSoTheyCannotAddKeysOrArguments) {
  // Each input has two expected forms: value is the escaping of a plain entry, exec the quoting of
  // one command argument. The exec column keeps a raw line break inside the quotes, so quoting
  // alone does not hold an argument on one line. The value escaping has to do that, as the Name
  // check below shows for the whole text.
  struct Case {
    QString in, value, exec;
  } cases[] = {
      {"/opt/books/reader", "/opt/books/reader", "/opt/books/reader"},
      {"/opt/my books/reader", "/opt/my books/reader", "\"/opt/my books/reader\""},
      {"a\nExec=evil", "a\\nExec=evil", "\"a\nExec=evil\""},
      {"/x/100%", "/x/100%", "/x/100%%"},
      {"/x/$HOME`id`\"q\"", "/x/$HOME`id`\"q\"", "\"/x/\\$HOME\\`id\\`\\\"q\\\"\""},
      {"C:\\book", "C:\\\\book", "\"C:\\\\book\""},
      {"  lead", "\\s\\slead", "\"  lead\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::EscapeDesktopValue(c.in), c.value) << c.in.toStdString();
    EXPECT_EQ(core::QuoteExecArgument(c.in), c.exec) << c.in.toStdString();
  }
  QString text = core::DesktopEntryText("Two\nLines", "/opt/a b/run", "/icons/x.ico");
  // A line break passed through from the name would make this count 9.
  EXPECT_EQ(text.count('\n'), 8);  // one line per key, none added
  EXPECT_TRUE(text.contains("Name=Two\\nLines\n"));
  EXPECT_TRUE(text.contains("Exec=\"/opt/a b/run\"\n"));
  // Path is the folder part of the program's path. It holds a blank but takes no quotes, because
  // the quoting belongs to Exec arguments.
  EXPECT_TRUE(text.contains("Path=/opt/a b\n"));
}

TEST(DesktopShortcut, TheActionWritesAnExecutableEntryOnTheDesktopAndReplacesIt) {
  Folders folders;
  Book b;
  // With the third parameter empty the entry starts the running program, as the Exec check shows.
  // The picture is named as logo.gif, yet the entry points to logo.ico in the data folder.
  b.Click(book::ckDesktopIcon, Param({"My Garden", "logo.gif", ""}));
  std::string entry = folders.dir.File("Desktop/My Garden.desktop");
  ASSERT_TRUE(base::FileExists(entry));
  EXPECT_EQ(b.dialogs.LastText(), "Desktop Shortcut created.");
  EXPECT_EQ(Key(entry, "Name"), "My Garden");
  EXPECT_EQ(Key(entry, "Exec").toStdString(), b.form->Environment().exePath);
  EXPECT_EQ(Key(entry, "Icon").toStdString(), b.DataFile("logo.ico"));
  EXPECT_EQ(Read(b.DataFile("logo.ico")), "ICO");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(entry)).isExecutable());

  // The same name gives the same entry path, so this click has to overwrite the first entry's
  // Exec.
  b.Click(book::ckDesktopIcon, Param({"My Garden", "logo.gif", "/opt/other/tool"}));
  EXPECT_EQ(Key(entry, "Exec"), "/opt/other/tool");
}

TEST(DesktopShortcut, ANameThatIsNoFileNameIsRefused) {
  Folders folders;
  testsupport::RecordingDialogs dialogs;
  // Joined to the desktop folder, this name would climb one level and land in the test's own
  // folder, which is where the last check looks for it.
  core::CreateDesktopShortcut("../outside", "/i.ico", "/bin/true");
  EXPECT_TRUE(dialogs.LastText().startsWith("Unable to create shortcut "));
  EXPECT_FALSE(base::FileExists(folders.dir.File("outside.desktop")));
}

TEST(Autostart, AddTwiceThenRemoveTwice) {
  Folders folders;
  Book b;
  std::string entry = folders.dir.File("autostart/reader.desktop");
  // The four clicks build on each other through the entry on disk: created, found, removed, found
  // missing. Their order matters.
  b.Click(book::ckStartWindows, "YES");
  EXPECT_EQ(b.dialogs.LastText(), "Autostart entry created.");
  EXPECT_EQ(Key(entry, "Exec").toStdString(), b.form->Environment().exePath);
  b.Click(book::ckStartWindows, "YES");
  EXPECT_EQ(b.dialogs.LastText(), "Autostart entry exist already.");
  b.Click(book::ckStartWindows, "yes");  // not exactly "YES": remove
  EXPECT_EQ(b.dialogs.LastText(), "Autostart entry removed.");
  EXPECT_FALSE(base::FileExists(entry));
  b.Click(book::ckStartWindows, "NO");
  EXPECT_EQ(b.dialogs.LastText(), "No autostart entry found.");
}

TEST(SystemTray, WithoutATrayTheActionIsRefusedAndTheWindowStays) {
  // The refusal can be tested only on a platform without a tray, so the test stops here if one is
  // available.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen
  Book b;
  b.form->show();
  b.Click(book::ckSystemTray, "YES");
  EXPECT_EQ(b.dialogs.LastText(), core::kNoTrayText);
  EXPECT_TRUE(b.form->isVisible());
}

TEST(SystemTray, RestoreBringsTheHiddenFormBack) {
  Book b;
  core::TTrayHost tray(*b.form);
  EXPECT_EQ(tray.traypopup->actions().size(), 4);
  // The tray shows the program's picture, as the main window does, at the
  // sizes trays and task bars draw.
  for (const QIcon& icon : {tray.cooltrayicon1->icon(), b.form->windowIcon()})
    for (int size : {16, 22, 32, 48})
      EXPECT_FALSE(icon.pixmap(size).toImage().isNull()) << size;
  // Equal cache keys mean that both icons share the data of one QIcon, which is stronger than
  // looking alike.
  EXPECT_EQ(tray.cooltrayicon1->icon().cacheKey(), ui::ProgramIcon().cacheKey());
  EXPECT_EQ(b.form->windowIcon().cacheKey(), ui::ProgramIcon().cacheKey());
  b.form->hide();
  tray.Restore1Click();
  EXPECT_TRUE(b.form->isVisible());
  EXPECT_FALSE(tray.cooltrayicon1->isVisible());
}

TEST(CopyTextClip, TheTextGoesToTheClipboardAndTheNoticeShowsWhileTheFormIsDisabled) {
  Book b;
  // The shorter time keeps the test quick and still leaves room for several ticks of the 50 ms
  // probe. It is a global setting, so it is put back after the click.
  core::SetCopyNoticeMs(400);
  bool disabledMeanwhile = false;
  QString notice;
  QTimer probe;
  // The probe is stopped right after the click returns, so its ticks can come only from an event
  // loop running inside the click. The flag stays set once a tick has found the form disabled,
  // since later ticks may see it enabled again.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    disabledMeanwhile = disabledMeanwhile || !b.form->isEnabled();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) notice = box->text();
  });
  probe.start(50);
  // The bar in the parameter becomes a line break on the clipboard.
  b.Click(book::ckCopyTextClip, "first|second");
  probe.stop();
  core::SetCopyNoticeMs(3000);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond");
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_EQ(notice, core::kCopiedText);
  EXPECT_TRUE(b.form->isEnabled());
}

}  // namespace
