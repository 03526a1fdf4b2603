// A window kept for the run: created on first use, hidden (not destroyed)
// when the reader closes it, and shown again with its state on the next use.
//
//   ui::KeptWindow<Twebintfrm> web([&ctx] { return new Twebintfrm(ctx.mainForm); });
//   web.Get().FormInit(url, ...);      // first call creates it
//
// A window with a parent belongs to the parent, which may destroy it first:
// the holder then makes a new one on the next Get. A window without a parent
// belongs to the holder and goes with it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

namespace ui {

template <typename Window>
class KeptWindow {
 public:
  explicit KeptWindow(std::function<Window*()> make) : make_(std::move(make)) {}
  ~KeptWindow() {
    if (window_ && !window_->parent()) delete window_.data();
  }
  KeptWindow(const KeptWindow&) = delete;
  KeptWindow& operator=(const KeptWindow&) = delete;

  // The window, made now if there is none yet (or its parent destroyed it).
  Window& Get() {
    if (!window_) {
      window_ = make_();
      window_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return *window_;
  }

  // The window when it exists, else nullptr; never makes one.
  Window* IfExists() const { return window_.data(); }

 private:
  std::function<Window*()> make_;
  QPointer<Window> window_;
};

}  // namespace ui
