// The trackers and the text of the day plug into the dispatcher's targets
// with only a window context: each tracker is made once and kept, each text
// of the day is a new window.
#include <QWidget>

#include "book/config.h"
#include "support.h"
#include "support/qt/recording_dialogs.h"
#include "trackers/textday.h"
#include "trackers/trackerform.h"
#include "trackers/wiretrackers.h"

namespace trackers::test {
namespace {

TEST(WireTrackers, RunWidgetKeepsOneWindowPerTracker) {
  testsupport::RecordingDialogs dialogs;
  Folder folder;
  QWidget main;
  book::TConfig config;
  // The context holds plain pointers to the main window and the configuration, so both are
  // declared before it and outlive its use.
  ui::WindowContext context{&main, &config, nullptr};
  book::ActionTargets t;
  // The paths stand in the order of the tracker numbers used below, 0 to 4, and each file is
  // different, so a tracker opened on another's table is noticed.
  book::TrackerTablePaths paths{folder.File("people_b.dbf"), folder.File("web_b.dbf"), folder.File("when_b.dbf"),
                                folder.File("thing_b.dbf"), folder.File("notes_b.dbf")};
  WireTrackers(t, context, [&] { return paths; });
  std::vector<QDialog*> shown;
  // Only notes the window and returns at once. The pointers are still used after RunWidget has
  // returned, which works because the tracker windows are kept.
  dialogs.onModal = [&](QDialog& d) {
    shown.push_back(&d);
    return 0;
  };
  // Tracker 0 comes first and last, with the other four in between, so the final check shows that
  // opening others does not replace its window.
  const std::pair<int, const char*> cases[] = {{0, "People Tracker Widget"}, {1, "Web Tracker Widget"},
                                               {2, "When Tracker Widget"},   {3, "Thing Tracker Widget"},
                                               {4, "Notes Tracker Widget"},  {0, "People Tracker Widget"}};
  for (auto [n, caption] : cases) {
    book::WidgetParam p;
    p.tracker = n;
    p.colour = "RED";
    p.title = "Title";
    t.RunWidget(p, 4);
    EXPECT_EQ(dialogs.modalTitles.back(), caption);
    auto* form = dynamic_cast<TTrackerForm*>(shown.back());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Table().Path(), n == 0 ? paths.people : n == 1 ? paths.web : n == 2 ? paths.when
                                                            : n == 3 ? paths.thing : paths.notes);
    EXPECT_EQ(form->lbltitle->text(), "Title");
  }
  EXPECT_EQ(shown.front(), shown.back());  // kept, not made again
}

TEST(WireTrackers, TextDayOpensItsTable) {
  testsupport::RecordingDialogs dialogs;
  Folder folder;
  QWidget main;
  book::TConfig config;
  ui::WindowContext context{&main, &config, nullptr};
  book::ActionTargets t;
  // Empty paths are enough here, as no tracker is opened.
  WireTrackers(t, context, [] { return book::TrackerTablePaths{}; });
  const std::string path = folder.File("tips.dbf");
  {
    // This engine and its table live in a block of their own, so they are closed and gone before
    // the window opens the file.
    EngineHost host;
    dbase::TTzDbf dbf(host.engine);
    // The file does not exist yet, so the field list is given before Open. The append lock is then
    // taken just before the record is added.
    dbf.dbfFields = {"text, M, 10, 0"};
    dbf.SetDbfFileName(path);
    dbf.Open();
    dbf.ClearRecord();
    dbf.SetMField("text", {"Tip one"});
    dbf.ALock();
    dbf.AppendRec();
    dbf.Close();
  }
  QString text;
  // The text is copied while the window is up, since the test keeps no pointer to it afterwards.
  dialogs.onModal = [&](QDialog& d) {
    text = static_cast<Ttextdayfrm&>(d).Memo1->toPlainText();
    return 0;
  };
  // With a single record in the table, even a random pick has one possible result.
  book::TextDayParam p{"Tip of the day", "tips", "RANDOM", "YELLOW"};
  t.TextDayFormInit(p, path, -1);
  EXPECT_EQ(dialogs.modalTitles.back(), "Tip of the day");
  EXPECT_EQ(text, "Tip one");
}

}  // namespace
}  // namespace trackers::test
