// How hints (tool tips) behave in the whole program: how soon one shows after
// the mouse stops over a control, and how long it stays. Qt's own defaults
// (700 ms, and ten seconds or more by the text's length) feel sluggish on a
// screen full of hotspots.
#pragma once

namespace platform {

// Applies to every widget's hint from now on; safe to call again.
void SetHintTiming(int showAfterMs, int hideAfterMs);

}  // namespace platform
