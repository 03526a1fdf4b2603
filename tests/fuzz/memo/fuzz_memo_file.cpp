// Memo files from arbitrary bytes: every block read, and space found for
// new memos over whatever chain the bytes describe, stays bounded.
#include <cstdint>
#include <string>

#include "dbase/memofmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1 << 16)) return 0;
  static const uint8_t kTypes[] = {0x83, 0x8B, 0xF5};
  dbase::MemoFile m;
  m.type = kTypes[data[0] % 3];
  m.blockSize = uint16_t(data[1] % 4 == 0 ? 512 : 32 << (data[1] % 4));
  m.file = std::make_unique<dbase::MemoryIo>(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  const int64_t blocks = dbase::memofmt::FileBlocks(m);
  std::string out;
  for (int32_t b = 0; b <= blocks + 1 && b < 512; ++b) {
    dbase::memofmt::BlockInfo info;
    if (dbase::memofmt::DetectBlock(m, b, info) == 0) dbase::memofmt::ReadData(m, info, out);
  }
  if (dbase::memofmt::IsDbase4(m.type)) {
    int64_t end = 0;
    if (dbase::memofmt::PadToBlock(m, end) == 0) {
      int32_t placed = 0;
      // A memo of the table in use somewhere among the first blocks.
      const int64_t used = 1 + data[0] % 5;
      dbase::memofmt::Space space([&] { return dbase::memofmt::Extents{{used, used + 1 + data[1] % 3}}; });
      dbase::memofmt::Allocate(m, space, 1 + data[1] % 5, int32_t(data[0] % 7), end, placed);
      dbase::memofmt::ReleaseRun(m, space, int32_t(data[1] % 9) + 1, 2);
    }
  }
  return 0;
}
