// Screenshots of each tracker with records, typical values and a picture,
// the chooser in date mode, the calendar, the picture view and the text of
// the day, with their frames, written to screenshots/ in the build folder
// for a person to look at; none of them may cut a text short.
#include <QDir>
#include <QScreen>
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

// What the reader sees: the window with its frame, and nothing cut short.
bool Shoot(QWidget& w, const QString& name) {
  QImage shot = testsupport::ShootFramed(w, name);
  EXPECT_EQ(testsupport::LayoutProblems(w), std::vector<std::string>{}) << name.toStdString();
  EXPECT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), w.width()) << name.toStdString() << " frame " << w.frameGeometry().width() << "x"
                                     << w.frameGeometry().height() << " at " << w.frameGeometry().x() << ","
                                     << w.frameGeometry().y();
  return !shot.isNull() && shot.width() >= w.width();
}

const std::map<TrackerId, std::vector<std::vector<std::string>>> kSamples = {
    {TrackerId::People,
     {{"Family", "Anna", "Lee", "anna@example.org", "annal", "12 Oak Street", "10115", "Springfield", "Oregon", "USA",
       "555-0101", "555-0102", "555-0103", "http://example.org/anna"},
      {"Family", "Bert", "Lee"},
      {"Work", "Carla", "Diaz", "carla@example.com"}}},
    {TrackerId::Notes, {{"Ideas", "Garden plan"}, {"Ideas", "Holiday list"}, {"Books", "To read"}}},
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
    EXPECT_TRUE(Shoot(*form, QString::fromStdString(k.kind)));
  }

  Tcatselfrm chooser;
  chooser.InitChoiceWithMode({"03/14/2026", "04/02/2026"}, nullptr, "DATE");
  chooser.catcombo->setCurrentIndex(1);
  EXPECT_TRUE(Shoot(chooser, "chooser-date"));

  Tcatcalfrm calendar;
  calendar.cal->setSelectedDate(QDate(2026, 3, 14));
  EXPECT_TRUE(Shoot(calendar, "calendar"));

  Timgviewfrm view;
  view.Forminit(PictureBytes(400, 300, "JPG"), "Anna Lee", QRect(900, 100, 75, 75));
  EXPECT_TRUE(Shoot(view, "picture-view"));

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
  EXPECT_TRUE(Shoot(day, "textday"));
}

}  // namespace
}  // namespace trackers::test
