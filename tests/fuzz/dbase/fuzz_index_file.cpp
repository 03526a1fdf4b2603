// Index files from arbitrary bytes: opened, walked, sought, checked and
// updated; bad files must fail with an error, in bounded work.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dbase/engine.h"
#include "dbase/tzndx.h"
#include "fuzz_common.h"

namespace {

struct World {
  dbase::SilentGui gui;
  dbase::FixedClock clock{dbase::CivilTime{2026, 1, 15, 10, 0, 0}};
  dbase::Engine engine{gui, clock, dbase::Locale{"M/d/yyyy", '/', '.'}};
  std::string folder = fuzzdbase::MakeFolder();
  std::string table = fuzzdbase::MakeTable(folder);
  World() { engine.SetDispatchErrors(false); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  dbase::Engine& e = world.engine;
  // A fresh table each time: updates below change it.
  e.CloseAll();
  fuzzdbase::MakeTable(world.folder);
  const std::string mdx = world.folder + "/t.mdx";
  if (FILE* f = std::fopen(mdx.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (!e.Use(world.table + " EXCLUSIVE")) return 0;
  if (dbase::SetIndexTo(e, "")) {
    for (int tag = 1; tag <= dbase::TagCount(e); ++tag) {
      dbase::TagEntries(e, tag);
      dbase::SetOrderTo(e, tag);
      e.GoTop();
      for (int i = 0; i < 5 && !e.dEOF(); ++i) e.Skip(1);
      e.GoBottom();
      e.Skip(-2);
      dbase::Find(e, "SM");
      dbase::Find(e, "12.5");
    }
    dbase::CheckIndexes(e);
    e.Go(1);
    e.Replace();
    e.Append();
  }
  e.SetErrorCode(0);
  e.CloseAll();
  return 0;
}
