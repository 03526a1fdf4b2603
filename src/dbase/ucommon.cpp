// Engine start-up and shutdown, and the settings taken from the locale.
#include <cctype>

#include "dbase/engine.h"
#include "dbase/tzutils.h"

namespace dbase {

// Construction bases the century on the year 70 before the clock's, makes area 1 current and takes
// the number and date settings from the locale; destruction closes the work areas.
Engine::Engine(EngineGui& gui, Clock& clock, const Locale& locale) : gui_(gui), clock_(clock) {
  dates.SetCenturyBase(clock_.Now().year - 70);
  current_ = 1;
  ReadLocaleSettings(locale);
}

Engine::~Engine() {
  try {
    for (int slot = kAreaSlots; slot > kSelectableAreas; --slot) {
      // CloseArea takes no slot, so current_ has to name it first.
      current_ = slot;
      CloseArea();
    }
    CloseAll();
  } catch (const EDevivError&) {
    // Closing stops quietly on an engine error.
  }
  detail_.clear();
}

void Engine::ReadLocaleSettings(const Locale& locale) {
  settings.decimalSeparator = locale.decimalSeparator;
  dates.SetFourDigitYears(UpperCaseText(locale.shortDateFormat).find("YYYY") != std::string::npos);
  int type = 0;
  // The format's first letter picks the order: "dd.mm.yyyy" with "." gives type 5, while a format
  // starting with "M" keeps type 0.
  char first = locale.shortDateFormat.empty() ? '\0' : locale.shortDateFormat[0];
  if (first == 'D' || first == 'd') {
    type = locale.dateSeparator == '-' ? 3 : locale.dateSeparator == '.' ? 5 : 2;
  } else if (first == 'Y' || first == 'y') {
    type = 1;
  }
  dates.SetDateType(type);
}

}  // namespace dbase
