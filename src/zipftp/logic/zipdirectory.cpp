// The ZIP widget's reading of an archive's directory; the bytes and the rules
// are in zipdirectory.h and platform/zipformat.h.
#include "zipftp/logic/zipdirectory.h"

#include <zlib.h>

#include <algorithm>

#include "base/oem437.h"
#include "base/utf8.h"
#include "platform/base/files.h"
#include "platform/base/zipformat.h"

namespace zipftp {
namespace zf = platform::zipformat;

namespace {

constexpr uint16_t kFlagUtf8 = 1 << 11;
// This method number says only that the data is AES; the key length stands in the entry's
// kExtraAes field.
constexpr uint16_t kMethodAes = 99;
constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraUnicodeName = 0x7075;
constexpr uint16_t kExtraAes = 0x9901;
// A 32-bit size or offset with this value has overflowed, and the real one is in the zip64 extra
// field.
constexpr uint32_t kUnset32 = 0xFFFFFFFF;
// The end record gives its comment's length in 16 bits, so no comment can be longer.
constexpr int kMaxCommentBytes = 65535;
// A directory is read whole; one this large is not a reader's archive.
constexpr uint64_t kMaxDirectoryBytes = uint64_t{256} << 20;

// Unsigned bytes keep values from 0x80 up positive when numbers are put together from them. The
// place is not checked; callers make sure that enough bytes follow it.
const unsigned char* U(const std::string& s, size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + at;
}


// `text` as UTF-8 with every malformed sequence (an overlong form, a
// surrogate, a code past U+10FFFF, a cut-off sequence) replaced by U+FFFD, one
// per byte that cannot start or continue a sequence. False when anything was
// replaced.
bool CleanUtf8(const std::string& text, std::string& out) {
  out.clear();
  bool valid = true;
  for (size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::DecodeUtf8(text, at);
    if (c.valid) {
      out.append(text, at, c.size);
    } else {
      base::AppendUtf8(out, 0xFFFD);
      valid = false;
    }
    // Malformed input moves on by c.size too, so the loop relies on DecodeUtf8 reporting at least
    // one byte.
    at += c.size;
  }
  return valid;
}

std::string Oem437ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char b : text) base::AppendUtf8(out, base::Oem437ToUnicode(b));
  return out;
}

// What ReadExtras found in one entry's extra fields. zip64 points into the directory's bytes and
// is good only while they are; hasUnicodeName tells an empty name from none; an aesStrength of 0
// means that no AES field was seen.
struct Extras {
  const unsigned char* zip64 = nullptr;
  size_t zip64Len = 0;
  std::string unicodeName;
  bool hasUnicodeName = false;
  int aesStrength = 0;
};

Extras ReadExtras(const unsigned char* x, size_t len, const std::string& storedName) {
  Extras out;
  const unsigned char* end = x + len;
  // Each field is a 2-byte id, a 2-byte length and its data. A length that runs past the end stops
  // the walk, and what was found before it is kept.
  while (end - x >= 4) {
    const uint16_t id = zf::Le16(x), size = zf::Le16(x + 2);
    const unsigned char* data = x + 4;
    if (size > end - data) break;
    if (id == kExtraZip64) {
      out.zip64 = data;
      out.zip64Len = size;
    } else if (id == kExtraUnicodeName && size >= 5 && data[0] == 1) {
      uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(storedName.data()), static_cast<uInt>(storedName.size()));
      // The field carries the checksum of the stored name it was made for. When they differ, the
      // entry was renamed without updating the field, and its name is ignored.
      if (zf::Le32(data + 1) == crc) {
        out.unicodeName.assign(reinterpret_cast<const char*>(data + 5), size - 5);
        out.hasUnicodeName = true;
      }
    } else if (id == kExtraAes && size >= 7) {
      // The strength code follows two bytes of version and two of vendor id.
      out.aesStrength = data[4];
    }
    x = data + size;
  }
  return out;
}

// The order of the tests matters: without the encrypted flag the method is not looked at, and
// strong encryption goes before AES. An AES entry with no strength field, or an unknown strength,
// becomes Other.
Encryption MethodOf(uint16_t flags, uint16_t method, int aesStrength) {
  if (!(flags & zf::kFlagEncrypted)) return Encryption::None;
  if (flags & zf::kFlagStrongEncryption) return Encryption::Other;
  if (method == kMethodAes) {
    switch (aesStrength) {
      case 1: return Encryption::Aes128;
      case 2: return Encryption::Aes192;
      case 3: return Encryption::Aes256;
      default: return Encryption::Other;
    }
  }
  return Encryption::Traditional;
}

// Any one of three signs is enough: a trailing slash, a Unix folder type in the upper half of the
// attributes (read only when the high byte of madeBy names Unix), or the DOS folder bit.
bool IsFolder(const std::string& storedName, uint16_t madeBy, uint32_t attributes) {
  if (!storedName.empty() && storedName.back() == '/') return true;
  if ((madeBy >> 8) == zf::kHostUnix && ((attributes >> 16) & zf::kUnixType) == zf::kUnixFolder) return true;
  return (attributes & zf::kDosFolder) != 0;  // in every system's low byte
}

std::string Quoted(const std::string& shown) { return "\"" + shown + "\""; }

// The end record's place: the last signature whose comment fits the file.
bool FindEnd(const std::string& tail, size_t& at) {
  if (tail.size() < static_cast<size_t>(zf::kEndSize)) return false;
  // The search runs backwards from the last place a whole end record fits. Bytes may follow the
  // comment, since its length only has to stay within the file.
  for (size_t i = tail.size() - zf::kEndSize + 1; i-- > 0;) {
    const unsigned char* p = U(tail, i);
    if (zf::Le32(p) != zf::kEndSignature) continue;
    if (i + zf::kEndSize + zf::Le16(p + 20) <= tail.size()) {
      at = i;
      return true;
    }
  }
  return false;
}

}  // namespace

// The bytes that encryption adds to an entry's data, which ReadZipListing takes off before working
// out the ratio. None and Other give 0, so their packed size stays as stored.
uint64_t EncryptionOverhead(Encryption method) {
  // AES: salt of 8, 12 or 16 bytes, a 2-byte check value, a 10-byte code.
  switch (method) {
    case Encryption::Traditional: return 12;
    case Encryption::Aes128: return 8 + 2 + 10;
    case Encryption::Aes192: return 12 + 2 + 10;
    case Encryption::Aes256: return 16 + 2 + 10;
    default: return 0;
  }
}

std::string CompressionRatio(uint64_t size, uint64_t packed) {
  if (size == 0) return "0%";
  using u128 = unsigned __int128;
  const bool grew = packed > size;
  // 128 bits are needed because the difference is multiplied by 1000 below. It is taken from the
  // larger side, and the sign is added at the end.
  const u128 diff = grew ? u128(packed) - size : u128(size) - packed;
  // Tenths of a percent, then whole percents, each rounded half away from zero.
  const u128 tenths = (diff * 1000 + size / 2) / size;
  // Rounding twice can lift a value: 10000 bytes packed to 9955 save 0.45%, which is 5 tenths and
  // then 1%. A file of 100 bytes packed to 150 gives "-50%".
  u128 percent = (tenths + 5) / 10;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(percent % 10)));
    percent /= 10;
  } while (percent != 0);
  return (grew && digits != "0" ? "-" : "") + digits + "%";
}

// The star is only in this text; row.name stays as it is in the archive.
std::string ListName(const ZipRow& row) { return row.encrypted ? row.name + "*" : row.name; }

// The returned text is for an archive that cannot be listed at all. Damage further in goes to
// out.problems while the entries read so far stay, so a caller has to look at both.
std::string ReadZipListing(int64_t fileSize, const ReadAt& readAt, ZipListing& out) {
  out = ZipListing();
  // The window has room for the longest comment and for the zip64 records in front of the end
  // record, so one read covers them.
  const int64_t tailLen = std::min<int64_t>(fileSize, zf::kEndSize + kMaxCommentBytes + zf::kZip64LocatorSize +
                                                          zf::kZip64EndSize);
  const int64_t tailAt = fileSize - tailLen;
  std::string tail;
  if (tailLen < zf::kEndSize || !readAt(tailAt, static_cast<size_t>(tailLen), tail)) return "It is too short to be a ZIP archive.";
  size_t endAt = 0;
  if (!FindEnd(tail, endAt)) return "It is damaged or is not a ZIP archive.";
  // The comment is cut off, so the tail handed to ReadEnd ends exactly with the end record.
  tail.resize(endAt + zf::kEndSize);
  zf::EndInfo end;
  if (!zf::ReadEnd(tail, tailAt, readAt, end).empty()) return "It is damaged or is not a ZIP archive.";
  // Checked before the read, because the size comes from the file and a buffer of that size would
  // be asked for.
  if (end.directorySize > kMaxDirectoryBytes) return "Its list of entries is larger than 256 MB.";
  std::string dir;
  if (!readAt(end.directoryAt, static_cast<size_t>(end.directorySize), dir)) return "It is damaged or is not a ZIP archive.";

  size_t at = 0;
  for (uint64_t index = 0; index < end.entries; ++index) {
    const std::string after = index == 0 ? "at its start" : "after entry " + std::to_string(index);
    // The subtraction cannot wrap: at moves only past entries that were found to lie wholly inside
    // dir. If entry 3 of 10 is damaged, the text says "after entry 2" and "8 entries cannot be
    // read".
    if (dir.size() - at < static_cast<size_t>(zf::kCentralSize) || zf::Le32(U(dir, at)) != zf::kCentralSignature) {
      out.problems.push_back("Its list of entries is damaged " + after + ": " +
                             std::to_string(end.entries - index) + " entries cannot be read.");
      break;
    }
    const unsigned char* h = U(dir, at);
    const size_t nameLen = zf::Le16(h + 28), extraLen = zf::Le16(h + 30), commentLen = zf::Le16(h + 32);
    if (dir.size() - at < zf::kCentralSize + nameLen + extraLen + commentLen) {
      out.problems.push_back("Its list of entries is cut short " + after + ": " +
                             std::to_string(end.entries - index) + " entries cannot be read.");
      break;
    }
    ZipRow row;
    row.index = index;
    row.storedName.assign(reinterpret_cast<const char*>(h + zf::kCentralSize), nameLen);
    const uint16_t flags = zf::Le16(h + 8), method = zf::Le16(h + 10);
    row.dosTime = zf::Le16(h + 12);
    row.dosDate = zf::Le16(h + 14);
    uint64_t packed = zf::Le32(h + 20), size = zf::Le32(h + 24), offset = zf::Le32(h + 42);
    const uint16_t madeBy = zf::Le16(h + 4);
    const uint32_t attributes = zf::Le32(h + 38);
    const Extras extras = ReadExtras(h + zf::kCentralSize + nameLen, extraLen, row.storedName);
    // The step to the next entry is taken before anything below can skip this one.
    at += zf::kCentralSize + nameLen + extraLen + commentLen;

    std::string shown;
    // The name is taken from the first source that fits: the stored bytes if flagged as UTF-8,
    // even when malformed; the Unicode extra field; the stored bytes if they happen to be valid
    // UTF-8; and last code page 437. A lone byte 0x81 is not UTF-8 and so is read as "ü".
    if (flags & kFlagUtf8) {
      if (!CleanUtf8(row.storedName, shown))
        out.problems.push_back("The name of entry " + std::to_string(index + 1) + ", " + Quoted(shown) +
                               ", is not valid UTF-8 although the entry says it is.");
    } else if (extras.hasUnicodeName && CleanUtf8(extras.unicodeName, shown)) {
    } else if (!CleanUtf8(row.storedName, shown)) {
      shown = Oem437ToUtf8(row.storedName);
    }

    // The 64-bit values stand in, in field order, for those that overflowed.
    const unsigned char* p = extras.zip64;
    const unsigned char* pEnd = p ? p + extras.zip64Len : nullptr;
    bool complete = true;
    for (uint64_t* v : {&size, &packed, &offset}) {
      // A value that did not overflow takes nothing from the field. With size and offset
      // overflowed and packed at 1000, the first 8 bytes go to size and the next 8 to offset.
      if (*v != kUnset32) continue;
      if (!p || pEnd - p < 8) {
        complete = false;
        break;
      }
      *v = zf::Le64(p);
      p += 8;
    }
    if (!complete) {
      out.problems.push_back("The entry " + Quoted(shown) +
                             " gives its size or place as 0xFFFFFFFF without the 64-bit value that should "
                             "stand for it; it cannot be read.");
      continue;
    }

    DirectoryEntry facts;
    facts.index = index;
    facts.storedName = row.storedName;
    facts.shown = shown;
    facts.flags = flags;
    facts.method = method;
    facts.crc = zf::Le32(h + 16);
    facts.packed = packed;
    facts.size = size;
    // LocalHeaderAgrees hands this place straight to ReadAt, so the shift is added here. A huge
    // 64-bit offset can turn negative, which is tested there.
    facts.localAt = static_cast<int64_t>(offset) + end.shift;
    // Folders go into entries as well, since they have local headers to compare; only rows leaves
    // them out.
    out.entries.push_back(std::move(facts));

    row.encryption = MethodOf(flags, method, extras.aesStrength);
    row.encrypted = row.encryption != Encryption::None;
    // Set once, by the first encrypted entry in directory order, which may be a folder.
    if (row.encrypted && out.firstEncryption == Encryption::None) out.firstEncryption = row.encryption;
    if (IsFolder(row.storedName, madeBy, attributes)) continue;
    // The path keeps its slash: "a/b/c.txt" gives "a/b/" and "c.txt".
    const size_t slash = shown.rfind('/');
    row.path = slash == std::string::npos ? std::string() : shown.substr(0, slash + 1);
    row.name = slash == std::string::npos ? shown : shown.substr(slash + 1);
    row.size = size;
    row.stored = packed;
    const uint64_t overhead = EncryptionOverhead(row.encryption);
    // Less the encryption's own bytes, but not below 0. An AES-256 entry of 200 bytes stored as
    // 128 counts as 100 packed and shows "50%".
    row.packed = packed > overhead ? packed - overhead : 0;
    row.ratio = CompressionRatio(row.size, row.packed);
    out.rows.push_back(std::move(row));
  }
  return {};
}

namespace {

constexpr uint32_t kDescriptorSignature = 0x08074b50;

// The 64-bit sizes of a local header's zip64 field (uncompressed, then
// compressed: both stand there whenever the field is there).
bool LocalZip64Sizes(const unsigned char* x, size_t len, uint64_t& size, uint64_t& packed) {
  const unsigned char* end = x + len;
  while (end - x >= 4) {
    const uint16_t id = zf::Le16(x), n = zf::Le16(x + 2);
    if (n > end - (x + 4)) return false;
    if (id == kExtraZip64 && n >= 16) {
      // The uncompressed size comes first here, while the header's 32-bit fields and the data
      // descriptor put the compressed size first.
      size = zf::Le64(x + 4);
      packed = zf::Le64(x + 12);
      return true;
    }
    x += 4 + n;
  }
  return false;
}

// The data descriptor after the entry's data: an optional signature, the
// checksum, then both sizes in 4 or 8 bytes each.
bool DescriptorAgrees(const DirectoryEntry& e, int64_t at, const ReadAt& readAt) {
  std::string d;
  if (!readAt(at, 4, d)) return false;
  if (zf::Le32(U(d)) == kDescriptorSignature) at += 4;
  if (!readAt(at, 12, d)) return false;
  if (zf::Le32(U(d)) != e.crc) return false;
  // The 4-byte form is tried first. Sizes over 32 bits cannot match it and fall through to the
  // 8-byte form, which needs 20 bytes with the checksum.
  if (zf::Le32(U(d, 4)) == e.packed && zf::Le32(U(d, 8)) == e.size) return true;
  return readAt(at, 20, d) && zf::Le64(U(d, 4)) == e.packed && zf::Le64(U(d, 12)) == e.size;
}

// Compares an entry's local header with what the directory says of it: method, name and descriptor
// flag, then checksum and sizes. A header that cannot be read counts as disagreeing.
bool LocalHeaderAgrees(const DirectoryEntry& e, const ReadAt& readAt) {
  std::string h;
  if (e.localAt < 0 || !readAt(e.localAt, zf::kLocalSize, h) || zf::Le32(U(h)) != zf::kLocalSignature) return false;
  const uint16_t flags = zf::Le16(U(h, 6)), method = zf::Le16(U(h, 8));
  const size_t nameLen = zf::Le16(U(h, 26)), extraLen = zf::Le16(U(h, 28));
  std::string tail;
  if (!readAt(e.localAt + zf::kLocalSize, nameLen + extraLen, tail)) return false;
  // compare also weighs the lengths, so a name that is merely the beginning of the other does not
  // pass.
  if (method != e.method || tail.compare(0, nameLen, e.storedName) != 0) return false;
  if ((flags & zf::kFlagDataDescriptor) != (e.flags & zf::kFlagDataDescriptor)) return false;
  const int64_t dataAt = e.localAt + zf::kLocalSize + static_cast<int64_t>(nameLen + extraLen);
  // With this flag the checksum and sizes are taken from behind the data, and the header's own
  // fields for them are not compared.
  if (flags & zf::kFlagDataDescriptor) return DescriptorAgrees(e, dataAt + static_cast<int64_t>(e.packed), readAt);
  uint64_t packed = zf::Le32(U(h, 18)), size = zf::Le32(U(h, 22));
  if ((packed == kUnset32 || size == kUnset32) &&
      !LocalZip64Sizes(U(tail, nameLen), extraLen, size, packed))
    return false;
  return zf::Le32(U(h, 14)) == e.crc && packed == e.packed && size == e.size;
}

}  // namespace

// Gives the first entry that disagrees, or null when none does. The pointer goes into entries and
// is good only while that vector is unchanged. Entries to pass over are named by index, not by
// position, because ReadZipListing may have left some out.
const DirectoryEntry* DisagreeingEntry(const std::vector<DirectoryEntry>& entries,
                                       const std::vector<uint64_t>& leaving, const ReadAt& readAt) {
  for (const DirectoryEntry& e : entries) {
    if (std::find(leaving.begin(), leaving.end(), e.index) != leaving.end()) continue;
    if (!LocalHeaderAgrees(e, readAt)) return &e;
  }
  return nullptr;
}

ReadAt FileReadAt(const platform::FileReader& file) {
  // The file is captured by reference, so it must outlive the returned function. The buffer has n
  // bytes even after a failed read; only the result tells.
  return [&file](int64_t at, size_t n, std::string& bytes) {
    bytes.resize(n);
    return file.ReadExactAt(at, bytes.data(), n);
  };
}

std::string ReadZipListingFile(const std::string& path, ZipListing& out, int& systemError) {
  out = ZipListing();
  systemError = 0;
  platform::FileReader file;
  // An open error also returns "", so the caller must look at systemError before taking "" for
  // success.
  if (int error = file.Open(path)) {
    systemError = error;
    return {};
  }
  if (!file.IsPlainFile()) return "It is not a file.";
  return ReadZipListing(file.Size(), FileReadAt(file), out);
}

}  // namespace zipftp
