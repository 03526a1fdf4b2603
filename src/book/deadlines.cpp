/*
 * Keeps the run's single deadline record, built on first use.
 */
#include "book/deadlines.h"

namespace book {

NetworkDeadlines& Deadlines() {
  static NetworkDeadlines deadlines;
  return deadlines;
}

}  // namespace book
