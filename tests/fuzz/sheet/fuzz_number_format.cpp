// Number format codes from arbitrary bytes, as a file's FORMAT records or a
// reader's Format Cells dialog bring them. The first 8 bytes, when there are
// that many, are a double shown through the code besides the values that
// stretch formatting most (infinities, NaN, denormals, the largest doubles);
// the rest is the code. Every value must show without a crash, in both day
// counts, and text through the code's text section. Corpus:
// tests/fuzz/sheet/corpus/fuzz_number_format (8 bytes of a double, then a code).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "sheet/numformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  double own = 0;
  if (size >= 8) {
    std::memcpy(&own, data, 8);
    data += 8;
    size -= 8;
  }
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  using L = std::numeric_limits<double>;
  const double values[] = {own,       0.0,        -0.0,       L::max(),         -L::max(),         L::min(),
                           -L::min(), L::denorm_min(), -L::denorm_min(), L::infinity(), -L::infinity(), L::quiet_NaN(),
                           1e307,     5e-324,     0.5,        -1234.5678,       2958465.99999};
  size_t shown = 0;
  for (double v : values)
    for (bool date1904 : {false, true}) shown += sheet::FormatValue(sheet::Value::Num(v), code, date1904).text.size();
  shown += sheet::FormatValue(sheet::Value::Str("text"), code).text.size();
  shown += sheet::IsDateFormat(code);
  sheet::BuiltinFormatIndex(code);
  // Shown text grows with the code, never without bound.
  if (shown > 64 * (size + 400) * std::size(values)) std::abort();
  return 0;
}
