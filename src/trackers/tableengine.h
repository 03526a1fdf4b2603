// The run's one dBASE engine for the trackers and the text of the day, with
// its boxes shown through the dialog seam: "Program halted." as an error box,
// notices ("Lock failed [...]") as information boxes.
#pragma once

#include <memory>

#include "dbase/engine.h"

namespace trackers {

class QtEngineGui : public dbase::EngineGui {
 public:
  void ShowHalt(const std::string& caption, const std::string& text) override;
  void ShowNotice(const std::string& text) override;
  void PumpEvents() override;
};

// The system's short date format for the engine's date picture.
dbase::Locale SystemLocale();

struct TableEngine {
  TableEngine();
  QtEngineGui gui;
  dbase::SystemClock clock;
  dbase::Engine engine;
};

}  // namespace trackers
