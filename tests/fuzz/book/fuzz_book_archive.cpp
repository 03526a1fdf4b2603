// A book archive from arbitrary bytes: locate, open with the shift rule,
// list and extract every entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/streams.h"
#include "book/selfexe.h"
#include "platform/base/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One scratch file for the whole run, removed when the run ends.
  static struct Scratch {
    std::string path;
    Scratch() {
      char name[] = "/tmp/fuzz-book-XXXXXX";
      int fd = mkstemp(name);
      close(fd);
      path = name;
    }
    ~Scratch() { unlink(path.c_str()); }
  } scratch;
  const std::string& path = scratch.path;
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
