// Memory for decoded screen pictures, used again from one screen to the
// next. A screen's picture is a block of a megabyte or more; fresh from the
// system, each of its pages faults when first written (about 3 microseconds
// a page here: over a millisecond for a screen, a third of its decoding).
// The blocks of pictures that have left the screen are kept, a few and
// within a bound, and handed to the next picture of a size they hold.
#pragma once

#include <QImage>

namespace platform {

// An image of `width` x `height` in `format`, rows `bytesPerLine` apart
// (at least the row's own bytes, a multiple of 4), its pixels not set. Its
// memory goes back to the store when the image and every copy sharing it
// are gone. Null when the size is not positive or memory runs out.
QImage PictureImage(int width, int height, qsizetype bytesPerLine, QImage::Format format);

// What the store keeps at most while no picture uses it.
inline constexpr int kKeptPictureBlocks = 4;
inline constexpr size_t kKeptPictureBytes = size_t{64} << 20;

}  // namespace platform
