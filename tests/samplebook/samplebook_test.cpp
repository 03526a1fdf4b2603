// The bundled sample book, as the README's first command shows it: every
// screen opens with its picture and hotspots, and its actions work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <set>

#include "base/streams.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "core/copytextclip.h"
#include "main/wiring.h"
#include "platform/shell.h"
#include "sheet/window/xlsunit.h"
#include "popups/imageaudio.h"
#include "textview/TextView.h"
#include "support/bookbuilder.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"
#include "sample.h"

#include <QLabel>
#include <QTextBrowser>
#include <QToolButton>
#include <QWebEngineView>

namespace fs = std::filesystem;

using samplebook::Sample;

// Each page is shown by setting CurrentPage and then calling DisplayPage with the same index, not
// through GoToPage, which is the call whose password prompt the next test counts. No answer is
// queued here, so the walk must get through the locked page without one.
TEST(SampleBook, EveryScreenShowsItsPictureAndHotspots) {
  Sample s;
  auto& f = *s.form;
  EXPECT_EQ(f.Config.BookTitle, "The Vantle Sample Book");
  ASSERT_GE(f.Config.PageNames.size(), 8u);
  // The set drops repeated names, so the size checked below is the number of different groups,
  // however many entries TocGroups has.
  std::set<std::string> groups(f.Config.TocGroups.begin(), f.Config.TocGroups.end());
  EXPECT_GE(groups.size(), 3u);  // the top level and at least two groups
  // Sample itself puts just book.zip and the stub executable in this folder, so the checklist can
  // only be here because starting the book put it there. It is checked before anything is clicked.
  EXPECT_TRUE(fs::exists(s.dir.File("sample.ckl")));
  f.btnstartClick();
  for (size_t i = 0; i < f.Config.PageNames.size(); ++i) {
    f.CurrentPage = static_cast<int>(i);
    f.DisplayPage(f.CurrentPage);
    EXPECT_TRUE(f.View()->ie->HasPicture()) << f.Config.PageNames[i];
    EXPECT_FALSE(f.View()->hotspots.empty()) << f.Config.PageNames[i];
  }
}

// The password is read from the book's configuration, not written into the test, so the book can
// change it freely. What must hold is that the hotspot's hint on page03.jpg contains it, and that
// one correct answer opens the page for later visits too.
TEST(SampleBook, TheLockedScreenAsksOnceAndTheScreenBeforeGivesItsPassword) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  int locked = base::IndexOf(f.Config.PageNames, "page04.jpg");
  // Checked before the cast to size_t below: a negative index would turn into a huge one and read
  // far outside PagePasswords.
  ASSERT_GE(locked, 0);
  const std::string password = f.Config.PagePasswords[static_cast<size_t>(locked)];
  ASSERT_FALSE(password.empty());
  // The hotspot that leads there on screen 3 names it when pointed at.
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "page03.jpg")));
  core::TForm2* v = f.View();
  bool named = false;
  for (const auto& h : v->hotspots) {
    if (h.action.find("PAGE=page04.jpg") == std::string::npos) continue;
    // Hotspots are measured from the picture's corner and the mouse from the view's, so
    // PictureOffset is added. Halves are whole numbers: with left 10 and width 5 the pointer goes
    // to 12, plus the offset.
    v->ieMouseMove(v->ie->PictureOffset() + QPoint(h.left + h.width / 2, h.top + h.height / 2));
    named = v->ie->toolTip().contains(QString::fromStdString(password));
  }
  EXPECT_TRUE(named) << v->ie->toolTip().toStdString();
  // One answer is queued for two visits. Going to page 0 in between makes the second visit a real
  // change of page, and the prompt count at the end covers the whole test, the start click
  // included.
  s.dialogs.inputs = {QString::fromStdString(password)};
  EXPECT_TRUE(f.GoToPage(locked));
  f.GoToPage(0);
  EXPECT_TRUE(f.GoToPage(locked));
  EXPECT_EQ(s.dialogs.prompts.size(), 1u);
}

TEST(SampleBook, MakeFileWritesItsFileOnceAndCopyTextFillsTheClipboard) {
  Sample s;
  auto& f = *s.form;
  core::SetCopyNoticeMs(1);
  f.btnstartClick();
  f.GoToPage(base::IndexOf(f.Config.PageNames, "page08.jpg"));
  std::string note = f.Config.DataFolder + "/vantle-note.txt";
  ASSERT_TRUE(s.Click("MAKEFILE="));
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(note, text));
  // The expected opening is exactly 44 characters long, so just that much is compared and the rest
  // of the note may change with the book.
  EXPECT_EQ(text.substr(0, 44), "Thank you for reading the Vantle sample book");
  // The file gets a different text so that a second write would show: if the next click wrote the
  // note again, the final read would find the thank-you text instead of this one.
  base::WriteWholeFile(note, "the reader changed it");
  ASSERT_TRUE(s.Click("MAKEFILE="));  // a second click does nothing
  base::ReadWholeFile(note, text);
  EXPECT_EQ(text, "the reader changed it");

  ASSERT_TRUE(s.Click("COPYTEXTCLIP="));
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Greetings from the Vantle sample book!"));
}

TEST(SampleBook, TheTrackerScreenOpensEachTrackerAndATipOfTheDay) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "page10.jpg")));
  std::vector<std::string> trees;
  QString tip;
  // Runs while a window is up, when its widgets can be read. A window with a "tvinfo" tree adds
  // one line, its title, a colon and the item texts, a parent before its children. An empty tree
  // still adds its title, as "When Tracker Widget:" does below. Returning 0 is the same as
  // QDialog::Rejected.
  s.dialogs.onModal = [&](QDialog& d) {
    if (auto* tree = d.findChild<QTreeWidget*>("tvinfo")) {
      std::string texts;
      for (QTreeWidgetItemIterator it(tree); *it; ++it) texts += (*it)->text(0).toStdString() + ";";
      trees.push_back(d.windowTitle().toStdString() + ":" + texts);
    }
    if (auto* memo = d.findChild<QPlainTextEdit*>("Memo1")) tip = memo->toPlainText();
    return 0;
  };
  // The order of these clicks is the order of the expected list below: 0 is the people tracker, 4
  // notes, 3 things, 2 when and 1 web.
  for (const char* n : {"RUNWIDGET=0", "RUNWIDGET=4", "RUNWIDGET=3", "RUNWIDGET=2", "RUNWIDGET=1"})
    ASSERT_TRUE(s.Click(n)) << n;
  EXPECT_EQ(trees, (std::vector<std::string>{"People Tracker Widget:Friends;Lovelace, Ada;",
                                             "Notes Tracker Widget:Ideas;First note;",
                                             "Thing Tracker Widget:Tools;Ladder;", "When Tracker Widget:",
                                             "Web Tracker Widget:Reading;Sample site;"}));
  EXPECT_TRUE(fs::exists(f.Config.DataFolder + "/people_vantle.dbf"));
  ASSERT_TRUE(s.Click("TEXTDAY="));
  EXPECT_FALSE(tip.isEmpty());
  EXPECT_TRUE(fs::exists(f.Config.DataFolder + "/tips.rnd"));
}

TEST(SampleBook, TheMediaScreenOpensTheVideoTheFlashPreviewAndThePlaylists) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "media.jpg")));
  QStringList rows;
  s.dialogs.onModal = [&](QDialog& d) {
    // Columns 0 and 1 are joined by a space, giving rows such as "low.ogg 00:00 02". A window
    // without a tree leaves the list empty.
    if (auto* lv = d.findChild<QTreeWidget*>())
      for (int i = 0; i < lv->topLevelItemCount(); ++i)
        rows << lv->topLevelItem(i)->text(0) + " " + lv->topLevelItem(i)->text(1);
    return QDialog::Rejected;
  };
  struct Case {
    const char* action;
    const char* title;
  };
  // Click takes the first hotspot whose action contains the text. "MULTIAUDIO=" alone would also
  // match a "USERMULTIAUDIO=" line, so the prefix "BEGINCLICK:" is needed to tell the two
  // playlists apart.
  const Case cases[] = {
      {"FILEVIDEO=", "Video Playback"},
      {"BEGINCLICK:FILEFLASH=", "Vantle Flash Content"},
      {"BEGINCLICK:MULTIAUDIO=", "Playlist tones"},
      {"USERMULTIAUDIO=", "Playlist tones"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that a size of 1 means this click opened exactly one window.
    // Titles from the start click or an earlier case would otherwise be counted too.
    s.dialogs.modalTitles.clear();
    rows.clear();
    ASSERT_TRUE(s.Click(c.action)) << c.action;
    ASSERT_EQ(s.dialogs.modalTitles.size(), 1u) << c.action;
    EXPECT_EQ(s.dialogs.modalTitles[0], c.title);
    if (std::string(c.action).find("MULTIAUDIO") != std::string::npos) {
      EXPECT_EQ(rows, QStringList({"low.ogg 00:00 02", "middle.ogg 00:00 02", "high.ogg 00:00 02"}));
    }
  }
}

TEST(SampleBook, SpreadsheetScreenOpensTheBudgetTheCsvAndANewSheet) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "sheet.jpg")));
  sheetwindow::Txlsform* sheetWindow = nullptr;
  s.dialogs.onModal = [&](QDialog& d) {
    if (auto* w = qobject_cast<sheetwindow::Txlsform*>(&d)) {
      // Kept for use after the modal call has returned, so the window object must outlive its
      // showing. Each later click that shows a sheet window sets the pointer again.
      sheetWindow = w;
      w->resize(900, 420);
      // The picture is named after the part of the title behind the first ": ", so "SpreadSheet
      // Widget: Household budget" gives "sample-Household budget.png".
      w->grab().save(QString(VANTLE_BINARY_DIR) + "/tests/sample-" + w->windowTitle().section(": ", 1) + ".png");
    }
    return 0;
  };
  ASSERT_TRUE(s.Click("SPREADSHEET=budget.xls"));
  ASSERT_NE(sheetWindow, nullptr);
  EXPECT_EQ(s.dialogs.modalTitles.back(), "SpreadSheet Widget: Household budget");
  const sheet::Workbook& budget = sheetWindow->Book();
  // Rows and columns count from 0, so 8, 1 is cell B9, just below the range it sums. The same cell
  // is read in three ways: its formula here, then its bare value 1116.8, then the formatted text
  // 1,116.80.
  EXPECT_EQ(budget.InputText(0, 8, 1), "=SUM(B4:B8)");
  EXPECT_EQ(sheet::DisplayText(budget.sheets[0].Find(8, 1)->value), "1116.8");
  EXPECT_EQ(budget.Shown(*budget.sheets[0].Find(8, 1)).text, "1,116.80");
  EXPECT_EQ(budget.sheets[0].merges.size(), 1u);
  EXPECT_FALSE(sheetWindow->Editor().protectedSheet);

  ASSERT_TRUE(s.Click("SPREADSHEET=prices.csv"));
  // The comma belongs to the name: the CSV reader must keep it inside one cell and not split it
  // into "Tea" and "green".
  EXPECT_EQ(sheetWindow->Book().InputText(0, 1, 0), "Tea, green");
  EXPECT_EQ(sheet::DisplayText(sheetWindow->Book().sheets[0].Find(6, 2)->value), "62");
  EXPECT_TRUE(sheetWindow->Editor().protectedSheet);   // no "EDIT=YES"

  ASSERT_TRUE(s.Click("NEWSPREADSHEET="));
  EXPECT_EQ(s.dialogs.modalTitles.back(), "SpreadSheet Widget: My own sheet");
  // Nothing from the price list opened just before may remain in the new sheet.
  EXPECT_TRUE(sheetWindow->Book().sheets[0].cells.empty());
  EXPECT_TRUE(s.dialogs.boxes.empty());
}

TEST(SampleBook, TheDocumentsScreenOpensEachDocumentWindow) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "docs.jpg")));
  // Each window shows its members before the test closes it.
  std::vector<std::string> shown;
  // Each of the five windows must add exactly one entry: the first line of its rich text, or
  // "picture" for the image window. An image window with no picture adds an empty string, so the
  // comparison fails at its own place in the list.
  s.dialogs.onModal = [&](QDialog& d) {
    for (auto* view : d.findChildren<textview::TRichText*>()) {
      view->FinishFormatting();
      shown.push_back(view->PlainText().section('\n', 0, 0).toStdString());
    }
    if (auto* image = dynamic_cast<popups::Timageaudioform*>(&d)) shown.push_back(image->PictureSize().isEmpty() ? "" : "picture");
    return QDialog::Rejected;
  };
  s.dialogs.modalTitles.clear();  // the book's start action
  for (const char* action : {"RVF=sample.rvf", "RVF=sample.rtf", "TEXTRVFAUDIO=", "IMAGEAUDIO=", "IMAGETEXT="})
    ASSERT_TRUE(s.Click(action)) << action;
  // The first two windows have the same title. Their first lines, compared next, show that the two
  // files were really told apart.
  EXPECT_EQ(s.dialogs.modalTitles, (std::vector<QString>{"RTF/RVF Display", "RTF/RVF Display", "Text/RVF Display",
                                                         "Image Display", "Display Image with Text"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"A sample document", "An RTF document", "Notes that come with audio",
                                             "picture", "A green valley"}));
}

TEST(SampleBook, TheWebScreenOpensEachWebWindowWithoutANetwork) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "webpages.jpg")));
  std::vector<std::string> loaded;
  s.dialogs.onModal = [&](QDialog& d) {
    auto* view = d.findChild<QWebEngineView*>();
    if (view) {
      bool done = false;
      // The wait ends on a failed load as well, since `ok` is not looked at. What counts
      // afterwards is the scheme of the address: "data" means the page came from the book and
      // needed no network.
      QObject::connect(view, &QWebEngineView::loadFinished, &d, [&](bool ok) { done = true; });
      testsupport::WaitFor([&] { return done; });
      loaded.push_back(d.windowTitle().toStdString() + ":" + view->url().scheme().toStdString());
    } else {
      loaded.push_back(d.windowTitle().toStdString());
    }
    return 0;
  };
  for (const char* n : {"SECRETBROWSER=", "SCRIPT=", "PAYPAL=", "VEDIVIVBROWSER="}) ASSERT_TRUE(s.Click(n)) << n;
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded[0], "SecretPage Access:data");
  EXPECT_EQ(loaded[1], "Script Generator");
  // Just the title and the colon, 12 characters, are compared, which leaves the scheme open. The
  // colon still shows that a web view was found, because a window without one is recorded by its
  // bare title, like "Script Generator".
  EXPECT_EQ(loaded[2].substr(0, 12), "Paypal Form:");
  EXPECT_EQ(loaded[3], "VedivIv Browser:data");
  // The tour's notes came from the book, and its two buttons have something to show.
  auto* guide = f.findChild<QDialog*>("guidemefrm");
  // Found by object name under the main form after the modal calls have returned, so this dialog
  // has to stay alive when its showing ends.
  ASSERT_NE(guide, nullptr);
  auto* notes = guide->findChild<QTextBrowser*>("rv");
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->toPlainText().contains("Guided tour"));
  for (const char* button : {"btnimage", "btnvideo"})
    EXPECT_TRUE(guide->findChild<QToolButton*>(button)->isEnabled()) << button;

  // The kept windows show their pages and stay for the run.
  for (const char* n : {"URLINT=", "FORMFILLER="}) ASSERT_TRUE(s.Click(n)) << n;
  // The windows come from the web module, loaded with the first of them.
  auto* webint = f.findChild<QDialog*>("webintfrm");
  auto* filler = f.findChild<QDialog*>("formfillerfrm");
  ASSERT_TRUE(webint && filler);
  // Still visible after Click has returned: this window does not run through the modal handler,
  // which is why the test closes both kept windows itself.
  EXPECT_TRUE(webint->isVisible());
  // The page comes from the book as a data: URL: the caption gives its title.
  EXPECT_TRUE(testsupport::WaitFor([&] { return webint->windowTitle() == "Web Connection - A page from the book"; }))
      << webint->windowTitle().toStdString();
  // The view is looked up again at each try and may be null at first, so the wait also covers a
  // view that is made late.
  EXPECT_TRUE(testsupport::WaitFor([&] {
    auto* view = filler->findChild<QWebEngineView*>();
    return view && view->url().scheme() == "data";
  }));
  auto* label = filler->findChild<QLabel*>("FILLLABEL1");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Address");
  webint->close();
  filler->close();
  EXPECT_TRUE(fs::exists(f.Config.DataFolder + "/sampleforms.sec"));
  // The engine goes on after the web windows closed.
  EXPECT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "page08.jpg")));
}
