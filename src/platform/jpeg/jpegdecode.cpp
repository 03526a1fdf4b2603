#include "platform/jpeg/jpegdecode.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include "platform/base/growingbuffer.h"
#include "platform/jpeg/picturememory.h"

namespace platform {
namespace {

// libjpeg reports errors by longjmp. The functions that set the jump point
// hold no C++ objects, so nothing with a destructor is ever skipped.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr, int) {}

struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
};

// Bytes as a worker thread extracts them: the decoder waits for more when it
// has used what is there; past the end it sees the end-of-image marker, as
// libjpeg's memory source gives it.
struct FeedSource {
  jpeg_source_mgr pub;
  GrowingBuffer* feed;
  size_t used;
};
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void FeedInit(j_decompress_ptr) {}
void FeedTerm(j_decompress_ptr) {}
boolean FeedFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<FeedSource*>(cinfo->src);
  size_t have = src->feed->WaitBeyond(src->used);
  if (have > src->used) {
    src->pub.next_input_byte = reinterpret_cast<const JOCTET*>(src->feed->Data()) + src->used;
    src->pub.bytes_in_buffer = have - src->used;
    src->used = have;
  } else {
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
  }
  return TRUE;
}
void FeedSkip(j_decompress_ptr cinfo, long n) {
  auto* src = reinterpret_cast<FeedSource*>(cinfo->src);
  while (n > static_cast<long>(src->pub.bytes_in_buffer)) {
    n -= static_cast<long>(src->pub.bytes_in_buffer);
    FeedFill(cinfo);
  }
  if (n > 0) {
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= static_cast<size_t>(n);
  }
}

bool Start(Decoder& d) {
  if (setjmp(d.err.jump)) return false;
  if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!PictureSizeAllowed(QSize(static_cast<int>(std::min<JDIMENSION>(d.cinfo.image_width, INT32_MAX)),
                                static_cast<int>(std::min<JDIMENSION>(d.cinfo.image_height, INT32_MAX)))))
    return false;
  d.cinfo.mem->max_memory_to_use = kPictureLimits.maxDecoderMemory;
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
  return size.width() > 0 && size.height() > 0 && size.width() <= l.maxSide && size.height() <= l.maxSide &&
         int64_t{size.width()} * size.height() <= l.maxPixels;
}

namespace {

// The decoding behind both entry points; `source` sets libjpeg's source.
template <typename SetSource>
JpegView TopLeft(SetSource source, QSize limit) {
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
  if (!source(d.cinfo) || !Start(d)) return out;
  const int fullW = static_cast<int>(d.cinfo.output_width), fullH = static_cast<int>(d.cinfo.output_height);
  if (fullW <= 0 || fullH <= 0) return out;
  const int w = std::min(fullW, limit.width()), h = std::min(fullH, limit.height());
  if (w <= 0 || h <= 0) return out;
  JDIMENSION cropW = static_cast<JDIMENSION>(fullW);
  if (w < fullW) {
    cropW = static_cast<JDIMENSION>(w);
    if (!Crop(d, &cropW)) return out;  // widened to whole blocks
  }
  // Rows of whole blocks (a little wider than the view when cropped), seen
  // as the view's width without copying them.
  const qsizetype stride = static_cast<qsizetype>(cropW) * 4;
  QImage image = PictureImage(w, h, stride, QImage::Format_RGB32);
  if (image.isNull() || !Rows(d, image.bits(), stride, h)) return out;
  // The bottom-left pixel colours the view around a picture that does not
  // fill it; a picture that fills it leaves the rest undecoded.
  QColor bottomLeft;
  if (h == fullH) {
    bottomLeft = image.pixelColor(0, h - 1);
  } else if (w < limit.width()) {
    QImage last(static_cast<int>(cropW), 1, QImage::Format_RGB32);
    if (!Skip(d, fullH - 1 - h) || !Rows(d, last.bits(), last.bytesPerLine(), 1)) return out;
    bottomLeft = last.pixelColor(0, 0);
  }
  jpeg_abort_decompress(&d.cinfo);
  out.visible = std::move(image);
  out.fullSize = QSize(fullW, fullH);
  out.bottomLeft = bottomLeft;
  out.ok = true;
  return out;
}

}  // namespace

JpegView DecodeJpegTopLeft(std::string_view bytes, QSize limit) {
  return TopLeft(
      [&](jpeg_decompress_struct& cinfo) {
        if (bytes.empty()) return false;
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        return true;
      },
      limit);
}

JpegView DecodeJpegTopLeft(GrowingBuffer& feed, QSize limit) {
  FeedSource src{};
  src.feed = &feed;
  return TopLeft(
      [&](jpeg_decompress_struct& cinfo) {
        src.pub.init_source = FeedInit;
        src.pub.fill_input_buffer = FeedFill;
        src.pub.skip_input_data = FeedSkip;
        src.pub.resync_to_restart = jpeg_resync_to_restart;
        src.pub.term_source = FeedTerm;
        cinfo.src = &src.pub;
        return true;
      },
      limit);
}

QColor BottomLeftPixel(std::string_view bytes) {
  // One column as high as any picture may be: the bottom row is in it.
  JpegView column = DecodeJpegTopLeft(bytes, QSize(1, kPictureLimits.maxSide));
  if (column.ok) return column.bottomLeft;
  QImage whole = DecodePicture(bytes);
  return whole.isNull() ? QColor() : whole.pixelColor(0, whole.height() - 1);
}

QImage DecodePicture(std::string_view bytes) {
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
