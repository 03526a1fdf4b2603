// rvfdump FILE: loads an RVF or RTF document as the viewers do and lists its
// items; RTF is known by its "{\rtf" signature.
#include <cstdio>
#include <string>

#include "base/streams.h"
#include "rtf/DocDump.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rvfdump FILE\n");
    return 2;
  }
  std::string bytes;
  if (!base::ReadWholeFile(argv[1], bytes)) {
    std::fprintf(stderr, "rvfdump: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string out = rtf::DumpDocument(bytes);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
