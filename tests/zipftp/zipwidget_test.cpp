// The ZIP widget's window driven through its buttons: the dialogs are
// answered through the modal seam, the archive it makes is read by unzip.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QSlider>
#include <QStatusBar>
#include <QTreeWidget>
#include <QLineEdit>
#include <deque>
#include <filesystem>

#include "base/streams.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"
#include "zipftp/zipprop.h"
#include "zipftp/zipwidget.h"

using testsupport::TempDir;
using zipftp::Tzippropfrm;
using zipftp::Tzipwidgetfrm;
namespace fs = std::filesystem;

namespace {

// One answer per modal window, in order: a file dialog gets a path (or
// cancels when it is empty), the question Yes or No, the properties window
// a level and a password (or Cancel).
struct Answer {
  // Only Props uses the level. Its default equals the slider's opening value, and File reads the
  // text as a path while Props reads it as a password.
  enum Kind { File, Yes, No, Props, Cancel } kind;
  std::string text = {};
  int level = 9;
};

// The handler captures this, so a Driven object must stay where it was built. Members are built in
// the order declared, so dialogs exists before the window w and outlives it.
struct Driven {
  testsupport::RecordingDialogs dialogs;
  std::deque<Answer> answers;
  std::vector<QString> asked;  // titles of the windows, and the question's text
  Tzipwidgetfrm w;

  Driven() {
    dialogs.onModal = [this](QDialog& d) {
      EXPECT_FALSE(answers.empty()) << "unexpected window " << d.windowTitle().toStdString();
      // EXPECT_FALSE does not stop the handler, and front() on an empty deque is undefined, so an
      // unplanned window is turned down here.
      if (answers.empty()) return int(QDialog::Rejected);
      Answer a = answers.front();
      answers.pop_front();
      asked.push_back(d.windowTitle());
      if (auto* files = qobject_cast<QFileDialog*>(&d)) {
        EXPECT_EQ(a.kind, Answer::File);
        if (a.text.empty()) return int(QDialog::Rejected);
        files->selectFile(QString::fromStdString(a.text));
        return int(QDialog::Accepted);
      }
      if (auto* box = qobject_cast<QMessageBox*>(&d)) {
        // The question's text replaces the title noted just before, which keeps one item in asked
        // for each window.
        asked.back() = box->text();
        return int(a.kind == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
      }
      // The cast is to a reference, so a dialog of a third kind throws std::bad_cast instead of
      // being answered wrongly.
      auto& props = dynamic_cast<Tzippropfrm&>(d);
      // Checked each time the window appears, so a level or password given earlier must not turn
      // up again in the next one.
      EXPECT_EQ(props.tbcompression->value(), 9);
      EXPECT_TRUE(props.edpw->text().isEmpty());
      if (a.kind == Answer::Cancel) {
        props.SpeedButton2Click();
      } else {
        props.tbcompression->setValue(a.level);
        props.edpw->setText(QString::fromStdString(a.text));
        props.SpeedButton1Click();
      }
      return props.result();
    };
  }

  // Columns as the tests read them: 0 the name, with a star when encrypted, 1 the modified time, 2
  // the size, 3 the ratio, 4 the packed size, 5 the folder inside the archive.
  std::vector<std::vector<std::string>> Rows() const {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < w.lvzip->topLevelItemCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < 6; ++c) row.push_back(w.lvzip->topLevelItem(i)->text(c).toStdString());
      rows.push_back(row);
    }
    return rows;
  }
  void Select(const std::string& name) {
    for (int i = 0; i < w.lvzip->topLevelItemCount(); ++i)
      if (w.lvzip->topLevelItem(i)->text(0).toStdString() == name) w.lvzip->topLevelItem(i)->setSelected(true);
  }
};

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace

// Three rounds on the same existing file: No, then Yes with the properties cancelled, then Yes
// with them accepted. Only the third may touch the file.
TEST(ZipWidget, NewAsksBeforeReplacingTheArchiveItWillWrite) {
  TempDir dir;
  std::string target = dir.File("mine.zip");
  base::WriteWholeFile(target, "precious");
  Driven d;
  // The name is typed without ".zip": the question is about mine.zip all the same.
  d.answers = {{Answer::File, dir.File("mine")}, {Answer::No}};
  d.w.btnnewClick();
  EXPECT_EQ(d.asked.back(), "An archive with this name exist already!\nDo you want to overwrite the existing archive?");
  EXPECT_EQ(Read(target), "precious");
  EXPECT_FALSE(d.w.ArchiveOpen());

  // Saying Yes is not enough to lose the old file. Nothing is written until the properties window
  // is accepted too.
  d.answers = {{Answer::File, dir.File("mine")}, {Answer::Yes}, {Answer::Cancel}};
  d.w.btnnewClick();
  EXPECT_EQ(Read(target), "precious");

  d.answers = {{Answer::File, dir.File("mine")}, {Answer::Yes}, {Answer::Props, "", 5}};
  d.w.btnnewClick();
  // The titles pile up over all three rounds: 2 windows, then 3, then 3. Items 1, 3 and 6 are the
  // question's text and are compared with themselves, so here only their place in the order
  // counts.
  EXPECT_EQ(d.asked, (std::vector<QString>{"Create archive as...", d.asked[1], "Create archive as...", d.asked[3],
                                            "Compression and Password", "Create archive as...", d.asked[6],
                                            "Compression and Password"}));
  EXPECT_TRUE(d.w.ArchiveOpen());
  EXPECT_EQ(d.w.StatusBar1->currentMessage().toStdString(), "Current archive: " + target);
  // An end-of-directory record without a comment is 22 bytes, and an empty ZIP archive holds
  // nothing else.
  EXPECT_EQ(Read(target).size(), 22u);
  EXPECT_TRUE(d.Rows().empty());
  EXPECT_TRUE(d.dialogs.boxes.empty());
}

TEST(ZipWidget, AddsAFolderAndFilesListsThemAndDeletesTheSelection) {
  TempDir dir;
  base::WriteWholeFile(dir.File("report.txt"), std::string(4000, 'r'));
  fs::create_directories(dir.File("tree/docs/sub"));
  base::WriteWholeFile(dir.File("tree/docs/report.txt"), "the docs' own report");
  base::WriteWholeFile(dir.File("tree/docs/sub/report.txt.old"), "older");
  Driven d;
  d.answers = {{Answer::File, dir.File("out.zip")}, {Answer::Props, "s3cret", 9}};
  d.w.btnnewClick();
  ASSERT_TRUE(d.w.ArchiveOpen());
  d.answers = {{Answer::File, dir.File("tree/docs")}};
  d.w.btnaddfolderClick();
  d.answers = {{Answer::File, dir.File("report.txt")}};
  d.w.btnaddfilesClick();
  EXPECT_EQ(d.asked[2], "Select the folder to add");
  EXPECT_EQ(d.asked[3], "Add file to archive...");

  auto rows = d.Rows();
  ASSERT_EQ(rows.size(), 3u);
  // The star comes from the password given when the archive was created, which applies to both
  // later additions.
  EXPECT_EQ(rows[0][0], "report.txt*");
  // The 20 characters of "the docs' own report" tell this row from the 4000-byte report.txt at the
  // root.
  EXPECT_EQ(rows[0][2], "20");
  EXPECT_EQ(rows[0][5], "docs/");
  EXPECT_EQ(rows[1][0], "report.txt.old*");
  EXPECT_EQ(rows[1][5], "docs/sub/");
  EXPECT_EQ(rows[2][0], "report.txt*");
  EXPECT_EQ(rows[2][2], "4000");
  EXPECT_EQ(rows[2][5], "");
  EXPECT_EQ(rows[2][3].back(), '%');
  EXPECT_NE(rows[2][1], "---");

  // The root report goes; the one in docs/ and the longer name stay.
  d.w.lvzip->topLevelItem(2)->setSelected(true);
  d.w.btndeleteClick();
  rows = d.Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][5] + rows[0][0], "docs/report.txt*");
  EXPECT_EQ(rows[1][0], "report.txt.old*");
  std::string out;
  // The delete rewrote the archive, so 7-Zip decrypts and checks what was kept, using the same
  // password.
  EXPECT_EQ(testsupport::Run({"7z", "t", "-ps3cret", dir.File("out.zip")}, &out), 0) << out;
  EXPECT_TRUE(d.dialogs.boxes.empty());
}

// The cases share one window and depend on their order. The first three need no archive to be
// open, and the last leaves theirs.zip open for the checks after the loop.
TEST(ZipWidget, OpensWithThePropertiesAndTellsWhatWentWrong) {
  TempDir dir;
  testsupport::BookBuilder made;
  made.Add("a.txt", "alpha").Add("b.txt", "beta");
  made.Build(dir.File("theirs.zip"), "");
  base::WriteWholeFile(dir.File("broken.zip"), std::string(300, 'x'));
  Driven d;

  struct Case {
    const char* what;
    std::function<void()> click;
    std::string box;
  };
  const Case cases[] = {
      {"add folder, no archive", [&] { d.w.btnaddfolderClick(); }, "You do not have currenty an archive open!"},
      {"add files, no archive", [&] { d.w.btnaddfilesClick(); }, "You do not have currenty an archive open!"},
      {"delete, no archive", [&] { d.w.btndeleteClick(); }, "You do not have currenty an archive open!"},
      {"open a missing name",
       [&] {
         // The extension is replaced, so nothing.txt is looked for as nothing.zip. No properties
         // answer is queued because the refusal must come before that window.
         d.answers = {{Answer::File, dir.File("nothing.txt")}};
         d.w.btnopenClick();
       },
       "The file " + dir.File("nothing.zip") + " does not exist!"},
      {"open a damaged archive",
       [&] {
         // Here the properties are asked first and the damage is told afterwards, so two answers
         // are needed.
         d.answers = {{Answer::File, dir.File("broken.zip")}, {Answer::Props, "", 9}};
         d.w.btnopenClick();
       },
       "The archive " + dir.File("broken.zip") + " could not be opened.\nIt is damaged or is not a ZIP archive."},
      {"delete, nothing selected",
       [&] {
         d.answers = {{Answer::File, dir.File("theirs.zip")}, {Answer::Props, "", 9}};
         d.w.btnopenClick();
         d.w.btndeleteClick();
       },
       "No files selected!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing first lets each case demand exactly one box, whatever the earlier ones showed.
    d.dialogs.boxes.clear();
    c.click();
    ASSERT_EQ(d.dialogs.boxes.size(), 1u);
    EXPECT_EQ(d.dialogs.boxes[0].text.toStdString(), c.box);
  }
  EXPECT_TRUE(d.w.ArchiveOpen());
  EXPECT_EQ(d.w.StatusBar1->currentMessage().toStdString(), "Current archive: " + dir.File("theirs.zip"));
  auto rows = d.Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "a.txt");
  EXPECT_EQ(rows[1][4], "4");  // "beta" is stored
  d.w.close();
  EXPECT_FALSE(d.w.ArchiveOpen());
}

TEST(ZipWidget, ModifiedShowsDashesForAZeroDateOrTime) {
  // An MS-DOS date packs years since 1980, month and day: 41 << 9, 6 << 5 and 15 make 21199.
  uint16_t date = ((2021 - 1980) << 9) | (6 << 5) | 15;
  // Seconds are kept in steps of two, so the 22 here is shown as 44.
  uint16_t time = (12 << 11) | (30 << 5) | 22;
  EXPECT_EQ(Tzipwidgetfrm::ModifiedText(0, time), "---");
  EXPECT_EQ(Tzipwidgetfrm::ModifiedText(date, 0), "---");
  EXPECT_EQ(Tzipwidgetfrm::ModifiedText((1 << 9) | (13 << 5) | 1, time), "---");  // month 13
  QString text = Tzipwidgetfrm::ModifiedText(date, time);
  // Only pieces of the text are checked, which leaves the order and separators of the date open.
  EXPECT_TRUE(text.contains("12:30:44")) << text.toStdString();
  EXPECT_TRUE(text.contains("21")) << text.toStdString();
}

TEST(ZipWidget, DeleteRemovesTheSelectedRowAndNotItsLookalike) {
  TempDir dir;
  std::string archive = dir.File("twins.zip");
  std::string out;
  ASSERT_EQ(testsupport::Run({"/usr/bin/python3", "-W", "ignore", "-c",
                              "import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                              "z.writestr('twin.txt', 'first twin')\n"
                              "z.writestr('twin.txt', 'second twin')\n",
                              archive},
                             &out),
            0)
      << out;
  Driven d;
  d.answers = {{Answer::File, archive}, {Answer::Props, "", 9}};
  d.w.btnopenClick();
  ASSERT_EQ(d.Rows().size(), 2u);
  // Both rows show the same name, so only the row's position can tell which twin is meant. The
  // content read back below proves that the second went.
  d.w.lvzip->topLevelItem(1)->setSelected(true);
  d.w.btndeleteClick();
  ASSERT_EQ(d.Rows().size(), 1u);
  EXPECT_EQ(testsupport::Run({"unzip", "-p", archive, "twin.txt"}, &out), 0);
  EXPECT_EQ(out, "first twin");
  EXPECT_TRUE(d.dialogs.boxes.empty());
}

TEST(ZipWidget, ADamagedArchiveIsListedAsFarAsItCanBeReadAndTheBoxSaysWhy) {
  TempDir dir;
  std::string archive = dir.File("half.zip");
  testsupport::BookBuilder book;
  book.Add("kept.txt", "kept").Add("also.txt", "also");
  std::string bytes = book.Bytes("");
  // The second entry's sizes in the directory say "see the 64-bit field",
  // which it does not have.
  testsupport::MemberRecords also = testsupport::FindMember(bytes, "also.txt");
  ASSERT_TRUE(also.found);
  // In a central directory header the packed size is at byte 20 and the full size at byte 24, so
  // these eight bytes set both to 0xFFFFFFFF.
  bytes.replace(also.central + 20, 8, std::string(8, '\xFF'));
  base::WriteWholeFile(archive, bytes);
  Driven d;
  d.answers = {{Answer::File, archive}, {Answer::Props, "", 9}};
  d.w.btnopenClick();
  // The box is a warning here and not a refusal: the archive stays open with the one row that
  // could be read.
  EXPECT_TRUE(d.w.ArchiveOpen());
  auto rows = d.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "kept.txt");
  ASSERT_EQ(d.dialogs.boxes.size(), 1u);
  EXPECT_EQ(d.dialogs.boxes[0].text.toStdString(),
            "The archive " + archive + " is damaged:\nThe entry \"also.txt\" gives its size or place as 0xFFFFFFFF "
            "without the 64-bit value that should stand for it; it cannot be read.\nThe entries that can be read are "
            "listed; the archive can be read but not changed.");
}
