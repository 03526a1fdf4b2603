// Screenshots of each tracker with records, typical values and a picture,
// the chooser in both modes, the calendar, the picture view and the text of
// the day, with their frames, under a window manager, written to
// screenshots/ in the build folder for a person to look at. Each text is
// measured in its font against what its widget shows of it: none is cut
// short, and a tree node wider than its tree is reached by scrolling sideways
// and shown whole in its hint.
#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "dbase/utzfds.h"
#include "support.h"
#include "support/qt/eventwait.h"
#include "support/qt/layoutcheck.h"
#include "support/qt/recording_dialogs.h"
#include "trackers/catcal.h"
#include "trackers/catsel.h"
#include "trackers/imgview.h"
#include "trackers/textday.h"
#include "trackers/trackerform.h"

namespace trackers::test {
namespace {

// Nodes of `tree` that are cut short, cannot be reached by scrolling, or
// lack their whole text as a hint.
std::vector<std::string> NodeProblems(QTreeWidget& tree) {
  std::vector<std::string> problems;
  const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  const int reach = tree.viewport()->width() + tree.horizontalScrollBar()->maximum();
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
    QTreeWidgetItem* node = *it;
    const QString text = node->text(0);
    const QRect cell = tree.visualItemRect(node);
    if (!testsupport::TextStandsWhole(text, tree.font(), cell.adjusted(margin, 0, -margin, 0)))
      problems.push_back("\"" + text.toStdString() + "\" is cut short: its cell is " + std::to_string(cell.width()));
    if (cell.right() + tree.horizontalScrollBar()->value() >= reach)
      problems.push_back("\"" + text.toStdString() + "\" ends past where the tree scrolls");
    if (node->toolTip(0) != text) problems.push_back("\"" + text.toStdString() + "\" has no whole hint");
  }
  return problems;
}

// What the reader sees: the window with its frame, and every text whole.
void Shoot(QWidget& w, const QString& name) {
  SCOPED_TRACE(name.toStdString());
  QImage shot = testsupport::ShootFramed(w, name);
  EXPECT_FALSE(shot.isNull());
  EXPECT_EQ(testsupport::LayoutProblems(w), std::vector<std::string>{});
  for (QLineEdit* edit : w.findChildren<QLineEdit*>())
    if (edit->isVisible()) {
      EXPECT_TRUE(testsupport::ShowsWhole(*edit)) << edit->objectName().toStdString() << " \""
                                                  << edit->text().toStdString() << "\"";
    }
  for (QTreeWidget* tree : w.findChildren<QTreeWidget*>())
    EXPECT_EQ(NodeProblems(*tree), std::vector<std::string>{});
}

const std::map<TrackerId, std::vector<std::vector<std::string>>> kSamples = {
    {TrackerId::People,
     {{"Family", "Anna-Katharina Marie", "Montgomery-Whitfield"},
      {"Family", "Anna", "Lee", "anna@example.org", "annal", "12 Oak Street", "10115", "Springfield", "Oregon", "USA",
       "555-0101", "555-0102", "555-0103", "http://example.org/anna"},
      {"Family", "Bert", "Lee"},
      {"Work", "Carla", "Diaz", "carla@example.com"}}},
    {TrackerId::Notes,
     {{"Ideas", "Garden plan"}, {"Ideas", "Holiday list"}, {"Books", "To read"}, {kSampleCategory, "Sketch"}}},
    {TrackerId::Thing, {{"Tools", "Drill", "TL-0042"}, {"Tools", "Saw", "TL-0043"}, {"Kitchen", "Mixer", "KI-7"}}},
    {TrackerId::When, {{"03/14/2026", "03/14/2026", "09:30", "Dentist"}, {"03/14/2026", "03/14/2026", "18:00", "Choir"},
                       {"04/02/2026", "04/02/2026", "12:00", "Lunch"}}},
    {TrackerId::Web,
     {{"News", "Daily paper", "http://example.org/news", "reader", "pa55"},
      {"Shops", "Book shop", "http://example.com/books", "anna", "secret"}}},
};

TEST(Screenshots, TrackersChooserAndTextOfTheDay) {
  testsupport::RecordingDialogs dialogs;
  EngineHost host;
  Folder folder;
  const std::string picture = PictureBytes(400, 300, "JPG");
  for (TrackerId id : AllTrackers()) {
    const TrackerKind& k = Kind(id);
    const std::string path = folder.File(k.kind + "_book.dbf");
    TrackerTable table(host.engine, k, path);
    for (const auto& row : kSamples.at(id)) {
      TrackerRecord r;
      r.category = row[0];
      for (size_t i = 0; i < k.edits.size() && i + 1 < row.size(); ++i) r.fields[k.edits[i].field] = row[i + 1];
      r.notes = {"Added for the screenshot.", "A second line of notes."};
      r.picture = picture;
      ASSERT_EQ(table.Save(-1, r), SaveOutcome::Saved);
    }
    std::unique_ptr<TTrackerForm> form = MakeTracker(id, host.engine, path, nullptr);
    form->FormInit(-1, "YELLOW", "My " + k.kind);
    form->btnfirstClick();
    EXPECT_FALSE(form->PictureBytes().empty());
    // Typical values, as long as the reader's own may be.
    for (const EditDef& e : k.edits) form->Edit(e.control)->setText(QString::fromStdString(e.sample));
    if (form->lblcat) form->lblcat->setText(kSampleCategory);
    Shoot(*form, QString::fromStdString(k.kind));
  }

  Tcatselfrm chooser;
  chooser.InitCategoryChoice({"Family", "Work"}, nullptr);
  chooser.catcombo->setEditText("Family");
  Shoot(chooser, "chooser");
  Tcatselfrm dateChooser;
  dateChooser.InitChoiceWithMode({"03/14/2026", "04/02/2026"}, nullptr, "DATE");
  dateChooser.catcombo->setCurrentIndex(1);
  Shoot(dateChooser, "chooser-date");

  Tcatcalfrm calendar;
  calendar.cal->setSelectedDate(QDate(2026, 3, 14));
  Shoot(calendar, "calendar");

  Timgviewfrm view;
  view.Forminit(PictureBytes(400, 300, "JPG"), "Anna Lee", QRect(900, 100, 75, 75));
  Shoot(view, "picture-view");

  const std::string quotes = folder.File("quotes.dbf");
  {
    dbase::TTzDbf dbf(host.engine);
    dbf.dbfFields = {"text, M, 10, 0"};
    dbf.SetDbfFileName(quotes);
    dbf.Open();
    dbf.ClearRecord();
    dbf.SetMField("text", {"Well begun is half done.", "", "- Aristotle"});
    dbf.ALock();
    dbf.AppendRec();
    dbf.Close();
  }
  Ttextdayfrm day(host.engine);
  day.FormInit("Thought for Today", quotes, 4, "BLUE", "RANDOM");
  Shoot(day, "textday");
}

}  // namespace
}  // namespace trackers::test
