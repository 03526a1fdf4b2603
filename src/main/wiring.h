// The composition root: plugs every module's windows and operations into the
// main form (action targets, audio hooks, the ticker feed). Called once, before
// start-up. The only place that knows every window module; nothing below it
// links one.
#pragma once

namespace core {
class TForm1;
}

namespace app {

void WireAll(core::TForm1& form);

// What the application must be made with for the windows wired here; call
// before the QApplication exists.
void PrepareApplication();

}  // namespace app
