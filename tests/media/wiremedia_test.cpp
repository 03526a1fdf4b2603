// The media windows plug into the dispatcher's targets with only a window
// context, each run through the modal seam, none loading the web engine
// when there is no movie to play.
#include <gtest/gtest.h>

#include <QWidget>

#include "book/actiontargets.h"
#include "media/flash/flashhost.h"
#include "media/flash/wireflash.h"
#include "media/wiremedia.h"
#include "support/qt/recording_dialogs.h"

TEST(WireMedia, TargetsRunTheirWindowsWithOnlyAWindowContext) {
  testsupport::RecordingDialogs dialogs;
  QWidget main;
  ui::WindowContext context{&main, nullptr, nullptr};
  book::ActionTargets t;
  media::WireMedia(t, context);
  media::WireFlash(t, context);

  struct Case {
    std::function<void()> call;
    const char* title;
  };
  const Case cases[] = {
      {[&] { t.VideoFormInit("/nonexistent/v.ogv", -1); }, "Video Playback"},
      {[&] { t.PreviewForminit("0\xE7" "320x240\xE7" "m.swf\xE7", -1); }, "Vantle Flash Content"},
      {[&] { t.FlashFormInit("/nonexistent/m.swf", 9); }, "Flash Video Playback"},
      {[&] { t.MultiAudioFormInit("list.txt", -1); }, "Playlist list"},
      {[&] { t.UserMultiAudioFormInit("tones.m3u\xE7RED", 3); }, "Playlist tones"},
  };
  for (const auto& c : cases) {
    dialogs.modalTitles.clear();
    c.call();
    ASSERT_EQ(dialogs.modalTitles.size(), 1u) << c.title;
    EXPECT_EQ(dialogs.modalTitles[0], c.title);
  }
  EXPECT_FALSE(media::FlashHost::EngineLoaded());
}
