// libzip behind the archive component, with a shifted virtual file source.
#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include "base/wildcard.h"

namespace platform {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr int kEndSize = 22;

uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool PreadAll(int fd, void* buf, size_t n, off_t at) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = pread(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
  return true;
}

// A read-only file seen through the shift: virtual byte v is real byte
// v + shift; virtual bytes before the real file's start read as zeros.
struct ShiftedFile {
  int fd = -1;
  int64_t shift = 0;
  int64_t length = 0;  // virtual length
  int64_t pos = 0;
  zip_error_t error;
};

zip_int64_t ShiftedCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* f = static_cast<ShiftedFile*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      f->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      if (f->pos >= f->length) return 0;
      int64_t n = std::min<int64_t>(static_cast<int64_t>(len), f->length - f->pos);
      auto* out = static_cast<char*>(data);
      int64_t done = 0;
      int64_t real = f->pos + f->shift;
      if (real < 0) {
        int64_t zeros = std::min<int64_t>(n, -real);
        std::memset(out, 0, static_cast<size_t>(zeros));
        done = zeros;
      }
      if (done < n &&
          !PreadAll(f->fd, out + done, static_cast<size_t>(n - done), static_cast<off_t>(real + done))) {
        zip_error_set(&f->error, ZIP_ER_READ, errno);
        return -1;
      }
      f->pos += n;
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(f->length);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&f->error, data, len);
    case ZIP_SOURCE_FREE:
      if (f->fd >= 0) close(f->fd);
      zip_error_fini(&f->error);
      delete f;
      return 0;
    case ZIP_SOURCE_SEEK: {
      zip_int64_t p = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(f->pos),
                                                     static_cast<zip_uint64_t>(f->length), data, len,
                                                     &f->error);
      if (p < 0) return -1;
      f->pos = p;
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return f->pos;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&f->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

std::string LibzipText(zip_error_t* e) { return zip_error_strerror(e); }

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
  return base::WildcardMatch(name, mask, true);
}

ZipArchive::~ZipArchive() { Close(); }

void ZipArchive::Open(const std::string& path, const std::string& password) {
  Close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ArchiveError("Cannot open the book archive \"" + path + "\": " + std::strerror(errno));
  struct stat st;
  unsigned char end[kEndSize];
  if (fstat(fd, &st) != 0 || st.st_size < kEndSize ||
      !PreadAll(fd, end, kEndSize, st.st_size - kEndSize) || Le32(end) != kEndSignature) {
    ::close(fd);
    throw ArchiveError("\"" + path + "\" is not a book archive");
  }
  int64_t endPos = st.st_size - kEndSize;
  int64_t cdSize = Le32(end + 12);
  int64_t cdStored = Le32(end + 16);
  int64_t shift = (endPos - cdSize) - cdStored;

  auto* f = new ShiftedFile;
  f->fd = fd;
  f->shift = shift;
  f->length = st.st_size - shift;
  zip_error_init(&f->error);
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_function_create(ShiftedCallback, f, &err);
  if (!src) {
    ::close(fd);
    zip_error_fini(&f->error);
    delete f;
    std::string text = LibzipText(&err);
    zip_error_fini(&err);
    throw ArchiveError("Cannot read the book archive: " + text);
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!za) {
    zip_source_free(src);  // frees f and closes fd
    std::string text = LibzipText(&err);
    zip_error_fini(&err);
    throw ArchiveError("Cannot read the book archive \"" + path + "\": " + text);
  }
  zip_error_fini(&err);
  archive_ = za;
  password_ = password;
  shift_ = shift;
  zip_int64_t count = zip_get_num_entries(za, 0);
  names_.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    names_.emplace_back(name ? name : "");
  }
}

void ZipArchive::Close() {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  names_.clear();
  password_.clear();
  shift_ = 0;
}

int ZipArchive::FindNext(const std::string& mask, int from) const {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < names_.size(); ++i)
    if (MatchesMask(names_[i], mask)) return static_cast<int>(i);
  return -1;
}

uint64_t ZipArchive::EntrySize(int index) const {
  zip_stat_t st;
  if (!archive_ || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

void ZipArchive::Extract(int index, base::Stream& out) {
  if (!archive_ || index < 0 || static_cast<size_t>(index) >= names_.size())
    throw ArchiveError("No such entry in the book archive");
  const std::string& name = names_[static_cast<size_t>(index)];
  zip_file_t* zf = zip_fopen_index_encrypted(archive_, static_cast<zip_uint64_t>(index), 0,
                                             password_.empty() ? nullptr : password_.c_str());
  if (!zf) {
    throw ArchiveError("Cannot extract \"" + name + "\" from the book archive: " +
                       zip_strerror(archive_));
  }
  // Straight into a memory stream's buffer when we can: one copy less.
  auto* mem = dynamic_cast<base::MemoryStream*>(&out);
  if (mem && mem->Position() != mem->Size()) mem = nullptr;
  uint64_t expected = EntrySize(index);
  // The directory's size is only believed when deflate could produce it from
  // the stored bytes; a damaged or lying directory must not make us allocate
  // gigabytes up front.
  zip_stat_t st;
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE) ||
      expected > st.comp_size * 1100 + 4096 || expected > (uint64_t{1} << 30))
    mem = nullptr;
  char buf[1 << 16];
  for (;;) {
    zip_int64_t n;
    if (mem && expected > 0) {
      std::string& bytes = mem->Bytes();
      size_t at = static_cast<size_t>(mem->Position());
      if (bytes.size() < at + expected) bytes.resize(at + expected);
      n = zip_fread(zf, bytes.data() + at, expected);
      if (n > 0) {
        mem->Seek(n, base::SeekOrigin::Current);
        expected -= static_cast<uint64_t>(n);
        continue;
      }
    } else {
      n = zip_fread(zf, buf, sizeof buf);
      if (n > 0) {
        if (out.Write(buf, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
          zip_fclose(zf);
          throw ArchiveError("Cannot store \"" + name + "\"");
        }
        continue;
      }
    }
    if (n < 0) {
      std::string text = zip_file_strerror(zf);
      zip_fclose(zf);
      throw ArchiveError("Cannot extract \"" + name + "\" from the book archive: " + text);
    }
    break;  // n == 0: end of data
  }
  if (mem) {
    // A short entry (damaged size in the directory) must not leave zeros
    // behind the data we did get.
    std::string& bytes = mem->Bytes();
    size_t at = static_cast<size_t>(mem->Position());
    if (expected > 0) bytes.resize(at);
  }
  int rc = zip_fclose(zf);
  if (rc != 0) {
    zip_error_t e;
    zip_error_init_with_code(&e, rc);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw ArchiveError("Cannot extract \"" + name + "\" from the book archive: " + text);
  }
}

}  // namespace platform
