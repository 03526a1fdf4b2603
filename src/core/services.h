// Start-up and shutdown steps that other parts of the engine provide. The
// main form calls them in its fixed order; each is filled by the module that
// owns it, and an empty one is skipped.
#pragma once

#include <functional>
#include <string>

namespace book {
struct TConfig;
}  // namespace book

namespace core {

struct CoreServices {
  // Initialises audio; false shows "Unable to initialize audio subsystem!" and
  // start-up goes on without sound.
  std::function<bool()> initialiseAudio;
  // Pause and resume the screen and background audio around media popups.
  std::function<void()> pauseAudio;
  std::function<void()> resumeAudio;
  // Frees audio at close.
  std::function<void()> shutdownAudio;
  // The advertisement download, then the offline list when it fails.
  std::function<void(book::TConfig&, const std::string& offlineList, bool hasOfflineList)> advertisements;
  // The exit-up check at close.
  std::function<void(const std::string& exitUpUrl)> exitUpCheck;
};

}  // namespace core
