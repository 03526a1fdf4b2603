// The ZIP widget's archive work; the rules are numbered in zipwork.h.
#include "zipftp/logic/zipwork.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/savefile.h"
#include "platform/base/files.h"
#include "platform/base/zipformat.h"

namespace zipftp {
namespace fs = std::filesystem;
namespace zf = platform::zipformat;

namespace {

// End-of-central-directory record of an archive without entries:
//   OFFSET SIZE DESCRIPTION
//   0      4    signature 0x06054b50
//   4      18   disk numbers, entry counts, directory size and offset,
//                comment length: all 0
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

const std::string kUnchanged = "\nThe archive was not changed.";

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
  uint32_t bits = 0;
  if (int error = platform::PermissionBitsOf(path, bits)) return ReasonOfSystem(error);
  if ((bits & 0222) == 0) return ReasonOfSystem(EROFS);
  return {};
}

std::string WriteEmptyArchive(const std::string& path) {
  int error = 0;
  if (base::ReplaceWholeFile(path, std::string_view(kEmptyArchive, sizeof kEmptyArchive), &error)) return {};
  return ReasonOfSystem(error ? error : EIO);
}

zip_uint16_t LibzipMethod(Encryption method) {
  switch (method) {
    case Encryption::Aes128: return ZIP_EM_AES_128;
    case Encryption::Aes192: return ZIP_EM_AES_192;
    case Encryption::Aes256: return ZIP_EM_AES_256;
    default: return ZIP_EM_TRAD_PKWARE;
  }
}

// Opens the entry with the password and reads at most kProbeBytes of it, and
// never more than one byte past the size it declares.
std::string ProbePassword(zip_t* za, const ZipRow& row, const std::string& password) {
  zip_file_t* f = zip_fopen_index_encrypted(za, row.index, 0, password.c_str());
  if (!f) return Reason(zip_get_error(za));
  const std::string wrongOrDamaged = "The password is wrong, or the entry " + row.path + row.name + " is damaged.";
  const uint64_t limit = std::min(row.size, ZipWork::kProbeBytes) + 1;
  std::string reason;
  std::vector<char> block(static_cast<size_t>(std::min<uint64_t>(limit, 16384)));
  uint64_t total = 0;
  while (total < limit) {
    zip_int64_t n = zip_fread(f, block.data(), std::min<uint64_t>(block.size(), limit - total));
    if (n == 0) break;
    if (n < 0) {
      zip_error_t* e = zip_file_get_error(f);
      int code = zip_error_code_zip(e);
      // A wrong traditional password passes the one-byte check now and then
      // and shows only as bad data or a bad checksum.
      reason = code == ZIP_ER_CRC || code == ZIP_ER_ZLIB || code == ZIP_ER_INCONS ? wrongOrDamaged : Reason(e);
      break;
    }
    total += static_cast<uint64_t>(n);
  }
  if (reason.empty() && total > row.size) reason = wrongOrDamaged;
  zip_fclose(f);
  return reason;
}

}  // namespace

std::string ZipWork::Create(const std::string& path, int level, const std::string& password) {
  Close();
  std::string reason = WriteEmptyArchive(path);
  if (!reason.empty()) return "The archive " + path + " could not be created.\n" + reason;
  return Open(path, level, password);
}

std::string ZipWork::Survey(ZipListing& listing) {
  damage_.clear();
  int systemError = 0;
  std::string reason = ReadZipListingFile(path_, listing, systemError);
  if (systemError) return ReasonOfSystem(systemError);
  if (!reason.empty()) return reason;
  std::vector<std::string> problems = listing.problems;
  std::string refused;
  Archive za = OpenArchive(path_, ZIP_RDONLY, refused);
  // Our own reading names the fault better; libzip's word stands alone.
  if (!za && problems.empty()) problems.push_back("The ZIP library refuses it: " + refused);
  if (problems.empty()) return {};
  damage_ = "The archive " + path_ + " is damaged:";
  for (const std::string& p : problems) damage_ += "\n" + p;
  damage_ += "\nThe entries that can be read are listed; the archive can be read but not changed.";
  return {};
}

std::string ZipWork::Open(const std::string& path, int level, const std::string& password) {
  Close();
  path_ = path;
  ZipListing listing;
  std::string reason = Survey(listing);
  if (reason.empty() && damage_.empty() && !password.empty()) {
    const ZipRow* probe = nullptr;
    for (const ZipRow& row : listing.rows)
      if (row.encrypted && (!probe || row.stored < probe->stored)) probe = &row;
    if (probe) {
      Archive za = OpenArchive(path_, ZIP_RDONLY, reason);
      if (za) reason = ProbePassword(za.get(), *probe, password);
    }
  }
  if (!reason.empty()) {
    path_.clear();
    damage_.clear();
    return "The archive " + path + " could not be opened.\n" + reason;
  }
  password_ = password;
  level_ = std::clamp(level, 0, 9);
  open_ = true;
  return damage_;
}

void ZipWork::Close() {
  open_ = false;
  password_.clear();
  damage_.clear();
}

std::string ZipWork::AddFolder(const std::string& folder) {
  fs::path root = fs::path(folder).lexically_normal();
  if (root.has_relative_path() && !root.has_filename()) root = root.parent_path();
  std::string prefix = root.filename().string();
  if (!prefix.empty()) prefix += "/";
  auto modeOf = [](const fs::path& p) {
    uint32_t bits = 0;
    return platform::PermissionBitsOf(p.string(), bits) == 0 ? bits : 0755u;
  };
  std::error_code ec;
  fs::path self = fs::path(path_);
  std::vector<Item> items;
  if (!prefix.empty()) items.push_back({prefix, {}, modeOf(root)});
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::string name = prefix + e.path().lexically_relative(root).generic_string();
    std::error_code ignored;
    if (e.is_symlink(ignored) && e.is_directory(ignored)) continue;  // not followed: a link can loop
    if (e.is_directory(ignored)) {
      items.push_back({name + "/", {}, modeOf(e.path())});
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
  if (!open_) return lead + "No archive is open.";
  if (!damage_.empty()) return lead + "It is damaged and can only be read." + kUnchanged;
  // A file that cannot be read is named before anything is written; libzip
  // would only report a read error while writing.
  for (const Item& item : items) {
    if (item.source.empty()) continue;
    if (int error = platform::TryOpenForReading(item.source))
      return lead + "The file " + item.source + " could not be read: " + ReasonOfSystem(error) + kUnchanged;
  }
  std::string reason = WritableReason(path_);
  if (!reason.empty()) return lead + reason + kUnchanged;
  // The method for new entries is the one the archive already uses.
  ZipListing listing;
  reason = Survey(listing);
  if (!reason.empty()) return lead + reason + kUnchanged;
  if (!damage_.empty()) return lead + "It is damaged and can only be read." + kUnchanged;
  const zip_uint16_t encryption = LibzipMethod(listing.firstEncryption);
  Archive za = OpenArchive(path_, 0, reason);
  if (!za) return lead + reason + kUnchanged;
  zip_int32_t method = level_ == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  for (const Item& item : items) {
    zip_int64_t index;
    if (item.source.empty()) {
      if (zip_name_locate(za.get(), item.name.c_str(), 0) >= 0) continue;
      index = zip_dir_add(za.get(), item.name.c_str(), ZIP_FL_ENC_UTF_8);
      // The folder's own rights, in the Unix high half, and the MS-DOS
      // folder attribute.
      const uint32_t attributes = ((zf::kUnixFolder | item.mode) << 16) | zf::kDosFolder;
      if (index < 0 || zip_file_set_external_attributes(za.get(), static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                        attributes) != 0)
        return lead + Reason(zip_get_error(za.get())) + kUnchanged;
      continue;
    }
    zip_source_t* src = zip_source_file(za.get(), item.source.c_str(), 0, -1);
    if (!src) return lead + Reason(zip_get_error(za.get())) + kUnchanged;
    index = zip_file_add(za.get(), item.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      return lead + Reason(zip_get_error(za.get())) + kUnchanged;
    }
    if (zip_set_file_compression(za.get(), index, method, level_ == 0 ? 0 : level_) != 0 ||
        (!password_.empty() && zip_file_set_encryption(za.get(), index, encryption, password_.c_str()) != 0))
      return lead + Reason(zip_get_error(za.get())) + kUnchanged;
  }
  if (zip_close(za.get()) != 0) return lead + Reason(zip_get_error(za.get())) + kUnchanged;
  za.release();  // zip_close freed it
  return {};
}

// The kept entries go into the new archive as they stand, local header and
// data; libzip writes the header anew from the directory's account. Where the
// two accounts of an entry differ, one of them is lost and the entry no
// longer checks out, so nothing is changed.
std::string ZipWork::KeptEntriesCopyExactly(const std::vector<ZipRow>& rows) const {
  ZipListing listing;
  int systemError = 0;
  std::string reason = ReadZipListingFile(path_, listing, systemError);
  if (systemError) return ReasonOfSystem(systemError);
  if (!reason.empty()) return reason;
  platform::FileReader file;
  if (int error = file.Open(path_)) return ReasonOfSystem(error);
  std::vector<uint64_t> leaving;
  for (const ZipRow& row : rows) leaving.push_back(row.index);
  const DirectoryEntry* e = DisagreeingEntry(listing.entries, leaving, FileReadAt(file));
  if (!e) return {};
  return "The entry \"" + e->shown +
         "\" says one thing of its size or checksum in its own header and another in the archive's list of "
         "entries, so it could not be copied exactly.";
}

std::string ZipWork::Delete(const std::vector<ZipRow>& rows) {
  const std::string lead = "The entries could not be deleted from the archive " + path_ + ".\n";
  if (!open_) return lead + "No archive is open.";
  if (!damage_.empty()) return lead + "It is damaged and can only be read." + kUnchanged;
  if (rows.empty()) return {};
  std::string reason = WritableReason(path_);
  if (!reason.empty()) return lead + reason + kUnchanged;
  reason = KeptEntriesCopyExactly(rows);
  if (!reason.empty()) return lead + reason + kUnchanged;
  Archive za = OpenArchive(path_, 0, reason);
  if (!za) return lead + reason + kUnchanged;
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  zip_int64_t left = count;
  // Each row is its entry only while the same bytes stand at the same place.
  for (const ZipRow& row : rows) {
    const char* stored = row.index < static_cast<uint64_t>(count)
                             ? zip_get_name(za.get(), row.index, ZIP_FL_ENC_RAW)
                             : nullptr;
    if (!stored || row.storedName != stored)
      return lead + "It was changed by another program since it was listed." + kUnchanged;
    if (zip_delete(za.get(), row.index) != 0) return lead + Reason(zip_get_error(za.get())) + kUnchanged;
    --left;
  }
  if (left == 0) {
    reason = WriteEmptyArchive(path_);
    return reason.empty() ? std::string() : lead + reason + kUnchanged;
  }
  if (zip_close(za.get()) != 0) return lead + Reason(zip_get_error(za.get())) + kUnchanged;
  za.release();
  return {};
}

std::string ZipWork::List(std::vector<ZipRow>& rows) {
  rows.clear();
  if (!open_) return "No archive is open.";
  ZipListing listing;
  std::string reason = Survey(listing);
  if (!reason.empty()) return "The archive " + path_ + " could not be read.\n" + reason;
  rows = std::move(listing.rows);
  return {};
}

}  // namespace zipftp
