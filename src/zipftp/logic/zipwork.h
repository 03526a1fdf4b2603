// The ZIP widget's archive work over libzip, without Qt: create an archive,
// open one, add a folder with its tree or single files, delete entries by
// their exact stored names, and list the entries.
//
// Rules this module keeps:
//  1. Every change is one libzip session: open, change, close. libzip writes
//     the whole new archive into a temporary file beside the old one and
//     renames it over the old one only when all of it was written. A change
//     that fails (a file that cannot be read, a full disk, a folder that may
//     not be written) therefore leaves the reader's archive as it was.
//  2. An archive left without entries is written as an empty archive (the
//     22-byte end record alone) through a temporary file and a rename; libzip
//     would remove the file instead.
//  3. A password encrypts every entry added while it is set with WinZip
//     AES-256, the strongest method libzip writes. Entries already in the
//     archive keep their own method and bytes.
//  4. Level 0 stores entries; 1 to 9 deflate at that level.
//  5. Delete touches only entries whose stored name equals a given name byte
//     for byte: no wildcard, no prefix, no letter-case folding.
//  6. Names are stored as UTF-8 with the general-purpose flag that says so.
//
// Every operation returns the message for the reader, empty on success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zipftp {

// One file entry of the archive as the list shows it.
struct ZipRow {
  std::string storedName;  // the exact name in the archive ("docs/a.txt")
  std::string name;        // its file-name part ("a.txt")
  std::string path;        // its folder part with the trailing "/" ("docs/"; "" for none)
  bool encrypted = false;
  // The entry's MS-DOS date and time as stored (0 when not set or before 1980).
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  uint64_t size = 0;    // uncompressed bytes
  uint64_t packed = 0;  // compressed bytes, encryption header included
  int ratio = 0;        // percent saved, rounded half to even (0 for an empty entry)
};

// The list's "Name" text: the file name, with "*" after it when encrypted.
std::string ListName(const ZipRow& row);

class ZipWork {
 public:
  // Replaces whatever is at `path` with an empty archive and opens it.
  std::string Create(const std::string& path, int level, const std::string& password);
  // Opens the existing archive at `path`. With a password and encrypted
  // entries, the password must open the smallest of them.
  std::string Open(const std::string& path, int level, const std::string& password);
  void Close();

  bool IsOpen() const { return open_; }
  const std::string& Path() const { return path_; }

  // Adds `folder` and its whole tree under names that begin with the
  // folder's own name. Links to folders are not followed.
  std::string AddFolder(const std::string& folder);
  // Adds each file under its bare name, replacing an entry of that name.
  std::string AddFiles(const std::vector<std::string>& files);
  // Deletes the entries with exactly these stored names.
  std::string Delete(const std::vector<std::string>& storedNames);
  // The file entries in archive order; folder entries are left out.
  std::string List(std::vector<ZipRow>& rows) const;

 private:
  struct Item {
    std::string name;     // stored name; a folder's ends in "/"
    std::string source;   // the file on disk ("" for a folder)
  };
  std::string AddItems(const std::vector<Item>& items);

  bool open_ = false;
  std::string path_;
  std::string password_;
  int level_ = 9;
};

}  // namespace zipftp
