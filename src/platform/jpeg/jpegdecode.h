// Decoding screen pictures with libjpeg-turbo. A screen view shows its
// picture unzoomed, so only the part that fits the view is decoded, plus the
// bottom-left pixel that colours the view's background; the whole picture is
// decoded only when it is printed or copied.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <string_view>

namespace platform {

// How large a picture the decoders take, in one place. A picture's header can
// claim any size; one claiming more is refused before anything is allocated,
// and libjpeg's own working memory (whole-picture buffers for progressive
// pictures) is held to the last row.
struct PictureLimits {
  int maxSide;               // pixels, either dimension
  int64_t maxPixels;         // width x height
  long maxDecoderMemory;     // bytes libjpeg may allocate
};
inline constexpr PictureLimits kPictureLimits = {16384, int64_t{64} << 20, 256L << 20};

// True when a picture of `size` stays within kPictureLimits.
bool PictureSizeAllowed(QSize size);

struct JpegView {
  QImage visible;     // the top-left part, at most `limit` in size
  QSize fullSize;     // the picture's own size
  QColor bottomLeft;  // pixel (0, height - 1); invalid when the picture fills
                      // the limit (nothing around it shows): BottomLeftPixel
  bool ok = false;
};

class GrowingBuffer;

// Decodes the top-left `limit` of a JPEG picture. Not a JPEG, damaged, or
// beyond kPictureLimits: ok is false.
JpegView DecodeJpegTopLeft(std::string_view bytes, QSize limit);
// The same, from bytes that arrive while it decodes (growingbuffer.h). The
// caller checks the writer's outcome before believing the result.
JpegView DecodeJpegTopLeft(GrowingBuffer& feed, QSize limit);

// Pixel (0, height - 1) of a picture in any format; invalid when none.
QColor BottomLeftPixel(std::string_view bytes);

// The whole picture in any format the toolkit reads; null when none or
// beyond kPictureLimits.
QImage DecodePicture(std::string_view bytes);

}  // namespace platform
