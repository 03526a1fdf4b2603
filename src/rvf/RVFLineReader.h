// Cuts an RVF stream into lines. The record being read decides how the next
// line is cut, through the line mode:
//
//   mode  next line                                     after the line
//   0     8-bit text up to CR, LF or the end            one CR, then one LF, when present
//   1     8-bit text; a binary block follows            CR LF required; mode 2
//   2     binary block: 4-byte LE length N, N bytes     nothing; mode 0
//   3     8-bit text; 16-bit lines follow               CR LF required; mode 4
//   4     UTF-16LE up to U+2029 or U+0000 or the end    one U+2029 when present
//   5     as 4, the record's last line                  one U+2029 when present; mode 0
//
// Lines are views into the caller's buffer; nothing is copied.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/keptview.h"

namespace rvf {

enum RVFLineMode : int {
  kLineText = 0,
  kLineBeforeBinary = 1,
  kLineBinary = 2,
  kLineBeforeUnicode = 3,
  kLineUnicode = 4,
  kLineUnicodeLast = 5,
};

class RVFLineReader {
 public:
  explicit RVFLineReader(std::string_view data) : data_(data) {}
  // The reader keeps a view: a temporary string would be gone before the
  // first line is cut.
  template <base::TemporaryString T>
  explicit RVFLineReader(T&&) = delete;

  bool AtEnd() const { return pos_ >= data_.size(); }
  size_t Position() const { return pos_; }

  // Cuts the next line by `mode`. False when the line is malformed: a zero
  // byte inside 8-bit text, a binary length that is negative or runs past the
  // end, or 16-bit text that cannot move on (a U+0000 where a line begins).
  // A caller also treats a cut and step that consume nothing (one byte left
  // for 16-bit text) as malformed.
  bool Cut(int mode, std::string_view& line);
  // Steps over the end of the line just cut and moves the mode on. False when
  // CR LF is required and missing.
  bool StepLineEnd(int& mode);

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace rvf
