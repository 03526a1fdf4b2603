// What the engine needs from its surroundings: a GUI to show its boxes, a
// clock and the locale's date and number settings. The program passes them
// in; the engine keeps no process-wide state of its own.
#pragma once

#include <cstdint>
#include <string>

namespace dbase {

// The engine's only way to the screen. The Qt side implements it; tests
// record what would have been shown.
class EngineGui {
 public:
  virtual ~EngineGui() = default;
  // The error box: caption "Program halted.", error icon, one OK button.
  // Returns when the reader has closed it.
  virtual void ShowHalt(const std::string& caption, const std::string& text) = 0;
  // A plain notice with one OK button (text already in the ANSI code page).
  virtual void ShowNotice(const std::string& text) = 0;
  // Lets the GUI handle its pending events while the engine waits.
  virtual void PumpEvents() {}
};

// A GUI that shows nothing (tools and batch use).
class SilentGui : public EngineGui {
 public:
  void ShowHalt(const std::string&, const std::string&) override {}
  void ShowNotice(const std::string&) override {}
};

struct CivilTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CivilTime Now() = 0;        // local time
  virtual uint64_t TickMs() = 0;      // a monotonic millisecond count
};

// The system clock (local time).
class SystemClock : public Clock {
 public:
  CivilTime Now() override;
  uint64_t TickMs() override;
};

// A clock that stands still where a test puts it.
class FixedClock : public Clock {
 public:
  explicit FixedClock(CivilTime t) : now(t) {}
  CivilTime Now() override { return now; }
  uint64_t TickMs() override { return ticks; }
  CivilTime now;
  uint64_t ticks = 0;
};

// The platform's settings the engine takes at start-up.
struct Locale {
  std::string shortDateFormat = "MM/dd/yyyy";
  char dateSeparator = '/';
  char decimalSeparator = '.';
};

}  // namespace dbase
