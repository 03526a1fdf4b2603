// Real OGG files for the audio tests, made with sox, and the waits on a
// playing stream.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <string>

#include "base/streams.h"
#include "platform/audio.h"
#include "support/bookbuilder.h"
#include "support/qt/eventwait.h"

namespace audiotest {

using testsupport::RunEventsFor;
using testsupport::WaitFor;

// A mono sine of `seconds` at `hz`, as OGG bytes ("" when sox failed).
inline std::string MakeOgg(const testsupport::TempDir& dir, const std::string& name, double seconds, int hz = 440) {
  std::string path = dir.File(name);
  std::string out;
  if (testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", path, "synth", std::to_string(seconds), "sine",
                        std::to_string(hz)},
                       &out) != 0)
    return {};
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

// Waits until `s` plays on from `from`: its position passes `from` by a
// tenth of a second without ever having gone back before it (true).
inline bool PlaysOnFrom(const platform::AudioStream& s, int64_t from) {
  bool wentBack = false;
  bool on = WaitFor([&] {
    const int64_t at = s.Position();
    wentBack |= at < from - 40;
    return at > from + 100;
  });
  return on && !wentBack;
}

}  // namespace audiotest
