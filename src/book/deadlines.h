// How long each network operation of the engine may take as a whole, by its
// purpose. A stall time-out alone never ends a server that sends a byte now
// and then; these do. Downloads the reader started and can abort have none:
// they show their progress and an Abort instead.
//
// One record for the run, so that tests can shorten them.
#pragma once

#include <cstdint>

namespace book {

struct NetworkDeadlines {
  // The advertisement list, fetched while the title page waits.
  int64_t startupFetchMs = 5000;
  // The exit-up check (the engine is closing) and "WEBFILECHECK=".
  int64_t pageCheckMs = 20000;
  // A download with no window to abort it ("ALTERSEARCH=" with a URL).
  int64_t unattendedDownloadMs = 60000;
};

NetworkDeadlines& Deadlines();

}  // namespace book
