// The JPEG comment is read from the segments themselves, byte for byte.
#include <gtest/gtest.h>

#include "platform/jpegdecode.h"
#include "platform/jpegmarkers.h"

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
