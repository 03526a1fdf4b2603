/*
 * Cuts one CSV line into fields in a single forward scan, replacing the previous line's fields and
 * error state.
 */
#include "sheet/CSVStringInfo.h"

namespace sheet {

void TCSVStringInfo::SetSourceString(const std::string& line) {
  source_ = line;
  fields_.clear();
  if (line.empty()) {
    error_ = true;
    return;
  }
  const size_t n = line.size();
  size_t p = 0;
  while (p < n) {
    bool quoted = line[p] == '"';
    if (quoted) ++p;
    size_t end = n;
    if (quoted) {
      // In "a""b",c the quotes at 2 and 3 are passed over and the one at 5 ends the field, giving
      // a""b.
      for (size_t q = line.find('"', p); q != std::string::npos; q = line.find('"', q + 1)) {
        if (q + 1 == n || line[q + 1] == ',') {
          end = q;
          break;
        }
      }
    } else {
      size_t comma = line.find(',', p);
      if (comma != std::string::npos) end = comma;
    }
    fields_.push_back(line.substr(p, end - p));
    p = end + 1;
    if (quoted && p < n && line[p] == ',') ++p;
  }
  error_ = false;
}

}  // namespace sheet
