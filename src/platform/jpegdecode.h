// Decoding screen pictures with libjpeg-turbo. A screen view shows its
// picture unzoomed, so only the part that fits the view is decoded, plus the
// bottom-left pixel that colours the view's background; the whole picture is
// decoded only when it is printed or copied.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <string_view>

namespace platform {

struct JpegView {
  QImage visible;     // the top-left part, at most `limit` in size
  QSize fullSize;     // the picture's own size
  QColor bottomLeft;  // pixel (0, height - 1)
  bool ok = false;
};

// Decodes the top-left `limit` of a JPEG picture. Not a JPEG, or damaged:
// ok is false.
JpegView DecodeJpegTopLeft(std::string_view bytes, QSize limit);

// The whole picture in any format the toolkit reads; null when none.
QImage DecodePicture(std::string_view bytes);

}  // namespace platform
