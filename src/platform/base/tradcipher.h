// The traditional password method of ZIP archives (the 12-byte header
// before each encrypted entry's data is decrypted with the rest). Three keys
// start from fixed values and take in the password, then every plain byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Traditional PKWARE decryption. libzip updates its keys through a zlib call
// per byte; this table-driven loop is several times faster. The cipher feeds
// each plain byte back into its keys, so no two bytes can be decrypted at
// once: the loop is one chain of dependent steps, and is written so that only
// what the next byte needs lies on it (the parts of each step that depend on
// the previous keys alone are worked out beside it).
class TradCipher {
 public:
  explicit TradCipher(const std::string& password) {
    for (unsigned char c : password) Update(c);
  }
  void Decrypt(unsigned char* p, size_t n) {
    constexpr uint32_t kMul = 134775813u;
    uint32_t k0 = k0_, k1 = k1_, k2 = k2_;
    const uint32_t* t = Table().data();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t in = p[i];
      const uint32_t k0Low = (k0 ^ in) & 0xFF;  // (k0 ^ plain) = (k0 ^ in) ^ key byte
      uint32_t k1Next = k1 * kMul + 1;          // (k1 + b) * kMul + 1 = this + b * kMul
      asm("" : "+r"(k1Next));                   // kept apart, off the chain
      const uint32_t k0High = k0 >> 8, k2High = k2 >> 8, k2Low = k2 & 0xFF;
      // temp * (temp ^ 1) with temp = (k2 & 0xFFFF) | 2, both factors at once.
      const uint32_t key = (((k2 | 2) * ((k2 ^ 1) | 2)) >> 8) & 0xFF;
      p[i] = static_cast<unsigned char>(in ^ key);
      k0 = t[k0Low ^ key] ^ k0High;
      k1 = k1Next + (k0 & 0xFF) * kMul;
      k2 = t[(k1 >> 24) ^ k2Low] ^ k2High;
    }
    k0_ = k0;
    k1_ = k1;
    k2_ = k2;
  }

 private:
  static const std::array<uint32_t, 256>& Table() {
    static const std::array<uint32_t, 256> table = [] {
      std::array<uint32_t, 256> t{};
      for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
      }
      return t;
    }();
    return table;
  }
  void Update(unsigned char c) {
    const auto& t = Table();
    k0_ = t[(k0_ ^ c) & 0xFF] ^ (k0_ >> 8);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = t[(k2_ ^ (k1_ >> 24)) & 0xFF] ^ (k2_ >> 8);
  }
  uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

}  // namespace platform
