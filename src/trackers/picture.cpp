/*
 * Turns the bytes of a chosen picture file into the bytes a tracker stores. PictureForStorage
 * decodes them, keeps a JPEG that already fits as it is, and otherwise sends the picture through
 * FitPicture and EncodeJpeg; StoredSize supplies both the test for fitting and the target size.
 * Failure shows as a null image or an empty string.
 */
#include "trackers/picture.h"

#include <stb_image_resize.h>

#include <QBuffer>
#include <QImageWriter>
#include <cmath>

#include "platform/jpeg/jpegdecode.h"

namespace trackers {

QSize StoredSize(QSize size) {
  const int w = size.width(), h = size.height();
  if (w <= 640 && h <= 480) return size;
  // A 1600 x 1200 picture becomes 640 x 480. The lower bound of 1 matters for slivers: 2000 x 1
  // would otherwise round to a height of 0.
  if (h < w) return QSize(640, std::max(1, int(std::nearbyint(double(h) * 640.0 / double(w)))));
  return QSize(std::max(1, int(std::nearbyint(double(w) * 480.0 / double(h)))), 480);
}

QImage FitPicture(const QImage& picture) {
  if (picture.isNull()) return picture;
  const QSize target = StoredSize(picture.size());
  if (target == picture.size()) return picture;
  // The resampler is told of 3 channels, so the pixels must be packed RGB; row lengths are passed
  // along because QImage pads its rows to 4 bytes.
  QImage source = picture.convertToFormat(QImage::Format_RGB888);
  QImage out(target, QImage::Format_RGB888);
  const int ok = stbir_resize_uint8_generic(source.constBits(), source.width(), source.height(),
                                            int(source.bytesPerLine()), out.bits(), out.width(), out.height(),
                                            int(out.bytesPerLine()), 3, STBIR_ALPHA_CHANNEL_NONE, 0,
                                            STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_SRGB, nullptr);
  if (!ok) return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return out;
}

std::string EncodeJpeg(const QImage& picture) {
  if (picture.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setQuality(90);
  if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) return {};
  return bytes.toStdString();
}

QImage DecodePictureBytes(const std::string& bytes) { return platform::DecodePicture(bytes); }

std::string PictureForStorage(const std::string& fileBytes) {
  QImage picture = DecodePictureBytes(fileBytes);
  if (picture.isNull()) return {};
  // A JPEG is recognised by its leading bytes FF D8, since no file name reaches this function.
  const bool jpeg = fileBytes.size() > 3 && static_cast<unsigned char>(fileBytes[0]) == 0xFF &&
                    static_cast<unsigned char>(fileBytes[1]) == 0xD8;
  if (jpeg && StoredSize(picture.size()) == picture.size()) return fileBytes;
  return EncodeJpeg(FitPicture(picture));
}

}  // namespace trackers
