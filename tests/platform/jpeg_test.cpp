// The JPEG comment is read from the segments themselves, byte for byte.
#include <gtest/gtest.h>

#include "platform/jpeg/jpegdecode.h"
#include "platform/base/jpegmarkers.h"
#include "base/streams.h"
#include "support/bookbuilder.h"
#include "platform/base/growingbuffer.h"

#include <thread>

using platform::FirstJpegComment;

namespace {
std::string Seg(unsigned char marker, const std::string& payload) {
  std::string s = "\xFF";
  s += static_cast<char>(marker);
  size_t len = payload.size() + 2;
  s += static_cast<char>(len >> 8);
  s += static_cast<char>(len & 0xFF);
  return s + payload;
}
const std::string kSoi = "\xFF\xD8";
const std::string kSos = "\xFF\xDA";
}  // namespace

TEST(JpegComment, SegmentWalk) {
  struct Case { std::string name, bytes; std::optional<std::string> comment; };
  const Case cases[] = {
      {"first comment", kSoi + Seg(0xE0, "JFIF") + Seg(0xFE, "MODE:0:ENDMODE a\xE7" "b") + Seg(0xFE, "second") + kSos,
       std::string("MODE:0:ENDMODE a\xE7" "b")},
      {"fill bytes", kSoi + "\xFF\xFF" + Seg(0xFE, "x").substr(1) + kSos, std::string("x")},
      {"empty comment", kSoi + Seg(0xFE, "") + kSos, std::string("")},
      {"after the scan", kSoi + Seg(0xE0, "J") + kSos + Seg(0xFE, "late"), std::nullopt},
      {"no comment", kSoi + Seg(0xE0, "J") + kSos, std::nullopt},
      {"not a jpeg", "PK\x03\x04" + Seg(0xFE, "x"), std::nullopt},
      {"length past the end", kSoi + "\xFF\xFE\x10\x00" "abc", std::nullopt},
      {"length below two", kSoi + "\xFF\xFE\x00\x01" + kSos, std::nullopt},
      {"cut in the length", kSoi + "\xFF\xFE\x00", std::nullopt},
      {"garbage between segments", kSoi + "abc" + Seg(0xFE, "x"), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstJpegComment(c.bytes), c.comment) << c.name;
}

TEST(JpegComment, DecodingRefusesWhatIsNotAPicture) {
  EXPECT_FALSE(platform::DecodeJpegTopLeft("", QSize(700, 524)).ok);
  EXPECT_FALSE(platform::DecodeJpegTopLeft(kSoi + Seg(0xFE, "x") + kSos + "junk", QSize(700, 524)).ok);
  EXPECT_FALSE(platform::DecodeJpegTopLeft("not a picture at all", QSize(700, 524)).ok);
}

namespace {
// A small real JPEG made by ImageMagick, baseline or progressive, with its
// frame header then claiming `width` x `height`.
std::string ClaimingJpeg(bool progressive, int width, int height) {
  testsupport::TempDir dir;
  std::string path = dir.File("p.jpg");
  std::vector<std::string> argv = {"convert", "-size", "32x24", "gradient:red-blue"};
  if (progressive) argv.insert(argv.end(), {"-interlace", "JPEG"});
  argv.push_back(path);
  EXPECT_EQ(testsupport::Run(argv), 0);
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    auto m = static_cast<unsigned char>(bytes[i + 1]);
    if (static_cast<unsigned char>(bytes[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
      EXPECT_EQ(m == 0xC2, progressive);
      bytes[i + 5] = static_cast<char>(height >> 8);
      bytes[i + 6] = static_cast<char>(height & 0xFF);
      bytes[i + 7] = static_cast<char>(width >> 8);
      bytes[i + 8] = static_cast<char>(width & 0xFF);
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}
}  // namespace

// A header may claim any size: beyond the limits nothing is decoded (and
// nothing allocated for it), within them the picture decodes as before.
TEST(JpegLimits, ClaimedSizesBeyondTheLimitsAreRefused) {
  struct Case { const char* what; bool progressive; int w, h; bool decodes; };
  const Case cases[] = {
      {"as made", false, 32, 24, true},
      {"as made, progressive", true, 32, 24, true},
      {"progressive, 40000 x 40000", true, 40000, 40000, false},
      {"baseline, 40000 x 40000", false, 40000, 40000, false},
      {"one side beyond", false, 20000, 10, false},
      {"too many pixels", true, 16000, 16000, false},
  };
  for (const auto& c : cases) {
    std::string bytes = ClaimingJpeg(c.progressive, c.w, c.h);
    platform::JpegView v = platform::DecodeJpegTopLeft(bytes, QSize(700, 524));
    EXPECT_EQ(v.ok, c.decodes) << c.what;
    if (c.decodes) {
      EXPECT_EQ(v.fullSize, QSize(c.w, c.h)) << c.what;
    } else {
      EXPECT_TRUE(platform::DecodePicture(bytes).isNull()) << c.what;
    }
  }
  EXPECT_FALSE(platform::PictureSizeAllowed(QSize(0, 10)));
  EXPECT_TRUE(platform::PictureSizeAllowed(QSize(1920, 1080)));
}

namespace {
std::string Gradient(int w, int h) {
  testsupport::TempDir dir;
  std::string path = dir.File("g.jpg");
  EXPECT_EQ(testsupport::Run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "gradient:red-blue",
                              "-quality", "95", path}),
            0);
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}
// Colours changing across as well as down.
std::string Plasma(int seed) {
  testsupport::TempDir dir;
  std::string path = dir.File("p.jpg");
  EXPECT_EQ(testsupport::Run({"convert", "-size", "64x48", "plasma:fractal", "-seed", std::to_string(seed), "-quality",
                              "90", path}),
            0);
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}
bool Bluish(const QColor& c) { return c.isValid() && c.blue() > 200 && c.red() < 60; }
}  // namespace

// The bottom-left pixel is decoded only when the background around the
// picture shows; otherwise it is there on request.
TEST(JpegDecode, BottomLeftOnlyWhenTheBackgroundShows) {
  const std::string g = Gradient(64, 48);  // red at the top, blue at the bottom
  struct Case { QSize limit; bool known; };
  const Case cases[] = {{{32, 24}, false}, {{64, 24}, false}, {{100, 24}, true}, {{32, 100}, true}, {{64, 48}, true}};
  for (const auto& c : cases) {
    platform::JpegView v = platform::DecodeJpegTopLeft(g, c.limit);
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.fullSize, QSize(64, 48));
    EXPECT_EQ(v.bottomLeft.isValid(), c.known) << c.limit.width() << "x" << c.limit.height();
    if (c.known) {
      EXPECT_TRUE(Bluish(v.bottomLeft));
    }
  }
  EXPECT_TRUE(Bluish(platform::BottomLeftPixel(g)));
  EXPECT_FALSE(platform::BottomLeftPixel("not a picture").isValid());
}

// Decoding while a writer thread delivers the bytes in pieces gives the same
// picture as decoding them from memory; a writer that stops early leaves the
// caller a failed feed to see.
TEST(JpegDecode, FromBytesAsTheyArrive) {
  const std::string g = Gradient(300, 200);
  const platform::JpegView whole = platform::DecodeJpegTopLeft(g, QSize(120, 90));
  ASSERT_TRUE(whole.ok);
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, g.size()}) {
    for (bool complete : {true, false}) {
      platform::GrowingBuffer feed(g.size());
      std::thread writer([&] {
        size_t end = complete ? g.size() : g.size() / 3;
        for (size_t at = 0; at < end; at += piece) feed.Write(g.data() + at, std::min(piece, end - at));
        feed.Finish(complete);
      });
      platform::JpegView v = platform::DecodeJpegTopLeft(feed, QSize(120, 90));
      writer.join();
      EXPECT_EQ(feed.Ok(), complete);
      if (complete) {
        ASSERT_TRUE(v.ok) << piece;
        EXPECT_EQ(v.visible, whole.visible) << piece;
        EXPECT_EQ(feed.Take(), g);
      }
    }
  }
  platform::GrowingBuffer small(4);
  EXPECT_EQ(small.Write("12345", 5), 0u);  // beyond its capacity: refused
}

// A view narrower than the picture's blocks: the decoder gives whole blocks
// and the visible part is their first columns, pixel for pixel those of the
// whole picture, and outlives the decoding.
TEST(JpegDecode, ANarrowViewShowsTheFirstColumnsOfTheWholePicture) {
  const std::string g = Plasma(3);
  const QImage whole = platform::DecodeJpegTopLeft(g, QSize(64, 48)).visible;
  for (QSize limit : {QSize(30, 20), QSize(17, 48), QSize(1, 1)}) {
    QImage part = platform::DecodeJpegTopLeft(g, limit).visible;
    ASSERT_EQ(part.size(), limit);
    for (int y = 0; y < limit.height(); ++y)
      for (int x = 0; x < limit.width(); ++x) ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    part.setPixel(0, 0, 0xFF00FF00);  // a copy of its own once written
    EXPECT_EQ(part.pixel(0, 0), 0xFF00FF00u);
  }
}

// Decoded pictures reuse the memory of pictures that are gone: one still
// shown, or a copy of it still held, keeps its pixels however many pictures
// are decoded and dropped meanwhile, and a picture decoded into reused memory
// is the same as one decoded into fresh memory.
TEST(JpegDecode, PicturesReusingMemoryKeepTheirOwnPixels) {
  const std::string plasma = Plasma(5);
  const std::string gradient = Gradient(64, 48);
  for (QSize limit : {QSize(64, 48), QSize(30, 40)}) {  // rows as wide as the picture's blocks, and narrower
    const QImage plasmaPixels = platform::DecodeJpegTopLeft(plasma, limit).visible.copy();
    const QImage gradientPixels = platform::DecodeJpegTopLeft(gradient, limit).visible.copy();
    ASSERT_FALSE(plasmaPixels.isNull());
    ASSERT_NE(plasmaPixels, gradientPixels);
    QImage shown = platform::DecodeJpegTopLeft(plasma, limit).visible;
    QImage held;
    {
      QImage other = platform::DecodeJpegTopLeft(plasma, limit).visible;
      held = other;  // a copy outliving the picture it came from
    }
    for (int round = 0; round < 6; ++round) {
      const std::string& bytes = round % 2 ? plasma : gradient;
      const QImage& expected = round % 2 ? plasmaPixels : gradientPixels;
      EXPECT_EQ(platform::DecodeJpegTopLeft(bytes, limit).visible, expected) << round;
    }
    EXPECT_EQ(shown, plasmaPixels);
    EXPECT_EQ(held, plasmaPixels);
  }
}
