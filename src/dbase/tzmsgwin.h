// The engine's message and progress windows, as an interface: the GUI
// layer builds the windows, the engine only shows text and steps.
//
// A message window is a borderless, always-on-top yellow box showing one
// line of text; it grows (never shrinks) to fit the text and centres
// itself over the window that was active when it was made. A progress
// window is a message window with a caption whose text is a row of bars
// that loses one bar per step and starts again full after the last.
#pragma once

#include <memory>
#include <string>

namespace dbase {

class TTzMsg {
 public:
  virtual ~TTzMsg() = default;
  // nullptr keeps the current text.
  virtual void ShowText(const std::string* text) = 0;
};

// The bar row of a progress window, kept apart from any drawing.
class ProgressBars {
 public:
  static constexpr int kBars = 100;
  const std::string& Text() const { return bars_; }
  void Step() {
    if (bars_.empty()) bars_.assign(kBars, '|');
    else bars_.erase(0, 1);
  }

 private:
  std::string bars_ = std::string(kBars, '|');
};

class TTzProgress100 {
 public:
  virtual ~TTzProgress100() = default;
  virtual void Step() = 0;
};

// What the dataset layer needs to make the windows.
class MessageWindows {
 public:
  virtual ~MessageWindows() = default;
  virtual std::unique_ptr<TTzMsg> CreateMessage() = 0;
  virtual std::unique_ptr<TTzProgress100> CreateProgress(const std::string& caption) = 0;
};

// Windows that show nothing (tools, tests, batch use); the bars still count.
class SilentProgress : public TTzProgress100 {
 public:
  void Step() override { bars.Step(); }
  ProgressBars bars;
};

}  // namespace dbase
