// Each of the five trackers driven through its window's own routines on a
// real table in a private folder; Perl XBase reads the table back after the
// edits.
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

#include "platform/shell.h"
#include "support.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"
#include "trackers/catcal.h"
#include "trackers/catsel.h"
#include "trackers/imgview.h"
#include "trackers/trackerform.h"
#include "ui/placement.h"

namespace trackers::test {
namespace {

// Runs the tracker windows through their own click routines on tables in a temporary folder and
// reads the stored fields back with Perl XBase. The Tracker tests run once for each kind and take
// field names, messages and the way a category is chosen from Kind(), while the OneTracker tests
// build a particular window. Modal dialogs are answered by the onModal handler, which fills in the
// real dialog, clicks its buttons and returns its result. A handler reads the fixture's members
// when it is called, so a test sets its answers before the click that opens the dialog.
class Tracker : public ::testing::TestWithParam<TrackerId> {
 protected:
  void SetUp() override {
    path = folder.File(Kind(GetParam()).kind + "_book.dbf");
    form = MakeTracker(GetParam(), host.engine, path, nullptr);
    form->FormInit(-1, "YELLOW", "My records");
    // Modal windows are answered here: the chooser takes `nextCategory`
    // (through the calendar in date mode), confirmations take `confirm`.
    dialogs.onModal = [this](QDialog& d) {
      // In date mode btndateClick() opens the calendar, so this handler is entered a second time
      // for the Tcatcalfrm while the chooser is still being answered. The chooser's OK is pressed
      // only after the calendar has returned.
      if (auto* chooser = dynamic_cast<Tcatselfrm*>(&d)) {
        if (chooser->DateMode())
          chooser->btndateClick();
        else
          chooser->catcombo->setEditText(QString::fromStdString(nextCategory));
        chooser->btnokClick();
        return chooser->result();
      }
      if (auto* cal = dynamic_cast<Tcatcalfrm*>(&d)) {
        cal->cal->setSelectedDate(nextDate);
        cal->SpeedButton3Click();
        return cal->result();
      }
      if (auto* box = dynamic_cast<QMessageBox*>(&d)) {
        // The wording is kept before the answer is given, so a test can check the question whether
        // it was answered Yes or No.
        confirmations.push_back(box->text().toStdString());
        return int(confirm ? QMessageBox::Yes : QMessageBox::No);
      }
      // Dialogs of other kinds are simply dismissed.
      return int(QDialog::Rejected);
    };
  }

  const TrackerKind& K() const { return Kind(GetParam()); }

  // Add New with a category: typed in the chooser, picked in the calendar,
  // or typed into the notes tracker's combo. Returns the category text.
  std::string AddNew(const std::string& category, QDate date) {
    // Both answers must be in place before btnaddClick(), because the chooser opens and is
    // answered inside that call. The notes tracker's combo is typed into afterwards.
    nextCategory = category;
    nextDate = date;
    form->btnaddClick();
    if (K().addMode == AddMode::Combo) form->cbcat->setEditText(QString::fromStdString(category));
    return form->CurrentCategory();
  }
  // Every edit gets "<name> <field>", the notes memo `notes`.
  void Fill(const std::string& name, const std::string& notes) {
    // Read-only edits are left alone, so the date that the chooser put into the when tracker
    // survives. "Anna" gives "Anna fname" in the field fname.
    for (const EditDef& e : K().edits)
      if (!e.readOnly) form->Edit(e.control)->setText(QString::fromStdString(name + " " + e.field));
    form->memonotes->setPlainText(QString::fromStdString(notes));
  }
  // Category nodes have no parent and are passed over, so only record nodes are compared. Returns
  // nullptr when the tree holds no such record.
  QTreeWidgetItem* NodeByRecNo(int32_t n) {
    for (QTreeWidgetItem* node : form->TreeNodes())
      if (node->parent() && TTrackerForm::RecNoOf(node) == n) return node;
    return nullptr;
  }
  // Selecting a node and then calling tvinfoClick() stands for a user's click. The ASSERT leaves
  // only this helper on a null node, and the calling test goes on.
  void Click(QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    form->SelectNode(node);
    form->tvinfoClick();
  }
  // One line per node in tree order, with records indented by two spaces, so a single comparison
  // covers both the grouping and the order.
  std::vector<std::string> TreeTexts() {
    std::vector<std::string> out;
    for (QTreeWidgetItem* node : form->TreeNodes())
      out.push_back((node->parent() ? "  " : "") + node->text(0).toStdString());
    return out;
  }
  // The edit that names a record (the when tracker's first two are its date
  // and time).
  const EditDef& First() const { return K().edits[K().addMode == AddMode::DateChooser ? 2 : 0]; }
  std::string FirstField() const { return First().field; }
  std::string FirstControl() const { return First().control; }

  testsupport::RecordingDialogs dialogs;
  EngineHost host;
  Folder folder;
  std::string path;
  // Declared after host and folder, so it is destroyed before them, while the engine it was built
  // with still exists.
  std::unique_ptr<TTrackerForm> form;
  std::string nextCategory;
  QDate nextDate{2026, 3, 14};
  // The answer to message boxes: Yes unless a test sets it to false.
  bool confirm = true;
  std::vector<std::string> confirmations;
};

TEST_P(Tracker, AddsSearchesAndDeletesThroughItsWindow) {
  // A new table is made by the first save; the tree starts empty.
  EXPECT_TRUE(form->TreeNodes().empty());
  const std::string cat = AddNew("Family", {2026, 3, 14});
  ASSERT_FALSE(cat.empty());
  // -1 means that no stored record is selected, so the next save appends instead of replacing.
  EXPECT_EQ(form->CurrentRecord(), -1);
  if (K().addMode == AddMode::DateChooser) {
    EXPECT_EQ(form->Edit("eddate")->text().toStdString(), cat);
  }

  // Saving twice after Add New appends two records.
  Fill("Anna", "likes zebras\nand owls");
  form->btnsaveClick();
  Fill("Bert", "zebra crossing");
  form->btnsaveClick();
  EXPECT_EQ(form->CurrentRecord(), -1);
  // One category node and two records.
  ASSERT_EQ(form->TreeNodes().size(), 3u);
  EXPECT_EQ(form->TreeNodes()[0]->text(0).toStdString(), cat);

  // "owls" is only in the first record's notes memo.
  form->edfind->setText("OWLS");
  form->btnfindClick();
  EXPECT_EQ(form->CurrentRecord(), 1);
  EXPECT_TRUE(form->edfind->text().isEmpty());  // the found record's fields replaced it
  EXPECT_TRUE(form->btnfindnext->isEnabled());
  // The search box is empty by now, so this goes by the word that btnfindClick() was given.
  // Finding nothing more, it turns the button off and leaves record 1 in the window.
  form->btnfindnextClick();  // nothing else holds "owls"
  EXPECT_FALSE(form->btnfindnext->isEnabled());
  EXPECT_EQ(form->CurrentRecord(), 1);

  // "zebra" is in both; the second match is the tree's last node.
  form->edfind->setText("zebra");
  form->btnfindClick();
  EXPECT_EQ(form->CurrentRecord(), 1);
  form->btnfindnextClick();
  EXPECT_EQ(form->CurrentRecord(), 2);
  EXPECT_FALSE(form->btnfindnext->isEnabled());
  EXPECT_EQ(form->Edit(FirstControl())->text().toStdString(), "Bert " + FirstField());

  // Editing the selected record replaces it.
  form->memonotes->setPlainText("zebra crossing\nupdated");
  form->btnsaveClick();
  // Still three nodes: record 2 was selected by the search, so the save wrote over it and added
  // nothing.
  EXPECT_EQ(form->TreeNodes().size(), 3u);

  // A required field left empty: the tracker's message, nothing stored.
  form->Edit(K().required.back())->clear();
  form->btnsaveClick();
  EXPECT_EQ(dialogs.LastText().toStdString(), K().requiredMessage);

  std::vector<PeerRecord> peer = ReadWithPeer(path);
  // Two records: neither the edit of record 2 nor the refused save has added one.
  ASSERT_EQ(peer.size(), 2u);
  EXPECT_EQ(peer[0].Text("cat"), cat);
  EXPECT_EQ(peer[0].Text(FirstField()), "Anna " + FirstField());
  // The memo's last line ends like the others.
  EXPECT_EQ(peer[0].Text("notes"), "likes zebras\r\nand owls\r\n");
  EXPECT_EQ(peer[1].Text("notes"), "zebra crossing\r\nupdated\r\n");
  if (K().id == TrackerId::When) {
    EXPECT_EQ(peer[0].Text("date"), cat);  // the category and the date agree
  }

  // Deleting a record packs the table; the last record of a category takes
  // the category with it.
  Click(NodeByRecNo(1));
  form->btndeleteClick();
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0], "Are you sure you want to delete the selected item?");
  EXPECT_EQ(form->CurrentRecord(), -1);
  peer = ReadWithPeer(path);
  ASSERT_EQ(peer.size(), 1u);
  EXPECT_EQ(peer[0].Text(FirstField()), "Bert " + FirstField());
  // Packing renumbers what is left: Bert was record 2 and is now record 1, so the same number
  // finds another record than before.
  Click(NodeByRecNo(1));
  form->btndeleteClick();
  EXPECT_TRUE(form->TreeNodes().empty());
  EXPECT_TRUE(ReadWithPeer(path).empty());

  // A whole category goes at once; No keeps it.
  AddNew("Work", {2026, 4, 1});
  Fill("Carl", "");
  form->btnsaveClick();
  Fill("Dora", "");
  form->btnsaveClick();
  AddNew("Home", {2026, 4, 2});
  Fill("Emil", "");
  form->btnsaveClick();
  // Two categories, Work with Carl and Dora, and Home with Emil: five nodes.
  ASSERT_EQ(form->TreeNodes().size(), 5u);
  // In date mode the category is the date's text. The others are looked up as "WORK" although
  // "Work" was stored, so the lookup has to ignore case.
  QTreeWidgetItem* work = form->FindCategoryInTree(K().addMode == AddMode::DateChooser
                                                       ? ShortDateText({2026, 4, 1}).toStdString()
                                                       : "WORK");
  ASSERT_NE(work, nullptr);
  Click(work);
  confirm = false;
  form->btndeleteClick();
  EXPECT_EQ(form->TreeNodes().size(), 5u);
  confirm = true;
  form->btndeleteClick();
  EXPECT_EQ(confirmations.back(), "Are you sure you want to delete the whole category including all items?");
  EXPECT_EQ(form->TreeNodes().size(), 2u);
  EXPECT_TRUE(form->CurrentCategory().empty());
  peer = ReadWithPeer(path);
  ASSERT_EQ(peer.size(), 1u);
  // Emil's is the one record left and it carries no deletion mark, so the others were packed away
  // and not just flagged.
  EXPECT_FALSE(peer[0].deleted);
  EXPECT_EQ(peer[0].Text(FirstField()), "Emil " + FirstField());
}

// The tree groups categories without regard to case, but deleting a category goes by its exact
// spelling. The two rules meet in one node here.
TEST_P(Tracker, CategoriesDifferingOnlyInCaseShareANodeButNotADelete) {
  TrackerTable table(host.engine, K(), path);
  for (auto [cat, name] : {std::pair{"Work", "w1"}, {"WORK", "w2"}, {"Work", "w3"}, {"Play", "p1"}}) {
    TrackerRecord r;
    r.category = cat;
    for (const EditDef& e : K().edits) r.fields[e.field] = name;
    ASSERT_EQ(table.Save(-1, r), SaveOutcome::Saved);
  }
  form->LoadDatabase();
  // A node shows its record's node fields joined by a comma. With two fields that both hold "w1"
  // the text is "w1, w1", with one it is "w1".
  auto text = [&](const char* n) { return std::string("  ") + (K().nodeFields.size() == 2 ? std::string(n) + ", " + n : n); };
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Play", text("p1"), "Work", text("w1"), text("w2"), text("w3")}));
  Click(form->FindCategoryInTree("work"));
  // The node is labelled "Work", so w1 and w3 go. w2 was stored under "WORK" and stays, and its
  // spelling now names the node.
  form->btndeleteClick();
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Play", text("p1"), "WORK", text("w2")}));
  std::vector<PeerRecord> peer = ReadWithPeer(path);
  ASSERT_EQ(peer.size(), 2u);
  EXPECT_EQ(peer[0].Text("cat"), "WORK");
}

TEST_P(Tracker, PicturesAreFittedStoredAsJpegAndShownEnlarged) {
  struct Case {
    const char* name;
    std::string file;
    QSize stored;
    bool bytesKept;  // the file's own bytes reach the memo
  };
  // The wide picture is scaled by 0.64 to a width of 640, which makes it 512 high; the tall one by
  // 0.8 to a height of 480, which makes it 400 wide. The 40 by 30 JPEG is small enough to be
  // stored byte for byte.
  const Case cases[] = {
      {"wide", PictureBytes(1000, 800, "JPG"), {640, 512}, false},
      {"tall", PictureBytes(500, 600, "PNG"), {400, 480}, false},
      {"end marks", JpegWithEndMarks(), {40, 30}, true},
  };
  // One Add New serves all three pictures, because the window stays ready to append after each
  // save.
  AddNew("Pics", {2026, 5, 1});
  for (const Case& c : cases) {
    std::string file = folder.File(std::string(c.name) + ".pic");
    ASSERT_TRUE(base::WriteWholeFile(file, c.file));
    // Takes the place of the file dialog. The name is captured by value, because the form keeps
    // this function after the loop's own `file` is gone.
    form->pickPictureFile = [file] { return file; };
    Fill(c.name, "");
    form->AddReplaceImage1Click();
    ASSERT_FALSE(form->PictureBytes().empty()) << c.name;
    form->btnsaveClick();
  }
  std::vector<PeerRecord> peer = ReadWithPeer(path);
  ASSERT_EQ(peer.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const std::string stored = peer[i].fields["img"];
    EXPECT_EQ(DecodedSize(stored), cases[i].stored) << cases[i].name;
    // Without the cast a signed char would hold -1 here and never equal 0xFF.
    EXPECT_EQ(uint8_t(stored[0]), 0xFF);
    EXPECT_EQ(uint8_t(stored[1]), 0xD8);  // JPEG, whatever the file was
    if (cases[i].bytesKept) {
      EXPECT_EQ(stored, cases[i].file);
    }
    // The window reads back exactly the stored bytes.
    Click(NodeByRecNo(int32_t(i + 1)));
    EXPECT_EQ(form->PictureBytes(), stored) << cases[i].name;
  }

  // The menu needs a selected record; the enlarged view takes the record's
  // caption; removing saves at once.
  form->imgpopupPopup();
  EXPECT_TRUE(form->AddReplaceImage1->isEnabled());
  // Earlier titles are dropped, so the one expected below can only come from imgClick().
  dialogs.modalTitles.clear();
  form->imgClick();
  ASSERT_EQ(dialogs.modalTitles.size(), 1u);
  // The loop above left record 3, "end marks", in the window. The people tracker joins first and
  // last name for the caption; the others use a single field.
  const std::string caption = K().id == TrackerId::People ? "end marks fname end marks lname" : "end marks " + FirstField();
  EXPECT_EQ(dialogs.modalTitles[0].toStdString(), caption);
  form->RemoveImage1Click();
  EXPECT_TRUE(ReadWithPeer(path)[2].fields["img"].empty());
  Click(form->TreeNodes()[0]);  // a category node: no picture menu
  // The menu's state is worked out when it pops up, so the popup routine has to run again after
  // the selection changes.
  form->imgpopupPopup();
  EXPECT_FALSE(form->AddReplaceImage1->isEnabled());
}

// The kind becomes part of each test's name, so the kinds must differ from one another and hold
// only characters that GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(Five, Tracker,
                         ::testing::Values(TrackerId::People, TrackerId::Notes, TrackerId::Thing, TrackerId::When,
                                           TrackerId::Web),
                         [](const auto& info) { return Kind(info.param).kind; });

// ------------------------------------------------------------------ the rest

struct OneTracker : ::testing::Test {
  testsupport::RecordingDialogs dialogs;
  EngineHost host;
  Folder folder;
};

// A save needs the append lock for a new record and a record lock for an existing one. Each is
// held by a second user in turn, and the notice, the edits, the table and the memo file are
// checked.
TEST_F(OneTracker, ARefusedLockKeepsTheEditsAndWritesNothing) {
  const std::string path = folder.File("people_book.dbf");
  Twpeoplefrm form(host.engine, path);
  form.FormInit(4, "RED", "People");
  dialogs.onModal = [](QDialog& d) {
    auto* chooser = dynamic_cast<Tcatselfrm*>(&d);
    chooser->catcombo->setEditText("Friends");
    chooser->btnokClick();
    return chooser->result();
  };
  form.btnaddClick();
  form.Edit("edfirstname")->setText("Ann");
  form.Edit("edlastname")->setText("Lee");
  form.btnsaveClick();
  ASSERT_EQ(ReadWithPeer(path).size(), 1u);
  const std::string dbt = path.substr(0, path.size() - 3) + "dbt";
  std::string memoBefore;
  // A copy of the memo file before the refused saves. Notes written ahead of the lock would show
  // up as a difference at the end.
  ASSERT_TRUE(base::ReadWholeFile(dbt, memoBefore));

  // Another user of the table holds the append lock, then a record lock.
  dbase::TTzDbf other(host.engine);
  other.name = "other";
  other.SetDbfFileName(path);
  other.Open();
  ASSERT_TRUE(other.ALock());
  // No stored record is selected after the first save, so this one appends and meets the append
  // lock.
  form.Edit("edfirstname")->setText("Bob");
  form.memonotes->setPlainText("a long note");
  form.btnsaveClick();
  EXPECT_EQ(host.gui.notices.back(), "Lock failed [Insert]");
  EXPECT_EQ(form.Edit("edfirstname")->text(), "Bob");
  EXPECT_EQ(form.memonotes->toPlainText(), "a long note");
  other.UnLock();

  // Node 0 is the category and node 1 its record. With record 1 loaded the next save replaces it
  // and meets the record lock instead.
  form.SelectNode(form.TreeNodes()[1]);
  form.tvinfoClick();
  // RLock() works on the current record, so the second user has to stand on record 1 first.
  other.Go(1);
  ASSERT_TRUE(other.RLock());
  form.Edit("edfirstname")->setText("Cleo");
  form.btnsaveClick();
  EXPECT_EQ(host.gui.notices.back(), "Lock failed [Post]");
  EXPECT_EQ(form.Edit("edfirstname")->text(), "Cleo");
  other.Close();

  std::vector<PeerRecord> peer = ReadWithPeer(path);
  ASSERT_EQ(peer.size(), 1u);
  EXPECT_EQ(peer[0].Text("fname"), "Ann");
  std::string memoAfter;
  ASSERT_TRUE(base::ReadWholeFile(dbt, memoAfter));
  EXPECT_EQ(memoAfter, memoBefore);  // no orphaned notes
  // With the lock gone the same save goes through.
  form.btnsaveClick();
  // The edits were still in the window, so the repeated save needs no typing.
  EXPECT_EQ(ReadWithPeer(path)[0].Text("fname"), "Cleo");
}

TEST_F(OneTracker, NavigationCopyingAndTheExtras) {
  const std::string path = folder.File("people_book.dbf");
  Twpeoplefrm form(host.engine, path);
  TrackerTable table(host.engine, form.Kind(), path);
  // Bo's address is well formed, Al's has no at sign and Bea's is empty, one for each way the mail
  // and copy buttons can go.
  for (auto [cat, first, email] : {std::tuple{"B", "Bo", "bo@x.org"}, {"A", "Al", "no-at-sign"}, {"B", "Bea", ""}}) {
    TrackerRecord r;
    r.category = cat;
    r.fields = {{"fname", first}, {"lname", "Lee"}, {"email", email}, {"web", "http://example.org/"}};
    ASSERT_EQ(table.Save(-1, r), SaveOutcome::Saved);
  }
  form.FormInit(-1, "BLUE", "");
  // Tree order: A(Al) B(Bo Bea). Next and Back skip the category nodes and
  // stop at the ends.
  form.btnnextClick();  // no selection: nothing
  EXPECT_EQ(form.CurrentRecord(), -1);
  form.btnfirstClick();
  EXPECT_EQ(form.Edit("edfirstname")->text(), "Al");
  form.btnprevClick();
  EXPECT_EQ(form.Edit("edfirstname")->text(), "Al");
  form.btnnextClick();
  EXPECT_EQ(form.Edit("edfirstname")->text(), "Bo");
  EXPECT_EQ(form.lblcat->text(), "B");
  form.btnlastClick();
  EXPECT_EQ(form.Edit("edfirstname")->text(), "Bea");
  form.btnnextClick();
  EXPECT_EQ(form.Edit("edfirstname")->text(), "Bea");

  QApplication::clipboard()->setText("before");
  // The argument is the position in the tracker's list of edits: 2 is the email, 0 the first name.
  form.CopyFieldToClipboard(2);  // Bea has no email: the clipboard keeps its text
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  form.CopyFieldToClipboard(0);
  EXPECT_EQ(QApplication::clipboard()->text(), "Bea");

  std::vector<QString> opened;
  // Records what would be opened, so no mail program or browser starts.
  platform::SetShellOpener([&](const QString& t) {
    opened.push_back(t);
    return true;
  });
  form.btnprevClick();  // Bo
  form.SpeedButton3Click();
  form.SpeedButton5Click();
  form.btnfirstClick();  // Al
  form.SpeedButton3Click();
  form.Edit("edwebsite")->setText("www.example.org");
  form.SpeedButton5Click();
  // The opener is set outside this form and its function refers to the local `opened`, so it has
  // to be taken out before the test returns.
  platform::SetShellOpener(nullptr);
  EXPECT_EQ(opened, (std::vector<QString>{"mailto:bo@x.org", "http://example.org/"}));
  ASSERT_GE(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[dialogs.boxes.size() - 2].text, "The email address is malformatted.");
  EXPECT_EQ(dialogs.boxes.back().text, "The website address is malformatted.\nIt should start with \"http://\"");
}

TEST_F(OneTracker, TheWebTrackerCopiesTheMaskedPassword) {
  const std::string path = folder.File("web_book.dbf");
  Twwebfrm form(host.engine, path);
  form.FormInit(0, "YELLOW", "Sites");
  EXPECT_EQ(form.Edit("edpassword")->echoMode(), QLineEdit::Password);
  form.Edit("edpassword")->setText("s3cret");
  // Password echo changes only what is drawn; the edit's text stays as typed, and that text is
  // what gets copied.
  form.CopyFieldToClipboard(1);
  EXPECT_EQ(QApplication::clipboard()->text(), "s3cret");
}

TEST_F(OneTracker, TheNotesTrackerTakesItsCategoryFromTheComboAndUpdatesIt) {
  const std::string path = folder.File("notes_book.dbf");
  Twnotesfrm form(host.engine, path);
  form.FormInit(-1, "YELLOW", "");
  EXPECT_EQ(form.lbltitle->text(), "- NO TITLE GIVEN -");
  EXPECT_EQ(form.btnclose->text(), "Close");
  form.imgClick();
  EXPECT_EQ(dialogs.LastText(), "Please enter or select a category first.");
  form.btnsaveClick();  // no category: nothing
  // The table file is made by the first save that goes through, so a missing file shows that
  // nothing was stored.
  EXPECT_FALSE(base::FileExists(path));

  form.btnaddClick();
  form.cbcat->setEditText("Ideas");
  form.Edit("edname")->setText("First idea");
  form.btnsaveClick();
  form.SelectNode(form.TreeNodes()[1]);
  form.tvinfoClick();
  EXPECT_EQ(form.cbcat->currentText(), "Ideas");
  form.cbcat->setEditText("Done");
  form.SpeedButton2Click();
  // Two nodes, not three: "Ideas" lost its only record and its node went with it.
  ASSERT_EQ(form.TreeNodes().size(), 2u);
  EXPECT_EQ(form.TreeNodes()[0]->text(0), "Done");
  // The new category joins the combo's list at the end.
  EXPECT_EQ(form.cbcat->findText("Done"), form.cbcat->count() - 1);
  EXPECT_EQ(ReadWithPeer(path)[0].Text("cat"), "Done");
}

TEST_F(OneTracker, CancelInTheChooserChangesNothing) {
  Twthingfrm form(host.engine, folder.File("thing_book.dbf"));
  form.FormInit(-1, "", "");
  dialogs.onModal = [](QDialog& d) {
    auto* chooser = dynamic_cast<Tcatselfrm*>(&d);
    chooser->catcombo->setEditText("Typed");
    // The chooser's Cancel. The text is typed first, so the test shows that typed text is dropped
    // as well.
    chooser->SpeedButton2Click();
    return chooser->result();
  };
  form.btnaddClick();
  EXPECT_TRUE(form.CurrentCategory().empty());
  EXPECT_TRUE(form.lblcat->text().isEmpty());
}

}  // namespace
}  // namespace trackers::test

namespace trackers::test {
namespace {

TEST_F(OneTracker, EngineFailuresAreShownAndLeaveTheWindowUsable) {
  // A table file that is no table: the engine's box, an empty tree.
  const std::string broken = folder.File("thing_broken.dbf");
  // Forty bytes of 07 make no valid dBASE header.
  ASSERT_TRUE(base::WriteWholeFile(broken, std::string(40, '\x07')));
  Twthingfrm damaged(host.engine, broken);
  damaged.FormInit(-1, "", "");
  EXPECT_FALSE(host.gui.halts.empty());
  EXPECT_TRUE(damaged.TreeNodes().empty());

  // Another program packs records away under an open window: the stale
  // node's record is gone, the box says so, the fields stay empty and the
  // window goes on working.
  const std::string path = folder.File("thing_book.dbf");
  Twthingfrm form(host.engine, path);
  TrackerTable table(host.engine, form.Kind(), path);
  for (const char* name : {"Kept", "Gone"}) {
    TrackerRecord r;
    r.category = "Box";
    r.fields = {{"name", name}};
    ASSERT_EQ(table.Save(-1, r), SaveOutcome::Saved);
  }
  form.FormInit(-1, "", "");
  // Deleted through a second TrackerTable, so the form's tree still lists a node for record 2.
  ASSERT_TRUE(table.DeleteRecord(2));
  // The damaged table has already left entries here, and they would hide whether the next click
  // reports anything.
  host.gui.halts.clear();
  form.btnlastClick();
  EXPECT_FALSE(host.gui.halts.empty());
  EXPECT_TRUE(form.Edit("edname")->text().isEmpty());
  // "Kept" is record 1, and packing away record 2 did not change its number.
  form.btnfirstClick();
  EXPECT_EQ(form.Edit("edname")->text(), "Kept");
}

// The limit holds for text put in by hand. Notes loaded from the table may be longer, and they
// must survive a load and a save unchanged.
TEST_F(OneTracker, TypingStopsAtOneHundredCharactersButLongerNotesStayWhole) {
  const std::string path = folder.File("thing_book.dbf");
  Twthingfrm form(host.engine, path);
  TrackerTable table(host.engine, form.Kind(), path);
  TrackerRecord r;
  r.category = "Box";
  r.fields = {{"name", "Long"}};
  r.notes = {std::string(150, 'n')};
  ASSERT_EQ(table.Save(-1, r), SaveOutcome::Saved);
  form.FormInit(-1, "", "");
  form.btnfirstClick();
  EXPECT_EQ(form.memonotes->toPlainText().size(), 150);
  form.btnsaveClick();
  TrackerRecord back;
  ASSERT_TRUE(table.Get(1, back));
  EXPECT_EQ(back.notes, r.notes);

  form.memonotes->clear();
  form.memonotes->insertPlainText(QString(99, 'a'));
  // 99 and 2 would make 101, so the whole insertion is refused and not shortened to "b". The
  // single "b" after it brings the text to exactly 100.
  form.memonotes->insertPlainText("bc");
  EXPECT_EQ(form.memonotes->toPlainText(), QString(99, 'a'));
  form.memonotes->insertPlainText("b");
  EXPECT_EQ(form.memonotes->toPlainText().size(), 100);
}

TEST_F(OneTracker, TextIsStoredInTheOemCodePageAndPicturesAreNot) {
  const std::string path = folder.File("people_book.dbf");
  Twpeoplefrm form(host.engine, path);
  form.FormInit(-1, "", "");
  dialogs.onModal = [](QDialog& d) {
    auto* chooser = dynamic_cast<Tcatselfrm*>(&d);
    chooser->catcombo->setEditText(QString::fromUtf8("Fr\u00fchling"));
    chooser->btnokClick();
    return chooser->result();
  };
  form.btnaddClick();
  form.Edit("edfirstname")->setText(QString::fromUtf8("J\u00fcrgen"));
  form.Edit("edlastname")->setText(QString::fromUtf8("M\u00fcller"));
  form.memonotes->setPlainText(QString::fromUtf8("\u00e9t\u00e9"));
  const std::string jpeg = JpegWithEndMarks();  // holds bytes that OEM translation would change
  const std::string file = folder.File("p.jpg");
  base::WriteWholeFile(file, jpeg);
  form.pickPictureFile = [file] { return file; };
  form.AddReplaceImage1Click();
  form.btnsaveClick();
  std::vector<PeerRecord> peer = ReadWithPeer(path);
  ASSERT_EQ(peer.size(), 1u);
  EXPECT_EQ(peer[0].Text("cat"), "Fr\x81hling");  // code page 437
  EXPECT_EQ(peer[0].Text("lname"), "M\x81ller");
  // In code page 437 hex 82 is e acute, and the memo's only line gets its CR LF. The memo is
  // compared as stored, without Text(), which would strip trailing blanks.
  EXPECT_EQ(peer[0].fields["notes"], "\x82t\x82\r\n");
  EXPECT_EQ(peer[0].fields["img"], jpeg);
  form.btnfirstClick();
  // Reading translates the stored bytes back, so the window shows the umlauts and accents as they
  // were typed.
  EXPECT_EQ(form.Edit("edfirstname")->text(), QString::fromUtf8("J\u00fcrgen"));
  EXPECT_EQ(form.memonotes->toPlainText(), QString::fromUtf8("\u00e9t\u00e9"));
  EXPECT_EQ(form.TreeNodes()[0]->text(0), QString::fromUtf8("Fr\u00fchling"));
}

TEST_F(OneTracker, PositionCodesPlaceTheWindowAndMinusOneLeavesItTopLeft) {
  Twnotesfrm form(host.engine, folder.File("notes_book.dbf"));
  const QRect work = ui::WorkArea();
  // Each time placed again once the window has its own frame.
  auto placed = [&form] { return testsupport::WaitFor([&form] { return ui::FramePlaced(form); }); };
  form.FormInit(-1, "YELLOW", "t");
  form.show();
  // The window manager adds the frame after show(), and frameGeometry() can be compared only once
  // the window has been placed with it.
  ASSERT_TRUE(placed());
  EXPECT_EQ(form.frameGeometry().topLeft(), work.topLeft());
  form.hide();
  // The same window is hidden and set up again; code 8 puts it in the bottom right corner of the
  // work area.
  form.FormInit(8, "YELLOW", "t");
  form.show();
  ASSERT_TRUE(placed());
  EXPECT_EQ(form.frameGeometry().bottomRight(), work.bottomRight());
  form.close();
  EXPECT_FALSE(form.isVisible());  // hidden, kept
}

}  // namespace
}  // namespace trackers::test
