// The RTF token cursor.
#include "rtf/RTFTokens.h"

#include <climits>

namespace rtf {

namespace {
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Gives -1 for anything but a hex digit, which Next uses to spot a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Token names are views into the input, so its bytes must outlive them.
Token Tokenizer::Next() {
  Token t;
  // CR and LF between tokens carry nothing.
  while (pos_ < in_.size() && (in_[pos_] == '\r' || in_[pos_] == '\n')) ++pos_;
  if (pos_ >= in_.size()) return t;
  char c = in_[pos_];
  if (c == '{') {
    ++pos_;
    t.kind = TokenKind::GroupOpen;
    return t;
  }
  if (c == '}') {
    ++pos_;
    t.kind = TokenKind::GroupClose;
    return t;
  }
  if (c != '\\') {
    // A line end stops the run too, so text broken over two lines arrives as two tokens.
    size_t start = pos_;
    while (pos_ < in_.size()) {
      char d = in_[pos_];
      if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n') break;
      ++pos_;
    }
    t.kind = TokenKind::Text;
    t.name = in_.substr(start, pos_ - start);
    return t;
  }
  // A backslash.
  ++pos_;
  if (pos_ >= in_.size()) return t;  // a lone "\" at the end ends the input
  c = in_[pos_];
  if (!IsLetter(c)) {
    ++pos_;
    if (c == '\'') {
      int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
      // Only the backslash and the quote are consumed. In \'4g the characters "4g" follow as text.
      if (hi < 0 || lo < 0) {
        // Not two digits: the escape stands for nothing.
        t.kind = TokenKind::Symbol;
        t.symbol = '\'';
        return t;
      }
      pos_ += 2;
      t.kind = TokenKind::HexByte;
      t.param = hi * 16 + lo;
      return t;
    }
    t.kind = TokenKind::Symbol;
    // "\" before CR or LF is a paragraph mark.
    t.symbol = (c == '\r' || c == '\n') ? '\n' : c;
    return t;
  }
  size_t start = pos_;
  while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
  size_t len = pos_ - start;
  t.kind = TokenKind::Word;
  // The cursor is already past all the letters, so the cut tail of a long name doesn't turn into
  // text.
  t.name = in_.substr(start, len < kMaxWordLength ? len : kMaxWordLength);
  bool negative = false;
  // A minus sign without a digit after it is left in the input as text.
  if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  if (pos_ < in_.size() && IsDigit(in_[pos_])) {
    int64_t v = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      // The value stops growing once it reaches 2^40, so it can't overflow 64 bits. The remaining
      // digits are still consumed, and the clamp below does the rest.
      if (v < int64_t(1) << 40) v = v * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    t.hasParam = true;
    t.param = int32_t(v);
  }
  // One space belongs to the control word as its delimiter; a second one is text.
  if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
  if (t.name == "bin") {
    // The raw bytes, never more than the input still holds.
    size_t n = t.hasParam && t.param > 0 ? size_t(t.param) : 0;
    if (n > in_.size() - pos_) n = in_.size() - pos_;
    t.kind = TokenKind::Binary;
    t.name = in_.substr(pos_, n);
    pos_ += n;
  }
  return t;
}

}  // namespace rtf
