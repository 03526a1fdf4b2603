// Error state and dispatch of the engine.
#include <utility>

#include "base/oem437.h"
#include "dbase/engine.h"

namespace dbase {

void Engine::SetError(uint16_t code, const std::string& detail) {
  errorCode_ = code;
  reportedCode_ = code;
  detail_ = detail;
  if (dispatch_) DispatchError();
}

void Engine::DispatchError() {
  if (halting_) return;
  reportedCode_ = errorCode_;
  if (errorCode_ == 0) return;
  std::string text = ErrorCodeText(errorCode_) + "\r\n" + TakeErrorDetail();
  if (raise_) throw EDevivError(text);
  if (text.size() > 255) text.resize(255);
  // The box's own event loop may call back into the engine; a dispatch from
  // there must not stack a second box.
  halting_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{halting_};
  gui_.ShowHalt("Program halted.", text);
}

bool Engine::SetDispatchErrors(bool on) { return std::exchange(dispatch_, on); }
bool Engine::SetRaiseErrors(bool on) { return std::exchange(raise_, on); }

std::string Engine::TakeErrorDetail() {
  reportedCode_ = 0;
  return std::exchange(detail_, std::string());
}

std::string Engine::LastErrorText() {
  if (reportedCode_ == 0) return {};
  std::string text = ErrorCodeText(reportedCode_) + "\r\n";
  return text + TakeErrorDetail();
}

void Engine::ShowNotice(const std::string& oemText) { gui_.ShowNotice(base::OemToAnsi(oemText)); }

}  // namespace dbase
