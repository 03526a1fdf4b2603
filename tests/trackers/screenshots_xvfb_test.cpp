// Screenshots of each tracker with records and a picture, the chooser in
// date mode and the text of the day, written to tests/screenshots in the
// build folder for a person to look at.
#include <QDir>
#include <QScreen>
#include <QWindow>

#include "dbase/utzfds.h"
#include "support.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"
#include "trackers/catcal.h"
#include "trackers/catsel.h"
#include "trackers/imgview.h"
#include "trackers/textday.h"
#include "trackers/trackerform.h"

namespace trackers::test {
namespace {

QString ShotFolder() {
  QString dir = QString(VANTLE_BINARY_DIR) + "/tests/screenshots";
  QDir().mkpath(dir);
  return dir;
}

// What the reader sees: the window's own pixels once it is mapped.
bool Shoot(QWidget& w, const QString& name) {
  w.show();
  EXPECT_TRUE(testsupport::WaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
  QPixmap shot = w.grab();
  return shot.save(ShotFolder() + "/" + name + ".png");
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
