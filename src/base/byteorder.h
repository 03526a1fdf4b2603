// Fixed-size integer fields of the binary formats the engine reads and
// writes: little-endian (ZIP, DBF, index and memo files, BIFF records, SWF,
// RVF's sized blocks) and the big-endian block numbers of FoxPro memos.
//
// Readers take a pointer to at least as many bytes as the field holds: the
// caller checks the bounds (a cursor's Need, a record's length) first.
#pragma once

#include <cstdint>
#include <string>

namespace base {

inline uint16_t Le16(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Le32(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t Le64(const void* at) {
  return Le32(at) | uint64_t{Le32(static_cast<const unsigned char*>(at) + 4)} << 32;
}
inline uint16_t Be16(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t Be32(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline void PutLe16(void* at, uint16_t v) {
  auto* p = static_cast<unsigned char*>(at);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLe32(void* at, uint32_t v) {
  auto* p = static_cast<unsigned char*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutLe64(void* at, uint64_t v) {
  PutLe32(at, static_cast<uint32_t>(v));
  PutLe32(static_cast<unsigned char*>(at) + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutBe32(void* at, uint32_t v) {
  auto* p = static_cast<unsigned char*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// The field appended to a record being built.
inline void AppendLe16(std::string& out, uint16_t v) {
  char b[2];
  PutLe16(b, v);
  out.append(b, 2);
}
inline void AppendLe32(std::string& out, uint32_t v) {
  char b[4];
  PutLe32(b, v);
  out.append(b, 4);
}
inline void AppendLe64(std::string& out, uint64_t v) {
  char b[8];
  PutLe64(b, v);
  out.append(b, 8);
}

}  // namespace base
