// The widget windows driven through their own routines, on real files in a
// temporary data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>

#include "base/streams.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"
#include "ui/placement.h"
#include "widgets/checklist.h"
#include "widgets/mycalendar.h"
#include "widgets/textclip.h"
#include "widgets/textmeuser.h"
#include "widgets/weblink.h"

using testsupport::RecordingDialogs;
using testsupport::TempDir;
using namespace widgets;

namespace {

// The outcome of the read is dropped, so a failure can only show in the text the caller compares.
std::string Read(const std::string& path) {
  std::string s;
  base::ReadWholeFile(path, s);
  return s;
}

// Joins fields with 0xE7 as an action stores them. The separator depends on the text built so far:
// a trailing empty field still gets one, so "two.ckl" and "" give "two.ckl\xE7", but the first
// field must not be empty if the second is to be separated from it.
std::string Param(std::initializer_list<std::string> fields) {
  std::string out;
  for (const auto& f : fields) out += (out.empty() ? "" : "\xE7") + f;
  return out;
}

// A work area of the given size for the length of a test.
struct WorkArea {
  // The rectangle is captured by value, so the provider does not depend on the argument's
  // lifetime. The setting is global, hence the reset in the destructor, which also runs when an
  // ASSERT leaves the test early.
  explicit WorkArea(QRect r) { ui::SetWorkAreaProvider([r] { return r; }); }
  ~WorkArea() { ui::SetWorkAreaProvider(nullptr); }
};

}  // namespace

TEST(CheckList, LoadsTicksAndSavesTheReadersList) {
  RecordingDialogs dialogs;
  TempDir data;
  base::WriteWholeFile(data.File("trip.ckl"), "Packing\r\n1;Tent\r\n0;Stove; gas\r\nMap\r\n");
  Tchecklistfrm w(data.Path());
  // The folder in the parameter is dropped: trip.ckl is read from, and saved to, the data folder.
  w.FormInit(Param({"folder\\trip.ckl", "YELLOW"}), -1);
  EXPECT_EQ(w.windowTitle(), "CheckList/Item list Widget");
  EXPECT_EQ(w.Label1->text(), "Packing");
  ASSERT_EQ(w.list->count(), 3);
  EXPECT_EQ(w.list->item(1)->text(), "Stove; gas");
  EXPECT_EQ(w.list->item(0)->checkState(), Qt::Checked);
  w.list->item(2)->setCheckState(Qt::Checked);
  w.btnokClick();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // Map had no flag in the file and loaded unticked; ticked above, it is written with a 1. The ;
  // inside the Stove text survives the trip.
  EXPECT_EQ(Read(data.File("trip.ckl")), "Packing\r\n1;Tent\r\n0;Stove; gas\r\n1;Map\r\n");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(CheckList, NoListAndAFailedSaveThatLeavesTheWindowOpen) {
  RecordingDialogs dialogs;
  TempDir data;
  base::WriteWholeFile(data.File("short.ckl"), "Only a title\r\n");
  Tchecklistfrm w(data.Path());
  w.FormInit(Param({"short.ckl", ""}), -1);
  EXPECT_EQ(w.Label1->text(), kNoList);
  EXPECT_EQ(w.list->count(), 0);
  w.btnokClick();
  // OK saves what the window shows, so the notice becomes the file's only line and the earlier
  // title is gone.
  EXPECT_EQ(Read(data.File("short.ckl")), "NO LIST AVAILABLE!\r\n");

  // A data folder that is gone: the reader is told and keeps the window.
  Tchecklistfrm gone(data.File("missing-folder"));
  gone.FormInit(Param({"short.ckl", ""}), -1);
  gone.show();
  gone.btnokClick();
  EXPECT_TRUE(gone.isVisible());
  // The count covers both windows: loading from the missing folder shows no box, only the failed
  // save does.
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  gone.hide();
}

TEST(CheckList, FitsTheWorkAreaAndPlacesByItsOwnCodes) {
  // Declared before the windows, so it is destroyed after them and the work area holds for as long
  // as they exist.
  WorkArea area(QRect(0, 0, 1024, 600));
  TempDir data;
  std::string forty = "Forty\r\n";
  for (int i = 0; i < 40; ++i) forty += "0;item " + std::to_string(i) + "\r\n";
  base::WriteWholeFile(data.File("forty.ckl"), forty);
  base::WriteWholeFile(data.File("two.ckl"), "Two\r\n0;a\r\n1;b\r\n");
  Tchecklistfrm big(data.Path());
  big.FormInit(Param({"forty.ckl", ""}), 2);
  EXPECT_EQ(big.height(), 592);
  big.show();
  // The scroll bar gets its range when the layout runs, so pending events are handled before it is
  // read.
  QApplication::processEvents();
  EXPECT_GT(big.list->verticalScrollBar()->maximum(), 0) << "the list scrolls";
  // QRect::right() is left + width - 1, so the last column of a 1024 wide area is 1023.
  EXPECT_EQ(ui::FrameGeometry(big).right(), 1023) << "code 2: top right, placed for the design size";
  big.hide();

  Tchecklistfrm small(data.Path());
  small.FormInit(Param({"two.ckl", ""}), 7);  // not one of its codes
  // An unknown code falls back to the top left corner.
  EXPECT_EQ(ui::FrameGeometry(small).topLeft(), QPoint(0, 0));
  EXPECT_LT(small.height(), 200);
}

TEST(CheckList, PrintsCrossesInItsPrintLayout) {
  RecordingDialogs dialogs;
  TempDir data;
  base::WriteWholeFile(data.File("trip.ckl"), "Packing\r\n1;Tent\r\n0;Stove\r\n");
  const std::string pdf = data.File("printed.pdf");
  // Answers the print dialog in the reader's place and sends the output to a PDF file, so no
  // printer is needed. The int casts give all returns one type, which the lambda's deduced return
  // type requires.
  dialogs.onModal = [&](QDialog& d) {
    auto* print = qobject_cast<QPrintDialog*>(&d);
    if (!print) return int(QDialog::Rejected);
    print->printer()->setOutputFormat(QPrinter::PdfFormat);
    print->printer()->setOutputFileName(QString::fromStdString(pdf));
    return int(QDialog::Accepted);
  };
  Tchecklistfrm w(data.Path());
  w.FormInit(Param({"trip.ckl", ""}), -1);
  w.btnprintClick();
  ASSERT_EQ(dialogs.modalTitles.size(), 1u);
  const std::string text = data.File("printed.txt");
  // Needs the pdftotext tool on the path; without it the test stops here.
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()), 0);
  const std::string printed = Read(text);
  EXPECT_NE(printed.find("Packing"), std::string::npos) << printed;
  EXPECT_NE(printed.find("(X)Tent"), std::string::npos) << printed;
  EXPECT_NE(printed.find("( )Stove"), std::string::npos) << printed;
}

TEST(TextClips, SavesReloadsAndClips) {
  RecordingDialogs dialogs;
  TempDir data;
  // Three lines for seven fields, so the fourth edit and those after it have nothing to load.
  base::WriteWholeFile(data.File("quickform.txt"), "one\r\ntwo\r\nthree\r\n");
  Ttextclipfrm w(data.Path());
  w.FormInit(Param({"Name", "Street", "Town", "Phone", "Mail", "Address", "Note", "BLUE"}), -1);
  EXPECT_EQ(w.windowTitle(), "ClipBoard QuickForm");
  EXPECT_EQ(w.labels[0]->text(), "Name");
  EXPECT_EQ(w.labels[6]->text(), "Note");
  EXPECT_EQ(w.edits[2]->text(), "three");
  EXPECT_TRUE(w.edits[3]->text().isEmpty()) << "lines the file lacks stay empty";
  w.memos[0]->setPlainText("1 Main St\nFlat 2\nTown");
  w.btnsaveClick();
  const std::string saved = Read(data.File("quickform.txt"));
  // The memo's breaks are stored as 0xE7. The literal is split before Flat because F is a hex
  // digit and would join the escape.
  EXPECT_NE(saved.find("1 Main St\xE7" "Flat 2\xE7Town\r\n"), std::string::npos);
  // Emptied first, so the text seen after loading can only come from the file.
  w.memos[0]->clear();
  w.btnloadClick();
  EXPECT_EQ(w.memos[0]->toPlainText(), "1 Main St\nFlat 2\nTown");
  // Index 5 counts across all fields and means the first memo; the clipboard gets real line
  // breaks, not the stored byte.
  w.Clip(5);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1 Main St\nFlat 2\nTown");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(TextInput, AddsToTheFileOrStartsItAndCopiesItWhole) {
  RecordingDialogs dialogs;
  TempDir data;
  const std::string add =
      Param({"What did you learn?", "Lesson:", "--", "c:\\docs\\diary.txt", "", "BEFORE:YES;AFTER:YES;CLIP:YES;FILE:ADD"});
  // Each answer gets a window of its own. The first finds no file and starts it, the second adds
  // below; both write to diary.txt in the data folder, whatever path the parameter names.
  for (const char* answer : {"Plants need water.", "Roses need sun."}) {
    Ttextmeuserfrm w(data.Path());
    w.FormInit(add, -1);
    EXPECT_EQ(w.lblask->text(), "What did you learn?");
    w.memo1->setPlainText(answer);
    w.SpeedButton1Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  const std::string both = "Lesson:\r\nPlants need water.\r\n--\r\nLesson:\r\nRoses need sun.\r\n--\r\n";
  EXPECT_EQ(Read(data.File("diary.txt")), both);
  // The clipboard holds the whole file, not just the last answer, with LF line ends.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "Lesson:\nPlants need water.\n--\nLesson:\nRoses need sun.\n--\n");

  Ttextmeuserfrm fresh(data.Path());
  // FILE:NEW drops the two earlier entries. BEFORE:YES with an empty text adds no line, so the
  // answer stands alone.
  fresh.FormInit(Param({"Again?", "", "", "diary.txt", "", "BEFORE:YES;AFTER:NO;CLIP:NO;FILE:NEW"}), -1);
  fresh.memo1->setPlainText("Only this.");
  fresh.SpeedButton1Click();
  EXPECT_EQ(Read(data.File("diary.txt")), "Only this.\r\n");

  // An error keeps the window and the reader's text.
  Ttextmeuserfrm broken(data.File("no-such-folder"));
  broken.FormInit(add, -1);
  broken.show();
  broken.memo1->setPlainText("kept");
  broken.SpeedButton1Click();
  EXPECT_TRUE(broken.isVisible());
  EXPECT_EQ(broken.memo1->toPlainText(), "kept");
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  broken.hide();
}

TEST(WebLink, AnEmptyLinkIsRefusedAndCancelTakesNothing) {
  RecordingDialogs dialogs;
  Tweblinkfrm w;
  w.FormInit(-1, "RED", "Your club's site", "kept.example");
  EXPECT_EQ(w.lbltext->text(), "Your club's site");
  EXPECT_TRUE(w.edlink->text().isEmpty()) << "the stored link is not shown";
  w.show();
  w.SpeedButton1Click();
  EXPECT_EQ(dialogs.LastText(), "Please enter your link or site.");
  EXPECT_TRUE(w.isVisible());
  w.edlink->setText("http://club.example");
  w.SpeedButton1Click();
  // The link is kept with its scheme, exactly as entered.
  EXPECT_EQ(w.LinkEntered, "http://club.example") << "stored as typed";
  Tweblinkfrm cancelled;
  cancelled.FormInit(-1, "", "", "");
  cancelled.edlink->setText("typed");
  cancelled.SpeedButton2->click();
  // Cancel leaves the member empty although text was typed, so a caller can tell that nothing was
  // entered.
  EXPECT_TRUE(cancelled.LinkEntered.empty());
}

TEST(Calendar, CopiesTheDateInEnglish) {
  // Under a German default the month would read März if CalendarText followed the default locale.
  // The default is shared by the whole process, so it is set to the C locale again before the
  // window is tried.
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(CalendarText(QDate(2024, 3, 5)), "March 5, 2024");
  EXPECT_EQ(CalendarText(QDate(1999, 12, 31)), "December 31, 1999");
  QLocale::setDefault(QLocale::c());
  Tmycalendarfrm w;
  w.FormInit(-1);
  EXPECT_EQ(w.mxCalendar1->selectedDate(), QDate::currentDate());
  w.mxCalendar1->setSelectedDate(QDate(2024, 3, 5));
  w.SpeedButton2Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "March 5, 2024");
}
