// Waiting in GUI tests: the event loop runs while the test waits, so timers,
// media and window effects make progress. Tests wait for a condition, not for
// a clock: a loaded machine runs slower, and a wait returns as soon as what
// it waits for has happened.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "support/deadline.h"

namespace testsupport {

// Runs the event loop until `done` holds (true) or `ms` have passed (false).
inline bool WaitFor(const std::function<bool()>& done, int ms = kHangMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Runs the event loop until `value` has kept the same value for `quietMs`:
// for something that is to come to rest (a paused stream, frames that are to
// cease). True when it did before `ms` passed.
template <typename Value>
bool WaitUntilSteady(const Value& value, int quietMs, int ms = kHangMs) {
  auto last = value();
  QElapsedTimer clock, quiet;
  clock.start();
  quiet.start();
  while (quiet.elapsed() < quietMs) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
    auto now = value();
    if (now != last) {
      last = now;
      quiet.restart();
    }
  }
  return true;
}

// Only for checks that something does NOT happen: runs the event loop for
// `ms`, after which the caller checks that it did not. A slower machine can
// only make such a check pass more easily; never use it to wait for
// something to happen.
inline void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

}  // namespace testsupport
