// The ZIP widget's archive work, without Qt: create an archive, open one,
// add a folder with its tree or single files, delete the entries the reader
// picked, and list the entries. The list is read by our own directory reader
// (zipdirectory.h); changes are written by libzip.
//
// Rules this module keeps:
//  1. Every change is one libzip session: open, change, close. libzip writes
//     the whole new archive into a temporary file beside the old one and
//     renames it over the old one only when all of it was written. A change
//     that fails (a file that cannot be read, a full disk, a folder that may
//     not be written) therefore leaves the reader's archive as it was.
//  2. An archive left without entries is written as an empty archive (the
//     22-byte end record alone) through base::ReplaceWholeFile; libzip would
//     remove the file instead.
//  3. A password encrypts every entry added while it is set: with the method
//     the archive's encrypted entries already use when it has any (the
//     traditional method, or AES of their strength), else with the
//     traditional ZIP password method that every unzip tool reads. Entries
//     already in the archive keep their own method and bytes.
//  4. Level 0 stores entries; 1 to 9 deflate at that level.
//  5. Delete removes exactly the rows it is given: each names an entry by its
//     place in the directory and its stored name's bytes, and both must still
//     match, or nothing is deleted. Two entries whose names read alike, or
//     are the same, stay two rows. Every kept entry is copied byte for byte;
//     one whose local header disagrees with the directory about its name,
//     method, checksum or sizes cannot be, and then nothing is deleted.
//  6. Names are stored as UTF-8 with the general-purpose flag that says so.
//     A folder entry carries the folder's own permission bits.
//  7. An archive whose directory is damaged in part (an entry that cannot be
//     read, a name that is not what its flag says) or that libzip refuses
//     opens for reading only: the readable entries are listed, Damage() says
//     what is wrong, and Add and Delete refuse to change it.
//  8. Opening with a password checks it on the encrypted entry with the
//     fewest stored bytes: its password header first, then at most
//     kProbeBytes of its content (the whole entry, checksum included, when
//     it is that small). An entry that gives more than its size says is
//     damaged, and reading stops there.
//
// Every operation returns the message for the reader (UTF-8), empty on
// success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zipftp/logic/zipdirectory.h"

namespace zipftp {

class ZipWork {
 public:
  static constexpr uint64_t kProbeBytes = 64 * 1024;

  // Replaces whatever is at `path` with an empty archive and opens it.
  std::string Create(const std::string& path, int level, const std::string& password);
  // Opens the existing archive at `path`. When it is damaged in part it is
  // open all the same (IsOpen) and the message says what is wrong.
  std::string Open(const std::string& path, int level, const std::string& password);
  void Close();

  bool IsOpen() const { return open_; }
  const std::string& Path() const { return path_; }
  // What is wrong with the open archive; "" when nothing is.
  const std::string& Damage() const { return damage_; }

  // Adds `folder` and its whole tree under names that begin with the
  // folder's own name. Links to folders are not followed.
  std::string AddFolder(const std::string& folder);
  // Adds each file under its bare name, replacing an entry of that name.
  std::string AddFiles(const std::vector<std::string>& files);
  // Deletes exactly these rows of the last List.
  std::string Delete(const std::vector<ZipRow>& rows);
  // The file entries in archive order; folder entries are left out.
  std::string List(std::vector<ZipRow>& rows);

 private:
  struct Item {
    std::string name;     // stored name; a folder's ends in "/"
    std::string source;   // the file on disk ("" for a folder)
    uint32_t mode = 0;    // a folder's permission bits
  };
  std::string AddItems(const std::vector<Item>& items);
  // Reads the directory again and checks that libzip takes the archive;
  // sets damage_. "" or why nothing at all can be read.
  std::string Survey(ZipListing& listing);
  // "" when every entry but `rows` can be copied as it stands, else why not.
  std::string KeptEntriesCopyExactly(const std::vector<ZipRow>& rows) const;

  bool open_ = false;
  std::string path_;
  std::string password_;
  std::string damage_;
  int level_ = 9;
};

}  // namespace zipftp
