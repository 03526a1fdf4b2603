#include "trackers/textdayorder.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "base/filenames.h"
#include "base/streams.h"
#include "base/strings.h"

namespace trackers {

TextOrder OrderFromWord(const std::string& word) { return word == "RANDOM" ? TextOrder::Random : TextOrder::Sequential; }

std::string OrderFilePath(const std::string& tablePath, TextOrder order) {
  return base::ChangeFileExt(tablePath, order == TextOrder::Random ? ".rnd" : ".seq");
}

std::vector<int32_t> SequenceRound(int32_t count) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= count; ++i) out.push_back(i);
  return out;
}

std::vector<int32_t> RandomRound(int32_t count, std::mt19937& rng) {
  std::vector<int32_t> out = SequenceRound(count);
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

bool WriteOrderFile(const std::string& path, const std::vector<int32_t>& numbers) {
  std::string text;
  for (int32_t n : numbers) text += std::to_string(n) + "\r\n";
  const std::string temp = path + ".part" + std::to_string(::getpid());
  if (!base::WriteWholeFile(temp, text) || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::optional<std::vector<int32_t>> ReadOrderFile(const std::string& path) {
  std::string text;
  if (!base::FileExists(path) || !base::ReadWholeFile(path, text)) return std::nullopt;
  std::vector<int32_t> out;
  for (const std::string& raw : base::SplitLines(text)) {
    const std::string line = base::Trim(raw);
    int32_t n = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
    if (line.empty() || ec != std::errc() || end != line.data() + line.size() || n < 1) return std::nullopt;
    out.push_back(n);
  }
  return out;
}

void BuildRound(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng) {
  const std::string path = OrderFilePath(tablePath, order);
  if (base::FileExists(path)) return;
  WriteOrderFile(path, order == TextOrder::Random ? RandomRound(count, rng) : SequenceRound(count));
}

int32_t TakeNextRecord(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng) {
  const std::string path = OrderFilePath(tablePath, order);
  // At most one new round per opening: an empty table must not loop.
  for (int round = 0; round < 2; ++round) {
    BuildRound(tablePath, order, count, rng);
    std::optional<std::vector<int32_t>> numbers = ReadOrderFile(path);
    if (numbers) {
      auto it = std::find_if(numbers->begin(), numbers->end(), [count](int32_t n) { return n <= count; });
      if (it != numbers->end()) {
        const int32_t next = *it;
        std::vector<int32_t> rest(it + 1, numbers->end());
        WriteOrderFile(path, rest);
        return next;
      }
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
