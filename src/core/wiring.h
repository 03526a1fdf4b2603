// Plugs every module's windows and operations into the main form: action
// targets, audio hooks, the ticker feed. Called once before start-up.
#pragma once

namespace core {

class TForm1;

void WireAll(TForm1& form);

}  // namespace core
