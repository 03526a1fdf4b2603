// rvf_fixture_compile IN.rvft OUT: writes the bytes a fixture describes.
#include <cstdio>
#include <exception>

#include "base/streams.h"
#include "fixture_lang.h"

// Exits with 2 on a wrong argument count and 1 when reading, compiling or writing fails.
// Exceptions from CompileFixture, including number parsing errors, end up as a message on stderr.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rvf_fixture_compile IN.rvft OUT\n");
    return 2;
  }
  std::string src;
  if (!base::ReadWholeFile(argv[1], src)) return 1;
  try {
    return base::WriteWholeFile(argv[2], rvftest::CompileFixture(src)) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
