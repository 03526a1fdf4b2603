// Characters a tracker's table cannot hold, typed into each window that
// writes the table: the reader is told which ones, the typed text stays, and
// nothing reaches the table until the text is changed.
#include <QComboBox>
#include <QLineEdit>

#include "base/streams.h"
#include "support.h"
#include "support/qt/recording_dialogs.h"
#include "support/qt/typing.h"
#include "trackers/catcal.h"
#include "trackers/catsel.h"
#include "trackers/trackerform.h"

namespace trackers::test {
namespace {

// The chooser takes `category` (in date mode the calendar's date).
struct Answering {
  testsupport::RecordingDialogs dialogs;
  QString category = "Work";
  std::vector<QString> chooserBoxes;

  Answering() {
    dialogs.onModal = [this](QDialog& d) {
      if (auto* chooser = dynamic_cast<Tcatselfrm*>(&d)) {
        if (chooser->DateMode()) {
          chooser->btndateClick();
        } else {
          chooser->catcombo->lineEdit()->clear();
          testsupport::Type(*chooser->catcombo->lineEdit(), category);
        }
        chooser->btnokClick();
        // A refusal keeps the chooser open: the reader changes the text.
        if (!chooser->Ok()) {
          chooserBoxes.push_back(dialogs.LastText());
          chooser->catcombo->setEditText("Work");
          chooser->btnokClick();
        }
        return chooser->result();
      }
      if (auto* cal = dynamic_cast<Tcatcalfrm*>(&d)) {
        cal->cal->setSelectedDate(QDate(2026, 3, 14));
        cal->SpeedButton3Click();
        return cal->result();
      }
      return int(QDialog::Rejected);
    };
  }
};

QWidget& Control(TTrackerForm& form, const std::string& name) {
  if (name == "memonotes") return *form.memonotes;
  return *form.Edit(name);
}

QString TextOf(QWidget& w) {
  if (auto* edit = qobject_cast<QLineEdit*>(&w)) return edit->text();
  return static_cast<QPlainTextEdit&>(w).toPlainText();
}

TEST(Unkeepable, EachTrackerNamesWhatItsTableCannotHoldAndWritesNothing) {
  struct Case {
    TrackerId tracker;
    std::string control;
    QString typed;
    QString named;  // as the box lists them
  };
  const Case cases[] = {
      {TrackerId::Notes, "edname", "Wałęsa note", "ł  ę"},
      {TrackerId::People, "memonotes", "Costs 5 €\nor less", "€"},  // in Windows-1252, not in code page 437
      {TrackerId::Thing, "edname", "Ôlaf’s bike", "Ô  ’"},          // would have become "O" and "?"
      {TrackerId::When, "edname", "Café ω", "ω"},                    // in code page 437, not in Windows-1252
      {TrackerId::Web, "edpassword", "pa😀ss", "😀"},                // beyond the 16-bit plane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Kind(c.tracker).kind);
    Answering answering;
    EngineHost host;
    Folder folder;
    const std::string path = folder.File(Kind(c.tracker).kind + "_book.dbf");
    std::unique_ptr<TTrackerForm> form = MakeTracker(c.tracker, host.engine, path, nullptr);
    form->FormInit(-1, "", "Mine");
    form->btnaddClick();
    if (form->cbcat) testsupport::Type(*form->cbcat->lineEdit(), "Work");
    ASSERT_FALSE(form->CurrentCategory().empty());
    for (const EditDef& e : form->Kind().edits)
      if (!e.readOnly) form->Edit(e.control)->setText("Plain");
    QWidget& control = Control(*form, c.control);
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) edit->clear();
    testsupport::Type(control, c.typed);
    ASSERT_EQ(TextOf(control), c.typed);

    form->btnsaveClick();
    ASSERT_EQ(answering.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(answering.dialogs.LastText().startsWith("The table of the " + form->windowTitle() +
                                                        " cannot hold these characters: " + c.named + "\n"))
        << answering.dialogs.LastText().toStdString();
    EXPECT_EQ(TextOf(control), c.typed);
    EXPECT_FALSE(base::FileExists(path));
    EXPECT_TRUE(form->TreeNodes().empty());

    // Changed, it is saved.
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) edit->setText("Walesa");
    else static_cast<QPlainTextEdit&>(control).setPlainText("Walesa");
    form->btnsaveClick();
    EXPECT_EQ(answering.dialogs.boxes.size(), 1u);
    EXPECT_EQ(ReadWithPeer(path).size(), 1u);
  }
}

TEST(Unkeepable, TheChooserTheNotesUpdateAndFind) {
  Answering answering;
  EngineHost host;
  Folder folder;

  // A category the table cannot hold keeps the chooser open.
  const std::string people = folder.File("people_book.dbf");
  Twpeoplefrm form(host.engine, people);
  form.FormInit(-1, "", "");
  answering.category = "Łódź";
  form.btnaddClick();
  ASSERT_EQ(answering.chooserBoxes.size(), 1u);
  EXPECT_TRUE(answering.chooserBoxes[0].startsWith("The tracker's table cannot hold these characters: Ł  ź\n"))
      << answering.chooserBoxes[0].toStdString();
  EXPECT_EQ(form.CurrentCategory(), "Work");

  // Find: a text the table cannot hold matches no record, not even one
  // whose question marks its stand-ins would be.
  form.Edit("edfirstname")->setText("Who?");
  form.Edit("edlastname")->setText("Me");
  form.btnsaveClick();
  ASSERT_EQ(form.TreeNodes().size(), 2u);
  form.edfind->setText("Whoł");
  form.btnfindClick();
  EXPECT_EQ(form.tvinfo->currentItem(), nullptr);
  form.edfind->setText("Who?");
  form.btnfindClick();
  EXPECT_EQ(form.tvinfo->currentItem(), form.TreeNodes()[1]);

  // The notes tracker's Update of a record's category.
  const std::string notes = folder.File("notes_book.dbf");
  Twnotesfrm notesForm(host.engine, notes);
  notesForm.FormInit(-1, "", "");
  notesForm.btnaddClick();
  notesForm.cbcat->setEditText("Work");
  notesForm.Edit("edname")->setText("Plan");
  notesForm.btnsaveClick();
  notesForm.SelectNode(notesForm.TreeNodes()[1]);
  notesForm.tvinfoClick();
  notesForm.cbcat->lineEdit()->clear();
  testsupport::Type(*notesForm.cbcat->lineEdit(), "Straße €");
  const size_t before = answering.dialogs.boxes.size();
  notesForm.SpeedButton2Click();
  ASSERT_EQ(answering.dialogs.boxes.size(), before + 1);
  EXPECT_TRUE(answering.dialogs.LastText().contains("cannot hold these characters: €\n"));
  EXPECT_EQ(ReadWithPeer(notes)[0].Text("cat"), "Work");
  EXPECT_EQ(notesForm.cbcat->findText("Straße €"), -1);
}

}  // namespace
}  // namespace trackers::test
