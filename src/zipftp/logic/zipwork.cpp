// The ZIP widget's archive work; the rules are numbered in zipwork.h.
#include "zipftp/logic/zipwork.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "base/numbers.h"

namespace zipftp {
namespace fs = std::filesystem;

namespace {

// End-of-central-directory record of an archive without entries:
//   OFFSET SIZE DESCRIPTION
//   0      4    signature 0x06054b50
//   4      18   disk numbers, entry counts, directory size and offset,
//                comment length: all 0
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

std::string ReasonOfSystem(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return "The file or its folder is locked or read-only.";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "There is not enough room on the disk.";
    case ENOENT:
      return "The file does not exist.";
    default:
      return std::strerror(error);
  }
}

// One sentence for the reader from libzip's error.
std::string Reason(zip_error_t* e) {
  if (zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
    return ReasonOfSystem(zip_error_code_system(e));
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
      return "It is damaged or is not a ZIP archive.";
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      return "The password is wrong.";
    case ZIP_ER_NOENT:
      return "The file does not exist.";
    case ZIP_ER_RDONLY:
      return "The file or its folder is locked or read-only.";
    default:
      return zip_error_strerror(e);
  }
}

struct ArchiveCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Opens the archive at `path`; on failure `reason` says why.
Archive OpenArchive(const std::string& path, int flags, std::string& reason) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* za = nullptr;
  // Through a file source, so that a system error keeps its errno.
  if (zip_source_t* src = zip_source_file_create(path.c_str(), 0, -1, &error)) {
    za = zip_open_from_source(src, flags, &error);
    if (!za) zip_source_free(src);
  }
  if (!za) reason = Reason(&error);
  zip_error_fini(&error);
  return Archive(za);
}

// libzip replaces the archive by a rename, which a read-only file does not
// stop: the file's own write bits are asked first, as the reader set them.
std::string WritableReason(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ReasonOfSystem(errno);
  if ((st.st_mode & 0222) == 0) return ReasonOfSystem(EROFS);
  return {};
}

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename, so the old file stays whole until the new one is.
std::string ReplaceFile(const std::string& path, const char* bytes, size_t size) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return ReasonOfSystem(errno);
  struct stat old;
  mode_t mode;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = write(fd, bytes, size) == static_cast<ssize_t>(size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  int error = errno;
  ok = (close(fd) == 0) && ok;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return ReasonOfSystem(error ? error : EIO);
  }
  return {};
}

std::string WriteEmptyArchive(const std::string& path) { return ReplaceFile(path, kEmptyArchive, sizeof kEmptyArchive); }

void ToDos(time_t mtime, uint16_t& date, uint16_t& time) {
  date = time = 0;
  struct tm tm;
  if (!localtime_r(&mtime, &tm) || tm.tm_year < 80 || tm.tm_year > 207) return;
  date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

bool IsFolderEntry(zip_t* za, zip_uint64_t index, const std::string& name) {
  if (!name.empty() && name.back() == '/') return true;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  if (opsys == ZIP_OPSYS_UNIX && S_ISDIR(attributes >> 16)) return true;
  return (attributes & 0x10) != 0;  // the MS-DOS folder attribute, in every system's low byte
}

// Reads the whole entry with the password: the check that it is the
// archive's password (AES entries also prove it with their verifier).
std::string ProbePassword(zip_t* za, zip_uint64_t index, const std::string& password) {
  zip_file_t* f = zip_fopen_index_encrypted(za, index, 0, password.c_str());
  if (!f) return Reason(zip_get_error(za));
  std::string reason;
  std::vector<char> block(65536);
  for (;;) {
    zip_int64_t n = zip_fread(f, block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      zip_error_t* e = zip_file_get_error(f);
      int code = zip_error_code_zip(e);
      // A wrong traditional password passes the one-byte check now and then
      // and shows only as a bad checksum.
      reason = code == ZIP_ER_CRC || code == ZIP_ER_ZLIB ? "The password is wrong, or the entry is damaged."
                                                         : Reason(e);
      break;
    }
  }
  zip_fclose(f);
  return reason;
}

}  // namespace

std::string ListName(const ZipRow& row) { return row.encrypted ? row.name + "*" : row.name; }

std::string ZipWork::Create(const std::string& path, int level, const std::string& password) {
  Close();
  std::string reason = WriteEmptyArchive(path);
  if (!reason.empty()) return "The archive " + path + " could not be created.\n" + reason;
  return Open(path, level, password);
}

std::string ZipWork::Open(const std::string& path, int level, const std::string& password) {
  Close();
  std::string reason;
  Archive za = OpenArchive(path, ZIP_RDONLY, reason);
  if (za && !password.empty()) {
    // The smallest encrypted entry is the cheapest to read through.
    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    zip_int64_t probe = -1;
    zip_uint64_t probeSize = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t st;
      if (zip_stat_index(za.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) ||
          st.encryption_method == ZIP_EM_NONE)
        continue;
      if (probe < 0 || st.size < probeSize) {
        probe = i;
        probeSize = st.size;
      }
    }
    if (probe >= 0) reason = ProbePassword(za.get(), probe, password);
  }
  if (!reason.empty()) return "The archive " + path + " could not be opened.\n" + reason;
  path_ = path;
  password_ = password;
  level_ = std::clamp(level, 0, 9);
  open_ = true;
  return {};
}

void ZipWork::Close() {
  open_ = false;
  password_.clear();
}

std::string ZipWork::AddFolder(const std::string& folder) {
  fs::path root = fs::path(folder).lexically_normal();
  if (root.has_relative_path() && !root.has_filename()) root = root.parent_path();
  std::string prefix = root.filename().string();
  if (!prefix.empty()) prefix += "/";
  std::error_code ec;
  fs::path self = fs::path(path_);
  std::vector<Item> items;
  if (!prefix.empty()) items.push_back({prefix, {}});
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::string name = prefix + e.path().lexically_relative(root).generic_string();
    std::error_code ignored;
    if (e.is_symlink(ignored) && e.is_directory(ignored)) continue;  // not followed: a link can loop
    if (e.is_directory(ignored)) {
      items.push_back({name + "/", {}});
    } else if (e.is_regular_file(ignored) && !fs::equivalent(e.path(), self, ignored)) {
      items.push_back({name, e.path().string()});
    }
  }
  if (ec) return "The folder " + folder + " could not be read.\n" + ReasonOfSystem(ec.value());
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  return AddItems(items);
}

std::string ZipWork::AddFiles(const std::vector<std::string>& files) {
  std::vector<Item> items;
  for (const std::string& file : files) items.push_back({fs::path(file).filename().string(), file});
  return AddItems(items);
}

std::string ZipWork::AddItems(const std::vector<Item>& items) {
  const std::string lead = "The files could not be added to the archive " + path_ + ".\n";
  const std::string unchanged = "\nThe archive was not changed.";
  if (!open_) return lead + "No archive is open.";
  // A file that cannot be read is named before anything is written; libzip
  // would only report a read error while writing.
  for (const Item& item : items) {
    if (item.source.empty()) continue;
    int fd = ::open(item.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lead + "The file " + item.source + " could not be read: " + ReasonOfSystem(errno) + unchanged;
    ::close(fd);
  }
  std::string reason = WritableReason(path_);
  if (!reason.empty()) return lead + reason + unchanged;
  Archive za = OpenArchive(path_, 0, reason);
  if (!za) return lead + reason + unchanged;
  zip_int32_t method = level_ == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  for (const Item& item : items) {
    zip_int64_t index;
    if (item.source.empty()) {
      if (zip_name_locate(za.get(), item.name.c_str(), 0) >= 0) continue;
      index = zip_dir_add(za.get(), item.name.c_str(), ZIP_FL_ENC_UTF_8);
      if (index < 0) return lead + Reason(zip_get_error(za.get())) + unchanged;
      continue;
    }
    zip_source_t* src = zip_source_file(za.get(), item.source.c_str(), 0, -1);
    if (!src) return lead + Reason(zip_get_error(za.get())) + unchanged;
    index = zip_file_add(za.get(), item.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      return lead + Reason(zip_get_error(za.get())) + unchanged;
    }
    if (zip_set_file_compression(za.get(), index, method, level_ == 0 ? 0 : level_) != 0 ||
        (!password_.empty() &&
         zip_file_set_encryption(za.get(), index, ZIP_EM_AES_256, password_.c_str()) != 0))
      return lead + Reason(zip_get_error(za.get())) + unchanged;
  }
  if (zip_close(za.get()) != 0) return lead + Reason(zip_get_error(za.get())) + unchanged;
  za.release();  // zip_close freed it
  return {};
}

std::string ZipWork::Delete(const std::vector<std::string>& storedNames) {
  const std::string lead = "The entries could not be deleted from the archive " + path_ + ".\n";
  const std::string unchanged = "\nThe archive was not changed.";
  if (!open_) return lead + "No archive is open.";
  std::string reason = WritableReason(path_);
  if (!reason.empty()) return lead + reason + unchanged;
  Archive za = OpenArchive(path_, 0, reason);
  if (!za) return lead + reason + unchanged;
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  zip_int64_t left = count;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za.get(), i, 0);
    if (!name || std::find(storedNames.begin(), storedNames.end(), name) == storedNames.end()) continue;
    if (zip_delete(za.get(), i) != 0) return lead + Reason(zip_get_error(za.get())) + unchanged;
    --left;
  }
  if (left == count) return {};
  if (left == 0) {
    reason = WriteEmptyArchive(path_);
    return reason.empty() ? std::string() : lead + reason + unchanged;
  }
  if (zip_close(za.get()) != 0) return lead + Reason(zip_get_error(za.get())) + unchanged;
  za.release();
  return {};
}

std::string ZipWork::List(std::vector<ZipRow>& rows) const {
  rows.clear();
  if (!open_) return "No archive is open.";
  std::string reason;
  Archive za = OpenArchive(path_, ZIP_RDONLY, reason);
  if (!za) return "The archive " + path_ + " could not be read.\n" + reason;
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
    std::string stored = st.name;
    if (IsFolderEntry(za.get(), i, stored)) continue;
    ZipRow row;
    row.storedName = stored;
    size_t slash = stored.rfind('/');
    row.path = slash == std::string::npos ? std::string() : stored.substr(0, slash + 1);
    row.name = slash == std::string::npos ? stored : stored.substr(slash + 1);
    row.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    if (st.valid & ZIP_STAT_MTIME) ToDos(st.mtime, row.dosDate, row.dosTime);
    row.size = st.size;
    row.packed = st.comp_size;
    if (row.size > 0)
      row.ratio = static_cast<int>(
          base::RoundHalfEven((1.0L - static_cast<long double>(row.packed) / row.size) * 100.0L));
    rows.push_back(std::move(row));
  }
  return {};
}

}  // namespace zipftp
