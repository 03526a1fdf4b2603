// libzip behind the archive component, with a shifted virtual file source.
#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <cstring>

#include "base/wildcard.h"

namespace platform {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
// The size of ZIP's end-of-central-directory record without a trailing comment; Open looks for it
// only in the last 22 bytes of the file.
constexpr int kEndSize = 22;

uint32_t Le32(const unsigned char* p) {
  // The top byte is cast before its shift, because a value of 0x80 or more would overflow a signed
  // int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly n bytes or fails. pread may deliver fewer than asked, so the loop goes on from
// where it stopped; an interrupted call is repeated, and the end of the file before n bytes is a
// failure.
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
  // Owned by this struct once libzip has taken it over: ZIP_SOURCE_FREE closes it.
  int fd = -1;
  // Positive when bytes were put in front of the archive, negative when some are missing there.
  int64_t shift = 0;
  int64_t length = 0;  // virtual length
  int64_t pos = 0;
  zip_error_t error;
};

// libzip's view of the file: it calls this with one command at a time. A failure returns -1 and
// leaves its reason in f->error, which libzip then fetches with ZIP_SOURCE_ERROR.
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
      // With shift -100, pos 40 and n 100, real is -60: 60 zeros are written, then 40 bytes are
      // read from the file's offset 0.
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
      // Moved only after the whole block was read, so a failed read leaves the position as it was.
      f->pos += n;
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      // The virtual length, so that libzip finds the end record where the stored offsets lead it
      // to expect it.
      st->size = static_cast<zip_uint64_t>(f->length);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&f->error, data, len);
    // The last command for this source; f is gone afterwards.
    case ZIP_SOURCE_FREE:
      if (f->fd >= 0) close(f->fd);
      zip_error_fini(&f->error);
      delete f;
      return 0;
    case ZIP_SOURCE_SEEK: {
      // Turns an offset from the start, the position or the end into an absolute one and refuses a
      // target outside the virtual file.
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

// Returns a copy, as libzip's own text does not outlive zip_error_fini.
std::string LibzipText(zip_error_t* e) { return zip_error_strerror(e); }


// Traditional PKWARE decryption. libzip updates its keys through a zlib call
// per byte; this table-driven loop is several times faster, and books are
// read a whole screen at a time.
class TradCipher {
 public:
  explicit TradCipher(const std::string& password) {
    for (unsigned char c : password) Update(c);
  }
  // Decrypts in place. The keys advance with each decrypted byte and are kept between calls, so an
  // entry has to be decrypted from its first byte on, in order and without gaps.
  void Decrypt(unsigned char* p, size_t n) {
    uint32_t k0 = k0_, k1 = k1_, k2 = k2_;
    const auto& t = Table();
    for (size_t i = 0; i < n; ++i) {
      // temp stays within 16 bits, so the product below fits in 32.
      uint32_t temp = (k2 & 0xFFFF) | 2;
      unsigned char c = p[i] ^ static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
      p[i] = c;
      k0 = t[(k0 ^ c) & 0xFF] ^ (k0 >> 8);
      k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
      k2 = t[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    k0_ = k0;
    k1_ = k1;
    k2_ = k2;
  }

 private:
  static const std::array<uint32_t, 256>& Table() {
    // The CRC-32 table, built on the first call and shared by all ciphers.
    static const std::array<uint32_t, 256> table = [] {
      std::array<uint32_t, 256> t{};
      for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
      }
      return t;
    }();
    return table;
  }
  void Update(unsigned char c) {
    const auto& t = Table();
    k0_ = t[(k0_ ^ c) & 0xFF] ^ (k0_ >> 8);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = t[(k2_ ^ (k1_ >> 24)) & 0xFF] ^ (k2_ >> 8);
  }
  // The start values the cipher prescribes; the password is mixed into them before any data.
  uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

// The high byte of the entry's DOS time, as writers that stream their data
// (bit 3 set) use it for the password check in place of the CRC's.
unsigned char DosTimeCheckByte(time_t mtime) {
  struct tm tm;
  localtime_r(&mtime, &tm);
  // 13:37:20 gives 13 << 11 | 37 << 5 | 10 = 0x6CAA, so the check byte is 0x6C. DOS times are
  // local times, hence localtime_r.
  unsigned dostime = (static_cast<unsigned>(tm.tm_hour) << 11) | (static_cast<unsigned>(tm.tm_min) << 5) |
                     (static_cast<unsigned>(tm.tm_sec) >> 1);
  return static_cast<unsigned char>(dostime >> 8);
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
  return base::WildcardMatch(name, mask, true);
}

ZipArchive::~ZipArchive() { Close(); }

// Closes the archive held so far before trying the new one, so after a failure the object is
// empty. Every failure throws ArchiveError.
void ZipArchive::Open(const std::string& path, const std::string& password) {
  Close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ArchiveError("Cannot open the book archive \"" + path + "\": " + std::strerror(errno));
  struct stat st;
  unsigned char end[kEndSize];
  // The size is tested first, since a shorter file would make the read offset negative.
  if (fstat(fd, &st) != 0 || st.st_size < kEndSize ||
      !PreadAll(fd, end, kEndSize, st.st_size - kEndSize) || Le32(end) != kEndSignature) {
    ::close(fd);
    throw ArchiveError("\"" + path + "\" is not a book archive");
  }
  int64_t endPos = st.st_size - kEndSize;
  int64_t cdSize = Le32(end + 12);
  int64_t cdStored = Le32(end + 16);
  // The directory ends where the end record begins, which gives its real start; the difference
  // from the stored start is the shift. In a file of 10000 bytes with a 500-byte directory stored
  // at 8478, endPos is 9978, the real start 9478 and the shift 1000, leaving a virtual length of
  // 9000.
  int64_t shift = (endPos - cdSize) - cdStored;

  auto* f = new ShiftedFile;
  f->fd = fd;
  f->shift = shift;
  f->length = st.st_size - shift;
  zip_error_init(&f->error);
  zip_error_t err;
  zip_error_init(&err);
  // Until this succeeds, f and fd belong to this function and are released by hand; afterwards the
  // source owns both.
  zip_source_t* src = zip_source_function_create(ShiftedCallback, f, &err);
  if (!src) {
    ::close(fd);
    zip_error_fini(&f->error);
    delete f;
    std::string text = LibzipText(&err);
    zip_error_fini(&err);
    throw ArchiveError("Cannot read the book archive: " + text);
  }
  // On success the archive takes over the source, so only the failure path frees it.
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!za) {
    zip_source_free(src);  // frees f and closes fd
    std::string text = LibzipText(&err);
    zip_error_fini(&err);
    throw ArchiveError("Cannot read the book archive \"" + path + "\": " + text);
  }
  zip_error_fini(&err);
  archive_ = za;
  length_ = st.st_size;
  password_ = password;
  shift_ = shift;
  zip_int64_t count = zip_get_num_entries(za, 0);
  names_.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // An entry without a name still takes a place, because positions in names_ serve as libzip's
    // entry indexes.
    names_.emplace_back(name ? name : "");
  }
}

void ZipArchive::Close() {
  // Discarding writes nothing back; it also frees the source, which closes the file.
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  names_.clear();
  password_.clear();
  shift_ = 0;
}

// Returns the first match at or after `from`, or -1. To walk through all matches, pass the last
// result plus one; a negative `from` starts at 0.
int ZipArchive::FindNext(const std::string& mask, int from) const {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < names_.size(); ++i)
    if (MatchesMask(names_[i], mask)) return static_cast<int>(i);
  return -1;
}

// 0 stands for an unknown size as well as for an empty entry.
uint64_t ZipArchive::EntrySize(int index) const {
  zip_stat_t st;
  if (!archive_ || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

void ZipArchive::Extract(int index, base::Stream& out) {
  if (!archive_ || index < 0 || static_cast<size_t>(index) >= names_.size())
    throw ArchiveError("No such entry in the book archive");
  const std::string& name = names_[static_cast<size_t>(index)];
  // False means that nothing has been written yet, so libzip can take the entry from the start.
  if (ExtractTraditional(index, out)) return;
  zip_file_t* zf = zip_fopen_index_encrypted(archive_, static_cast<zip_uint64_t>(index), 0,
                                             password_.empty() ? nullptr : password_.c_str());
  if (!zf) {
    throw ArchiveError("Cannot extract \"" + name + "\" from the book archive: " +
                       zip_strerror(archive_));
  }
  // Straight into a memory stream's buffer when we can: one copy less.
  auto* mem = dynamic_cast<base::MemoryStream*>(&out);
  // Only when writing at the end of the stream: the final resize to the position would otherwise
  // cut off bytes that lie behind it.
  if (mem && mem->Position() != mem->Size()) mem = nullptr;
  uint64_t expected = EntrySize(index);
  // The directory's size is only believed when deflate could produce it from
  // the stored bytes; a damaged or lying directory must not make us allocate
  // gigabytes up front.
  zip_stat_t st;
  // Failing this test does not refuse the entry, it only sends the data through buf. 1000 stored
  // bytes allow a direct size of up to 1000 * 8 + 65536 = 73536.
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE) ||
      st.comp_size > static_cast<uint64_t>(length_) || expected > st.comp_size * 8 + 65536 ||
      expected > (uint64_t{1} << 30))
    mem = nullptr;
  char buf[1 << 16];
  for (;;) {
    zip_int64_t n;
    // Once the expected bytes are in, reading goes on through buf until zip_fread returns 0, so
    // data beyond the stated size is still taken.
    if (mem && expected > 0) {
      std::string& bytes = mem->Bytes();
      size_t at = static_cast<size_t>(mem->Position());
      // Grows the buffer on the first pass only: each read adds to `at` what it takes from
      // `expected`, so their sum stays the same.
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
      // Copied before zip_fclose, which frees the handle the text belongs to.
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
  // Closing can still report an error, so its result decides whether the extraction succeeded.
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

namespace platform {

// Decrypts and inflates an entry in memory, and writes it out only after its size and CRC agree
// with the directory. Returns false, with `out` untouched, for an entry it leaves to libzip;
// throws when an entry it has taken on turns out to be damaged or the password does not fit.
bool ZipArchive::ExtractTraditional(int index, base::Stream& out) {
  zip_stat_t st;
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return false;
  // The fields used below without a further test; the time is optional and tested where it is
  // needed.
  const zip_uint64_t need = ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE |
                            ZIP_STAT_SIZE | ZIP_STAT_CRC;
  if ((st.valid & need) != need || st.encryption_method != ZIP_EM_TRAD_PKWARE || password_.empty()) return false;
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return false;
  // Sizes come from the directory: believe them only as far as the file and
  // deflate allow, so a lying directory cannot make us allocate gigabytes.
  if (st.comp_size < 12 || st.comp_size > static_cast<uint64_t>(length_) || st.size > (uint64_t{1} << 31) ||
      st.size > (st.comp_size - 12) * 1100 + 4096)
    return false;
  const std::string& name = names_[static_cast<size_t>(index)];
  // Always throws, so the code after a failed check is not reached.
  auto fail = [&](const std::string& why) -> bool {
    throw ArchiveError("Cannot extract \"" + name + "\" from the book archive: " + why);
  };

  // The raw bytes: 12 bytes of encryption header, then the encrypted data.
  zip_file_t* zf = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENCRYPTED);
  if (!zf) return false;
  std::string raw(static_cast<size_t>(st.comp_size), '\0');
  zip_int64_t got = 0;
  // zip_fread may return less than asked; an error or an early end leaves `got` short, which the
  // comparison below catches.
  while (static_cast<zip_uint64_t>(got) < st.comp_size) {
    zip_int64_t n = zip_fread(zf, raw.data() + got, st.comp_size - static_cast<zip_uint64_t>(got));
    if (n <= 0) break;
    got += n;
  }
  zip_fclose(zf);
  if (static_cast<zip_uint64_t>(got) != st.comp_size) fail("the entry is truncated");

  auto* bytes = reinterpret_cast<unsigned char*>(raw.data());
  TradCipher cipher(password_);
  // Header and data go through in one call, because the keys left by the 12 header bytes are
  // needed for the first data byte.
  cipher.Decrypt(bytes, raw.size());
  unsigned char check = bytes[11];
  bool timeCheck = (st.valid & ZIP_STAT_MTIME) && check == DosTimeCheckByte(st.mtime);
  // A CRC of 0xA1B2C3D4 asks for 0xA1. One byte lets a wrong password through by chance, about
  // once in 256 tries for each comparison; the checks after decompression deal with those.
  if (check != static_cast<unsigned char>(st.crc >> 24) && !timeCheck) fail("Wrong password provided");

  std::string data;
  if (st.comp_method == ZIP_CM_STORE) {
    data.assign(raw, 12, std::string::npos);
  } else {
    // Grown as the data comes rather than sized from the directory up front:
    // a damaged directory can claim far more than the entry holds.
    data.reserve(static_cast<size_t>(std::min<uint64_t>(st.size, raw.size() * 8 + 65536)));
    z_stream z{};
    // Negative window bits select raw deflate data, as ZIP entries have no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) fail("cannot inflate");
    z.next_in = bytes + 12;
    z.avail_in = static_cast<uInt>(raw.size() - 12);
    unsigned char chunk[1 << 16];
    int rc = Z_OK;
    // Stops at most one chunk past the stated size. If 100 bytes are stated and the first chunk
    // brings 65536, the loop ends with rc still Z_OK and the entry is refused below.
    while (rc == Z_OK && data.size() <= st.size) {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      rc = inflate(&z, Z_NO_FLUSH);
      data.append(reinterpret_cast<const char*>(chunk), sizeof chunk - z.avail_out);
      if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ended early
    }
    // Comes before the check, since fail throws and would leave zlib's state allocated.
    inflateEnd(&z);
    if (rc != Z_STREAM_END) fail("Compressed data invalid");
  }
  // Also covers stored entries, and a stream that ended properly but with another length than
  // stated.
  if (data.size() != st.size) fail("Compressed data invalid");
  uLong crc = crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), data.size());
  if (crc != st.crc) fail("CRC error");
  // The only write to `out`, made in one piece.
  if (out.Write(data.data(), data.size()) != data.size()) fail("cannot store the data");
  return true;
}

}  // namespace platform
