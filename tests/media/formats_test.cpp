// The Qt-free parts of the media windows: the SWF rectangle reader,
// playlist lines and duration texts, the Flash preview's parameter and its
// video-sharing sites.
#include <gtest/gtest.h>

#include <cmath>

#include "media/formats/flashfile.h"
#include "media/formats/playlist.h"
#include "media/formats/swfheader.h"
#include "swfbytes.h"
#include "base/streams.h"
#include "support/bookbuilder.h"

using namespace media;
using mediatest::Cws;
using mediatest::Fws;
using mediatest::Rect;
using mediatest::Zws;

namespace {

// Checks the SWF header reader, the playlist parser, the duration texts and the Flash parameter
// and video-site lookups without opening a window. For sizes, a movie is built in memory by the
// swfbytes.h helpers, HeaderBits reduces it to its rectangle bits, and the width and height are
// read from those. Tests that need a real file write it to a temporary directory of their own, so
// no state passes from one test to another and their order does not matter.
struct Size {
  int w, h;
};

// A header that cannot be read is recorded as a failure but does not end the test, so the
// remaining cases still run.
Size SizeOf(const std::string& movie) {
  std::string bits;
  EXPECT_TRUE(HeaderBits(movie, bits));
  return {MovieWidth(bits), MovieHeight(bits)};
}

}  // namespace

TEST(SwfHeader, RectangleSizesInEveryCompression) {
  struct Case {
    const char* what;
    std::string rect;
    Size want;
  };
  // Sizes come from the maximum corner in twips, 20 to a pixel, with the fraction dropped: 16000 /
  // 20 = 800, and 10019 / 20 = 500.95 gives 500. The minimum corner is not subtracted: Xmin -200
  // with Xmax -40 gives -40 / 20 = -2, not 160 / 20 = 8.
  const Case cases[] = {
      {"800 x 600", Rect(15, 0, 16000, 0, 12000), {800, 600}},
      {"Nbits 15, Xmax 11000", Rect(15, 0, 11000, 0, 8000), {550, 400}},
      {"twips truncate", Rect(16, 0, 10019, 0, 39), {500, 1}},
      {"largest field", Rect(31, 0, 0x3FFFFFFF, 0, 0x3FFFFFFF), {53687091, 53687091}},
      {"negative corner", Rect(16, -200, -40, 0, 200), {-2, 10}},
      {"empty rectangle", Rect(0, 0, 0, 0, 0), {0, 0}},
  };
  for (const auto& c : cases) {
    std::string fws = Fws(c.rect);
    // Cws and Zws both take the plain movie, because they compress what follows its first 8 bytes;
    // all three forms must give the same size.
    for (const std::string& movie : {fws, Cws(fws), Zws(fws)}) {
      Size got = SizeOf(movie);
      EXPECT_EQ(got.w, c.want.w) << c.what << " " << movie.substr(0, 3);
      EXPECT_EQ(got.h, c.want.h) << c.what << " " << movie.substr(0, 3);
    }
  }
}

TEST(SwfHeader, BitAccessorsFollowTheByteOrderAndStopAtTheEnd) {
  std::string bits("\x78\x01", 2);  // 0111 1000 0000 0001
  // The field width is the first five bits, highest bit first: 01111 = 15. BitInString counts the
  // same way, so index 1 is the second-highest bit of 0x78 and index 15 the lowest bit of 0x01.
  // Indexes outside the 16 bits read as false.
  EXPECT_EQ(BitLenth(bits), 15);
  EXPECT_FALSE(BitInString(bits, 0));
  EXPECT_TRUE(BitInString(bits, 1));
  EXPECT_TRUE(BitInString(bits, 15));
  EXPECT_FALSE(BitInString(bits, 16));
  EXPECT_FALSE(BitInString(bits, -1));
  // BitOn and BitOff count from the lowest bit instead, so bit 31 is the top bit of a 32-bit
  // value.
  EXPECT_EQ(BitOn(0, 31), 0x80000000u);
  EXPECT_EQ(BitOff(0xFF, 0), 0xFE);
  EXPECT_EQ(BitLenth(""), 0);
  EXPECT_EQ(MovieWidth(""), 0);
}

TEST(SwfHeader, BadMoviesGiveFalseAndNoNonsense) {
  std::string fws = Fws(Rect(15, 0, 16000, 0, 12000));
  std::string cws = Cws(fws);
  std::string bits;
  struct Case {
    const char* what;
    std::string movie;
  };
  // The cuts fall at chosen places. This rectangle takes 5 + 4 * 15 = 65 bits, or 9 bytes, so 12
  // bytes of movie leave only 4 of them after the 8-byte header. Ten bytes of the zlib movie leave
  // 2 compressed bytes, and 18 of the LZMA one leave a single data byte after the length and
  // properties.
  const Case cases[] = {
      {"empty", ""},
      {"shorter than the header", "FWS\x0A\x10\x00"},
      {"rectangle cut short", fws.substr(0, 12)},
      {"unknown signature", "GIF89a" + fws.substr(6)},
      {"compressed bytes cut short", cws.substr(0, 10)},
      {"zlib garbage", "CWS\x0A\x00\x10\x00\x00" + std::string(500, '\x5A')},
      {"lzma garbage", "ZWS\x0A\x00\x10\x00\x00\x10\x00\x00\x00\x5D\xFF\xFF\xFF\xFF" + std::string(40, '\xFF')},
      {"lzma cut short", Zws(fws).substr(0, 18)},
  };
  for (const auto& c : cases) EXPECT_FALSE(HeaderBits(c.movie, bits)) << c.what;
}

TEST(SwfHeader, LoadHeaderReadsTheFileAndMissingFilesFail) {
  testsupport::TempDir dir;
  std::string path = dir.File("movie.swf");
  ASSERT_TRUE(base::WriteWholeFile(path, Cws(Fws(Rect(15, 0, 11000, 0, 8000)))));
  std::string bits;
  ASSERT_TRUE(LoadHeader(path, bits));
  EXPECT_EQ(MovieWidth(bits), 550);
  EXPECT_FALSE(LoadHeader(dir.File("none.swf"), bits));
  // A directory exists but is no readable movie, so it must fail like a missing file.
  EXPECT_FALSE(LoadHeader(dir.Path(), bits));
}

TEST(Playlist, LinesBecomeMembersAndUrls) {
  // Both slash directions and both line endings are mixed on purpose. A member's caption is the
  // part after its last slash, while a URL keeps its whole text, and the scheme matches in
  // capitals too.
  auto rows = ParsePlaylist("music\\one.ogg\r\nHTTP://radio.example/live\nsub/two.ogg\r\nhttps://x/three.ogg\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].caption, "one.ogg");
  EXPECT_FALSE(rows[0].url);
  EXPECT_EQ(rows[1].caption, "HTTP://radio.example/live");
  EXPECT_TRUE(rows[1].url);
  EXPECT_EQ(rows[2].caption, "two.ogg");
  // Only "http://" marks a URL; a secure address is taken for a member name.
  EXPECT_EQ(rows[3].caption, "three.ogg");
  EXPECT_FALSE(rows[3].url);
  EXPECT_TRUE(ParsePlaylist("").empty());
}

TEST(Playlist, DurationTexts) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Texts read hours:minutes seconds, rounded to whole seconds first: 205.4 becomes 205 = 3 * 60 +
  // 25. Halves go to the even second (24.5 to 24, 25.5 to 26), and 59.5 carries into the minute.
  // Negative and NaN values show zero. Huge ones stop at a ceiling: 888888 * 3600 + 53 * 60 + 20 =
  // 3,200,000,000 seconds.
  const Case cases[] = {
      {205.4, "00:03 25"}, {3723, "01:02 03"}, {24.5, "00:00 24"}, {25.5, "00:00 26"},
      {0.4, "00:00 00"},   {59.5, "00:01 00"}, {-3, "00:00 00"},   {std::nan(""), "00:00 00"},
      {1e300, "888888:53 20"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(Playlist, AudioSecondsFromSoxTones) {
  testsupport::TempDir dir;
  for (const char* ext : {"ogg", "wav", "flac"}) {
    std::string path = dir.File(std::string("t.") + ext);
    ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "8000", "-c", "1", path, "synth", "2.5", "sine", "440"}), 0);
    std::string bytes;
    ASSERT_TRUE(base::ReadWholeFile(path, bytes));
    auto s = AudioSeconds(bytes);
    ASSERT_TRUE(s.has_value()) << ext;
    EXPECT_NEAR(*s, 2.5, 0.01) << ext;
    // Twenty bytes are too few to tell a length in these formats, and the answer is then no value
    // rather than zero seconds.
    EXPECT_FALSE(AudioSeconds(bytes.substr(0, 20)).has_value()) << ext;
  }
  EXPECT_FALSE(AudioSeconds("").has_value());
  EXPECT_FALSE(AudioSeconds(std::string(5000, 'x')).has_value());
}

TEST(FlashFile, ParameterFieldsAndSizeRule) {
  // Kept as a separate string because a hex escape takes in every hex digit after it: written in
  // one literal, the "c" of "clip.flv" would become part of the escape.
  const std::string S = "\xE7";
  struct Case {
    std::string param;
    std::string mode, source;
    int w, h;
  };
  // Each half of the size falls back on its own, to 425 wide or 355 high: "abcx200" gives 425 x
  // 200. A lone number without an "x" is taken as the height, so "300" gives 425 x 300.
  const Case cases[] = {
      {"0" + S + "640x480" + S + "clip.flv" + S + "note", "0", "clip.flv", 640, 480},
      {"1" + S + "320X240" + S + "http://h/m.swf" + S, "1", "http://h/m.swf", 320, 240},
      {"1" + S + "abcx200" + S + "m.swf" + S, "1", "m.swf", 425, 200},
      {"1" + S + "300xzz" + S + "m.swf" + S, "1", "m.swf", 300, 355},
      {"1" + S + "300" + S + "m.swf" + S, "1", "m.swf", 425, 300},
      {"1" + S + "" + S + "m.swf" + S, "1", "m.swf", 425, 355},
      {"no separators", "", "", 425, 355},
  };
  for (const auto& c : cases) {
    TFlashFile f = ParseFlashFile(c.param);
    EXPECT_EQ(f.Mode, c.mode) << c.param;
    EXPECT_EQ(f.Source, c.source) << c.param;
    EXPECT_EQ(f.Width, c.w) << c.param;
    EXPECT_EQ(f.Height, c.h) << c.param;
  }
  // Only the first three separators split the parameter; later ones stay inside Rest.
  EXPECT_EQ(ParseFlashFile("0" + S + "1x1" + S + "a" + S + "r" + S + "s").Rest, "r" + S + "s");
  EXPECT_EQ(FlashKind("http://h/dir.v1/Clip.FLV"), ".flv");
  // The dot belongs to the host, before the last slash, so it starts no extension.
  EXPECT_EQ(FlashKind("http://h.example/movie"), "");
}

TEST(FlashFile, VideoSitesInOrderWithTheirSizes) {
  size_t n = 0;
  const VideoSite* sites = VideoSites(n);
  const int sizes[][2] = {{425, 355}, {430, 346}, {420, 328}, {400, 326}, {400, 345}, {480, 392}};
  // Must stop the test on a mismatch, since the loop indexes both tables up to n.
  ASSERT_EQ(n, std::size(sizes));
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(sites[i].width, sizes[i][0]) << sites[i].domain;
    EXPECT_EQ(sites[i].height, sizes[i][1]) << sites[i].domain;
    // Comparing addresses shows that the lookup returns this very entry and that no earlier one
    // claims the domain.
    EXPECT_EQ(FindVideoSite(std::string("http://WWW.") + sites[i].domain + "/x"), &sites[i]);
  }
  EXPECT_EQ(FindVideoSite("http://example.org/movie.swf"), nullptr);

  struct Case {
    const char* page;
    const char* player;
  };
  // A player address is built from the video id alone: "&feature=x" and the title after the
  // underscore are dropped. An id with a percent escape gives an empty address, and so does a
  // metacafe page, although its site is recognised.
  const Case cases[] = {
      {"http://www.youtube.com/watch?v=abc_-9XYZ&feature=x", "https://www.youtube-nocookie.com/embed/abc_-9XYZ?autoplay=1"},
      {"http://www.youtube.com/v/abc123", "https://www.youtube-nocookie.com/embed/abc123?autoplay=1"},
      {"http://www.youtube.com/watch?v=a%22b", ""},
      {"http://www.dailymotion.com/video/x7tgad_some-title", "https://www.dailymotion.com/embed/video/x7tgad?autoplay=1"},
      {"http://www.metacafe.com/watch/123/clip/", ""},
  };
  for (const auto& c : cases) {
    const VideoSite* s = FindVideoSite(c.page);
    ASSERT_NE(s, nullptr) << c.page;
    EXPECT_EQ(s->player(c.page), c.player) << c.page;
  }
}

TEST(SwfHeader, TimelineFromOurOwnMovies) {
  testsupport::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int frames, stopFrame;
    double rate;
  };
  // Without --loop the stop frame equals the frame count; with it the stop frame is 0. The last
  // case passes no rate and expects 12.
  const Case cases[] = {
      {{"--frames", "18", "--rate", "6"}, 18, 18, 6},
      {{"--frames", "5", "--rate", "12.5", "--compress"}, 5, 5, 12.5},
      {{"--frames", "7", "--loop"}, 7, 0, 12},
  };
  for (const auto& c : cases) {
    std::string path = dir.File("t.swf");
    std::vector<std::string> argv = {"/usr/bin/python3", VANTLE_SOURCE_DIR "/tools/makeswf.py", path};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(testsupport::Run(argv), 0);
    std::string movie;
    ASSERT_TRUE(base::ReadWholeFile(path, movie));
    SwfTimeline t = ReadTimeline(movie);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.frameCount, c.frames);
    EXPECT_EQ(t.stopFrame, c.stopFrame);
    EXPECT_DOUBLE_EQ(t.frameRate, c.rate);
    // Only a plain movie can be repacked by Zws, so one that is already compressed skips this
    // check.
    if (movie.substr(0, 3) == "FWS") {
      EXPECT_EQ(ReadTimeline(Zws(movie)).stopFrame, c.stopFrame);
    }
  }
  // A tag claiming more bytes than the movie holds ends the walk.
  std::string cut = Fws(Rect(15, 0, 20, 0, 20)).substr(0, 18) + std::string("\x3F\x03\xFF\xFF\xFF\x7F", 6);
  EXPECT_EQ(ReadTimeline(cut).stopFrame, 0);
  EXPECT_FALSE(ReadTimeline("FWS").ok);
}
