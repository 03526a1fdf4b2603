// The hourglass while the engine works: shown for the lifetime of a
// WaitCursor and restored on every way out of its scope, exceptions
// included. Nested ones stack; the last one out restores the pointer.
#pragma once

namespace ui {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  // Gives the pointer back before the scope ends (a window is about to ask
  // the reader something); later calls and the destructor do nothing more.
  void Restore();

 private:
  bool shown_ = true;
};

}  // namespace ui
