// The one way this program saves a whole file.
//
// The new bytes go into a temporary file in the same folder (so the rename
// stays on one file system), which is flushed to the disk and renamed over
// the old file; then the folder itself is flushed, so that after a crash the
// name points either at all of the old bytes or at all of the new ones.
// Until Commit succeeds the old file is untouched, and a saver that is
// dropped or fails removes its temporary file.
//
// The saved file keeps the old file's permission bits; a new file gets the
// usual ones (0666 less the process's umask), not a temporary file's 0600,
// unless the saver is given others: a file that holds a login is made 0600
// from its first byte.
#pragma once

#include <string>
#include <string_view>

namespace base {

class FileSaver {
 public:
  // Creates the temporary file beside `path`; IsOpen() tells whether that
  // worked. It has `newFileMode` less the umask, which the file keeps when
  // `path` did not exist before.
  explicit FileSaver(std::string path, unsigned newFileMode = 0666);
  ~FileSaver();
  FileSaver(const FileSaver&) = delete;
  FileSaver& operator=(const FileSaver&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // For writers that need a path of their own (a library that opens the file
  // itself): they write here, then Commit renames it into place.
  const std::string& TempPath() const { return temp_; }
  bool Write(std::string_view bytes);
  // Flushes, sets the permission bits, renames over the target and flushes
  // the folder. After a failure the target holds what it held before.
  bool Commit();
  // errno of the first failure, 0 when nothing failed.
  int Error() const { return error_; }

 private:
  bool Fail(int error);

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

// Saves `bytes` as the whole of `path` through a FileSaver. `error`, when
// given, receives the errno of a failure.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes, int* error = nullptr);

}  // namespace base
