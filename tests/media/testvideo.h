// The Flash video of the video tests and the video benchmark, made by
// GStreamer's tools, and the check that a video area shows it on the screen.
#pragma once

#include <QColor>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <string>

#include "base/streams.h"
#include "support/bookbuilder.h"

namespace mediatest {

// `frames` test pictures (160 x 120, 15 a second) written to `path` as a
// Flash video; its bytes ("" when the tools failed).
inline std::string MakeFlv(const std::string& path, int frames) {
  std::string flv;
  if (testsupport::Run({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=" + std::to_string(frames), "!",
                        "video/x-raw,width=160,height=120,framerate=15/1", "!", "videoconvert", "!", "avenc_flv",
                        "!", "flvmux", "!", "filesink", "location=" + path}) != 0 ||
      !base::ReadWholeFile(path, flv))
    return {};
  return flv;
}

// The middle of the video area shows the middle bar of the test picture
// (green) on the screen, as the window system has it.
inline bool ShowsTestPicture(QWidget& video) {
  QWidget& window = *video.window();
  const QColor c = window.screen()->grabWindow(window.winId()).toImage().pixelColor(
      video.mapTo(&window, video.rect().center()));
  return c.green() > 100 && c.red() < 80 && c.blue() < 80;
}

}  // namespace mediatest
