// A book archive from arbitrary bytes: locate, open with the shift rule,
// list and extract every entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/streams.h"
#include "book/selfexe.h"
#include "platform/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char name[] = "/tmp/fuzz-book-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    return std::string(name);
  }();
  base::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  book::CheckAppendedArchive(path);
  try {
    platform::ZipArchive zip;
    zip.Open(path, "vantlebookarchivekeyforthereadersengine");
    for (int i = zip.FindFirst("*"); i >= 0; i = zip.FindNext("*", i + 1)) {
      base::MemoryStream m;
      try {
        zip.Extract(i, m);
      } catch (const platform::ArchiveError&) {
      }
    }
  } catch (const platform::ArchiveError&) {
  }
  return 0;
}
