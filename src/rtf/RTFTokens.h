// Cutting RTF bytes into tokens (see RTFReader.h for the grammar). The
// cursor never reads past the input: a control word at the very end, a
// \binN longer than what is left and a \' without two digits all end where
// the bytes end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf {

enum class TokenKind {
  End,        // no more input
  GroupOpen,  // "{"
  GroupClose, // "}"
  Word,       // control word: name, hasParam, param
  Symbol,     // control symbol: the character after "\" (not "'")
  HexByte,    // "\'hh": param holds the byte
  Text,       // a run of plain bytes (no "\", "{", "}", CR, LF)
  Binary,     // the bytes of a \binN
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view name;  // Word: the letters; Text and Binary: the bytes
  bool hasParam = false;
  int32_t param = 0;      // clamped to the signed 32-bit range
  char symbol = 0;
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view bytes) : in_(bytes) {}
  Token Next();
  size_t Position() const { return pos_; }
  // Longest control word name kept; longer names are cut there.
  static constexpr size_t kMaxWordLength = 32;

 private:
  std::string_view in_;
  size_t pos_ = 0;
};

}  // namespace rtf
