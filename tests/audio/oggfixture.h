// Real OGG files for the audio tests, made with sox, and a wait that keeps the
// event loop running.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <string>

#include "base/streams.h"
#include "support/bookbuilder.h"
#include "support/qt/eventwait.h"

namespace audiotest {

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


// Keeps the loop running for `ms`.
inline void Spin(int ms) {
  WaitFor([] { return false; }, ms);
}

}  // namespace audiotest
