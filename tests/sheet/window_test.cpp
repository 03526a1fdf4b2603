// The spreadsheet window wired as the engine wires it: where a sheet comes
// from, the kept window, the options by position, saving beside the sheet,
// the new-sheet path, the dialogs it opens and the printed pages.
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QFontMetricsF>
#include <QPrinter>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

#include "base/streams.h"
#include "book/actiontargets.h"
#include "book/bookarchive.h"
#include "book/config.h"
#include "sheet/window/FeatureModify.h"
#include "sheet/window/formatcells.h"
#include "sheet/window/sheetmodel.h"
#include "sheet/window/sheetprint.h"
#include "sheet/window/wiresheet.h"
#include "sheet/window/xlscol.h"
#include "sheet/window/xlsunit.h"
#include "sheet/xlsfile.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"

using namespace sheet;
using sheetwindow::Txlsform;

namespace {

// Makes a one-sheet workbook and returns its .xls bytes. SetInput takes sheet, row and column from
// zero, so the two cells are A1 and A2. With "21" in A1 the formula in A2 gives 42, the value
// tests read to know that the sheet was loaded and calculated.
std::string XlsWith(const std::string& a1) {
  Workbook wb;
  wb.SetInput(0, 0, 0, a1);
  wb.SetInput(0, 1, 0, "=A1*2");
  std::string bytes;
  WriteXls(wb, bytes);
  return bytes;
}

// A book with an ".xls" and a ".csv" member and a data folder beside it.
struct Fixture {
  // Members are destroyed in reverse order, so the folder is declared first to outlast the archive
  // that is opened from a file in it.
  testsupport::TempDir dir;
  book::TConfig config;
  book::BookArchive archive;
  QWidget main;
  // Holds pointers to the three members above it. The fixture must therefore stay in place and
  // outlive the windows built from it, so each test declares it before its window.
  ui::WindowContext context;
  Fixture() {
    testsupport::BookBuilder b;
    b.Add("prices.xls", XlsWith("21")).Add("list.csv", "a,b\r\n1,2\r\n");
    b.Build(dir.File("book.zip"), "");
    // The zip has to be on disk before the archive can be opened from it, hence the assignment
    // here and not in the member's declaration.
    archive = book::BookArchive(dir.File("book.zip"), "");
    config.DataFolder = dir.File("data");
    base::WriteWholeFile(dir.File("data/.keep"), "");
    context = ui::WindowContext{&main, &config, &archive};
  }
  std::string Data(const char* name) const { return dir.File(std::string("data/") + name); }
};

// Reads the calculated value straight from the first sheet, without going through the grid or the
// cell's number format. A cell that does not exist gives the same empty string as a blank one, and
// cells of other sheets have to be read through the model.
std::string Shown(Txlsform& w, int row, int col) {
  const Cell* c = w.Book().sheets[0].Find(row, col);
  return c ? DisplayText(c->value) : "";
}

}  // namespace

// Follows one sheet path through two runs. The archive supplies the first content, an edit stays
// in the kept window, a save puts a copy in the data folder, and that copy is preferred by a
// freshly wired set of targets.
TEST(SheetWindow, MemberFirstThenTheSavedCopyAndUnsavedEditsSurvive) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  std::filesystem::create_directories(f.Data(""));
  book::ActionTargets t;
  sheetwindow::WireSheet(t, f.context);
  Txlsform* window = nullptr;
  // Catches the window as it is about to be shown modally and returns at once with 0. The pointer
  // is used after the call has returned, so the test depends on the window being kept alive
  // between openings.
  dialogs.onModal = [&](QDialog& d) {
    window = qobject_cast<Txlsform*>(&d);
    return 0;
  };
  const std::string path = f.Data("prices.xls");
  // The data folder holds no prices.xls yet, so the name has to be looked up in the archive.
  t.SpreadsheetForminit(path, {"prices.xls", "Prices", "PRINT=YES|EDIT=YES|SAVE=YES"}, 4);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(dialogs.modalTitles.back(), "SpreadSheet Widget: Prices");
  EXPECT_EQ(Shown(*window, 1, 0), "42");                 // the archive member, read into memory
  EXPECT_FALSE(base::FileExists(path));                  // nothing extracted
  // The edit stays in memory. A2 recalculates from it, 50 * 2 = 100, which tells an untouched
  // window from one that loaded the sheet again and would show 42.
  window->Editor().SetInput(0, 0, "50");
  Txlsform* first = window;
  t.SpreadsheetForminit(path, {"prices.xls", "Prices", "PRINT=YES|EDIT=YES|SAVE=YES"}, 4);
  EXPECT_EQ(window, first);                              // kept for the run
  EXPECT_EQ(Shown(*window, 1, 0), "100");                // the unsaved edit is still there
  window->tbsaveClick();
  ASSERT_TRUE(base::FileExists(path));                   // saved beside, in the data folder
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.LastText().toStdString();

  // The next run: the reader's copy comes first.
  book::ActionTargets next;
  // Freshly wired targets have no window yet, so a new one is made and the choice between data
  // folder and archive is made again. This time the saved file exists, and A1 is 50 where the
  // archive member would give 21.
  sheetwindow::WireSheet(next, f.context);
  next.SpreadsheetForminit(path, {"prices.xls", "Prices", "PRINT=YES|EDIT=YES|SAVE=YES"}, 4);
  ASSERT_NE(window, first);
  EXPECT_EQ(Shown(*window, 0, 0), "50");
  // "&New" brings the book's own sheet back.
  window->tbreloadClick();
  EXPECT_EQ(Shown(*window, 0, 0), "21");
}

// The second option position is empty here, which leaves the sheet protected. Reading and saving
// still work, but the save goes to a file of the same name with the extension .xls, and that file
// becomes the current one.
TEST(SheetWindow, CsvIsReadProtectedAndSavedBesideAsXls) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  std::filesystem::create_directories(f.Data(""));
  Txlsform w(f.context);
  w.Forminit(f.Data("list.csv"), "List", 0, "PRINT=YES||SAVE=YES");
  EXPECT_EQ(Shown(w, 1, 1), "2");
  EXPECT_TRUE(w.Editor().protectedSheet);
  // Protection is checked at two levels: the editor refuses the input and returns false, and the
  // model drops the editable flag so that the grid opens no cell editor.
  EXPECT_FALSE(w.Editor().SetInput(0, 0, "x"));
  EXPECT_FALSE(w.sbook->model()->flags(w.sbook->model()->index(0, 0)) & Qt::ItemIsEditable);
  w.tbsaveClick();
  EXPECT_TRUE(base::FileExists(f.Data("list.xls")));
  EXPECT_EQ(w.CurrentFile(), f.Data("list.xls"));
  // Loading the saved file into a separate workbook shows that the comma-separated cells landed in
  // their own columns: row 0, column 1 is the "b" of "a,b".
  Workbook back;
  ASSERT_TRUE(LoadFile(f.Data("list.xls"), back).ok);
  EXPECT_EQ(back.InputText(0, 0, 1), "b");
}

// The options are read by place: print, edit, save. A word in the wrong place counts as absent, so
// "EDIT=YES|PRINT=YES|SAVE=YES" turns on saving alone, because just its third part is where it
// belongs. A short string leaves the later places off, and the open button follows the save
// option.
TEST(SheetWindow, OptionsByPositionSetButtonsAndProtection) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  struct Case {
    const char* options;
    bool print, save, editable;
  };
  const Case cases[] = {
      {"PRINT=YES|EDIT=YES|SAVE=YES", true, true, true},
      {"EDIT=YES|PRINT=YES|SAVE=YES", false, true, false},
      {"PRINT=YES", false, false, false},
      {"|EDIT=YES|", false, false, true},
  };
  for (const auto& c : cases) {
    // A new window for each case, since options stay in force across calls and would leak from one
    // case into the next.
    Txlsform w(f.context);
    // At the first opening every button works and nothing is protected.
    EXPECT_TRUE(w.tbprint->isEnabled() && w.tbsave->isEnabled() && w.tbopen->isEnabled());
    EXPECT_FALSE(w.Editor().protectedSheet);
    // The .txt extension loads no sheet, so the checks below see the effect of the options by
    // themselves.
    w.Forminit(f.Data("none.txt"), "T", 9, c.options);
    EXPECT_EQ(w.tbprint->isEnabled(), c.print) << c.options;
    EXPECT_EQ(w.tbsave->isEnabled(), c.save) << c.options;
    EXPECT_EQ(w.tbopen->isEnabled(), c.save) << c.options;
    EXPECT_EQ(!w.Editor().protectedSheet, c.editable) << c.options;
    // Without options the buttons and the protection stay.
    w.Forminit("", "New", 9, "");
    EXPECT_EQ(w.tbprint->isEnabled(), c.print) << c.options;
    EXPECT_EQ(!w.Editor().protectedSheet, c.editable) << c.options;
  }
}

// An empty path means a new sheet. It clears the cells and the current file and disables reload,
// while the empty options string leaves editing and saving as the first call set them.
TEST(SheetWindow, NewSheetAfterAFileAsksWhereToSave) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  Txlsform w(f.context);
  w.Forminit(f.Data("prices.xls"), "Prices", 4, "PRINT=YES|EDIT=YES|SAVE=YES");
  EXPECT_EQ(Shown(w, 0, 0), "21");
  w.Forminit("", "Scratch", 4, "");
  EXPECT_TRUE(w.NewSheet());
  EXPECT_TRUE(w.Book().sheets[0].cells.empty());
  EXPECT_TRUE(w.CurrentFile().empty());
  EXPECT_FALSE(w.tbreload->isEnabled());
  EXPECT_EQ(w.pnCellRect->text(), "A1");
  w.Editor().SetInput(0, 0, "7");
  QStringList asked;
  // Replaces the file dialog, so the test can answer with a path and record the caption and filter
  // that were asked for.
  w.chooseSaveFile = [&](const QString& caption, const QString&, const QString& filter) {
    asked << caption << filter;
    return QString::fromStdString(f.dir.File("mine.txt"));
  };
  w.tbsaveClick();
  EXPECT_EQ(asked, (QStringList{"Save Spreadsheet As...", "Excel Spreadsheets (*.xls)"}));
  EXPECT_TRUE(base::FileExists(f.dir.File("mine.xls")));   // the extension becomes ".xls"
  // Saving a new sheet under a chosen name does not make that name the current file.
  EXPECT_TRUE(w.CurrentFile().empty());
  // The same sheet path again after a new sheet loads it again.
  w.Forminit(f.Data("prices.xls"), "Prices", 4, "");
  // The path is the one loaded first, yet the window must not take it for already open: the new
  // sheet has replaced its content, so 21 has to come back from the file.
  EXPECT_EQ(Shown(w, 0, 0), "21");
}

// Two cells go over the limit of 32,767 characters, one with 40,000 and one with 33,000. The file
// is still written, and both cells are named in a single message instead of one message each.
TEST(SheetWindow, SavingSaysInOneMessageWhatTheFileCannotHold) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  std::filesystem::create_directories(f.Data(""));
  Txlsform w(f.context);
  w.Forminit(f.Data("prices.xls"), "Prices", 4, "|EDIT=YES|SAVE=YES");
  w.Editor().SetInput(0, 0, std::string(40000, 'x'));
  w.Editor().SetInput(2, 0, std::string(33000, 'y'));
  w.tbsaveClick();
  ASSERT_TRUE(base::FileExists(f.Data("prices.xls")));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Information);
  EXPECT_EQ(dialogs.LastText().toStdString(),
            "Text longer than the 32,767 characters a cell holds was cut in Sheet1!A1, Sheet1!A3.");
  // A save that changes nothing says nothing.
  dialogs.boxes.clear();
  // Both long texts have to go, since either one left in place would bring the message back.
  w.Editor().SetInput(0, 0, "short");
  w.Editor().SetInput(2, 0, "short");
  w.tbsaveClick();
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.LastText().toStdString();
}

// Covers a name found neither in the data folder nor in the archive, and a file that exists but is
// no spreadsheet. Each gives exactly one error box.
TEST(SheetWindow, MissingAndDamagedSheetsAreReported) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  std::filesystem::create_directories(f.Data(""));
  base::WriteWholeFile(f.Data("broken.xls"), std::string(3000, 'z'));
  Txlsform w(f.context);
  w.Forminit(f.Data("prices.xls"), "P", 4, "|EDIT=YES|");
  for (const char* name : {"absent.xls", "broken.xls"}) {
    // Cleared on every pass so that the count of one belongs to this name.
    dialogs.boxes.clear();
    w.Forminit(f.Data(name), "P", 4, "");
    ASSERT_EQ(dialogs.boxes.size(), 1u) << name;
    EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
  }
  // A file opened from the dialog that does not load is not saved over.
  w.chooseOpenFile = [&](const QString&, const QString&, const QString&) {
    return QString::fromStdString(f.Data("broken.xls"));
  };
  w.tbopenClick();
  // Loads a good sheet with saving allowed, so that the failed open that follows has a current
  // file it could wrongly replace.
  w.Forminit(f.Data("prices.xls"), "P", 4, "|EDIT=YES|SAVE=YES");
  w.tbopenClick();
  EXPECT_EQ(w.CurrentFile(), f.Data("prices.xls"));
  // The current file is still prices.xls, so the save goes there and the damaged file keeps its
  // 3000 bytes of 'z'.
  w.tbsaveClick();
  std::string still;
  base::ReadWholeFile(f.Data("broken.xls"), still);
  EXPECT_EQ(still, std::string(3000, 'z'));
  // Another extension leaves the sheet as it is.
  w.Editor().SetInput(0, 0, "kept");
  dialogs.boxes.clear();
  w.Forminit(f.Data("notes.txt"), "P", 4, "");
  EXPECT_EQ(Shown(w, 0, 0), "kept");
  EXPECT_TRUE(dialogs.boxes.empty());
}

// Calls the tool bar's handlers directly, one after another on the same sheet. Each step starts
// from the cells and the selection the previous ones left, so changing the order changes the
// expected values further down.
TEST(SheetWindow, ToolBarActionsReachTheSheet) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  Txlsform w(f.context);
  for (int r = 0; r < 3; ++r) w.Editor().SetInput(r, 0, std::to_string(r + 1));
  w.Select(Range{0, 0, 2, 0});
  EXPECT_EQ(w.pnCellRect->text(), "A1:A3");
  // The argument picks the function, here MAX. The formula goes into the first cell below the
  // selection, A4, and covers the selected range A1:A3, whose largest value is 3.
  w.Sum1Click(3);
  EXPECT_EQ(Shown(w, 3, 0), "3");
  EXPECT_EQ(w.Book().InputText(0, 3, 0), "=MAX(A1:A3)");
  // Undoes the last step, so A4 is empty again.
  w.ToolButton20Click();
  EXPECT_EQ(Shown(w, 3, 0), "");

  // Colour: only the top left cell takes the chosen square.
  dialogs.onModal = [](QDialog& d) {
    if (auto* c = qobject_cast<sheetwindow::Txlscolfrm*>(&d)) {
      c->grab().save(VANTLE_BINARY_DIR "/tests/sheet-colours.png");
      c->Shape1MouseDown(5);
    }
    return d.result();
  };
  w.tbcolorClick();
  EXPECT_EQ(w.Book().StyleOf(*w.Book().sheets[0].Find(0, 0)).font.colour, 5);
  // A2 was part of the selection too, but keeps -1, the value of a font colour that has not been
  // set.
  EXPECT_EQ(w.Book().StyleOf(*w.Book().sheets[0].Find(1, 0)).font.colour, -1);

  // Bold follows the button's state; the tool bar reflects the cell.
  w.tbbold->setChecked(true);
  w.tbboldClick();
  w.Select(Range{1, 0, 1, 0});
  // Bold, unlike the colour, reached A2 as well, and the button shows it once that cell is
  // selected.
  EXPECT_TRUE(w.tbbold->isChecked());
  EXPECT_TRUE(w.tbrightalign->isChecked());   // a number aligns right
  EXPECT_EQ(w.edtCellEdit->text(), "2");

  // Insert: the dialog's choice decides the shift.
  dialogs.onModal = [](QDialog& d) {
    if (auto* m = qobject_cast<sheetwindow::TFeatureModifyForm*>(&d)) {
      m->grab().save(VANTLE_BINARY_DIR "/tests/sheet-insert.png");
      EXPECT_TRUE(m->Option(0)->isChecked());
      EXPECT_EQ(m->Option(0)->text(), "Shift cells right");
      m->Choose(ShiftKind::EntireRow);
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  };
  // With A2 selected and the entire row chosen, this call inserts a row at row 2. The 2 moves down
  // to A3 and the 3 to A4, so column A now reads 1, empty, 2, 3.
  w.pmiDeleteClick(1);
  EXPECT_EQ(Shown(w, 1, 0), "");
  EXPECT_EQ(Shown(w, 2, 0), "2");

  // Copy and paste through the system clipboard as tab-separated rows.
  w.Select(Range{2, 0, 3, 0});
  w.tbcopyClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "2\n3\n");
  // One selected cell is enough as a target: the two copied rows spread down from C1, so C2 gets
  // the 3.
  w.Select(Range{0, 2, 0, 2});
  w.tbpasteClick();
  EXPECT_EQ(Shown(w, 1, 2), "3");

  // Typing in the cell bar, then leaving it, makes a formula.
  w.Select(Range{5, 0, 5, 0});
  w.edtCellEdit->setText("=A3+A4");
  // QLineEdit sends textEdited for typing but not for setText, so the signal is sent by hand. The
  // one after it commits the text to A6, where A3 + A4 is 2 + 3 = 5.
  emit w.edtCellEdit->textEdited(w.edtCellEdit->text());
  emit w.edtCellEdit->editingFinished();
  EXPECT_EQ(Shown(w, 5, 0), "5");
}

// Prints the same 120 rows twice, once into the preview and once into a PDF file. Both must come
// to three pages, and the PDF is then read back for its page size and text.
TEST(SheetWindow, PrintsToPdfWithoutAPrinter) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  Txlsform w(f.context);
  for (int r = 0; r < 120; ++r) w.Editor().SetInput(r, 0, "row " + std::to_string(r + 1));
  w.Editor().SetInput(0, 1, "=SUM(1,2)");
  // A date is stored as a day number: 45352 is 1 March 2024, so 45356 is 5 March. The format set
  // on the cell turns it into the words looked for in the PDF.
  w.Editor().SetInput(1, 1, "45356");
  w.Editor().Format(Range{1, 1, 1, 1}, [](CellStyle& s) { s.format = "d mmmm yyyy"; });
  w.Editor().Book().sheets[0].colWidths[1] = 16 * 256;   // wide enough for the date
  int previewPages = 0;
  dialogs.onModal = [&](QDialog& d) {
    auto* view = d.findChild<QPrintPreviewWidget*>();
    if (!view) return 0;
    d.resize(800, 900);
    // The page count is taken after the pages have been laid out, so the update has to come before
    // it.
    view->updatePreview();
    previewPages = view->pageCount();
    d.grab().save(VANTLE_BINARY_DIR "/tests/sheet-preview.png");
    return 0;
  };
  w.tbprintClick();
  EXPECT_EQ(dialogs.modalTitles.back(), "Excel Spreadsheet");   // the preview
  EXPECT_EQ(previewPages, 3);
  QPrinter printer(QPrinter::HighResolution);
  // Sets up the page before the output is turned to a PDF file, so that PaintPages needs no real
  // printer.
  sheetwindow::SetUpPrinter(printer);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(f.dir.File("sheet.pdf")));
  EXPECT_EQ(w.PaintPages(printer), 3);
  // Copies the PDF out of the test's own folder. Overwriting has to be allowed, because copy_file
  // fails when the file is left from an earlier run.
  std::filesystem::copy_file(f.dir.File("sheet.pdf"), VANTLE_BINARY_DIR "/tests/sheet-print.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  std::string info, text;
  // Needs the command-line tools pdfinfo and pdftotext. If either cannot be run with success, the
  // test stops here instead of comparing empty output.
  ASSERT_EQ(testsupport::Run({"pdfinfo", f.dir.File("sheet.pdf")}, &info), 0);
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  // A4 is 210 x 297 mm, which is 595 x 842 points when rounded.
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
  ASSERT_EQ(testsupport::Run({"pdftotext", f.dir.File("sheet.pdf"), "-"}, &text), 0);
  EXPECT_NE(text.find("Excel Spreadsheet"), std::string::npos);
  EXPECT_NE(text.find("row 120"), std::string::npos);
  EXPECT_NE(text.find("5 March 2024"), std::string::npos) << text.substr(0, 400);   // through its number format
}

// Opens a workbook with two sheets and checks that choosing a tab changes which sheet the editor,
// the grid model and the Delete key work on.
TEST(SheetWindow, EverySheetHasItsTabAndDeleteClearsTheSelection) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  std::filesystem::create_directories(f.Data(""));
  Workbook two;
  two.SetInput(0, 0, 0, "first");
  two.sheets.push_back(Sheet{"Second", {}, {}, {}, {}, {}});
  // The first argument is the sheet, so this is cell B3 of the second one.
  two.SetInput(1, 2, 1, "second");
  ASSERT_TRUE(SaveXls(two, f.Data("two.xls")).ok);
  Txlsform w(f.context);
  w.Forminit(f.Data("two.xls"), "Two", 4, "PRINT=YES|EDIT=YES|SAVE=YES");
  ASSERT_EQ(w.sheetTabs->count(), 2);
  EXPECT_EQ(w.sheetTabs->tabText(1), "Second");
  // Changing the tab from code also sends its change signal, which is how the editor's active
  // sheet and the grid follow.
  w.sheetTabs->setCurrentIndex(1);
  EXPECT_EQ(w.Editor().active, 1);
  EXPECT_EQ(w.sbook->model()->index(2, 1).data().toString(), "second");
  w.Select(Range{2, 1, 2, 1});
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  // Sent straight to the grid, so the window needs neither to be shown nor to have the keyboard
  // focus.
  QApplication::sendEvent(w.sbook, &del);
  EXPECT_EQ(w.sbook->model()->index(2, 1).data().toString(), "");
  // Undo works on the active sheet, so the deleted text returns to B3 of "Second".
  w.ToolButton20Click();
  EXPECT_EQ(w.sbook->model()->index(2, 1).data().toString(), "second");
}

// Formats two stored numbers, 0.125 and -2, in several ways and compares what the grid shows. The
// stored input must stay as typed, and a chosen format must survive saving and loading.
TEST(SheetWindow, NumberFormatChosenInFormatCellsShowsInTheGridAndIsSaved) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  std::filesystem::create_directories(f.Data(""));
  Txlsform w(f.context);
  w.Forminit(f.Data("new.xls"), "New", 0, "PRINT=YES|EDIT=YES|SAVE=YES");
  w.Editor().SetInput(0, 0, "0.125");
  w.Editor().SetInput(1, 0, "-2");
  // The first number is positive and the second negative. As a percentage they are 12.50% and
  // -200.00%. With two sections the negative number uses the second, which has no minus sign, so
  // -2 shows as a red 2.00. As a date 0.125 is a part of day zero, hence 1900-01-00, while a
  // negative number has no date and fills with # signs.
  struct Case {
    const char* code;
    const char* first;
    const char* second;
    bool red;   // the second shows in red
  } cases[] = {
      {"0.00%", "12.50%", "-200.00%", false},
      {"0.00;[Red]0.00", "0.13", "2.00", true},
      {"yyyy-mm-dd", "1900-01-00", "########", false},
      {"General", "0.125", "-2", false},
  };
  auto* model = w.sbook->model();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    w.Select(Range{0, 0, 1, 0});
    dialogs.onModal = [&](QDialog& d) {
      auto* dialog = qobject_cast<sheetwindow::TFormatCells*>(&d);
      // A dialog of another kind is refused, so the cells keep their format and the checks below
      // fail.
      if (!dialog) return int(QDialog::Rejected);
      EXPECT_EQ(dialog->font->currentText(), "Arial");
      dialog->number->setCurrentText(k.code);
      return int(QDialog::Accepted);
    };
    w.pmiFormatCellsClick();
    EXPECT_EQ(model->data(model->index(0, 0)).toString().toStdString(), k.first);
    EXPECT_EQ(model->data(model->index(1, 0)).toString().toStdString(), k.second);
    // A cell without a colour of its own gives an invalid QColor here, which compares unequal to
    // red, so the same check serves both outcomes.
    EXPECT_EQ(model->data(model->index(1, 0), Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), k.red);
    EXPECT_EQ(w.Editor().Book().InputText(0, 0, 0), "0.125");   // the cell bar keeps the number
  }
  w.Select(Range{0, 0, 0, 0});
  dialogs.onModal = [&](QDialog& d) {
    if (auto* dialog = qobject_cast<sheetwindow::TFormatCells*>(&d)) dialog->number->setCurrentText("#,##0.000");
    return int(QDialog::Accepted);
  };
  w.pmiFormatCellsClick();
  w.tbsaveClick();
  Workbook back;
  ASSERT_TRUE(LoadFile(f.Data("new.xls"), back).ok);
  EXPECT_EQ(back.Shown(*back.sheets[0].Find(0, 0)).text, "0.125");
  // The shown text 0.125 would be the same under General, so this comparison is the one that
  // proves the format itself was stored.
  EXPECT_EQ(back.StyleOf(*back.sheets[0].Find(0, 0)).format, "#,##0.000");
}

// In this style rows and columns are both numbers, R3C3 being C3. The style is part of the
// workbook: it is loaded with it, governs headers, cell bar and grid editing, and is saved again.
TEST(SheetWindow, ABookInR1C1StyleTakesAndShowsFormulasThatWay) {
  testsupport::RecordingDialogs dialogs;
  Fixture f;
  std::filesystem::create_directories(f.Data(""));
  Workbook wb;
  wb.refStyle = RefStyle::R1C1;
  wb.SetInput(0, 0, 0, "1");
  wb.SetInput(0, 3, 2, "100");
  ASSERT_TRUE(SaveXls(wb, f.Data("r1c1.xls")).ok);
  Txlsform w(f.context);
  w.Forminit(f.Data("r1c1.xls"), "R1C1", 0, "PRINT=YES|EDIT=YES|SAVE=YES");
  ASSERT_EQ(w.Book().refStyle, RefStyle::R1C1);
  auto* model = w.sbook->model();
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "3");
  EXPECT_EQ(model->headerData(2, Qt::Vertical).toString(), "3");

  w.Select(Range{2, 2, 2, 2});
  EXPECT_EQ(w.pnCellRect->text(), "R3C3");
  // R1C1 is the fixed cell A1, holding 1, and R[1]C is the cell one row below in the same column,
  // C4 with 100. The sum is 101.
  w.edtCellEdit->setText("=R1C1+R[1]C");
  emit w.edtCellEdit->textEdited(w.edtCellEdit->text());
  emit w.edtCellEdit->editingFinished();
  EXPECT_EQ(Shown(w, 2, 2), "101");
  // Leaving the cell and returning makes the bar fill from the stored formula, so the check does
  // not merely read back the typed text.
  w.Select(Range{0, 0, 0, 0});
  w.Select(Range{2, 2, 2, 2});
  EXPECT_EQ(w.edtCellEdit->text(), "=R1C1+R[1]C");
  EXPECT_EQ(model->data(model->index(2, 2), Qt::EditRole).toString(), "=R1C1+R[1]C");

  // The grid's own editor takes the same style.
  ASSERT_TRUE(model->setData(model->index(4, 2), "=R[-2]C*2", Qt::EditRole));
  EXPECT_EQ(Shown(w, 4, 2), "202");
  w.Select(Range{0, 0, 3, 0});
  EXPECT_EQ(w.pnCellRect->text(), "R1C1:R4C1");

  w.tbsaveClick();
  Workbook back;
  ASSERT_TRUE(LoadFile(f.Data("r1c1.xls"), back).ok);
  EXPECT_EQ(back.refStyle, RefStyle::R1C1);
  // FormulaText writes the formula in A1 style whatever the book uses: the absolute reference
  // becomes $A$1 and the relative one C4. InputText, checked next, follows the book's own style.
  EXPECT_EQ(back.FormulaText(*back.sheets[0].Find(2, 2)), "=$A$1+C4");
  EXPECT_EQ(back.InputText(0, 4, 2), "=R[-2]C*2");
}

// ---- the grid's own painting against the table's and the painter's ----

namespace {

// A sheet with merged areas (one on the first row, one far down), sized
// rows and columns, and cells of every alignment, font and colour.
struct PaintedSheet {
  Workbook wb;
  // Works on the workbook above it, so it has to be declared after it.
  SheetEditor ed{wb};
  PaintedSheet() {
    ed.New();
    ed.SetInput(2, 0, "1234567.125");
    ed.SetInput(2, 1, "text blocked by its neighbour");
    ed.SetInput(2, 2, "x");
    ed.SetInput(3, 0, "centred");
    ed.SetInput(3, 1, "-12.5");
    ed.SetInput(3, 2, "TRUE");
    ed.SetInput(4, 0, "big");
    ed.SetInput(4, 1, "lines\nand\ttabs");
    ed.SetInput(4, 2, "#DIV/0!");
    ed.SetInput(5, 1, "Überschrift äöü €");
    ed.Format(Range{3, 0, 3, 0}, [](CellStyle& s) { s.align = HAlign::Center; s.font.bold = true; });
    ed.Format(Range{3, 1, 3, 1}, [](CellStyle& s) { s.format = "0.00;[Red]-0.00"; s.font.underline = true; });
    ed.Format(Range{3, 2, 3, 2}, [](CellStyle& s) { s.font.strike = true; s.font.colour = 10; s.align = HAlign::Right; });
    // Twips are twentieths of a point, so this is 24-point text. SetUp gives the row a height of
    // 14 pixels, which makes the text too tall for its cell.
    ed.Format(Range{4, 0, 4, 0}, [](CellStyle& s) { s.font.twips = 480; s.font.italic = true; });
    ed.Format(Range{4, 1, 4, 1}, [](CellStyle& s) { s.font.name = "Times New Roman"; });
    ed.Format(Range{2, 0, 2, 0}, [](CellStyle& s) { s.font.twips = 280; });   // a number too wide: cut
    ed.Merge(Range{0, 0, 1, 2});
    ed.Merge(Range{60, 1, 70, 3});
  }
  // Gives both views of a comparison the same font, sizes, spans and window size, so a difference
  // in pixels comes from the view or the delegate. The model is set before the sizes, because a
  // header has no rows or columns to resize until then. A view does not own its delegate, so
  // callers pass one whose parent is the view.
  void SetUp(QTableView& v, QAbstractItemModel& model, QAbstractItemDelegate* delegate) {
    v.setFont(QFont("Arial", 10));
    v.setModel(&model);
    v.setItemDelegate(delegate);
    v.setColumnWidth(1, 120);
    v.setRowHeight(4, 14);
    for (const Range& m : ed.Active().merges) v.setSpan(m.top, m.left, m.Rows(), m.Cols());
    v.resize(520, 330);
  }
};

// Cell text the way the painter's own text call puts it: a number cut at
// its padding, a text at its cell's edge.
class PainterText : public QStyledItemDelegate {
 public:
  PainterText(const SheetEditor& ed, QObject* parent) : QStyledItemDelegate(parent), ed_(ed) {}
  // The reference for the comparisons: it fills the selection, then draws the text with a plain
  // drawText call, keeping nothing between paints. Text and styles come from the model, and the
  // cell itself is looked up to tell numbers from text.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const auto group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected) p->fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
    QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QVariant font = index.data(Qt::FontRole), fg = index.data(Qt::ForegroundRole);
    QColor colour = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // A cell's own colour counts just while it is not selected; in a selection the palette's
    // highlighted text colour wins.
    if (!selected && fg.isValid()) colour = fg.value<QColor>();
    const QRect area = option.rect.adjusted(3, 0, -3, 0);
    p->save();
    p->setFont(font.isValid() ? font.value<QFont>() : option.font);
    p->setPen(colour);
    // Widens the padded area again to the cell's full width. The clip stops text at the cell's
    // edge, while a number is cut earlier, at the padding, by drawText itself.
    p->setClipRect(area.adjusted(-3, 0, 3, 0));
    const Cell* cell = ed_.Active().Find(index.row(), index.column());
    // A number too wide for its cell shows as it does on paper.
    const QFontMetricsF metrics(p->font(), p->device());
    if (cell)
      text = sheetwindow::FittedText(ed_.Book(), *cell, ed_.Book().Shown(*cell), text, area.width(),
                                     [&](const QString& t) { return metrics.horizontalAdvance(t); });
    const bool isText = cell && cell->value.kind == Value::Kind::Text;
    p->drawText(area, index.data(Qt::TextAlignmentRole).toInt() | Qt::TextSingleLine | (isText ? Qt::TextDontClip : 0),
                text);
    p->restore();
  }

 private:
  const SheetEditor& ed_;
};

}  // namespace

// Paints the same sheet with SheetView and with a plain QTableView and compares them pixel by
// pixel, at several scroll positions and in both layout directions.
TEST(SheetGrid, LinesFallWhereTheTablesOwnWouldAndNotThroughMergedAreas) {
  // The cells' edges are the view's own to draw, over the grid lines
  // (SheetGrid.EachEdgeIsOneLineInItsStoredStyle): none here.
  PaintedSheet s;
  sheetwindow::SheetModel model(s.ed);
  sheetwindow::SheetView ours(s.ed);
  QTableView table;
  s.SetUp(ours, model, new sheetwindow::BorderDelegate(s.ed, &ours));
  s.SetUp(table, model, new sheetwindow::BorderDelegate(s.ed, &table));
  // Fixed header widths keep both viewports the same size, without which the images could not be
  // compared.
  ours.verticalHeader()->setFixedWidth(48);
  table.verticalHeader()->setFixedWidth(48);
  // The scroll bars count in rows and columns. The cases show the top with its merged area, the
  // lower merged area B61:D71 whole, a start from inside that area with a selection crossing its
  // edge, and the end of the sheet, where the scroll bar limits the value to its maximum.
  struct Case {
    int row, col;        // scrolled to
    Range selected;
  } cases[] = {{0, 0, {2, 0, 3, 1}},
               {58, 0, {0, 0, 0, 0}},
               {63, 2, {64, 2, 66, 4}},
               {kMaxRows, kMaxCols, {kMaxRows - 1, kMaxCols - 1, kMaxRows - 1, kMaxCols - 1}}};   // the far corner
  // Right to left the table draws its own lines again.
  struct Restore {
    ~Restore() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
  } restore;
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    QGuiApplication::setLayoutDirection(direction);
    for (const Case& c : cases) {
      for (QTableView* v : {static_cast<QTableView*>(&ours), &table}) {
        v->verticalScrollBar()->setValue(c.row);
        v->horizontalScrollBar()->setValue(c.col);
        v->selectionModel()->select(QItemSelection(model.index(c.selected.top, c.selected.left),
                                                   model.index(c.selected.bottom, c.selected.right)),
                                    QItemSelectionModel::ClearAndSelect);
      }
      const QImage mine = ours.viewport()->grab().toImage(), theirs = table.viewport()->grab().toImage();
      ASSERT_EQ(mine.size(), theirs.size());
      EXPECT_TRUE(mine == theirs) << "scrolled to row " << c.row << ", column " << c.col
                                  << (direction == Qt::LeftToRight ? "" : ", right to left");
    }
  }
  // Rows in alternating colours keep the panel the style paints behind them.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  for (QTableView* v : {static_cast<QTableView*>(&ours), &table}) {
    v->setAlternatingRowColors(true);
    v->verticalScrollBar()->setValue(0);
    v->horizontalScrollBar()->setValue(0);
  }
  EXPECT_TRUE(ours.viewport()->grab().toImage() == table.viewport()->grab().toImage()) << "alternating rows";
}

TEST(SheetGrid, FilledCellsShowTheirPatternInItsColours) {
  PaintedSheet s;
  // Palette places: 2 red, 4 blue, 5 yellow; colour numbers are 8 more.
  s.ed.Format(Range{10, 0, 10, 0}, [](CellStyle& c) { c.fill = Fill{kSolid, 13, 65}; });
  // Foreground 10 is place 2, red, and background 12 is place 4, blue, so the stripes must show
  // exactly these two colours.
  s.ed.Format(Range{10, 1, 10, 1}, [](CellStyle& c) { c.fill = Fill{kThickHorizontal, 10, 12}; });
  s.ed.Format(Range{10, 2, 10, 2}, [](CellStyle& c) { c.fill = Fill{kSolid, 2, 65}; });   // a fixed colour: red
  s.ed.SetInput(10, 2, "on red");
  sheetwindow::SheetModel model(s.ed);
  sheetwindow::SheetView view(s.ed);
  s.SetUp(view, model, new sheetwindow::BorderDelegate(s.ed, &view));
  // Moves the selection to a cell that is scrolled out of sight, so that no highlight mixes with
  // the fills.
  view.selectionModel()->select(model.index(0, 5), QItemSelectionModel::ClearAndSelect);
  view.verticalScrollBar()->setValue(8);
  const QImage shot = view.viewport()->grab().toImage();
  // Counts the pixels of each colour inside a cell. The rectangle is drawn in by a few pixels on
  // every side to leave out the grid lines, and the mask drops the alpha byte so the keys are
  // plain RGB values.
  auto colours = [&](int row, int col) {
    QRect r = view.visualRect(model.index(row, col)).adjusted(2, 2, -3, -3);
    std::map<QRgb, int> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) ++seen[shot.pixel(x, y) & 0xFFFFFF];
    return seen;
  };
  const auto solid = colours(10, 0);
  ASSERT_EQ(solid.size(), 1u);
  EXPECT_EQ(solid.begin()->first, 0xFFFF00u);
  const auto striped = colours(10, 1);
  // Exactly two colours also means that the pattern has hard edges, with no blended shades between
  // the stripes.
  EXPECT_EQ(striped.size(), 2u);
  EXPECT_TRUE(striped.count(0xFF0000u) && striped.count(0x0000FFu));
  const auto text = colours(10, 2);
  EXPECT_GT(text.at(0xFF0000u), 0);
  EXPECT_GT(text.size(), 1u);   // the text over it
  // Unfilled cells keep the view's own background.
  EXPECT_EQ(colours(11, 0).size(), 1u);
  EXPECT_EQ(colours(11, 0).begin()->first, view.palette().color(QPalette::Base).rgb() & 0xFFFFFFu);
}

// Both views are plain tables over one model, so just the delegates differ: BorderDelegate on one
// side, the direct drawText call on the other.
TEST(SheetGrid, CellTextSitsWhereThePaintersOwnTextCallPutsIt) {
  PaintedSheet s;
  sheetwindow::SheetModel model(s.ed);
  QTableView ours, painter;
  s.SetUp(ours, model, new sheetwindow::BorderDelegate(s.ed, &ours));
  s.SetUp(painter, model, new PainterText(s.ed, &painter));
  for (QTableView* v : {&ours, &painter})
    v->selectionModel()->select(QItemSelection(model.index(3, 1), model.index(3, 2)), QItemSelectionModel::Select);
  // The painter takes its text direction from the application.
  struct Restore {
    ~Restore() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
  } restore;
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    QGuiApplication::setLayoutDirection(direction);
    EXPECT_TRUE(ours.viewport()->grab().toImage() == painter.viewport()->grab().toImage())
        << (direction == Qt::LeftToRight ? "left to right" : "right to left");
  }
  // Texts laid out for one paint are kept for the next: a cell whose text,
  // font or colour changed in between shows its new look, not the kept one.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  // Paints once before the edits, so that laid-out texts are already kept when the first cell
  // changes.
  ours.viewport()->grab();
  const std::function<void()> edits[] = {
      [&] { s.ed.SetInput(2, 2, "y"); },                                            // same length
      [&] { s.ed.SetInput(3, 0, "centres"); },                                      // styled, same length
      [&] { s.ed.Format(Range{5, 1, 5, 1}, [](CellStyle& c) { c.font.bold = true; }); },
      [&] { s.ed.Format(Range{4, 1, 4, 1}, [](CellStyle& c) { c.font.name = "Arial"; }); },
      [&] { s.ed.Format(Range{2, 2, 2, 2}, [](CellStyle& c) { c.font.colour = 2; }); },
      [&] { s.ed.SetInput(2, 2, "7"); },                                            // now a number
  };
  // The edits build on each other: cell C3 goes from "x" to "y", then takes a colour, then becomes
  // the number 7. The reference view draws afresh each time, so an outdated text in the other view
  // shows as a difference.
  for (size_t i = 0; i < std::size(edits); ++i) {
    edits[i]();
    // The edits go to the editor directly, so the model has to be told that its data changed.
    model.Changed();
    EXPECT_TRUE(ours.viewport()->grab().toImage() == painter.viewport()->grab().toImage()) << "after edit " << i;
  }
}

// Numbers are put together from their figures' glyphs where a font allows;
// they sit where the painter's own text call puts them, in fonts that kern
// their figures and fonts that do not, bold, italic, large and small, in
// every alignment, selected, cut at a narrow cell and after edits.
TEST(SheetGrid, NumbersSitWhereThePaintersOwnTextCallPutsThem) {
  // Each column has its own font, size, slant and alignment, and the cells take the twelve numbers
  // in turn. A row further down moves five places on, and as 5 and 12 share no factor, a column
  // meets all twelve numbers within twelve rows.
  Workbook wb;
  SheetEditor ed{wb};
  ed.New();
  const char* numbers[] = {"1234567.125", "-11", "0.5", "1E+111", "-0.000123", "111111", "42", "7.1E-07",
                           "98765", "3.14159", "-2.5", "1,234"};
  struct Look {
    const char* font;
    int twips;
    bool bold, italic;
    HAlign align;
  } looks[] = {{"Arial", 200, false, false, HAlign::General}, {"Times New Roman", 240, false, true, HAlign::Left},
               {"DejaVu Sans", 180, true, false, HAlign::Center}, {"Liberation Mono", 220, false, false, HAlign::Right},
               {"Arial", 400, true, true, HAlign::General}};
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 5; ++c) {
      ed.SetInput(r, c, numbers[(r * 5 + c) % std::size(numbers)]);
      const Look& l = looks[c];
      ed.Format(Range{r, c, r, c}, [&](CellStyle& s) {
        s.font.name = l.font, s.font.twips = l.twips, s.font.bold = l.bold, s.font.italic = l.italic;
        s.align = l.align;
      });
    }
  // Sets the number format and leaves the fonts of the columns alone, so percent signs and grouped
  // digits are drawn in each look too.
  ed.Format(Range{3, 0, 3, 4}, [](CellStyle& s) { s.format = "0.00%"; });
  ed.Format(Range{4, 0, 4, 4}, [](CellStyle& s) { s.format = "#,##0.000"; });
  sheetwindow::SheetModel model(ed);
  QTableView ours, painter;
  for (QTableView* v : {&ours, &painter}) {
    v->setFont(QFont("Arial", 10));
    v->setModel(&model);
    v->setColumnWidth(1, 40);   // too narrow for most: cut at its edges
    v->setColumnWidth(4, 150);
    v->setRowHeight(6, 11);
    v->resize(640, 520);
    // The selected block takes in the low row 6 and the narrow column 1, so highlighted numbers
    // are compared where they are cut as well.
    v->selectionModel()->select(QItemSelection(model.index(5, 0), model.index(7, 2)), QItemSelectionModel::Select);
  }
  ours.setItemDelegate(new sheetwindow::BorderDelegate(ed, &ours));
  painter.setItemDelegate(new PainterText(ed, &painter));
  EXPECT_TRUE(ours.viewport()->grab().toImage() == painter.viewport()->grab().toImage());
  // Replaces a long number with a short one, and below it 98765 with a run of ones, so that
  // figures kept from the first paint would show up as wrong pixels.
  ed.SetInput(0, 0, "-1");
  ed.SetInput(1, 3, "111.11");
  model.Changed();
  EXPECT_TRUE(ours.viewport()->grab().toImage() == painter.viewport()->grab().toImage()) << "after edits";
}

