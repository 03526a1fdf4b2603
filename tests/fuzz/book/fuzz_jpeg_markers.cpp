// The JPEG segment walk and the visible-part decoder from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/jpeg/jpegdecode.h"
#include "platform/base/jpegmarkers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::FirstJpegComment(bytes);
  platform::DecodeJpegTopLeft(bytes, QSize(64, 48));
  return 0;
}
