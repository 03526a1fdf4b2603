// What a cell holds after calculation: nothing, a number, text (UTF-8), a
// truth value or an error. The error codes are the ones ".xls" files store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sheet {

enum class ErrorCode : uint8_t {
  Null = 0x00,   // #NULL!
  Div0 = 0x07,   // #DIV/0!
  Value = 0x0F,  // #VALUE!
  Ref = 0x17,    // #REF!  (also a circular reference)
  Name = 0x1D,   // #NAME? (also a formula that does not parse)
  Num = 0x24,    // #NUM!
  NA = 0x2A,     // #N/A
};

std::string_view ErrorText(ErrorCode e);
std::optional<ErrorCode> ErrorFromText(std::string_view text);
std::optional<ErrorCode> ErrorFromByte(uint8_t byte);

struct Value {
  enum class Kind : uint8_t { Empty, Number, Text, Bool, Error };
  Kind kind = Kind::Empty;
  bool boolean = false;
  ErrorCode error = ErrorCode::Value;
  double number = 0;
  std::string text;

  static Value Num(double d) { Value v; v.kind = Kind::Number; v.number = d; return v; }
  static Value Str(std::string s) { Value v; v.kind = Kind::Text; v.text = std::move(s); return v; }
  static Value Bool(bool b) { Value v; v.kind = Kind::Bool; v.boolean = b; return v; }
  static Value Err(ErrorCode e) { Value v; v.kind = Kind::Error; v.error = e; return v; }
  bool IsEmpty() const { return kind == Kind::Empty; }
  bool operator==(const Value&) const = default;
};

// Numbers as C's "%.15g" writes them, whatever the process locale.
std::string FormatNumber(double d);
// A whole text as a number ("1.5", "-2e3", " 7 "); the C locale's rules.
std::optional<double> ParseNumber(std::string_view text);
// How the grid shows a value: numbers by FormatNumber, TRUE/FALSE, error texts.
std::string DisplayText(const Value& v);

}  // namespace sheet
