// A tracker's files from arbitrary bytes: the table and its memo file as the
// tracker window reads them (the category tree, then every record with its
// notes and picture), and the text of the day's order file.
//
// Input: byte 0 picks the tracker; bytes 1-2 (little-endian) give the length
// of the table file that follows; the rest is the memo file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "base/streams.h"
#include "dbase/engine.h"
#include "dbase/gui.h"
#include "trackers/textdayorder.h"
#include "trackers/trackerkinds.h"
#include "trackers/trackertable.h"

namespace {

// One private folder for the whole run, removed when the run ends.
struct Scratch {
  std::string folder;
  Scratch() {
    char pattern[] = "/tmp/fuzz-tracker-XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = made ? made : "/tmp";
  }
  ~Scratch() {
    std::error_code ec;
    if (folder != "/tmp") std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1 << 20)) return 0;
  static Scratch scratch;
  static dbase::SilentGui gui;
  static dbase::FixedClock clock{dbase::CivilTime{2026, 1, 15}};
  const auto& kinds = trackers::AllTrackers();
  const trackers::TrackerKind& kind = trackers::Kind(kinds[data[0] % kinds.size()]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t tableLength = std::min<size_t>(rest.size(), data[1] | (data[2] << 8));
  const std::string_view memo = rest.substr(tableLength);

  // Nothing an earlier input left (an index the engine made) may count.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(scratch.folder, ec)) std::filesystem::remove(e.path(), ec);
  const std::string table = scratch.folder + "/t.dbf";
  base::WriteWholeFile(table, rest.substr(0, tableLength));
  // The table's header says which memo file it has; both names hold the bytes.
  base::WriteWholeFile(scratch.folder + "/t.dbt", memo);
  base::WriteWholeFile(scratch.folder + "/t.fpt", memo);
  {
    dbase::Engine engine(gui, clock, dbase::Locale{});
    trackers::TrackerTable t(engine, kind, table);
    for (const trackers::TreeCategory& c : t.Load())
      for (const trackers::TreeRecord& r : c.records) {
        trackers::TrackerRecord record;
        t.Get(r.recNo, record);
      }
  }

  // The same bytes as the round of the text of the day, taken from as an
  // opening takes from it, for a table of a few records.
  static std::mt19937 rng(1);
  for (trackers::TextOrder order : {trackers::TextOrder::Sequential, trackers::TextOrder::Random}) {
    base::WriteWholeFile(trackers::OrderFilePath(table, order), rest);
    trackers::TakeNextRecord(table, order, 1 + data[0] % 40, rng);
  }
  return 0;
}
