// The SWF rectangle reader; the byte layout is in swfheader.h.
#include "media/formats/swfheader.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "base/byteorder.h"

namespace media {

namespace {

// Output grows as it is produced, up to `limit`: a movie claiming much but
// holding little costs what it holds.
constexpr size_t kFirstChunk = 64 * 1024;

void Grow(std::string& out, size_t limit) { out.resize(std::min(limit, std::max(kFirstChunk, out.size() * 2))); }

// zlib output of the first `limit` bytes only.
std::string InflateStart(std::string_view in, size_t limit) {
  std::string out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT32_MAX));
  size_t used = 0;
  // Each call either fills the output, consumes input or fails, so the loop
  // ends within the input's length.
  int rc = Z_OK;
  while (rc == Z_OK && used < limit) {
    if (used == out.size()) Grow(out, limit);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    z.avail_out = static_cast<uInt>(out.size() - used);
    rc = inflate(&z, Z_SYNC_FLUSH);
    used = out.size() - z.avail_out;
  }
  out.resize(used);
  inflateEnd(&z);
  return out;
}

// LZMA output of the first `limit` bytes. The movie gives the five property
// bytes but not the header the stand-alone LZMA format expects, so one is put
// together: properties, then "size unknown". The decoder allocates the whole
// dictionary at once, so its size is lowered to what the output can refer
// back to: at most `limit` bytes, at most the movie's declared length, at
// least 4 KiB.
std::string LzmaStart(std::string_view props, std::string_view data, size_t limit, size_t declared) {
  if (props.size() < 5) return {};
  uint32_t dict = 0;
  for (int i = 4; i >= 1; --i) dict = (dict << 8) | static_cast<uint8_t>(props[static_cast<size_t>(i)]);
  dict = static_cast<uint32_t>(std::min<uint64_t>(dict, std::max<uint64_t>(std::min(limit, declared), 4096)));
  std::string in;
  in.reserve(13 + data.size());
  in.push_back(props[0]);
  for (int i = 0; i < 4; ++i) in.push_back(static_cast<char>(dict >> (8 * i)));
  in.append(8, '\xFF');
  in.append(data);
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&s, kMaxMovieBody + (16u << 20)) != LZMA_OK) return {};
  std::string out;
  s.next_in = reinterpret_cast<const uint8_t*>(in.data());
  s.avail_in = in.size();
  size_t used = 0;
  lzma_ret rc = LZMA_OK;
  while (rc == LZMA_OK && used < limit) {
    if (used == out.size()) Grow(out, limit);
    s.next_out = reinterpret_cast<uint8_t*>(out.data() + used);
    s.avail_out = out.size() - used;
    size_t before = s.avail_in + s.avail_out;
    rc = lzma_code(&s, LZMA_FINISH);
    used = out.size() - s.avail_out;
    if (s.avail_in + s.avail_out == before) break;  // no progress: truncated input
  }
  out.resize(used);
  lzma_end(&s);
  return out;
}

// Reads Nbits bits from `index` on as an unsigned number.
uint32_t Field(const std::string& bits, int index, int nbits) {
  uint32_t v = 0;
  for (int i = 0; i < nbits; ++i) v = (v << 1) | (BitInString(bits, index + i) ? 1u : 0u);
  return v;
}

// The same field as the SWF format defines it: signed, two's complement.
int32_t SignedField(const std::string& bits, int index, int nbits) {
  if (nbits <= 0) return 0;
  uint32_t v = Field(bits, index, nbits);
  if (nbits < 32 && (v & (1u << (nbits - 1)))) v |= ~((1u << nbits) - 1);
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<std::string> MovieBody(std::string_view movie, size_t limit) {
  if (movie.size() < 8) return std::nullopt;
  limit = std::min(limit, kMaxMovieBody);
  std::string_view sig = movie.substr(0, 3);
  if (sig == "FWS") return std::string(movie.substr(8, limit));
  if (sig == "CWS") return InflateStart(movie.substr(8), limit);
  if (sig == "ZWS" && movie.size() >= 17) {
    uint32_t length = 0;
    for (int i = 7; i >= 4; --i) length = (length << 8) | static_cast<uint8_t>(movie[static_cast<size_t>(i)]);
    return LzmaStart(movie.substr(12, 5), movie.substr(17), limit, length > 8 ? length - 8 : 0);
  }
  return std::nullopt;
}

bool HeaderBits(std::string_view movie, std::string& bits) {
  bits.clear();
  auto body = MovieBody(movie, kSwfRectBytes);
  if (!body || body->empty()) return false;
  bits = std::move(*body);
  size_t need = (5 + 4 * static_cast<size_t>(BitLenth(bits)) + 7) / 8;
  return bits.size() >= need;
}

bool LoadHeader(const std::string& path, std::string& bits) {
  bits.clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  // A compressed header never needs more than a few hundred input bytes for
  // seventeen output bytes, unless the compressor padded it; 64 KiB is ample
  // and bounds what a huge or endless file costs.
  std::string start(64 * 1024, '\0');
  f.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<size_t>(f.gcount()));
  return HeaderBits(start, bits);
}

int BitLenth(const std::string& bits) { return bits.empty() ? 0 : static_cast<uint8_t>(bits[0]) >> 3; }

bool IsBitSet(uint8_t value, int bit) { return bit >= 0 && bit < 8 && ((value >> bit) & 1u) != 0; }

bool BitInString(const std::string& bits, int index) {
  if (index < 0 || static_cast<size_t>(index / 8) >= bits.size()) return false;
  return IsBitSet(static_cast<uint8_t>(bits[static_cast<size_t>(index / 8)]), 7 - index % 8);
}

uint32_t BitOn(uint32_t value, int bit) { return bit >= 0 && bit < 32 ? value | (1u << bit) : value; }

uint8_t BitOff(uint8_t value, int bit) {
  return bit >= 0 && bit < 8 ? static_cast<uint8_t>(value & ~(1u << bit)) : value;
}

int MovieWidth(const std::string& bits) {
  int n = BitLenth(bits);
  return SignedField(bits, 5 + n, n) / 20;
}

int MovieHeight(const std::string& bits) {
  int n = BitLenth(bits);
  return SignedField(bits, 5 + 3 * n, n) / 20;
}

}  // namespace media

namespace media {

namespace {

// A cursor over the movie body with a sticky failure flag.
struct Reader {
  std::string_view b;
  size_t at = 0;
  bool ok = true;
  uint32_t U8() {
    if (at + 1 > b.size()) return ok = false, 0;
    return static_cast<uint8_t>(b[at++]);
  }
  uint32_t U16() {
    const uint8_t b[2] = {uint8_t(U8()), uint8_t(U8())};
    return base::Le16(b);
  }
  uint32_t U32() {
    const uint8_t b[4] = {uint8_t(U8()), uint8_t(U8()), uint8_t(U8()), uint8_t(U8())};
    return base::Le32(b);
  }
  std::string_view Take(size_t n) {
    if (n > b.size() - std::min(at, b.size())) {
      ok = false;
      return {};
    }
    std::string_view v = b.substr(at, n);
    at += n;
    return v;
  }
};

// True when the action list holds a Stop (0x07) before its end.
bool HasStop(std::string_view actions) {
  Reader r{actions};
  while (r.ok) {
    uint32_t code = r.U8();
    if (!r.ok || code == 0) return false;
    if (code == 0x07) return true;
    if (code & 0x80) r.Take(r.U16());
  }
  return false;
}

}  // namespace

SwfTimeline ReadTimeline(std::string_view movie) {
  SwfTimeline t;
  auto body = MovieBody(movie, kMaxMovieBody);
  if (!body || body->empty()) return t;
  Reader r{*body};
  size_t rectBytes = (5 + 4 * static_cast<size_t>(static_cast<uint8_t>((*body)[0]) >> 3) + 7) / 8;
  r.Take(rectBytes);
  uint32_t rate = r.U16();
  t.frameRate = (rate >> 8) + (rate & 0xFF) / 256.0;
  t.frameCount = static_cast<int>(r.U16());
  if (!r.ok) return t;
  t.ok = true;
  int frame = 1;
  bool stopHere = false;
  while (r.ok && r.at < r.b.size()) {
    uint32_t head = r.U16();
    uint32_t code = head >> 6, length = head & 0x3F;
    if (length == 0x3F) length = r.U32();
    std::string_view data = r.Take(length);
    if (!r.ok || code == 0) break;
    if (code == 12 && !stopHere && HasStop(data)) stopHere = true;
    if (code == 1) {
      if (stopHere) {
        t.stopFrame = frame;
        break;
      }
      ++frame;
    }
  }
  return t;
}

}  // namespace media
