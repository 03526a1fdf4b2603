// tracker_appender TABLE TAG COUNT: saves COUNT new records to a notes
// tracker table the way the window does, each named "TAG n". Prints the
// number of saves that failed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbase/engine.h"
#include "trackers/trackertable.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  dbase::SilentGui gui;
  dbase::SystemClock clock;
  dbase::Engine engine(gui, clock, dbase::Locale{});
  engine.settings.retryCount = 30;
  engine.settings.retryWait = 1;
  trackers::TrackerTable table(engine, trackers::Kind(trackers::TrackerId::Notes), argv[1]);
  const int count = std::atoi(argv[3]);
  int failed = 0;
  for (int i = 1; i <= count; ++i) {
    trackers::TrackerRecord r;
    r.category = "Shared";
    r.fields["name"] = std::string(argv[2]) + " " + std::to_string(i);
    r.notes = {"note of " + r.fields["name"]};
    if (table.Save(-1, r) != trackers::SaveOutcome::Saved) ++failed;
  }
  std::printf("%d\n", failed);
  return 0;
}
