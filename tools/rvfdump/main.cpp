// rvfdump FILE: loads an RVF document as the viewers do and lists its items.
#include <cstdio>
#include <string>

#include "base/streams.h"
#include "rvf/RVDump.h"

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
  std::string out = rvf::DumpRVF(bytes);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
