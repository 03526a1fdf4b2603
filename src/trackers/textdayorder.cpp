// The text of the day's round; the rules are numbered in textdayorder.h.
#include "trackers/textdayorder.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/filenames.h"
#include "base/savefile.h"
#include "base/streams.h"
#include "platform/base/files.h"

namespace trackers {
namespace {

constexpr size_t kPiece = 64 * 1024;

// A keyed permutation of [0, 4^bits): a balanced Feistel network of `bits`
// bits a half, six rounds, each mixing the right half with its own key.
class FeistelPermutation {
 public:
  FeistelPermutation(int bits, std::mt19937& rng) : bits_(bits), mask_((uint64_t{1} << bits) - 1) {
    for (uint64_t& k : keys_) k = (uint64_t{rng()} << 32) | rng();
  }
  uint64_t operator()(uint64_t x) const {
    uint64_t left = x >> bits_, right = x & mask_;
    for (uint64_t key : keys_) {
      uint64_t next = left ^ (Mix(right ^ key) & mask_);
      left = right;
      right = next;
    }
    return (left << bits_) | right;
  }

 private:
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int bits_;
  uint64_t mask_;
  uint64_t keys_[6];
};

// Lines written in pieces through a saver, the pump between pieces.
class RoundWriter {
 public:
  RoundWriter(base::FileSaver& saver, const Pump& pump) : saver_(saver), pump_(pump) {}
  void Add(int32_t n) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    buffer_.append(digits, end);
    buffer_ += "\r\n";
    if (buffer_.size() >= kPiece) Flush();
  }
  bool Finish() {
    Flush();
    return ok_ && saver_.Commit();
  }

 private:
  void Flush() {
    ok_ = ok_ && saver_.Write(buffer_);
    buffer_.clear();
    if (pump_) pump_();
  }
  base::FileSaver& saver_;
  const Pump& pump_;
  std::string buffer_;
  bool ok_ = true;
};

// Reads a file line by line in pieces; the bytes after the lines taken are
// then copied on as they stand.
class LineReader {
 public:
  explicit LineReader(const std::string& path) { file_.Open(path); }
  bool IsOpen() const { return file_.IsOpen(); }
  bool Failed() const { return failed_; }

  // The next line without its end; false at the end of the file. A line is
  // kept to its first 32 bytes: no record number is longer.
  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (at_ == have_ && !Fill()) return any;
      const char c = buffer_[at_++];
      any = true;
      if (c == '\n') return true;
      if (c == '\r') {
        if (at_ == have_) Fill();
        if (at_ < have_ && buffer_[at_] == '\n') ++at_;
        return true;
      }
      if (line.size() < 32) line += c;
    }
  }
  // Copies the rest of the file into `saver`.
  bool CopyRest(base::FileSaver& saver, const Pump& pump) {
    do {
      if (!saver.Write(std::string_view(buffer_.data() + at_, have_ - at_))) return false;
      at_ = have_;
      if (pump) pump();
    } while (Fill());
    return !failed_;
  }

 private:
  bool Fill() {
    at_ = have_ = 0;
    const int64_t n = file_.ReadAt(offset_, buffer_.data(), buffer_.size());
    if (n < 0) failed_ = true;
    if (n <= 0) return false;
    have_ = static_cast<size_t>(n);
    offset_ += n;
    return true;
  }
  platform::FileReader file_;
  int64_t offset_ = 0;
  std::vector<char> buffer_ = std::vector<char>(kPiece);
  size_t at_ = 0, have_ = 0;
  bool failed_ = false;
};

// The record number a line names; 0 when it names none.
int32_t RecordOf(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  size_t last = line.find_last_not_of(" \t");
  if (first == std::string::npos) return 0;
  int32_t n = 0;
  auto [end, ec] = std::from_chars(line.data() + first, line.data() + last + 1, n);
  return ec == std::errc() && end == line.data() + last + 1 && n > 0 ? n : 0;
}

}  // namespace

TextOrder OrderFromWord(const std::string& word) { return word == "RANDOM" ? TextOrder::Random : TextOrder::Sequential; }

std::string OrderFilePath(const std::string& tablePath, TextOrder order) {
  return base::ChangeFileExt(tablePath, order == TextOrder::Random ? ".rnd" : ".seq");
}

void SequenceRound(int32_t count, const std::function<void(int32_t)>& take) {
  for (int32_t i = 1; i <= count; ++i) take(i);
}

void RandomRound(int32_t count, std::mt19937& rng, const std::function<void(int32_t)>& take) {
  if (count <= 0) return;
  if (count <= kShuffledInMemory) {
    std::vector<int32_t> all(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) all[static_cast<size_t>(i)] = i + 1;
    std::shuffle(all.begin(), all.end(), rng);
    for (int32_t n : all) take(n);
    return;
  }
  int bits = 1;
  while ((uint64_t{1} << (2 * bits)) < static_cast<uint64_t>(count)) ++bits;
  FeistelPermutation permute(bits, rng);
  // Walking the permutation from a number below N until it lands below N
  // again pairs the numbers below N one to one.
  for (uint64_t i = 0; i < static_cast<uint64_t>(count); ++i) {
    uint64_t x = permute(i);
    while (x >= static_cast<uint64_t>(count)) x = permute(x);
    take(static_cast<int32_t>(x + 1));
  }
}

bool BuildRound(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng, const Pump& pump) {
  const std::string path = OrderFilePath(tablePath, order);
  if (base::FileExists(path)) return true;
  base::FileSaver saver(path);
  RoundWriter writer(saver, pump);
  auto add = [&](int32_t n) { writer.Add(n); };
  if (order == TextOrder::Random) RandomRound(count, rng, add);
  else SequenceRound(count, add);
  return writer.Finish();
}

int32_t TakeNextRecord(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng,
                       const Pump& pump) {
  const std::string path = OrderFilePath(tablePath, order);
  // At most one new round per opening: an empty table must not loop.
  for (int round = 0; round < 2; ++round) {
    if (!BuildRound(tablePath, order, count, rng, pump)) return 0;
    LineReader reader(path);
    if (!reader.IsOpen()) return 0;
    int32_t next = 0;
    std::string line;
    while (next == 0 && reader.Next(line)) {
      const int32_t n = RecordOf(line);
      if (n == 0 && count > 0) next = 1;  // not a record number: the first text
      else if (n <= count) next = n;      // past the end (the table shrank): skipped
    }
    if (reader.Failed()) return next;
    if (next != 0) {
      // What is left of the round stays, byte for byte. When it cannot be
      // written the file keeps this text too: shown again, never lost.
      base::FileSaver saver(path);
      if (reader.CopyRest(saver, pump)) saver.Commit();
      return next;
    }
    std::remove(path.c_str());
  }
  return 0;
}

std::mt19937& TextDayRandom() {
  static std::mt19937 rng(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return rng;
}

}  // namespace trackers
