// The archive component: the directory read and indexed once per run, stored
// and deflated entries read here, everything else through libzip.
#include "platform/base/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>

#include "base/cp1252.h"
#include "base/savefile.h"
#include "base/wildcard.h"
#include "platform/base/archivelimits.h"
#include "platform/base/tradcipher.h"
#include "platform/base/zipformat.h"

namespace platform {

namespace zf = zipformat;

// The directory of one archive file, as read once and shared by every
// session on it (the screen prefetcher's threads included): never changed
// after it is built.
struct ZipDirectory {
  // The file's identity when it was read: the book does not change under a
  // running engine, and a file written anew gets new time stamps.
  dev_t device = 0;
  ino_t inode = 0;
  int64_t length = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;

  zf::EndInfo end;
  std::vector<zf::Entry> entries;  // names moved to `names`
  std::vector<std::string> names;
  // Plain-name lookup, letter case ignored: an open-addressed table of the
  // first entry of each name (-1 for an empty slot), and for each entry the
  // next one of the same name (-1 for none).
  struct Slot {
    int index = -1;
    uint32_t hash = 0;  // compared first: most probes end without a name
  };
  std::vector<Slot> slots;
  int slotBits = 0;
  std::vector<int> nextSame;
};

namespace {

// The end records and a zip64 locator and record fit in this many bytes.
constexpr size_t kTailBytes = zf::kEndSize + zf::kZip64LocatorSize + zf::kZip64EndSize;
// Data is read in pieces of this size, and handed on in pieces of the
// second (a reader decoding as the bytes come gets them soon).
constexpr size_t kChunk = 32 * 1024;
constexpr size_t kOutChunk = 32 * 1024;
constexpr size_t kFirstOut = 4 * 1024;  // the first piece handed on: the header, soon
// Directories kept for the run: a reader opens one book; tools and tests more.
constexpr size_t kKeptDirectories = 8;
// Encrypted entries at least this long are decrypted on a thread of their
// own, a piece ahead of the inflating and checking: decryption is the slowest
// step and cannot be split, so everything else is done beside it. Shorter
// entries are not worth a thread.
constexpr uint64_t kAheadBytes = 128 * 1024;
// Pieces decrypted ahead and not yet taken, at most.
constexpr size_t kAheadPieces = 4;

// Letter case as the masks ignore it, as a table: names are folded by the
// ten thousand.
const std::array<unsigned char, 256> kFold = [] {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = base::UpperCp1252(static_cast<unsigned char>(i));
  return t;
}();
inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

// FNV-1a of the folded name; its slot in a table of 2^bits slots, the high
// bits spread by a Fibonacci multiply.
uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ Fold(c)) * 16777619u;
  return h;
}
size_t SlotOf(uint32_t hash, int bits) { return (hash * 2654435769u) >> (32 - bits); }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool HasWildcards(const std::string& mask) { return mask.find_first_of("*?") != std::string::npos; }

int64_t Ns(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Megabytes to one decimal, with a point whatever the reader's locale.
std::string Mb(uint64_t bytes) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / 1e6, std::chars_format::fixed, 1);
  return std::string(text, r.ptr) + " MB";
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

// Runs `produce` on a thread of its own, piece after piece, while the
// caller takes the pieces in order. `produce` yields the next piece (its
// bytes stay valid until it is called again) and may throw ArchiveError,
// which the caller gets in place of the piece. Destroying it stops the
// thread and waits for it.
class ReadAhead {
 public:
  using Produce = std::function<void(const unsigned char*& p, size_t& n)>;
  ReadAhead(Produce produce, uint64_t total) : produce_(std::move(produce)), total_(total) {
    for (auto& s : slots_) s.bytes.resize(kChunk);
    thread_ = std::thread([this] { Run(); });
  }
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next piece; the one before it is handed back.
  void Next(const unsigned char*& p, size_t& n) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
      holding_ = false;
      ++taken_;
      changed_.notify_all();
    }
    changed_.wait(lock, [&] { return made_ > taken_ || failed_; });
    if (made_ == taken_) throw ArchiveError(why_);  // what the thread hit, or its end
    const Slot& s = slots_[taken_ % kAheadPieces];
    p = reinterpret_cast<const unsigned char*>(s.bytes.data());
    n = s.size;
    holding_ = true;
  }

 private:
  struct Slot {
    std::string bytes;
    size_t size = 0;
  };
  void Run() {
    uint64_t done = 0;
    try {
      while (done < total_) {
        const unsigned char* p;
        size_t n;
        produce_(p, n);
        if (n == 0) throw ArchiveError("the entry ends early");  // never: a piece holds a byte or throws
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return made_ - taken_ < kAheadPieces || stop_; });
        if (stop_) return;
        Slot& s = slots_[made_ % kAheadPieces];
        lock.unlock();  // the slot is the thread's until it is counted
        if (s.bytes.size() < n) s.bytes.resize(n);  // the first piece may be longer
        std::memcpy(s.bytes.data(), p, n);
        s.size = n;
        done += n;
        lock.lock();
        ++made_;
        changed_.notify_all();
      }
      // A caller asking for more than there is learns it, rather than waiting.
      std::lock_guard<std::mutex> lock(mutex_);
      why_ = "Cannot extract: the entry ends early";
      failed_ = true;
      changed_.notify_all();
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(mutex_);
      why_ = e.what();
      failed_ = true;
      changed_.notify_all();
    }
  }

  Produce produce_;
  const uint64_t total_;
  std::array<Slot, kAheadPieces> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t made_ = 0, taken_ = 0;
  bool holding_ = false, failed_ = false, stop_ = false;
  std::string why_;
  std::thread thread_;
};

// The run's directories, by path.
class DirectoryCache {
 public:
  static DirectoryCache& Instance() {
    // Never destroyed: freeing a large book's directory at exit is work for
    // nothing.
    static auto* cache = new DirectoryCache;
    return *cache;
  }
  std::shared_ptr<const ZipDirectory> Find(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [p, d] : kept_)
      if (p == path) return d;
    return nullptr;
  }
  void Keep(const std::string& path, std::shared_ptr<const ZipDirectory> dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.remove_if([&](const auto& k) { return k.first == path; });
    kept_.emplace_front(path, std::move(dir));
    if (kept_.size() > kKeptDirectories) kept_.pop_back();
  }

 private:
  std::mutex mutex_;
  std::list<std::pair<std::string, std::shared_ptr<const ZipDirectory>>> kept_;
};

bool SameFile(const ZipDirectory& d, const struct stat& st) {
  return d.device == st.st_dev && d.inode == st.st_ino && d.length == st.st_size && d.mtimeNs == Ns(st.st_mtim) &&
         d.ctimeNs == Ns(st.st_ctim);
}

std::string ReadTail(int fd, int64_t length) {
  size_t n = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(kTailBytes)));
  std::string tail(n, '\0');
  if (!PreadAll(fd, tail.data(), n, static_cast<off_t>(length - static_cast<int64_t>(n)))) tail.clear();
  return tail;
}

// Reads and indexes the directory from the file's last bytes on; "" or why
// the file is not a readable archive.
std::string BuildDirectory(int fd, const struct stat& st, const std::string& tail, ZipDirectory& d) {
  d.device = st.st_dev;
  d.inode = st.st_ino;
  d.length = st.st_size;
  d.mtimeNs = Ns(st.st_mtim);
  d.ctimeNs = Ns(st.st_ctim);
  const int64_t tailAt = d.length - static_cast<int64_t>(tail.size());
  auto readAt = [fd, &d](int64_t at, size_t n, std::string& out) {
    if (at < 0 || at + static_cast<int64_t>(n) > d.length) return false;
    out.assign(n, '\0');
    return PreadAll(fd, out.data(), n, static_cast<off_t>(at));
  };
  std::string why = zf::ReadEnd(tail, tailAt, readAt, d.end);
  if (!why.empty()) return why;
  std::string bytes;
  if (!readAt(d.end.directoryAt, static_cast<size_t>(d.end.directorySize), bytes)) return "its directory cannot be read";
  why = zf::ReadDirectory(bytes, d.end.entries, d.entries);
  if (!why.empty()) return why;
  const int count = static_cast<int>(d.entries.size());
  d.names.reserve(d.entries.size());
  for (auto& e : d.entries) d.names.push_back(std::move(e.name));
  d.slotBits = 4;
  while ((size_t{1} << d.slotBits) < d.names.size() * 2) ++d.slotBits;
  const size_t slots = size_t{1} << d.slotBits;
  d.slots.assign(slots, ZipDirectory::Slot{});
  d.nextSame.assign(d.names.size(), -1);
  // Built back to front, so each name's chain runs in archive order.
  for (int i = count - 1; i >= 0; --i) {
    const std::string& name = d.names[static_cast<size_t>(i)];
    const uint32_t hash = NameHash(name);
    for (size_t s = SlotOf(hash, d.slotBits);; s = (s + 1) & (slots - 1)) {
      auto& slot = d.slots[s];
      if (slot.index >= 0 && (slot.hash != hash || !SameFolded(d.names[static_cast<size_t>(slot.index)], name)))
        continue;
      d.nextSame[static_cast<size_t>(i)] = slot.index;
      slot.index = i;
      slot.hash = hash;
      break;
    }
  }
  return "";
}

// The output of one entry: straight into a memory stream's buffer when the
// entry goes to its end (one copy less), otherwise through a buffer.
class Sink {
 public:
  Sink(base::Stream& out, uint64_t declared) : out_(out) {
    auto* mem = dynamic_cast<base::MemoryStream*>(&out);
    if (mem && mem->Position() == mem->Size()) {
      mem_ = mem;
      at_ = static_cast<size_t>(mem->Position());
      mem_->Bytes().resize(at_ + static_cast<size_t>(declared));
    } else {
      buffer_.resize(kOutChunk);
    }
  }
  // Where the next bytes go, and how many fit.
  unsigned char* Space(size_t& room) {
    if (mem_) {
      room = mem_->Bytes().size() - at_ - written_;
      return reinterpret_cast<unsigned char*>(mem_->Bytes().data()) + at_ + written_;
    }
    // The first bytes go out on their own: a reader that decodes them as they
    // come starts on the header at once, not after a whole piece.
    room = written_ < kFirstOut ? static_cast<size_t>(kFirstOut - written_) : buffer_.size();
    return reinterpret_cast<unsigned char*>(buffer_.data());
  }
  // `n` bytes were put at Space(); false when the stream refused them.
  bool Commit(const unsigned char* p, size_t n) {
    crc_ = crc32_z(crc_, p, n);
    written_ += n;
    if (mem_) return true;
    return out_.Write(p, n) == n;
  }
  // Leaves the stream holding exactly what was written.
  void Finish() {
    if (!mem_) return;
    mem_->Bytes().resize(at_ + written_);
    mem_->Seek(0, base::SeekOrigin::End);
  }
  uint64_t Written() const { return written_; }
  uint32_t Crc() const { return static_cast<uint32_t>(crc_); }

 private:
  base::Stream& out_;
  base::MemoryStream* mem_ = nullptr;
  size_t at_ = 0;
  uint64_t written_ = 0;
  uLong crc_ = crc32_z(0L, Z_NULL, 0);
  std::string buffer_;
};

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
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    throw ArchiveError("Cannot open the book archive \"" + path + "\": " + std::strerror(errno));
  }
  auto& cache = DirectoryCache::Instance();
  std::shared_ptr<const ZipDirectory> dir = cache.Find(path);
  if (!dir || !SameFile(*dir, st)) {
    std::string tail;
    if (st.st_size < zf::kEndSize || (tail = ReadTail(fd, st.st_size)).size() < zf::kEndSize ||
        zf::Le32(reinterpret_cast<const unsigned char*>(tail.data()) + tail.size() - zf::kEndSize) !=
            zf::kEndSignature) {
      ::close(fd);
      throw ArchiveError("\"" + path + "\" is not a book archive");
    }
    auto fresh = std::make_shared<ZipDirectory>();
    std::string why = BuildDirectory(fd, st, std::move(tail), *fresh);
    if (!why.empty()) {
      ::close(fd);
      throw ArchiveError("The book archive \"" + path + "\" is damaged: " + why);
    }
    dir = fresh;
    cache.Keep(path, dir);
  }
  fd_ = fd;
  dir_ = std::move(dir);
  path_ = path;
  password_ = password;
}

void ZipArchive::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  dir_.reset();
  password_.clear();
}

const std::vector<std::string>& ZipArchive::Names() const {
  static const std::vector<std::string> none;
  return dir_ ? dir_->names : none;
}

int64_t ZipArchive::Shift() const { return dir_ ? dir_->end.shift : 0; }
bool ZipArchive::IsZip64() const { return dir_ && dir_->end.zip64; }

int ZipArchive::FindNext(const std::string& mask, int from) const {
  if (!dir_) return -1;
  from = std::max(from, 0);
  if (!HasWildcards(mask)) {
    const auto& slots = dir_->slots;
    int i = -1;
    const uint32_t hash = NameHash(mask);
    for (size_t s = SlotOf(hash, dir_->slotBits); slots[s].index >= 0; s = (s + 1) & (slots.size() - 1)) {
      if (slots[s].hash == hash && SameFolded(dir_->names[static_cast<size_t>(slots[s].index)], mask)) {
        i = slots[s].index;
        break;
      }
    }
    while (i >= 0 && i < from) i = dir_->nextSame[static_cast<size_t>(i)];
    return i;
  }
  const auto& names = dir_->names;
  const std::string_view end = std::string_view(mask).substr(1);
  if (mask[0] == '*' && end.find_first_of("*?") == std::string_view::npos) {
    // "*.kzv" and its kind, the engine's own masks: a compare of the ends.
    for (size_t i = static_cast<size_t>(from); i < names.size(); ++i) {
      const std::string& n = names[i];
      if (n.size() < end.size()) continue;
      const size_t at = n.size() - end.size();
      size_t k = 0;
      while (k < end.size() && Fold(n[at + k]) == Fold(end[k])) ++k;
      if (k == end.size()) return static_cast<int>(i);
    }
    return -1;
  }
  for (size_t i = static_cast<size_t>(from); i < names.size(); ++i)
    if (MatchesMask(names[i], mask)) return static_cast<int>(i);
  return -1;
}

uint64_t ZipArchive::EntrySize(int index) const {
  if (!dir_ || index < 0 || static_cast<size_t>(index) >= dir_->entries.size()) return 0;
  return dir_->entries[static_cast<size_t>(index)].size;
}

uint64_t ZipArchive::EntryStoredSize(int index) const {
  if (!dir_ || index < 0 || static_cast<size_t>(index) >= dir_->entries.size()) return 0;
  return dir_->entries[static_cast<size_t>(index)].compressedSize;
}

void ZipArchive::Extract(int index, base::Stream& out) {
  if (!dir_ || index < 0 || static_cast<size_t>(index) >= dir_->entries.size())
    throw ArchiveError("No such entry in the book archive");
  const std::string& name = dir_->names[static_cast<size_t>(index)];
  const zf::Entry& e = dir_->entries[static_cast<size_t>(index)];
  const MemberKind& kind = KindOfMember(name);
  if (e.size > kind.maxBytes)
    throw ArchiveError("\"" + name + "\" is too large to read: the book archive declares " + Mb(e.size) +
                       " for it, more than the " + Mb(kind.maxBytes) + " a " + kind.kind + " member may have");
  if (!ExtractOwn(index, out)) ExtractWithLibzip(index, out);
}

namespace {

[[noreturn]] void CannotExtract(const std::string& name, const std::string& why) {
  throw ArchiveError("Cannot extract \"" + name + "\" from the book archive: " + why);
}

[[noreturn]] void Damaged(const std::string& name, const std::string& why) {
  throw ArchiveError("Cannot extract \"" + name + "\": the book archive is damaged or its offsets are wrong (" + why +
                     ")");
}

// An entry's compressed bytes, a piece at a time: first what the read of its
// local header brought along, then reads of at most kChunk.
class PieceReader {
 public:
  PieceReader(int fd, const std::string& name, std::string first, size_t at, int64_t next, int64_t dataAt,
              uint64_t left)
      : fd_(fd), name_(name), piece_(std::move(first)), at_(at), next_(next), dataAt_(dataAt), left_(left) {}

  void Next(const unsigned char*& p, size_t& n) {
    if (at_ >= piece_.size()) {
      if (dataAt_ > next_) next_ = dataAt_;  // a local extra field longer than guessed
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, kChunk));
      piece_.resize(want);
      if (!PreadAll(fd_, piece_.data(), want, static_cast<off_t>(next_))) CannotExtract(name_, "cannot read the file");
      next_ += static_cast<int64_t>(want);
      at_ = 0;
    }
    n = static_cast<size_t>(std::min<uint64_t>(piece_.size() - at_, left_));
    p = reinterpret_cast<unsigned char*>(piece_.data()) + at_;
    at_ += n;
    left_ -= n;
  }
  // Gives back the last `k` bytes of the piece just taken.
  void Unread(size_t k) {
    at_ -= k;
    left_ += k;
  }
  uint64_t Left() const { return left_; }

 private:
  int fd_;
  const std::string& name_;
  std::string piece_;
  size_t at_;
  int64_t next_;
  int64_t dataAt_;
  uint64_t left_;
};

// The local header of `e` (at `local`, in a file of `length` bytes) must be
// there and name the same entry, and the directory's sizes must fit the
// bytes there; read with it, in one read, the start of the data (all of it
// for a small entry). The reader of the entry's compressed bytes.
PieceReader CheckLocalHeader(int fd, int64_t length, int64_t local, const zf::Entry& e, const std::string& name,
                             uint64_t passwordHeader) {
  if (local < 0 || local > length - zf::kLocalSize) Damaged(name, "the entry lies outside the file");
  const size_t headerGuess = zf::kLocalSize + name.size() + 64;
  std::string piece(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length - local),
                                                           headerGuess + std::min<uint64_t>(e.compressedSize, kChunk))),
                    '\0');
  if (!PreadAll(fd, piece.data(), piece.size(), static_cast<off_t>(local))) CannotExtract(name, "cannot read the file");
  const auto* h = reinterpret_cast<const unsigned char*>(piece.data());
  const uint64_t dataOffset = zf::LocalDataOffset(h, piece.size());
  if (dataOffset == 0) Damaged(name, "no entry where its directory says");
  if (zf::Le16(h + 26) != name.size() || piece.compare(zf::kLocalSize, name.size(), name) != 0)
    Damaged(name, "another entry where its directory says");
  const int64_t dataAt = local + static_cast<int64_t>(dataOffset);
  if (e.compressedSize > static_cast<uint64_t>(length - std::min(dataAt, length)))
    Damaged(name, "the entry runs past the end of the file");
  if (e.compressedSize < passwordHeader) Damaged(name, "the entry is too short");
  // A size deflate cannot produce from these bytes is a damaged directory.
  if ((e.method == zf::kMethodStored && e.size != e.compressedSize - passwordHeader) ||
      (e.method == zf::kMethodDeflated && e.size > (e.compressedSize - passwordHeader) * 1032 + 1024))
    Damaged(name, "its size does not fit its data");
  const size_t at = static_cast<size_t>(std::min<uint64_t>(dataOffset, piece.size()));
  const int64_t next = local + static_cast<int64_t>(piece.size());
  return PieceReader(fd, name, std::move(piece), at, next, dataAt, e.compressedSize);
}

// Reads and decrypts the 12-byte password header and checks its last byte:
// the cipher, keyed for the data that follows.
TradCipher PassPasswordHeader(PieceReader& reader, const std::string& password, const zf::Entry& e,
                              const std::string& name) {
  // The keys after the password are the same for every entry.
  thread_local std::string keyedFor;
  thread_local std::optional<TradCipher> keyed;
  if (!keyed || keyedFor != password) {
    keyed.emplace(password);
    keyedFor = password;
  }
  TradCipher cipher = *keyed;
  unsigned char header[12];
  size_t have = 0;
  while (have < 12) {
    const unsigned char* p;
    size_t n;
    reader.Next(p, n);
    const size_t take = std::min(n, 12 - have);
    std::memcpy(header + have, p, take);
    have += take;
    reader.Unread(n - take);
  }
  cipher.Decrypt(header, 12);
  // Writers that stream their data (bit 3) check against the time instead.
  const unsigned char check = header[11];
  if (check != static_cast<unsigned char>(e.crc >> 24) && check != static_cast<unsigned char>(e.dosTime >> 8))
    CannotExtract(name, "Wrong password provided");
  return cipher;
}

// Inflates (or, stored, copies) the plain bytes, piece by piece, into the
// sink, never past the size the directory declares: a bomb stops there, and
// only the stream's end may follow. Then the size and the checksum must be
// the directory's.
void Unpack(const ReadAhead::Produce& nextPlain, uint64_t toTake, const zf::Entry& e, Sink& sink,
            const std::string& name) {
  auto invalid = [&] {
    sink.Finish();
    CannotExtract(name, "Compressed data invalid");
  };
  // One inflater per thread, reset for each entry: a book's many small
  // members then cost no allocation of zlib's window each.
  thread_local struct Inflater {
    z_stream z{};
    bool ready = false;
    ~Inflater() {
      if (ready) inflateEnd(&z);
    }
  } inflater;
  const bool inflating = e.method == zf::kMethodDeflated;
  if (inflating) {
    if (!inflater.ready) inflater.ready = inflateInit2(&inflater.z, -MAX_WBITS) == Z_OK;
    else if (inflateReset(&inflater.z) != Z_OK) inflater.ready = false;
    if (!inflater.ready) CannotExtract(name, "cannot inflate");
  }
  z_stream& z = inflater.z;
  bool finished = !inflating && e.size == 0;
  while (toTake > 0 && !finished) {
    const unsigned char* p;
    size_t n;
    nextPlain(p, n);
    toTake -= n;
    auto* data = const_cast<unsigned char*>(p);
    if (!inflating) {
      size_t room;
      unsigned char* to = sink.Space(room);
      for (size_t done = 0; done < n;) {
        size_t k = std::min(room, n - done);
        std::memcpy(to, data + done, k);
        if (!sink.Commit(to, k)) CannotExtract(name, "cannot store the data");
        done += k;
        to = sink.Space(room);
      }
      continue;
    }
    z.next_in = data;
    z.avail_in = static_cast<uInt>(n);
    while (z.avail_in > 0 || z.avail_out == 0) {
      size_t room;
      unsigned char* to = sink.Space(room);
      if (room == 0 || sink.Written() >= e.size) {
        unsigned char probe;
        z.next_out = &probe;
        z.avail_out = 1;
        int rc = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0 || (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_in == 0))) invalid();
        if (rc == Z_STREAM_END) finished = true;
        if (finished || z.avail_in == 0) break;
        continue;
      }
      z.next_out = to;
      z.avail_out = static_cast<uInt>(std::min<uint64_t>({room, e.size - sink.Written(), uint64_t{1} << 30}));
      const uInt before = z.avail_out;
      int rc = inflate(&z, Z_NO_FLUSH);
      if (!sink.Commit(to, before - z.avail_out)) CannotExtract(name, "cannot store the data");
      if (rc == Z_STREAM_END) {
        finished = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) invalid();
      if (z.avail_in == 0 && z.avail_out > 0) break;  // wants more input
      if (rc == Z_BUF_ERROR && z.avail_in > 0) invalid();
    }
  }
  sink.Finish();
  if (inflating && !finished) CannotExtract(name, "Compressed data invalid");
  if (sink.Written() != e.size) CannotExtract(name, "Compressed data invalid");
  if (sink.Crc() != e.crc) CannotExtract(name, "CRC error");
}

}  // namespace

// Two ways to extract. Stored or deflated entries, plain or with the
// traditional password method (what a book holds), are read here: a piece
// at a time straight from the file, decrypted on a thread of their own
// while earlier pieces inflate, into the caller's stream without a copy;
// book start-up reads many members and libzip's way (an archive object, a
// source chain, a second copy) cost several times as much per member.
// Every other kind (AES, other methods) goes to libzip, which knows them.
// False, with nothing read, for an entry of such another kind.
bool ZipArchive::ExtractOwn(int index, base::Stream& out) {
  const zf::Entry& e = dir_->entries[static_cast<size_t>(index)];
  const std::string& name = dir_->names[static_cast<size_t>(index)];
  const bool encrypted = e.flags & zf::kFlagEncrypted;
  if (e.method != zf::kMethodStored && e.method != zf::kMethodDeflated) return false;
  if (encrypted && (e.flags & zf::kFlagStrongEncryption)) return false;
  if (encrypted && password_.empty()) CannotExtract(name, "No password provided");

  const int64_t local = static_cast<int64_t>(std::min<uint64_t>(e.localOffset, uint64_t{1} << 62)) + dir_->end.shift;
  PieceReader reader = CheckLocalHeader(fd_, dir_->length, local, e, name, encrypted ? 12 : 0);
  std::optional<TradCipher> cipher;
  if (encrypted) cipher = PassPasswordHeader(reader, password_, e, name);

  // The decrypted bytes, a piece at a time: made here, or for a long entry
  // on a thread of its own while the pieces before are inflated. Once the
  // thread runs, the reader is its own.
  ReadAhead::Produce plainPiece = [&](const unsigned char*& p, size_t& n) {
    reader.Next(p, n);
    if (cipher) cipher->Decrypt(const_cast<unsigned char*>(p), n);
  };
  const uint64_t toTake = reader.Left();
  std::optional<ReadAhead> ahead;
  if (cipher && toTake >= kAheadBytes) ahead.emplace(plainPiece, toTake);
  Sink sink(out, e.size);
  Unpack(ahead ? ReadAhead::Produce([&](const unsigned char*& p, size_t& n) { ahead->Next(p, n); }) : plainPiece,
         toTake, e, sink, name);
  return true;
}

void ZipArchive::ExtractWithLibzip(int index, base::Stream& out) {
  if (!dir_ || index < 0 || static_cast<size_t>(index) >= dir_->entries.size())
    throw ArchiveError("No such entry in the book archive");
  const std::string& name = dir_->names[static_cast<size_t>(index)];
  auto fail = [&](const std::string& why) {
    throw ArchiveError("Cannot extract \"" + name + "\" from the book archive: " + why);
  };
  int fd = dup(fd_);
  if (fd < 0) fail(std::strerror(errno));
  auto* f = new ShiftedFile;
  f->fd = fd;
  f->shift = dir_->end.shift;
  f->length = dir_->length - dir_->end.shift;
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
    fail(text);
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!za) {
    zip_source_free(src);  // frees f and closes fd
    std::string text = LibzipText(&err);
    zip_error_fini(&err);
    fail(text);
  }
  zip_error_fini(&err);
  struct Discard {
    zip_t* za;
    ~Discard() { zip_discard(za); }
  } discard{za};
  // A method libzip cannot read is refused before it is asked to open the
  // entry: its opening leaks the layers it has made when the method turns out
  // to be one it lacks.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0) fail(zip_strerror(za));
  for (auto [known, supported, code] :
       {std::tuple{(st.valid & ZIP_STAT_COMP_METHOD) != 0, zip_compression_method_supported(st.comp_method, 0) != 0,
                   ZIP_ER_COMPNOTSUPP},
        std::tuple{(st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0,
                   st.encryption_method == ZIP_EM_NONE ||
                       zip_encryption_method_supported(st.encryption_method, 0) != 0,
                   ZIP_ER_ENCRNOTSUPP}}) {
    if (known && !supported) {
      zip_error_t e;
      zip_error_init_with_code(&e, code);
      std::string text = zip_error_strerror(&e);
      zip_error_fini(&e);
      fail(text);
    }
  }
  zip_file_t* zf = zip_fopen_index_encrypted(za, static_cast<zip_uint64_t>(index), 0,
                                             password_.empty() ? nullptr : password_.c_str());
  if (!zf) fail(zip_strerror(za));
  const uint64_t declared = dir_->entries[static_cast<size_t>(index)].size;
  uint64_t written = 0;
  std::string buf(kChunk, '\0');
  for (;;) {
    zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
    if (n < 0) {
      std::string text = zip_file_strerror(zf);
      zip_fclose(zf);
      fail(text);
    }
    if (n == 0) break;
    written += static_cast<uint64_t>(n);
    if (written > declared) {
      zip_fclose(zf);
      fail("Compressed data invalid");
    }
    if (out.Write(buf.data(), static_cast<size_t>(n)) != static_cast<size_t>(n)) {
      zip_fclose(zf);
      fail("cannot store the data");
    }
  }
  int rc = zip_fclose(zf);
  if (rc != 0) {
    zip_error_t e;
    zip_error_init_with_code(&e, rc);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    fail(text);
  }
}

namespace {

// The extraction's output going straight into a saver: it only ever writes.
class SaverStream : public base::Stream {
 public:
  explicit SaverStream(base::FileSaver& saver) : saver_(saver) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    if (!saver_.Write({static_cast<const char*>(buffer), count})) return 0;
    written_ += static_cast<int64_t>(count);
    return count;
  }
  int64_t Seek(int64_t offset, base::SeekOrigin origin) override {
    return offset == 0 && origin != base::SeekOrigin::Begin ? written_ : -1;
  }
  int64_t Size() override { return written_; }

 private:
  base::FileSaver& saver_;
  int64_t written_ = 0;
};

}  // namespace

void EnsureDiskRoom(const std::string& target, uint64_t bytes) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) != 0) return;  // the write itself will tell
  const uint64_t avail = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (avail < bytes || avail - bytes < kDiskReserveBytes)
    throw ArchiveError("Not enough free disk space to write \"" + target + "\": it needs " + Mb(bytes) + ", " +
                       Mb(avail) + " are free");
}

void ZipArchive::ExtractToFile(int index, const std::string& target) {
  if (!dir_ || index < 0 || static_cast<size_t>(index) >= dir_->entries.size())
    throw ArchiveError("No such entry in the book archive");
  const std::string& name = dir_->names[static_cast<size_t>(index)];
  const uint64_t size = dir_->entries[static_cast<size_t>(index)].size;
  const MemberKind& kind = KindOfMember(name);
  if (size > kind.maxBytes)
    throw ArchiveError("\"" + name + "\" is too large to write: the book archive declares " + Mb(size) +
                       " for it, more than the " + Mb(kind.maxBytes) + " a " + kind.kind + " member may have");
  EnsureDiskRoom(target, size);
  // Saved whole or not at all: a failed write never leaves a partial file
  // under the name later runs take as complete.
  base::FileSaver saver(target);
  if (!saver.IsOpen()) throw ArchiveError("Cannot write \"" + target + "\"");
  SaverStream file(saver);
  Extract(index, file);
  if (!saver.Commit()) throw ArchiveError("Cannot write \"" + target + "\"");
}

}  // namespace platform
