// Append-once files, search and replace, and their prompt windows, on real
// files in the book's data folder.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>

#include "book/deadlines.h"
#include "core/addfilefromuser.h"
#include "core/altersr.h"
#include "ui/placement.h"
#include "core/srunit.h"
#include "coreactions.h"
#include "support/qt/eventwait.h"
#include "support/loopback_http.h"

using namespace coreactionstest;
namespace fs = std::filesystem;

namespace {

// Both append-once actions, ckMakeFile and ckAddToFileUser, report success with this same text.
const QString kAdded = "Text has been added to the file. This hotspot is now disabled";

TEST(MakeFile, WritesOnceAndEveryLaterClickForThatFileDoesNothing) {
  Book b;
  base::WriteWholeFile(b.DataFile("notes.txt"), "old\r\n");
  // The first field names the file and the second holds the text, in which a bar separates lines.
  // Each line is appended with its own CR LF, so "line one|line two" adds two lines after "old".
  b.Click(book::ckMakeFile, Param({"notes.txt", "line one|line two"}));
  EXPECT_EQ(Read(b.DataFile("notes.txt")), "old\r\nline one\r\nline two\r\n");
  // An ASSERT, because the first box is read on the next line. The exact list also shows that one
  // click gives one message.
  ASSERT_EQ(b.Texts(), std::vector<QString>{kAdded});
  EXPECT_EQ(b.dialogs.boxes[0].kind, platform::BoxKind::Information);

  // Another hotspot naming the same file in other letters, and a folder
  // part that the dispatcher strips: nothing happens.
  b.Click(book::ckMakeFile, Param({"NOTES.TXT", "again"}));
  b.Click(book::ckMakeFile, Param({"sub\\Notes.txt", "again"}));
  EXPECT_EQ(Read(b.DataFile("notes.txt")), "old\r\nline one\r\nline two\r\n");
  // Still the one box from the first click: repeated clicks are silent as well as without effect.
  EXPECT_EQ(b.dialogs.boxes.size(), 1u);

  // A different file is its own action.
  b.Click(book::ckMakeFile, Param({"other.txt", "x"}));
  // Even a single line without a bar gets its line end.
  EXPECT_EQ(Read(b.DataFile("other.txt")), "x\r\n");
}

TEST(MakeFile, AFailedWriteIsReportedAndCanBeTriedAgain) {
  Book b;
  // No separator: no file name at all.
  b.Click(book::ckMakeFile, "just text");
  EXPECT_EQ(b.dialogs.LastText(), "Unable to make your file!");
  EXPECT_EQ(b.dialogs.boxes.back().kind, platform::BoxKind::Error);

  // A folder in the way makes the write fail; once it is gone the same
  // action succeeds.
  fs::create_directory(b.DataFile("blocked.txt"));
  b.Click(book::ckMakeFile, Param({"blocked.txt", "hello"}));
  EXPECT_EQ(b.dialogs.LastText(), "Unable to make your file!");
  // The file is marked as done only after a successful write; marking it earlier would block the
  // second try below.
  EXPECT_TRUE(b.form->MakeFileDone.empty());
  // remove takes away a folder only when it is empty, which also shows that the failed action put
  // nothing inside.
  fs::remove(b.DataFile("blocked.txt"));
  b.Click(book::ckMakeFile, Param({"blocked.txt", "hello"}));
  EXPECT_EQ(Read(b.DataFile("blocked.txt")), "hello\r\n");
  EXPECT_EQ(b.dialogs.LastText(), kAdded);
}

TEST(AddToFileUser, TheReadersTextIsAppendedOnceWithItsLines) {
  Book b;
  int shown = 0;
  b.dialogs.onModal = [&](QDialog& d) {
    ++shown;
    // A cast to a reference throws when another kind of dialog comes, so a wrong window fails the
    // test at once.
    auto& w = dynamic_cast<core::Taddfilefromuserfrm&>(d);
    EXPECT_EQ(w.windowTitle(), "Add to File from User");
    EXPECT_EQ(w.Label1->text(), "Your wish?");
    // The button's handler is called directly while the dialog is being answered. A refused text
    // leaves the window usable, so one visit can go through all three attempts.
    w.SpeedButton1Click();  // empty memo
    EXPECT_EQ(b.dialogs.LastText(), "Please enter the text to add.");
    // The file keeps Windows-1252; the window names the file the action writes.
    w.Memo1->setPlainText("Łódź");
    // Of the four letters only Ł and ź are outside Windows-1252; ó is in it and so is not listed.
    w.SpeedButton1Click();
    EXPECT_TRUE(b.dialogs.LastText().startsWith("The file wishes.txt cannot hold these characters: Ł  ź\n"))
        << b.dialogs.LastText().toStdString();
    // A refused text must not remain as the result, or it could still be written when the window
    // is closed.
    EXPECT_TRUE(w.Result().empty());
    w.Memo1->setPlainText("first\nsecond");
    w.SpeedButton1Click();
    // The window's own result code is handed back, so it is the window that decides whether the
    // action goes on.
    return w.result();
  };
  b.Click(book::ckAddToFileUser, Param({"wishes.txt", "Your wish?", "RED"}));
  // The memo separates lines with a bare LF; the file gets CR LF, after the last line too.
  EXPECT_EQ(Read(b.DataFile("wishes.txt")), "first\r\nsecond\r\n");
  EXPECT_EQ(b.dialogs.LastText(), kAdded);
  // The name differs only in case, so it counts as the same file. The window must not even open:
  // shown stays at 1.
  b.Click(book::ckAddToFileUser, Param({"WISHES.txt", "Again?"}));
  EXPECT_EQ(shown, 1);
}

TEST(AddToFileUser, CancelWritesNothingAndLeavesTheActionEnabled) {
  Book b;
  b.dialogs.onModal = [](QDialog& d) {
    auto& w = dynamic_cast<core::Taddfilefromuserfrm&>(d);
    w.Memo1->setPlainText("typed but cancelled");
    w.SpeedButton2Click();
    return w.result();
  };
  b.Click(book::ckAddToFileUser, Param({"wishes.txt", "Your wish?"}));
  EXPECT_FALSE(base::FileExists(b.DataFile("wishes.txt")));
  // Cancelling does not use up the action, so the reader can click again and still add text.
  EXPECT_TRUE(b.form->AddToFileUserDone.empty());
  EXPECT_TRUE(b.dialogs.boxes.empty());
}

// The fields are told apart by position alone, so this order must be kept: source, output, prompt,
// search, replacement.
std::string SearchReplace(const std::string& source, const std::string& output, const std::string& prompt,
                          const std::string& search, const std::string& replacement) {
  return Param({source, output, prompt, search, replacement});
}

TEST(SearchReplace, WithoutPromptTheBookMemberIsCopiedAndReplacedIgnoringCase) {
  Book b;
  // NONE in the prompt field means that no window is shown and the last field is the replacement.
  b.Click(book::ckSearchReplace, SearchReplace("template.txt", "letter.txt", "NONE", "name", "Bob"));
  EXPECT_TRUE(b.dialogs.modalTitles.empty());
  EXPECT_EQ(Read(b.DataFile("letter.txt")), "Dear Bob, hello Bob.\r\n");
  // The source under its own name keeps its text; the replacing shows only in the output file.
  EXPECT_EQ(Read(b.DataFile("template.txt")), "Dear NAME, hello NAME.\r\n");
  EXPECT_EQ(b.dialogs.LastText(), "Operation complete.");
}

TEST(SearchReplace, AFileInTheDataFolderWinsOverTheBookMember) {
  Book b;
  // The local file's text differs from the book's template, so the output tells which of the two
  // was read. It has no line end and none is added.
  base::WriteWholeFile(b.DataFile("template.txt"), "Local Name");
  b.Click(book::ckSearchReplace, SearchReplace("template.txt", "letter.txt", "NONE", "NAME", "Eve"));
  EXPECT_EQ(Read(b.DataFile("letter.txt")), "Local Eve");
}

TEST(SearchReplace, NothingFoundOrNoSourceSavesNothing) {
  Book b;
  b.Click(book::ckSearchReplace, SearchReplace("template.txt", "letter.txt", "NONE", "absent", "x"));
  EXPECT_EQ(b.dialogs.LastText(), "No text to replace was found.\nThe text was not saved.");
  EXPECT_FALSE(base::FileExists(b.DataFile("letter.txt")));

  // Emptied so that the check below speaks for the second click alone: a source that does not
  // exist gives no message.
  b.dialogs.boxes.clear();
  b.Click(book::ckSearchReplace, SearchReplace("missing.txt", "letter.txt", "NONE", "a", "b"));
  EXPECT_TRUE(b.dialogs.boxes.empty());
  EXPECT_FALSE(base::FileExists(b.DataFile("letter.txt")));
}

TEST(SearchReplace, ThePromptWindowSuppliesTheReplacement) {
  Book b;
  // Steers the handler through two rounds: while empty, the window is tried without text and then
  // cancelled; once set, it supplies the replacement.
  std::string answer;
  b.dialogs.onModal = [&](QDialog& d) {
    auto& w = dynamic_cast<core::Tsrform&>(d);
    EXPECT_EQ(w.windowTitle(), "Search and Replace");
    EXPECT_EQ(w.Label1->text(), "Who is it for?");
    if (answer.empty()) {
      w.SpeedButton1Click();
      EXPECT_EQ(b.dialogs.LastText(), "Required text is missing!");
      w.SpeedButton2Click();
    } else {
      // The replacement goes into the output file, in Windows-1252.
      w.Memo1->setPlainText("Zoë ω");
      w.SpeedButton1Click();
      // ë exists in Windows-1252 and ω does not, so only ω is named, along with the output file
      // and not the source.
      EXPECT_TRUE(b.dialogs.LastText().startsWith("The file letter.txt cannot hold these characters: ω\n"))
          << b.dialogs.LastText().toStdString();
      w.Memo1->setPlainText(QString::fromStdString(answer));
      w.SpeedButton1Click();
    }
    return w.result();
  };
  // With a prompt given, the last field is not used: the output below has the typed "Zoe" and not
  // "unused".
  b.Click(book::ckSearchReplace, SearchReplace("template.txt", "letter.txt", "Who is it for?", "name", "unused"));
  // The first round ended in a cancel, so no output may have been made.
  EXPECT_FALSE(base::FileExists(b.DataFile("letter.txt")));
  answer = "Zoe";
  b.Click(book::ckSearchReplace, SearchReplace("template.txt", "letter.txt", "Who is it for?", "name", "unused"));
  EXPECT_EQ(Read(b.DataFile("letter.txt")), "Dear Zoe, hello Zoe.\r\n");
}

TEST(AlterSearch, TheUrlCheckOfTheWindow) {
  struct Case {
    const char* url;
    // An empty string means the address is accepted. Scheme and ending are compared without regard
    // to case; the scheme must be http, so https is refused just like ftp.
    const char* error;
  } cases[] = {
      {"http://127.0.0.1/page.htm", ""},
      {"HTTP://127.0.0.1/dir/PAGE.HTML", ""},
      {"http://127.0.0.1/notes.TXT", ""},
      {"https://127.0.0.1/page.htm", "The url you have entered is not a valid internet url!"},
      {"ftp://127.0.0.1/page.htm", "The url you have entered is not a valid internet url!"},
      {"http://127.0.0.1/file.pdf",
       "The url you have entered is not valid.\nThe page you have entered must end with .txt, .htm or .html"},
      {"http://127.0.0.1/",
       "The url you have entered is not valid.\nThe page you have entered must end with .txt, .htm or .html"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::CheckAlterSearchUrl(c.url), c.error) << c.url;
}

TEST(AlterSearch, OkChecksWhatTheChosenSourceNeeds) {
  // The window is tested without a book or form; the recorder alone catches its messages.
  testsupport::RecordingDialogs dialogs;
  core::Taltersrform w;
  EXPECT_TRUE(w.rbpc->isChecked());
  w.SpeedButton2Click();
  EXPECT_EQ(dialogs.LastText(), "Please select the file from your PC.");
  w.edurl->setText("x");
  // Qt sends textEdited only for typing, not for setText, so it is sent by hand here. It is this
  // signal that moves the choice from the PC file to the address.
  emit w.edurl->textEdited("x");
  EXPECT_TRUE(w.rburl->isChecked());
  w.edurl->clear();
  w.SpeedButton2Click();
  EXPECT_EQ(dialogs.LastText(), "Please enter the website url to download the file.");
  w.edurl->setText("http://127.0.0.1/a.doc");
  w.SpeedButton2Click();
  EXPECT_EQ(dialogs.boxes.back().kind, platform::BoxKind::Error);
  // After every refusal the result stays empty, so no unchecked address can be taken from the
  // window.
  EXPECT_TRUE(w.Result().empty());
  // Not "http://127.0.0.1/?ód?.txt", another page.
  w.edurl->setText("http://127.0.0.1/łódź.txt");
  w.SpeedButton2Click();
  EXPECT_TRUE(dialogs.LastText().startsWith("The web address cannot hold these characters: ł  ź\n"))
      << dialogs.LastText().toStdString();
  EXPECT_TRUE(w.Result().empty());
}

TEST(AlterSearch, AFileChosenWithBrowseIsChangedInPlace) {
  Book b;
  // A folder apart from the book's own: a file picked by the reader is changed where it lies.
  testsupport::TempDir mine;
  std::string path = mine.File("page.htm");
  base::WriteWholeFile(path, "<p>Colour and COLOUR</p>");
  b.dialogs.onModal = [&](QDialog& d) {
    // The handler is entered twice, one call inside the other: Browse, pressed below in the search
    // window, opens the file dialog, which comes back to this branch.
    if (auto* files = qobject_cast<QFileDialog*>(&d)) {
      EXPECT_EQ(files->windowTitle(), "Select the text file to load...");
      files->selectFile(QString::fromStdString(path));
      return int(QDialog::Accepted);
    }
    auto& w = dynamic_cast<core::Taltersrform&>(d);
    w.SpeedButton1Click();
    EXPECT_EQ(w.edpcfile->text().toStdString(), path);
    w.SpeedButton2Click();
    return w.result();
  };
  b.Click(book::ckAlterSearch, Param({"colour", "color"}));
  // Both spellings are found, and both become exactly the replacement, without taking over the
  // capitals of COLOUR.
  EXPECT_EQ(Read(path), "<p>color and color</p>");
  EXPECT_EQ(b.dialogs.LastText(), "Operation complete.");

  // The first run left no "colour" in the file, so the same click now finds nothing.
  b.Click(book::ckAlterSearch, Param({"colour", "color"}));
  EXPECT_EQ(b.dialogs.LastText(), "No string to replace found.\nThe original file was not modified.");
}

TEST(AlterSearch, AUrlIsDownloadedIntoTheDataFolderAndChangedThere) {
  Book b;
  testsupport::LoopbackHttpServer server;
  server.SetPage("/Page.HTML", "<body>Colour</body>");
  std::string url;
  b.dialogs.onModal = [&](QDialog& d) {
    auto& w = dynamic_cast<core::Taltersrform&>(d);
    w.edurl->setText(QString::fromStdString(url));
    w.rburl->setChecked(true);
    w.SpeedButton2Click();
    return w.result();
  };
  // The handler holds url by reference, so setting it before each click is enough to choose the
  // page.
  url = server.Url("/Page.HTML");
  b.Click(book::ckAlterSearch, Param({"colour", "color"}));
  // The file is named after the last part of the address, with its upper and lower case kept.
  EXPECT_EQ(Read(b.DataFile("Page.HTML")), "<body>color</body>");
  EXPECT_EQ(b.dialogs.LastText(), "Operation complete.");

  url = server.Url("/gone.htm");
  b.Click(book::ckAlterSearch, Param({"colour", "color"}));
  EXPECT_EQ(b.dialogs.LastText().toStdString(), "Unable to download " + url + "!");
  // A failed download must not leave a file under the page's name.
  EXPECT_FALSE(base::FileExists(b.DataFile("gone.htm")));
}

// Nothing offers an Abort for this download: it is held to a size and a time.
TEST(AlterSearch, ADownloadThatNeverEndsIsCutOffBySizeOrTime) {
  // All three pages contain the searched word, so a partial body or an error page wrongly taken as
  // complete would be changed and reported as a success.
  testsupport::LoopbackHttpServer server;
  using testsupport::HttpPage;
  // An endless body, fast (a megabyte a turn) or slow (a byte every 50 ms);
  // and a server error page.
  server.SetPage("/flood.txt", testsupport::DripPage(HttpPage::Mode::DripBody, 1 << 20, 0, 200, "Colour "));
  // At one byte every 50 ms, about ten bytes come within the 500 ms set below. That is far too few
  // for a size limit, so only the time limit can end this one.
  server.SetPage("/drip.txt", testsupport::DripPage(HttpPage::Mode::DripBody, 1, 50, 200, "Colour "));
  server.SetPage("/error.txt", HttpPage(500, "Colour of the error page"));
  const int64_t saved = book::Deadlines().unattendedDownloadMs;
  // The limit is shared by the whole process; it is shortened to keep the test quick and put back
  // at the end.
  book::Deadlines().unattendedDownloadMs = 500;
  for (const char* name : {"flood.txt", "drip.txt", "error.txt"}) {
    SCOPED_TRACE(name);
    // A new book for each page, so the last message and the data folder belong to this page alone.
    Book b;
    std::string url = server.Url(std::string("/") + name);
    b.dialogs.onModal = [&](QDialog& d) {
      auto& w = dynamic_cast<core::Taltersrform&>(d);
      w.edurl->setText(QString::fromStdString(url));
      w.rburl->setChecked(true);
      w.SpeedButton2Click();
      return w.result();
    };
    b.Click(book::ckAlterSearch, Param({"colour", "color"}));
    EXPECT_EQ(b.dialogs.LastText().toStdString(), "Unable to download " + url + "!");
    EXPECT_FALSE(base::FileExists(b.DataFile(name)));
  }
  book::Deadlines().unattendedDownloadMs = saved;
}

}  // namespace

namespace {

TEST(PromptWindows, ArePlacedByTheirPositionCodeAndCentredWithout) {
  const QRect work(0, 0, 1000, 800);
  // A fixed area takes the place of the real screen's, so the expected corners do not depend on
  // the machine.
  ui::SetWorkAreaProvider([work] { return work; });
  // Code 0 stands for the top left corner, 8 for the bottom right, and -1 for no position, which
  // centres the window.
  for (int pos : {0, 8, -1}) {
    SCOPED_TRACE(pos);
    core::Taddfilefromuserfrm a;
    a.FormInit("p", "YELLOW", pos);
    core::Tsrform s;
    s.FormInit("p", "x", pos);
    core::Taltersrform t;
    t.FormInit(pos);
    // The element type is spelled out because the three pointers have different types and none
    // could be deduced from them.
    for (QWidget* w : std::initializer_list<QWidget*>{&a, &s, &t}) {
      w->show();
      // Placed again once the window has its own frame.
      ASSERT_TRUE(testsupport::WaitFor([w] { return ui::FramePlaced(*w); }));
      // The frame includes the title bar and borders, so it is the whole window that has to meet
      // the corner, not just its contents.
      QRect frame = w->frameGeometry();
      if (pos == 0) {
        EXPECT_EQ(frame.topLeft(), work.topLeft());
      }
      if (pos == 8) {
        // QRect counts its last pixel as inside, so both corners are at (999, 799) and can be
        // compared directly.
        EXPECT_EQ(frame.bottomRight(), work.bottomRight());
      }
      if (pos == -1) {
        // Half of an odd width is rounded, which can move the centre by one pixel.
        EXPECT_LE(std::abs(frame.center().x() - work.center().x()), 1);
      }
      w->hide();
    }
  }
  // The provider is process-wide, so it is removed to give later windows the normal work area.
  ui::SetWorkAreaProvider(nullptr);
}

}  // namespace
