// Plugs the five trackers (RUNWIDGET=) and the text of the day (TEXTDAY=)
// into the dispatcher's targets. The trackers are kept for the run and open
// their tables where start-up copied them (`tablePaths` is read when a
// tracker first opens, after start-up has filled it).
#pragma once

#include <functional>

#include "book/actiontargets.h"
#include "book/startupfiles.h"
#include "ui/windowcontext.h"

namespace trackers {

void WireTrackers(book::ActionTargets& t, const ui::WindowContext& context,
                  std::function<book::TrackerTablePaths()> tablePaths);

}  // namespace trackers
