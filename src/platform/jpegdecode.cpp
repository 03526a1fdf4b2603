/*
 * Decodes the top-left part of an in-memory JPEG with libjpeg, and whole pictures through Qt.
 * DecodeJpegTopLeft takes one decompressor through Start, Crop, Rows and Skip in that order, since
 * libjpeg keeps its place in the picture between calls. A helper that meets a libjpeg error
 * returns false, and the caller then gives back a view whose ok is still false.
 */
#include "platform/jpegdecode.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace platform {
namespace {

// libjpeg reports errors by longjmp. The functions that set the jump point
// hold no C++ objects, so nothing with a destructor is ever skipped.
struct ErrorManager {
  // Must stay the first member: OnError casts libjpeg's pointer to it back to the whole
  // ErrorManager.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr, int) {}

struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
};

bool Start(Decoder& d, const unsigned char* data, unsigned long size) {
  // A jump point dies with the function that set it, so each helper sets its own before calling
  // libjpeg.
  if (setjmp(d.err.jump)) return false;
  jpeg_mem_src(&d.cinfo, data, size);
  if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  // libjpeg's dimensions are unsigned; clamping keeps a huge one from turning negative in the int
  // conversion.
  if (!PictureSizeAllowed(QSize(static_cast<int>(std::min<JDIMENSION>(d.cinfo.image_width, INT32_MAX)),
                                static_cast<int>(std::min<JDIMENSION>(d.cinfo.image_height, INT32_MAX)))))
    return false;
  d.cinfo.mem->max_memory_to_use = kPictureLimits.maxDecoderMemory;
  // Set between the two calls: jpeg_read_header resets it to a default, and jpeg_start_decompress
  // acts on it.
  d.cinfo.out_color_space = JCS_EXT_BGRX;  // the byte order of QImage::Format_RGB32
  jpeg_start_decompress(&d.cinfo);
  return true;
}

bool Crop(Decoder& d, JDIMENSION* width) {
  if (setjmp(d.err.jump)) return false;
  JDIMENSION xoff = 0;
  jpeg_crop_scanline(&d.cinfo, &xoff, width);
  return true;
}

bool Rows(Decoder& d, unsigned char* first, long stride, int count) {
  if (setjmp(d.err.jump)) return false;
  for (int y = 0; y < count; ++y) {
    JSAMPROW row = first + y * stride;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  return true;
}

bool Skip(Decoder& d, int count) {
  if (setjmp(d.err.jump)) return false;
  if (count > 0) jpeg_skip_scanlines(&d.cinfo, static_cast<JDIMENSION>(count));
  return true;
}

}  // namespace

bool PictureSizeAllowed(QSize size) {
  const auto& l = kPictureLimits;
  // Two sides can each be within maxSide and still multiply past maxPixels.
  return size.width() > 0 && size.height() > 0 && size.width() <= l.maxSide && size.height() <= l.maxSide &&
         int64_t{size.width()} * size.height() <= l.maxPixels;
}

JpegView DecodeJpegTopLeft(std::string_view bytes, QSize limit) {
  Decoder d;
  d.cinfo.err = jpeg_std_error(&d.err.pub);
  d.err.pub.error_exit = OnError;
  d.err.pub.emit_message = Quiet;
  jpeg_create_decompress(&d.cinfo);
  struct Destroy {
    Decoder& d;
    ~Destroy() { jpeg_destroy_decompress(&d.cinfo); }
  } destroy{d};

  JpegView out;
  if (bytes.empty() ||
      !Start(d, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size())))
    return out;
  const int fullW = static_cast<int>(d.cinfo.output_width), fullH = static_cast<int>(d.cinfo.output_height);
  if (fullW <= 0 || fullH <= 0) return out;
  const int w = std::min(fullW, limit.width()), h = std::min(fullH, limit.height());
  if (w <= 0 || h <= 0) return out;
  JDIMENSION cropW = static_cast<JDIMENSION>(fullW);
  if (w < fullW) {
    cropW = static_cast<JDIMENSION>(w);
    if (!Crop(d, &cropW)) return out;  // widened to whole blocks
  }
  // As wide as the cropped rows, not the view: libjpeg writes cropW pixels a line.
  QImage image(static_cast<int>(cropW), h, QImage::Format_RGB32);
  if (image.isNull() || !Rows(d, image.bits(), image.bytesPerLine(), h)) return out;
  QColor bottomLeft;
  if (h == fullH) {
    bottomLeft = image.pixelColor(0, h - 1);
  } else {
    QImage last(static_cast<int>(cropW), 1, QImage::Format_RGB32);
    // Of 1000 rows with h 600, rows 0 to 599 are read, 399 are skipped and row 999 is decoded
    // alone.
    if (!Skip(d, fullH - 1 - h) || !Rows(d, last.bits(), last.bytesPerLine(), 1)) return out;
    bottomLeft = last.pixelColor(0, 0);
  }
  jpeg_abort_decompress(&d.cinfo);
  out.visible = static_cast<int>(cropW) == w ? std::move(image) : image.copy(0, 0, w, h);
  out.fullSize = QSize(fullW, fullH);
  out.bottomLeft = bottomLeft;
  out.ok = true;
  return out;
}

QImage DecodePicture(std::string_view bytes) {
  // No copy is made, so `bytes` must stay alive until the read below is done.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size the header claims, checked before anything is decoded (formats
  // that cannot tell keep the toolkit's own allocation limit).
  const QSize claimed = reader.size();
  if (claimed.isValid() && !PictureSizeAllowed(claimed)) return QImage();
  return reader.read();
}

}  // namespace platform
