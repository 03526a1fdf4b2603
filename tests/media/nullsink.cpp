// The tests play through GStreamer's null audio sink, in real time and
// silently, whether or not the machine has a sound device. The setting must
// be in place before the media layer starts.
#include <cstdlib>

namespace {
[[maybe_unused]] const int kNullSink = setenv("GST_PLUGIN_FEATURE_RANK", "fakeaudiosink:MAX", 1);
}  // namespace
