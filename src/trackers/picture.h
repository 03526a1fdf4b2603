// A tracker's picture: JPEG bytes as they go into the `img` memo, the
// 640 x 480 limit with its Mitchell resample, and decoding for the views.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace trackers {

// The size a picture is stored at: unchanged within 640 x 480; otherwise a
// width of 640 when it is wider than high, else a height of 480, the other
// side in proportion.
QSize StoredSize(QSize size);

// Resampled with the Mitchell filter to StoredSize (unchanged when it fits).
QImage FitPicture(const QImage& picture);

// JPEG file bytes of the picture; "" when it cannot be encoded.
std::string EncodeJpeg(const QImage& picture);

// Any picture format the toolkit reads; null when none.
QImage DecodePictureBytes(const std::string& bytes);

// The bytes a chosen file is stored as: the file's own JPEG bytes when it is
// a JPEG that needs no resample (never re-encoded), else the fitted picture
// encoded as JPEG. "" when the file is no picture.
std::string PictureForStorage(const std::string& fileBytes);

}  // namespace trackers
