// A table file from arbitrary bytes: its header, then every record read,
// turned into the user buffer and back into record bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/engine.h"
#include "dbase/gui.h"
#include "dbase/tzdbflow.h"
#include "dbase/tzfile.h"

using namespace dbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentGui gui;
  static FixedClock clock{CivilTime{2026, 1, 15}};
  Engine engine(gui, clock, Locale{});
  engine.SetDispatchErrors(false);
  Table t;
  t.fileName = "fuzz.dbf";
  t.file = std::make_unique<MemoryIo>(std::string(reinterpret_cast<const char*>(data), size));
  if (!ReadDbfHeader(engine, t)) return 0;
  std::vector<uint8_t> user(t.UserRecordSize());
  for (int32_t n = 1; n <= std::min(t.recordCount, 200); ++n) {
    if (!GetDbfRecord(engine, t, n)) continue;
    RecordToUser(engine, t, user.data());
    UserToRecord(engine, t, user.data());
  }
  return 0;
}
