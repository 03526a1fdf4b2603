// A reader's archive from arbitrary bytes as the ZIP widget lists it: the
// end records, every directory entry that can be read, the names shown and
// the ratios worked out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zipftp/logic/zipdirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zipftp::ReadAt readAt = [&bytes](int64_t at, size_t n, std::string& out) {
    if (at < 0 || static_cast<uint64_t>(at) > bytes.size() || n > bytes.size() - static_cast<size_t>(at)) return false;
    out.assign(bytes, static_cast<size_t>(at), n);
    return true;
  };
  zipftp::ZipListing listing;
  zipftp::ReadZipListing(static_cast<int64_t>(bytes.size()), readAt, listing);
  size_t total = 0;
  for (const zipftp::ZipRow& row : listing.rows)
    total += zipftp::ListName(row).size() + row.path.size() + zipftp::CompressionRatio(row.size, row.stored).size();
  return total == SIZE_MAX ? 1 : 0;
}
