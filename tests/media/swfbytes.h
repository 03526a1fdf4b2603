// Small SWF headers for the reader's tests: a rectangle of any Nbits, plain
// or compressed the way Flash tools compress a movie.
#pragma once

#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mediatest {

// The rectangle as the SWF bit field, padded to whole bytes.
inline std::string Rect(int nbits, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  std::vector<bool> bits;
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1u);
  };
  put(static_cast<uint32_t>(nbits), 5);
  for (int32_t v : {xmin, xmax, ymin, ymax}) put(static_cast<uint32_t>(v), nbits);
  std::string out((bits.size() + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
  return out;
}

inline std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A plain movie: header, rectangle, frame rate 12, one frame, End tag.
inline std::string Fws(const std::string& rect) {
  std::string body = rect + std::string("\x00\x0C\x01\x00", 4) + std::string("\x00\x00", 2);
  return "FWS" + std::string(1, '\x0A') + Le32(static_cast<uint32_t>(8 + body.size())) + body;
}

inline std::string Cws(const std::string& fws) {
  uLongf size = compressBound(fws.size() - 8);
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(fws.data() + 8), fws.size() - 8);
  z.resize(size);
  return "CWS" + fws.substr(3, 5) + z;
}

inline std::string Zws(const std::string& fws) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&s, &opt) != LZMA_OK) return {};
  std::string in = fws.substr(8), out(in.size() + 1024, '\0');
  s.next_in = reinterpret_cast<const uint8_t*>(in.data());
  s.avail_in = in.size();
  s.next_out = reinterpret_cast<uint8_t*>(out.data());
  s.avail_out = out.size();
  while (lzma_code(&s, LZMA_FINISH) == LZMA_OK) {
  }
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  // Stand-alone format: 5 property bytes, 8 size bytes, data. The movie
  // keeps the properties and the data, with the data's length before them.
  std::string data = out.substr(13);
  return "ZWS" + fws.substr(3, 5) + Le32(static_cast<uint32_t>(data.size())) + out.substr(0, 5) + data;
}

}  // namespace mediatest
