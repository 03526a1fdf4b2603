// The Flash popup's size, read from the movie's own header.
//
// SWF file header (all offsets from the start of the file, little-endian):
//
//   OFFSET SIZE DESCRIPTION
//   0      3    signature: "FWS" plain, "CWS" zlib from offset 8 on,
//               "ZWS" LZMA from offset 12 on
//   3      1    version (not read)
//   4      4    length of the whole movie, uncompressed (not read)
//   8      ...  "FWS": the frame-size rectangle and the rest of the movie
//               "CWS": a zlib stream whose output starts with the rectangle
//   8      4    "ZWS": length of the compressed data (not read)
//   12     5    "ZWS": LZMA properties (lc/lp/pb byte, dictionary size)
//   17     ...  "ZWS": raw LZMA data whose output starts with the rectangle
//
// The frame-size rectangle is a bit field read from the most significant bit
// of each byte on: Nbits (5 bits, unsigned), then Xmin, Xmax, Ymin, Ymax of
// Nbits bits each (signed, two's complement), in twips (1/20 pixel).
// 17 bytes hold the largest rectangle (5 + 4 x 31 bits): the reader takes
// that block as a byte string (the "bit string") and the accessors below
// work on it, never past its end.
//
// A compressed movie has its first 17 bytes inflated before the rectangle is
// read; nothing beyond them is decompressed, so a large or hostile movie costs
// no more than its first block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace media {

inline constexpr size_t kSwfRectBytes = 17;

// The bit string of a movie held in memory: up to 17 bytes of the
// rectangle, inflated when the movie is compressed. False when the bytes
// are too short for a header, the signature is unknown, or the inflated
// block does not hold the whole rectangle that Nbits announces; `bits`
// then keeps what could be read.
bool HeaderBits(std::string_view movie, std::string& bits);

// Reads the start of the file (shared for reading) and hands it to
// HeaderBits; the file is closed again on every path.
bool LoadHeader(const std::string& path, std::string& bits);

// The movie from offset 8 on, inflated when it is compressed, cut at
// `limit` bytes (and at kMaxMovieBody); nothing for an unknown signature.
inline constexpr size_t kMaxMovieBody = 64u << 20;
std::optional<std::string> MovieBody(std::string_view movie, size_t limit);

// The root timeline as far as the Flash popup needs it: the frame rate and
// count from the header, and the first frame whose actions hold a Stop (the
// movie stops there; 0 when it loops without end). Actions are not run, so a
// Stop behind a condition counts as well.
//
//   after the rectangle: u16 frame rate (8.8 fixed point), u16 frame count,
//   then tags: u16 (code << 6 | length), a u32 length when it reads 0x3F;
//   code 0 End, 1 ShowFrame, 12 DoAction (action codes; >= 0x80 take a
//   u16 length; 0x07 Stop; 0x00 ends the list)
struct SwfTimeline {
  bool ok = false;
  double frameRate = 0;
  int frameCount = 0;
  int stopFrame = 0;
};
SwfTimeline ReadTimeline(std::string_view movie);

// Nbits: the first byte shifted right by 3 (0 for an empty string).
int BitLenth(const std::string& bits);
// Bit `index` (0 = the most significant bit of the first byte); a bit past
// the end of the string reads as 0.
bool BitInString(const std::string& bits, int index);
bool IsBitSet(uint8_t value, int bit);
uint32_t BitOn(uint32_t value, int bit);
uint8_t BitOff(uint8_t value, int bit);

// Xmax / 20 and Ymax / 20 in pixels, truncated toward zero.
int MovieWidth(const std::string& bits);
int MovieHeight(const std::string& bits);

}  // namespace media
