// Key encodings and node edits of the multi-tag index file.
#include "dbase/tzndxlow.h"

#include <algorithm>
#include <cstdio>

#include "dbase/tzutils.h"

namespace dbase::mdx {

// Byte 0 is 52 plus the decimal exponent, byte 1 holds the sign, digit count and a set low bit,
// and the rest holds two digits per byte. "123.45" with 2 decimals gives 55, then 5 * 4 + 1 = 21,
// then 12 34 50 in hex. "0.05" has exponent 51.
std::string EncodeNumericKey(std::string_view t, int decimals) {
  uint8_t out[kNumericKeyLength] = {};
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  while (i < t.size() && (t[i] == ' ' || t[i] == '0')) ++i;
  int exponent = 52;
  bool point = false;
  if (i < t.size() && t[i] == '.') {
    point = true;
    ++i;
    size_t zeros = 0;
    while (i + zeros < t.size() && t[i + zeros] == '0') ++zeros;
    if (i + zeros < t.size() && t[i + zeros] >= '1' && t[i + zeros] <= '9') {
      exponent -= int(zeros);
      i += zeros;
    }
  }
  int digits = 0, trailingZeros = 0;
  for (; i < t.size() && digits < 20; ++i) {
    char c = t[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    const uint8_t d = uint8_t(c - '0');
    out[2 + digits / 2] |= digits % 2 == 0 ? uint8_t(d << 4) : d;
    ++digits;
    trailingZeros = d == 0 ? trailingZeros + 1 : 0;
    if (!point) ++exponent;
  }
  int count;
  // Trailing zeros are dropped unless the decimals outnumber them, and a count of 1 to 9 is then
  // raised to 10. "100.00" has four trailing zeros, so its count goes from 1 to 10.
  if (point && decimals > trailingZeros) count = digits;
  else {
    count = digits - trailingZeros;
    if (count >= 1 && count <= 9) count = 10;
  }
  count = std::min(count, 20);
  // Zero has one fixed form without a sign, so "-0.00" and "0" give the same key.
  if (count == 0) {
    out[0] = 52;
    out[1] = 0x01;
    std::fill(out + 2, out + kNumericKeyLength, 0);
  } else {
    out[0] = uint8_t(exponent);
    out[1] = uint8_t((negative ? 0x80 : 0) | (count << 2) | 1);
  }
  return std::string(reinterpret_cast<char*>(out), kNumericKeyLength);
}

std::string NumericKeyOf(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 18);
  // NaN and values beyond 1e300 in size are indexed as zero.
  if (!(value == value) || value > 1e300 || value < -1e300) value = 0;
  return EncodeNumericKey(FixedText(value, decimals), decimals);
}

std::string DateKeyOf(double julian) {
  std::string s(8, '\0');
  uint64_t bits;
  std::memcpy(&bits, &julian, 8);
  for (int i = 0; i < 8; ++i) s[size_t(i)] = char(bits >> (8 * i));
  return s;
}

double DateOfKey(const uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(key[i]) << (8 * i);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

int CompareChar(const uint8_t* a, const uint8_t* b, int length) {
  int r = std::memcmp(a, b, size_t(length));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CompareNumeric(const uint8_t* a, const uint8_t* b) {
  const bool na = a[1] & 0x80, nb = b[1] & 0x80;
  if (na != nb) return na ? -1 : 1;
  const int ca = (a[1] >> 2) & 0x1F, cb = (b[1] >> 2) & 0x1F;
  // Zero is stored with exponent 52, above the 51 of 0.05. Treating its exponent as 0 places it
  // below the positive numbers.
  const int ea = ca == 0 ? 0 : a[0], eb = cb == 0 ? 0 : b[0];
  int r;
  if (ea == eb) {
    // The longer digit count decides how many bytes are compared. Unused digits are zero, so equal
    // numbers with different counts still match.
    const int bytes = std::min((std::max(ca, cb) + 1) / 2, 10);
    r = std::memcmp(a + 2, b + 2, size_t(bytes));
    r = r < 0 ? -1 : r > 0 ? 1 : 0;
  } else {
    r = ea > eb ? 1 : -1;
  }
  return na ? -r : r;
}

int CompareDate(const uint8_t* a, const uint8_t* b) {
  double x = DateOfKey(a), y = DateOfKey(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int CompareKeys(char type, const uint8_t* a, const uint8_t* b, int length) {
  if (type == 'N') return CompareNumeric(a, b);
  if (type == 'D') return CompareDate(a, b);
  return CompareChar(a, b, length);
}

void Node::InsertAt(int pos, uint32_t number, const uint8_t* key, int keyLength) {
  const int n = Count();
  uint8_t* from = Entry(pos);
  // The extra 4 bytes are the last pointer, which has no key. The caller must ensure that there is
  // room for one more entry.
  const size_t tail = size_t(n - pos) * size_t(entryLength) + 4;
  std::memmove(from + entryLength, from, tail);
  std::memset(from, 0, size_t(entryLength));
  Put32(from, number);
  std::memcpy(from + 4, key, size_t(keyLength));
  SetCount(n + 1);
}

void Node::RemoveAt(int pos) {
  const int n = Count();
  uint8_t* at = Entry(pos);
  const size_t tail = size_t(n - pos - 1) * size_t(entryLength) + 4;
  std::memmove(at, at + entryLength, tail);
  // The old pointer slot: its 4 bytes always lie inside the node.
  std::memset(Entry(n), 0, 4);
  SetCount(n - 1);
}

}  // namespace dbase::mdx
