// Key expressions from arbitrary text: compiled and, when they compile,
// evaluated against a record; every failure must be a reported error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dbase/engine.h"
#include "dbase/tzparser.h"
#include "fuzz_common.h"

namespace {

struct World {
  dbase::SilentGui gui;
  dbase::FixedClock clock{dbase::CivilTime{2026, 1, 15, 10, 0, 0}};
  dbase::Engine engine{gui, clock, dbase::Locale{"M/d/yyyy", '/', '.'}};
  World() {
    engine.SetDispatchErrors(false);
    const std::string table = fuzzdbase::MakeTable(fuzzdbase::MakeFolder());
    engine.Use(table + " EXCLUSIVE");
    engine.Go(1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::string text(reinterpret_cast<const char*>(data), size);
  auto e = dbase::AssignExpr(world.engine, text);
  if (e) {
    dbase::Evaluate(world.engine, *e);
    world.engine.Go(2);
    dbase::Evaluate(world.engine, *e);
    world.engine.Go(1);
  }
  dbase::CheckExpression(world.engine, text, true);
  dbase::NormalizeStoredExpression(text);
  world.engine.SetErrorCode(0);
  return 0;
}
