// Line cutting by mode; the table of modes is in RVFLineReader.h.
#include "rvf/RVFLineReader.h"

#include <cstdint>

#include "base/byteorder.h"

namespace rvf {

// Walks one byte buffer by alternating two calls: Cut returns a view of the next line and leaves
// pos_ at its end, then StepLineEnd passes the terminator and moves the caller's mode on. Both
// share pos_, so a cut needs its step before the next cut. The mode lives with the caller, who may
// change it between the two calls to announce that the line after this one is cut differently.
bool RVFLineReader::Cut(int mode, std::string_view& line) {
  size_t start = pos_;
  switch (mode) {
    case kLineBinary: {
      if (data_.size() - pos_ < 4) return false;
      int32_t n = static_cast<int32_t>(base::Le32(data_.data() + pos_));
      // The sign test comes before the cast to size_t, and the subtraction cannot wrap because
      // four bytes are known to be left.
      if (n < 0 || size_t(n) > data_.size() - pos_ - 4) return false;
      line = data_.substr(pos_ + 4, size_t(n));
      pos_ += 4 + size_t(n);
      return true;
    }
    case kLineUnicode:
    case kLineUnicodeLast: {
      size_t p = pos_;
      while (p + 1 < data_.size()) {
        uint16_t u = uint16_t(static_cast<unsigned char>(data_[p]) |
                              static_cast<unsigned char>(data_[p + 1]) << 8);
        if (u == 0x2029 || u == 0) break;
        p += 2;
      }
      line = data_.substr(start, p - start);
      pos_ = p;
      // An empty line must be followed by its U+2029: a U+0000 or a lone
      // last byte would be cut again and again without moving on.
      if (p == start && p < data_.size() &&
          !(p + 1 < data_.size() && data_[p] == 0x29 && data_[p + 1] == 0x20))
        return false;
      return true;
    }
    default: {
      size_t p = pos_;
      while (p < data_.size() && data_[p] != '\r' && data_[p] != '\n') {
        if (data_[p] == '\0') return false;
        ++p;
      }
      line = data_.substr(start, p - start);
      pos_ = p;
      return true;
    }
  }
}

bool RVFLineReader::StepLineEnd(int& mode) {
  switch (mode) {
    case kLineBeforeBinary:
    case kLineBeforeUnicode:
      if (data_.size() - pos_ < 2 || data_[pos_] != '\r' || data_[pos_ + 1] != '\n') return false;
      pos_ += 2;
      mode = mode == kLineBeforeBinary ? kLineBinary : kLineUnicode;
      return true;
    case kLineBinary:
      mode = kLineText;
      return true;
    case kLineUnicode:
    case kLineUnicodeLast:
      if (data_.size() - pos_ >= 2 && data_[pos_] == 0x29 && data_[pos_ + 1] == 0x20) pos_ += 2;
      if (mode == kLineUnicodeLast) mode = kLineText;
      return true;
    default:
      if (pos_ < data_.size() && data_[pos_] == '\r') ++pos_;
      // CR and LF are each optional, in this order: LF CR ends the line at LF and leaves an empty
      // line before the CR.
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
      return true;
  }
}

}  // namespace rvf
