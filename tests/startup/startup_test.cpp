// Start-up of the main form as a reader meets it: the book found or not, the
// fatal messages, the data folder and its warning, the files copied out of
// the book, and the book password.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QLineEdit>
#include <algorithm>
#include <filesystem>

#include "base/streams.h"
#include "core/Unit1.h"
#include "core/pass.h"
#include "core/protectedmsg.h"
#include "book/settings.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"

using testsupport::AppendArchive;
using testsupport::BookBuilder;
using testsupport::RecordingDialogs;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// The smallest book that starts: a settings file and two pages. FatalMessagesEndTheProgram leaves
// out one kind or the other, and TitlePageAndWindowPlacementAt800 expects exactly these two names
// in PageNames.
BookBuilder MinimalBook() {
  BookBuilder b;
  b.Add("settings.dat", "BookTitle=Sample\r\nBookVersion=2.0\r\n").Add("a.kzv", "x").Add("b.kzv", "y");
  return b;
}

// An executable folder with the book beside it, and a separate app-data
// folder.
struct Install {
  // exeDir has to stay declared ahead of exe: members are initialised in declaration order, and
  // exe's initialiser calls exeDir.File().
  TempDir exeDir, appData;
  std::string exe;
  explicit Install(const BookBuilder& book, bool besideAsBookZip = true) : exe(exeDir.File("reader")) {
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape.
    base::WriteWholeFile(exe, "\x7f" "ELF not a real program");
    // Encrypted with the engine's default archive password, so that a form with default settings
    // can open it. With besideAsBookZip false the folder holds the executable alone.
    if (besideAsBookZip) book.Build(exeDir.File("book.zip"), book::DefaultEngineSettings().archivePassword);
  }
  // The defaults describe a start that nothing hinders: a screen wide enough and no CD. Each test
  // changes only the value it is about.
  core::StartupEnvironment Env(int screenWidth = 1280, int cd = 0) const {
    core::StartupEnvironment e;
    e.exePath = exe;
    e.appDataFolder = appData.Path();
    e.screenWidth = screenWidth;
    e.isRunningFromCD = cd;
    return e;
  }
  // Where the data goes when the executable's own folder is not used. The constructor does not
  // create it, so a test that finds it there knows that start-up made it.
  std::string Protected() const { return appData.File("Vantle Softwares"); }
};

}  // namespace

// Each case takes away one thing that start-up needs and expects FormCreate() to return false
// after exactly one error box, with the form not shown and the same message on standard error.
TEST(Startup, FatalMessagesEndTheProgram) {
  struct Case {
    const char* what;
    BookBuilder book;
    bool withBook;
    int width;
    const char* message;
  };
  BookBuilder noSettings;
  noSettings.Add("a.kzv", "x");
  BookBuilder noPages;
  noPages.Add("settings.dat", "BookTitle=x\r\n");
  const Case cases[] = {
      {"no book", MinimalBook(), false, 1280,
       "Sorry, this Vantle Software Engine can not run as a stand-alone application!"},
      {"narrow screen", MinimalBook(), true, 799,
       "Sorry, this Vantle Software Engine will not run with your current resolution!"},
      {"no settings", noSettings, true, 1280,
       "Sorry, this Vantle Software Engine is missing important configuration files!"},
      {"no screens", noPages, true, 1280,
       "Sorry, this Vantle Software Engine is missing pages of your Vantle Software!"},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, so that the count of boxes starts from nothing.
    RecordingDialogs dialogs;
    Install install(c.book, c.withBook);
    core::TForm1 form(install.Env(c.width));
    // The capture begins after the form is built, so that only what FormCreate() writes is
    // counted.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(form.FormCreate()) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    // An ASSERT, because the lines below index boxes[0] and must not run when no box was recorded.
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.what;
    EXPECT_EQ(dialogs.boxes[0].text, c.message) << c.what;
    EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
    EXPECT_FALSE(form.isVisible());
    // The same failure, one line on standard error, naming what was tried.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Only the narrow screen is reported by its width. The other three cases name the path of
    // book.zip, even the first, where no such file exists.
    const std::string tried = c.width < 800 ? "799 pixels" : install.exeDir.File("book.zip");
    EXPECT_NE(err.find(tried), std::string::npos) << c.what << ": " << err;
  }
}

// The book is encrypted with the default password while an engine.ini beside the executable names
// another. The settings file is there but cannot be read, so the reader gets the message for
// missing configuration files.
TEST(Startup, AWrongArchivePasswordIsReportedNotACrash) {
  RecordingDialogs dialogs;
  Install install(MinimalBook());
  base::WriteWholeFile(install.exeDir.File("engine.ini"), "ArchivePassword=not the password\r\n");
  core::TForm1 form(install.Env());
  EXPECT_FALSE(form.FormCreate());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.LastText().startsWith(
      "Sorry, this Vantle Software Engine is missing important configuration files!"));
  // The settings are one object shared by the whole process, so the defaults are put back for the
  // tests that run after this one.
  book::Settings() = book::DefaultEngineSettings();
}

// 800 is the narrowest width that starts; 799 is refused in FatalMessagesEndTheProgram. The rest
// checks the state a plain, successful start leaves behind.
TEST(Startup, TitlePageAndWindowPlacementAt800) {
  RecordingDialogs dialogs;
  Install install(MinimalBook());
  core::TForm1 form(install.Env(800));
  ASSERT_TRUE(form.FormCreate());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  // The program's own title names the executable; windows keep their own
  // captions, with nothing appended.
  EXPECT_EQ(platform::ApplicationTitle(), "Vantle 2 - reader");
  EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
  EXPECT_EQ(form.windowTitle(), "Sample");
  EXPECT_EQ(form.lbltitle->text(), "Sample");
  EXPECT_EQ(form.lblversion->text(), "Version 2.0");
  EXPECT_EQ(form.pages->currentWidget(), form.p1);
  // isHidden() looks at the panel's own state. isVisible() would also be false merely because a
  // parent is not shown, and so would prove nothing.
  EXPECT_TRUE(form.buttonpanel->isHidden());
  EXPECT_EQ(form.Config.PageNames, (base::StringList{"a.kzv", "b.kzv"}));
  // Hints come quickly.
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
  // The executable's folder can be written to here, so it becomes the data folder, and the file
  // used to try it out must be gone afterwards.
  EXPECT_EQ(form.Config.DataFolder, install.exeDir.Path());
  EXPECT_FALSE(fs::exists(install.exeDir.File("~writetest.tmp")));
  // The password check comes after FormCreate(), from this timer. BookPassword calls its handler
  // directly instead of waiting for it.
  EXPECT_TRUE(form.passtimer.isActive());
}

// Both books are present: Install has put "Sample" in book.zip, and the executable is then
// rewritten with "Appended" behind its stub. The title shows which one was read.
TEST(Startup, AppendedArchiveWinsOverBookZip) {
  RecordingDialogs dialogs;
  Install install(MinimalBook());
  BookBuilder inside;
  inside.Add("settings.dat", "BookTitle=Appended\r\n").Add("a.kzv", "x");
  std::string zip = inside.Bytes(book::DefaultEngineSettings().archivePassword);
  // A bias of 0 leaves the offsets counted from the archive's own start, so the reader has to
  // allow for the length of the stub itself.
  base::WriteWholeFile(install.exe, AppendArchive("\x7f" "ELF stub", zip, 0));
  core::TForm1 form(install.Env());
  ASSERT_TRUE(form.FormCreate());
  EXPECT_EQ(form.ArchivePath, install.exe);
  EXPECT_EQ(form.Config.BookTitle, "Appended");
}

// Three starts on one install, with nothing carried over but the files on disk: the first leaves
// the box unticked and writes no marker, the second ticks it and writes one, and the third finds
// the marker and shows no window.
TEST(Startup, ProtectedFolderWarnsUntilToldNotTo) {
  Install install(MinimalBook());
  // A folder in the probe's place makes the write test fail even for root.
  fs::create_directory(install.exeDir.File("~writetest.tmp"));
  {
    RecordingDialogs dialogs;
    dialogs.onModal = [](QDialog& d) {
      // The cast to a reference throws if some other window opens, so a wrong dialog cannot pass
      // for the warning.
      auto& w = dynamic_cast<core::Tprotectedmsgfrm&>(d);
      w.CheckBox1->setChecked(false);
      return 1;
    };
    core::TForm1 form(install.Env());
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(dialogs.modalTitles, (std::vector<QString>{"Warning"}));
    EXPECT_EQ(form.Config.DataFolder, install.Protected());
    EXPECT_EQ(form.Config.MakeFileFolder, install.Protected());
    EXPECT_FALSE(fs::exists(install.Protected() + "/protectedmessage.txt"));
  }
  {
    RecordingDialogs dialogs;
    dialogs.onModal = [](QDialog& d) {
      dynamic_cast<core::Tprotectedmsgfrm&>(d).CheckBox1->setChecked(true);
      return 1;
    };
    core::TForm1 form(install.Env());
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(dialogs.modalTitles.size(), 1u);
    std::string text;
    base::ReadWholeFile(install.Protected() + "/protectedmessage.txt", text);
    EXPECT_EQ(text, "DoNotShowMeAgain\r\n");
  }
  {
    RecordingDialogs dialogs;
    core::TForm1 form(install.Env());
    ASSERT_TRUE(form.FormCreate());
    EXPECT_TRUE(dialogs.modalTitles.empty());
  }
}

TEST(Startup, RunningFromCdNeverWarnsNorProbes) {
  RecordingDialogs dialogs;
  Install install(MinimalBook());
  // A write test would fail on this folder and bring up the warning, as in
  // ProtectedFolderWarnsUntilToldNotTo. No window at all therefore means that the CD flag alone
  // chose the app-data folder.
  fs::create_directory(install.exeDir.File("~writetest.tmp"));
  core::TForm1 form(install.Env(1280, 1));
  ASSERT_TRUE(form.FormCreate());
  EXPECT_TRUE(dialogs.modalTitles.empty());
  EXPECT_EQ(form.Config.DataFolder, install.Protected());
  EXPECT_TRUE(fs::is_directory(install.Protected()));
}

// Tables come as a .dbf and .dbt pair and are judged as a pair, while each checklist stands alone.
// The book has both files for people, one for notes and none for when.
TEST(Startup, TrackerTablesAndChecklistsAreCopiedWhenMissing) {
  BookBuilder b = MinimalBook();
  b.Add("people.dbf", "people dbf").Add("people.dbt", "people dbt").Add("notes.dbf", "notes dbf only")
      .Add("first.ckl", "one\r\n").Add("second.ckl", "two\r\n");
  Install install(b);
  std::string dir = install.exeDir.Path();
  // Half a pair on disk: the old .dbf has no .dbt beside it. The checklist on the next line is
  // complete in itself and must survive.
  base::WriteWholeFile(dir + "/people_reader.dbf", "reader's old table");
  base::WriteWholeFile(dir + "/second.ckl", "reader's ticks");
  RecordingDialogs dialogs;
  core::TForm1 form(install.Env());
  ASSERT_TRUE(form.FormCreate());
  std::string bytes;
  // The .dbt was missing: both files come again from the book.
  base::ReadWholeFile(dir + "/people_reader.dbf", bytes);
  EXPECT_EQ(bytes, "people dbf");
  base::ReadWholeFile(dir + "/people_reader.dbt", bytes);
  EXPECT_EQ(bytes, "people dbt");
  // Only one of the pair in the book: nothing is written.
  EXPECT_FALSE(fs::exists(dir + "/notes_reader.dbf"));
  // The paths are filled in whether or not a table was copied: notes was skipped and when is not
  // in the book.
  EXPECT_EQ(form.TablePaths.notes, dir + "/notes_reader.dbf");
  EXPECT_EQ(form.TablePaths.when, dir + "/when_reader.dbf");
  base::ReadWholeFile(dir + "/first.ckl", bytes);
  EXPECT_EQ(bytes, "one\r\n");
  base::ReadWholeFile(dir + "/second.ckl", bytes);
  EXPECT_EQ(bytes, "reader's ticks");
}

TEST(Startup, BookPassword) {
  BookBuilder open = MinimalBook();
  {
    RecordingDialogs dialogs;
    Install install(open);
    core::TForm1 form(install.Env());
    ASSERT_TRUE(form.FormCreate());
    EXPECT_TRUE(form.passtimerTimer());
    EXPECT_TRUE(dialogs.modalTitles.empty());
  }
  BookBuilder locked;
  // \xE9 is é in the book's single-byte code page, and the literal is split because c is a hex
  // digit too. The password ends in "?" on purpose, so that a lossy conversion of the typed text
  // would match it by mistake.
  locked.Add("settings.dat", "BookPassword=S\xE9" "cret?\r\n").Add("a.kzv", "x");
  Install install(locked);
  // typed holds the entries in order, ok the expected result of the timer's handler, and
  // wrongBoxes the number of refusals shown.
  struct Case { std::vector<QString> typed; bool ok; size_t wrongBoxes; };
  const Case cases[] = {
      {{"Sécret?"}, true, 0},
      {{"sécret?", "Sécret?"}, true, 1},  // case matters; the window stays after a wrong one
      {{"nope"}, false, 1},               // then closed without the right one
      {{"Sécretł"}, false, 1},            // not the "?" the book's code page would make of it
      {{}, false, 0},                     // cancelled
  };
  for (const auto& c : cases) {
    RecordingDialogs dialogs;
    // Stands in for the reader at the password window. For {"sécret?", "Sécret?"} the first entry
    // is refused with a box and the loop goes on; the second sets PasswordAccepted and ends it
    // with 1.
    dialogs.onModal = [&](QDialog& d) {
      auto& w = dynamic_cast<core::Tpassfrm&>(d);
      for (const QString& t : c.typed) {
        w.edpass->setText(t);
        emit w.edpass->returnPressed();
        // The flag outlives a form, and "nope" runs after two accepted cases, so an acceptance
        // left over from them must not count here.
        if (core::PasswordAccepted) return 1;
      }
      // Reached when no entry was accepted, or at once when typed is empty, which is the plain
      // cancel.
      w.SpeedButton2Click();
      return 0;
    };
    core::TForm1 form(install.Env());
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.passtimerTimer(), c.ok);
    EXPECT_EQ(dialogs.modalTitles, (std::vector<QString>{"Vantle Book Password Required"}));
    EXPECT_EQ(dialogs.boxes.size(), c.wrongBoxes);
    if (c.wrongBoxes) {
      EXPECT_EQ(dialogs.LastText(), "Sorry, you have entered the wrong password!");
    }
  }
}
