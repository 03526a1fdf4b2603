// The ZIP widget's own reading of a reader's archive: the end records and the
// central directory, entry by entry, so that one bad entry costs only itself.
// The records are laid out in platform/zipformat.h; what this reader adds:
//
// End of central directory: the last 22 bytes before a comment of at most
// 65,535 bytes; the last signature whose comment length reaches the file's
// end (or falls short of it) is taken.
//
// Extra fields of a directory header (id 2, length 2, data):
//   0x0001 zip64: the 8-byte values that stand for 0xFFFFFFFF, in the order
//          uncompressed size, compressed size, local header offset
//   0x7075 Info-ZIP UTF-8 name: version 1 (1), CRC-32 of the stored name (4),
//          the name in UTF-8 (the rest); taken only when the CRC matches
//   0x9901 AES: version (2), "AE" (2), strength 1/2/3 = 128/192/256 bits (1),
//          real method (2)
//
// Names: with flag bit 11 they are UTF-8; else the UTF-8 name field above;
// else text that is valid UTF-8 is taken as such, anything else as code page
// 437, as the DOS tools wrote it. The stored bytes are kept beside the shown
// text: two different stored names may show alike.
//
// What makes an entry unreadable (it is left out and named in `problems`):
// a size or offset of 0xFFFFFFFF without its 64-bit value. A name flagged as
// UTF-8 that is not is shown with U+FFFD for each bad sequence and named in
// `problems` too, but its entry stays in the list. A header that is cut off
// or is no header ends the directory there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class FileReader;
}

namespace zipftp {

enum class Encryption { None, Traditional, Aes128, Aes192, Aes256, Other };

// One entry of the archive as the list shows it.
struct ZipRow {
  uint64_t index = 0;       // its place in the central directory, from 0
  std::string storedName;   // the name's bytes exactly as stored
  std::string name;         // its file-name part, UTF-8 ("a.txt")
  std::string path;         // its folder part with the trailing "/", UTF-8 ("docs/"; "" for none)
  Encryption encryption = Encryption::None;
  bool encrypted = false;
  // The entry's MS-DOS date and time as stored.
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  uint64_t size = 0;    // uncompressed bytes
  uint64_t stored = 0;  // bytes of data in the archive, the password's own bytes included
  uint64_t packed = 0;  // compressed bytes, without the password's own bytes
  std::string ratio;    // percent saved, as CompressionRatio gives it ("0%")
};

// What the directory says of an entry (folders too) that its local header
// must repeat for the entry to be copied as it stands into a new archive.
struct DirectoryEntry {
  uint64_t index = 0;
  std::string storedName;
  std::string shown;  // UTF-8, for messages
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t packed = 0;       // compressed bytes, the password's own included
  uint64_t size = 0;
  int64_t localAt = 0;       // the local header's real position in the file
};

struct ZipListing {
  std::vector<ZipRow> rows;           // file entries in directory order; folders are left out
  std::vector<DirectoryEntry> entries;  // every readable entry, folders included
  std::vector<std::string> problems;  // one sentence each, UTF-8
  // The method of the first encrypted entry, None when none is encrypted.
  Encryption firstEncryption = Encryption::None;
};

// `n` bytes at `at` into `out`; false when the file does not hold them.
using ReadAt = std::function<bool(int64_t at, size_t n, std::string& out)>;

// Reads from an open file, exactly the bytes asked for.
ReadAt FileReadAt(const platform::FileReader& file);

// Reads the directory of an archive of `fileSize` bytes. Returns "" or, when
// no entry can be read at all, why (UTF-8).
std::string ReadZipListing(int64_t fileSize, const ReadAt& readAt, ZipListing& out);
// The same for the file at `path`; when the file cannot be read,
// `systemError` is its errno and the text is empty.
std::string ReadZipListingFile(const std::string& path, ZipListing& out, int& systemError);

// The first of `entries` outside `leaving` whose local header does not say
// what the directory says of it: its signature, name, method, and (unless
// its flag says they follow the data, where the descriptor must say them)
// checksum and sizes. A ZIP writer copying the entry would write one of the
// two accounts and keep bytes that fit the other. nullptr when all agree.
const DirectoryEntry* DisagreeingEntry(const std::vector<DirectoryEntry>& entries,
                                       const std::vector<uint64_t>& leaving, const ReadAt& readAt);

// The percentage saved, with its "%", as unzip -v shows it: rounded to tenths
// of a percent and then to whole percents, halves away from zero; "0%" for an
// empty entry; below 0 when the entry grew. Worked out in 128 bits, so a huge
// or lying size is shown as it is, never cut short.
std::string CompressionRatio(uint64_t size, uint64_t packed);

// The bytes an entry's password method adds to its data (12 for the
// traditional method; salt, check value and code for AES).
uint64_t EncryptionOverhead(Encryption method);

// The list's "Name" text: the file name, with "*" after it when encrypted.
std::string ListName(const ZipRow& row);

}  // namespace zipftp
