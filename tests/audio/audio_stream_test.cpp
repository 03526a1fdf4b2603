// The audio layer playing real OGG data through the media layer's sink (a
// null sink when the machine has no sound device).
#include <gtest/gtest.h>

#include "audio/oggfixture.h"
#include "platform/audio.h"
#include "support/loopback_http.h"

using audiotest::MakeOgg;
using audiotest::PlaysOnFrom;
using audiotest::RunEventsFor;
using audiotest::WaitFor;
using platform::AudioState;
using platform::AudioStream;

namespace {

class AudioStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::AudioInit());
    ogg = MakeOgg(dir, "tone.ogg", 1.5);
    ASSERT_FALSE(ogg.empty()) << "sox could not make the fixture";
  }
  testsupport::TempDir dir;
  std::string ogg;
};

bool PlaysThenEnds(AudioStream& s) {
  s.Play(true);
  if (!WaitFor([&] { return s.IsActive() == AudioState::Playing && s.Position() > 200; })) return false;
  return WaitFor([&] { return s.IsActive() == AudioState::Stopped; });
}

TEST_F(AudioStreamTest, MemoryStreamPlaysPausesStopsAndEnds) {
  auto s = AudioStream::FromMemory(ogg.data(), ogg.size());
  ASSERT_TRUE(s->Valid());
  EXPECT_EQ(s->IsActive(), AudioState::Stopped);
  s->Play(true);
  ASSERT_TRUE(WaitFor([&] { return s->Position() > 300; }));
  EXPECT_EQ(s->IsActive(), AudioState::Playing);
  EXPECT_NEAR(static_cast<double>(s->Length()), 1500.0, 100.0);

  s->Pause();
  EXPECT_EQ(s->IsActive(), AudioState::Paused);
  ASSERT_TRUE(testsupport::WaitUntilSteady([&] { return s->Position(); }, 150));
  int64_t held = s->Position();
  RunEventsFor(300);
  EXPECT_NEAR(static_cast<double>(s->Position()), static_cast<double>(held), 40.0) << "a paused stream moved";

  // Stop keeps the place; play without restart goes on from there.
  s->Play(false);
  EXPECT_EQ(s->IsActive(), AudioState::Playing);
  s->Stop();
  EXPECT_EQ(s->IsActive(), AudioState::Stopped);
  int64_t kept = s->Position();
  EXPECT_GT(kept, 250);
  s->Pause();  // pausing a stopped stream leaves it stopped
  EXPECT_EQ(s->IsActive(), AudioState::Stopped);
  s->Play(false);
  EXPECT_EQ(s->IsActive(), AudioState::Playing);
  EXPECT_TRUE(PlaysOnFrom(*s, kept));

  // It plays to its end and reports stopped.
  ASSERT_TRUE(WaitFor([&] { return s->IsActive() == AudioState::Stopped; }));
  // Restart plays again from the beginning.
  s->Play(true);
  EXPECT_TRUE(WaitFor([&] { return s->IsActive() == AudioState::Playing && s->Position() < 1000; }));
}

TEST_F(AudioStreamTest, RestartWhilePlayingGoesBackToTheBeginning) {
  auto s = AudioStream::FromMemory(ogg.data(), ogg.size());
  s->Play(true);
  ASSERT_TRUE(WaitFor([&] { return s->Position() > 700; }));
  s->Play(true);
  EXPECT_TRUE(WaitFor([&] { return s->Position() < 600; }));
  EXPECT_EQ(s->IsActive(), AudioState::Playing);
}

TEST_F(AudioStreamTest, FileAndUrlSourcesPlayToTheEnd) {
  auto file = AudioStream::FromFile(dir.File("tone.ogg"));
  ASSERT_TRUE(file->Valid());
  EXPECT_TRUE(PlaysThenEnds(*file));

  // However a plain web server serves the file, it plays, from one download
  // that asks for no range.
  testsupport::LoopbackHttpServer http;
  int n = 0;
  for (const auto& served : testsupport::PlainFileServers(ogg, "audio/ogg")) {
    SCOPED_TRACE(served.what);
    const std::string path = "/tone" + std::to_string(++n) + ".ogg";
    http.SetPage(path, served.page);
    auto url = AudioStream::FromUrl(http.Url(path));
    ASSERT_TRUE(url->Valid());
    EXPECT_TRUE(PlaysThenEnds(*url));
    // The file's bytes came once, whole, and no range was asked for. (A
    // body without a length ends when the server closes the connection; the
    // network layer sends a request anew by itself when it sees a connection
    // close before any answer, so the server's count of requests is not the
    // stream's.)
    EXPECT_EQ(url->Downloaded(), static_cast<int64_t>(ogg.size()));
    EXPECT_EQ(http.RangeRequests(path), 0);
  }
}

// A URL stream goes back to its first byte on a restart, while it plays and
// after it ended, from the bytes already downloaded.
TEST_F(AudioStreamTest, UrlStreamRestartsWithoutASecondDownload) {
  testsupport::LoopbackHttpServer http;
  http.SetPage("/tone.ogg", testsupport::PlainFileServers(ogg, "audio/ogg")[1].page);
  auto s = AudioStream::FromUrl(http.Url("/tone.ogg"));
  s->Play(true);
  ASSERT_TRUE(WaitFor([&] { return s->Position() > 700; }));
  s->Play(true);
  ASSERT_TRUE(WaitFor([&] { return s->Position() < 600; }));
  EXPECT_EQ(s->IsActive(), AudioState::Playing);
  ASSERT_TRUE(WaitFor([&] { return s->IsActive() == AudioState::Stopped; }));
  s->Play(true);
  ASSERT_TRUE(WaitFor([&] { return s->IsActive() == AudioState::Playing && s->Position() > 200; }));
  EXPECT_EQ(http.Requests("/tone.ogg"), 1);
}

// Bad sources never play and never fail loudly.
TEST_F(AudioStreamTest, BadSourcesStaySilentAndStopped) {
  std::string junk(4096, 'x');
  testsupport::LoopbackHttpServer http;
  std::vector<std::unique_ptr<AudioStream>> bad;
  bad.push_back(AudioStream::FromMemory(junk.data(), junk.size()));
  bad.push_back(AudioStream::FromMemory(nullptr, 0));
  bad.push_back(AudioStream::FromFile(dir.File("missing.ogg")));
  bad.push_back(AudioStream::FromUrl(http.Url("/missing.ogg")));
  bad.push_back(AudioStream::FromUrl(""));
  for (auto& s : bad) s->Play(true);
  EXPECT_TRUE(WaitFor(
      [&] {
        for (auto& s : bad)
          if (s->IsActive() != AudioState::Stopped) return false;
        return true;
      }));
  for (auto& s : bad) {
    s->Pause();
    s->Stop();
    s->Play(false);
  }
  // A stream made before the layer is up stays silent.
  platform::AudioFree();
  auto silent = AudioStream::FromMemory(ogg.data(), ogg.size());
  silent->Play(true);
  EXPECT_EQ(silent->IsActive(), AudioState::Stopped);
  EXPECT_FALSE(silent->Valid());
}

}  // namespace
