/*
 * Turns the tail of an archive into the place and size of its directory, and the directory's bytes
 * into entries. ReadEnd comes first: its directoryAt, directorySize and entries tell what to read
 * and pass to ReadDirectory, and LocalDataOffset then gives the length of an entry's local header.
 * The first two return an empty string on success, else the reason as a phrase.
 */
#include "platform/base/zipformat.h"

namespace platform::zipformat {
namespace {

// The bytes [at, at + n) of the file, from the tail when it holds them.
bool Fetch(const std::string& tail, int64_t tailAt, const ReadAt& readAt, int64_t at, size_t n, std::string& out) {
  if (at < 0) return false;
  // Only a range wholly inside the tail is copied; one that straddles its start is read whole from
  // the file.
  if (at >= tailAt && at + static_cast<int64_t>(n) <= tailAt + static_cast<int64_t>(tail.size())) {
    out.assign(tail, static_cast<size_t>(at - tailAt), n);
    return true;
  }
  return readAt && readAt(at, n, out) && out.size() == n;
}

const unsigned char* U(const std::string& s, size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

// The zip64 end record that belongs to the locator at `locatorAt`: right
// before it as every common writer puts it, or where the locator's stored
// offset says when that is where it ends.
bool FindZip64End(const std::string& tail, int64_t tailAt, const ReadAt& readAt, int64_t locatorAt,
                  uint64_t storedAt, std::string& record) {
  // The record's size field leaves out its first 12 bytes, so this place fits only a record of the
  // fixed length.
  if (Fetch(tail, tailAt, readAt, locatorAt - kZip64EndSize, kZip64EndSize, record) &&
      Le32(U(record)) == kZip64EndSignature && Le64(U(record, 4)) == kZip64EndSize - 12)
    return true;
  // A longer record is found by its stored offset, and must end exactly at the locator.
  if (storedAt < static_cast<uint64_t>(locatorAt) &&
      Fetch(tail, tailAt, readAt, static_cast<int64_t>(storedAt), kZip64EndSize, record) &&
      Le32(U(record)) == kZip64EndSignature &&
      Le64(U(record, 4)) == static_cast<uint64_t>(locatorAt) - storedAt - 12)
    return true;
  return false;
}

}  // namespace

std::string ReadEnd(const std::string& tail, int64_t tailAt, const ReadAt& readAt, EndInfo& end) {
  if (tail.size() < static_cast<size_t>(kEndSize)) return "it is too short";
  const size_t e = tail.size() - kEndSize;
  const unsigned char* eocd = U(tail, e);
  if (Le32(eocd) != kEndSignature) return "it has no end record";
  const int64_t endAt = tailAt + static_cast<int64_t>(e);
  uint64_t entries = Le16(eocd + 10);
  uint64_t size = Le32(eocd + 12);
  uint64_t stored = Le32(eocd + 16);
  int64_t directoryEnd = endAt;
  end.zip64 = false;

  const int64_t locatorAt = endAt - kZip64LocatorSize;
  std::string locator;
  if (Fetch(tail, tailAt, readAt, locatorAt, kZip64LocatorSize, locator) &&
      Le32(U(locator)) == kZip64LocatorSignature) {
    std::string record;
    if (FindZip64End(tail, tailAt, readAt, locatorAt, Le64(U(locator, 8)), record)) {
      entries = Le64(U(record, 32));
      size = Le64(U(record, 40));
      stored = Le64(U(record, 48));
      // The record itself sits between the directory and the locator.
      directoryEnd = locatorAt - static_cast<int64_t>(Le64(U(record, 4)) + 12);
      end.zip64 = true;
    } else if (entries == 0xFFFF || size == 0xFFFFFFFF || stored == 0xFFFFFFFF) {
      // Fatal only because a field holds its overflow value; otherwise the end record's own
      // numbers stand.
      return "its zip64 end record is missing";
    }
  }
  constexpr uint64_t kFar = uint64_t{1} << 62;
  // Keeps directoryAt from going negative, and stored within int64_t for the subtraction below.
  if (size > static_cast<uint64_t>(directoryEnd) || stored >= kFar) return "its directory lies outside the file";
  // Bounds the count by the directory's size, since ReadDirectory reserves room for that many
  // entries.
  if (entries > size / kCentralSize) return "its directory is shorter than its entries";
  end.directorySize = size;
  end.directoryAt = directoryEnd - static_cast<int64_t>(size);
  end.entries = entries;
  // A directory that ends at 1000 with size 200 starts at 800; a stored offset of 700 then gives
  // shift 100, the bytes put before the archive.
  end.shift = end.directoryAt - static_cast<int64_t>(stored);
  return "";
}

std::string ReadDirectory(const std::string& bytes, uint64_t count, std::vector<Entry>& entries) {
  entries.clear();
  entries.reserve(static_cast<size_t>(count));
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // at never passes the end, because whole is checked before it is added, so the subtraction
    // cannot wrap.
    if (bytes.size() - at < static_cast<size_t>(kCentralSize)) return "its directory ends early";
    const unsigned char* h = U(bytes, at);
    if (Le32(h) != kCentralSignature) return "its directory holds something else than entries";
    const size_t nameLen = Le16(h + 28), extraLen = Le16(h + 30), commentLen = Le16(h + 32);
    const size_t whole = kCentralSize + nameLen + extraLen + commentLen;
    if (bytes.size() - at < whole) return "its directory ends early";
    Entry en;
    en.name.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
    en.flags = Le16(h + 8);
    en.method = Le16(h + 10);
    en.dosTime = Le16(h + 12);
    en.crc = Le32(h + 16);
    en.compressedSize = Le32(h + 20);
    en.size = Le32(h + 24);
    en.localOffset = Le32(h + 42);
    // Zip64 values replace the 32-bit ones that overflowed, in field order.
    const unsigned char* x = h + kCentralSize + nameLen;
    const unsigned char* xEnd = x + extraLen;
    while (xEnd - x >= 4) {
      const uint16_t id = Le16(x), len = Le16(x + 2);
      const unsigned char* data = x + 4;
      // A field that claims more than is left ends the walk; the values read so far stand.
      if (len > xEnd - data) break;
      if (id == 0x0001) {
        const unsigned char* p = data;
        auto take = [&](uint64_t& v) -> bool {
          // Only overflowed fields have a zip64 value: if just localOffset is 0xFFFFFFFF, the
          // first 8 bytes belong to it.
          if (v != 0xFFFFFFFF) return true;
          if (data + len - p < 8) return false;
          v = Le64(p);
          p += 8;
          return true;
        };
        if (!take(en.size) || !take(en.compressedSize) || !take(en.localOffset))
          return "the directory entry of \"" + en.name + "\" lacks its zip64 sizes";
      }
      x = data + len;
    }
    entries.push_back(std::move(en));
    at += whole;
  }
  return "";
}

uint64_t LocalDataOffset(const unsigned char* header, size_t have) {
  // 0 means no valid header, as a true offset is at least kLocalSize. The name and extra lengths
  // come from this header, since its extra field may differ from the directory's.
  if (have < static_cast<size_t>(kLocalSize) || Le32(header) != kLocalSignature) return 0;
  return kLocalSize + static_cast<uint64_t>(Le16(header + 26)) + Le16(header + 28);
}

}  // namespace platform::zipformat
