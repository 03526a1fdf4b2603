/*
 * Builds the tracker windows on first use and hands the dispatcher two callbacks that run them.
 * Both callbacks share one Trackers object through a shared_ptr, so the engine and the windows
 * live until the last callback goes. A tracker window is kept and set up again by FormInit at each
 * run, while the text of the day gets a fresh window each time.
 */
#include "trackers/wiretrackers.h"

#include <array>
#include <memory>

#include "platform/dialogs.h"
#include "trackers/tableengine.h"
#include "trackers/textday.h"
#include "trackers/trackerform.h"
#include "ui/keptwindow.h"

namespace trackers {
namespace {

// RUNWIDGET='s numbers: 0 people, 1 web, 2 when, 3 things, 4 notes.
constexpr std::array<TrackerId, 5> kByNumber = {TrackerId::People, TrackerId::Web, TrackerId::When, TrackerId::Thing,
                                                TrackerId::Notes};

std::string PathOf(const book::TrackerTablePaths& p, TrackerId id) {
  switch (id) {
    case TrackerId::People: return p.people;
    case TrackerId::Notes: return p.notes;
    case TrackerId::Thing: return p.thing;
    case TrackerId::When: return p.when;
    case TrackerId::Web: return p.web;
  }
  return {};
}

struct Trackers {
  explicit Trackers(QWidget* main, std::function<book::TrackerTablePaths()> paths) : main(main), paths(std::move(paths)) {
    for (size_t i = 0; i < windows.size(); ++i)
      windows[i] = std::make_unique<ui::KeptWindow<TTrackerForm>>([this, i] {
        // release gives up the unique_ptr's ownership; the destructor below deletes the window.
        return MakeTracker(kByNumber[i], Engine(), PathOf(this->paths(), kByNumber[i]), this->main).release();
      });
  }
  // The windows go before the engine their tables use.
  ~Trackers() {
    for (auto& w : windows)
      if (w && w->IfExists()) delete w->IfExists();
  }
  dbase::Engine& Engine() {
    // Made at the first request, then shared by the trackers and the text of the day.
    if (!engine) engine = std::make_unique<TableEngine>();
    return engine->engine;
  }
  QWidget* main;
  std::function<book::TrackerTablePaths()> paths;
  std::unique_ptr<TableEngine> engine;
  std::array<std::unique_ptr<ui::KeptWindow<TTrackerForm>>, 5> windows;
};

}  // namespace

void WireTrackers(book::ActionTargets& t, const ui::WindowContext& context,
                  std::function<book::TrackerTablePaths()> tablePaths) {
  auto state = std::make_shared<Trackers>(context.mainForm, std::move(tablePaths));
  t.RunWidget = [state](const book::WidgetParam& p, int pos) {
    // Has to come before p.tracker serves as an index into windows; number 2, for instance, opens
    // When.
    if (!p.Valid()) return;
    TTrackerForm& w = state->windows[size_t(p.tracker)]->Get();
    w.FormInit(pos, p.colour, p.title);
    platform::CurrentDialogs().RunModal(w);
  };
  t.TextDayFormInit = [state](const book::TextDayParam& p, const std::string& dbfPath, int pos) {
    Ttextdayfrm w(state->Engine(), state->main);
    w.FormInit(p.caption, dbfPath, pos, p.colour, p.order);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace trackers
