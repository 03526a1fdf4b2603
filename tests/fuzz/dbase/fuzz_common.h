// A private folder with a small table for the dBASE fuzz targets.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dbase/engine.h"

namespace fuzzdbase {

// NAME C10, AMOUNT N8.2, BORN D8, FLAG L1, NOTES M10 with three records.
inline std::string MakeTable(const std::string& folder) {
  // A 32-byte header, five 32-byte field descriptors and the end mark 0x0D make 193 bytes.
  std::string h(32 + 5 * 32 + 1, '\0');
  h[0] = 0x83;
  h[1] = 126, h[2] = 1, h[3] = 15;
  h[4] = 3;
  // The extra 1 is the deletion mark before the fields, giving 38 bytes per record. Both lengths
  // are stored low byte first.
  const int headerLength = int(h.size()), recordLength = 1 + 10 + 8 + 8 + 1 + 10;
  h[8] = char(headerLength & 0xFF), h[9] = char(headerLength >> 8);
  h[10] = char(recordLength);
  const struct {
    const char* name;
    char type;
    int width, decimals;
  } fields[] = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0}, {"FLAG", 'L', 1, 0}, {"NOTES", 'M', 10, 0}};
  for (int i = 0; i < 5; ++i) {
    char* d = &h[size_t(32 + i * 32)];
    snprintf(d, 11, "%s", fields[i].name);
    d[11] = fields[i].type;
    d[16] = char(fields[i].width);
    d[17] = char(fields[i].decimals);
  }
  h.back() = 0x0D;
  // Each record must be exactly 38 characters, padded to the field widths above. The star marks
  // the second one deleted; its date is blank, and all memo fields are empty.
  h += " SMITH        12.5020000229T          ";
  h += "*ADAMS        -3.00        F          ";
  h += " JONES      1000.0019991231T          ";
  h += '\x1A';
  const std::string path = folder + "/t.dbf";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(h.data(), 1, h.size(), f);
    std::fclose(f);
  }
  std::fclose(std::fopen((folder + "/t.dbt").c_str(), "wb"));
  return path;
}

inline std::string MakeFolder() {
  // mkdtemp writes the chosen name into this array, so it must be writable.
  char pattern[] = "/tmp/fuzz-dbase-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : "/tmp";
}

}  // namespace fuzzdbase
