// What a cell holds after calculation: nothing, a number, text (UTF-8), a
// truth value or an error. The error codes are the ones ".xls" files store.
#pragma once

#include <atomic>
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

// A text that never changes once made, shared by every value holding it: the
// cells naming one shared string of a file hold one copy, and copying a cell
// (undo, sort, paste) copies a pointer. A cell given another text gets
// another Text; none is changed in place. Empty costs no allocation.
class Text {
 public:
  Text() noexcept = default;
  Text(std::string s);
  Text(std::string_view s) : Text(std::string(s)) {}
  Text(const char* s) : Text(std::string(s)) {}
  Text(const Text& o) noexcept : rep_(o.rep_) {
    if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  Text(Text&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
  Text& operator=(const Text& o) noexcept {
    Text copy(o);
    std::swap(rep_, copy.rep_);
    return *this;
  }
  Text& operator=(Text&& o) noexcept {
    std::swap(rep_, o.rep_);
    return *this;
  }
  ~Text() {
    if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
  }

  // For a reader filling many cells from one table of texts on several
  // threads at once, where counting each copy on the one shared count costs
  // more than reading the cell: Uncounted makes a copy the count does not
  // know of yet, and Counted later adds the number of such copies at once.
  // Until then none of them may be let go, nor the text itself.
  static Text Uncounted(const Text& t) noexcept {
    Text copy;
    copy.rep_ = t.rep_;
    return copy;
  }
  static void Counted(const Text& t, size_t copies) noexcept {
    if (t.rep_ && copies) t.rep_->refs.fetch_add(uint32_t(copies), std::memory_order_relaxed);
  }

  const std::string& str() const { return rep_ ? rep_->s : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return !rep_; }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  char operator[](size_t i) const { return str()[i]; }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }
  // Two texts are equal by their characters.
  friend bool operator==(const Text& a, const Text& b) { return a.rep_ == b.rep_ || a.str() == b.str(); }
  friend bool operator==(const Text& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const Text& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const Text& a, const char* b) { return a.str() == b; }
  friend std::string operator+(const std::string& a, const Text& b) { return a + b.str(); }
  friend std::string operator+(const Text& a, const std::string& b) { return a.str() + b; }

 private:
  struct Rep {
    std::atomic<uint32_t> refs{1};
    std::string s;
  };
  static const std::string& Empty();
  Rep* rep_ = nullptr;
};

// 24 bytes: a sheet holds many values.
struct Value {
  enum class Kind : uint8_t { Empty, Number, Text, Bool, Error };
  Kind kind = Kind::Empty;
  bool boolean = false;
  ErrorCode error = ErrorCode::Value;
  double number = 0;
  Text text;

  static Value Num(double d) { Value v; v.kind = Kind::Number; v.number = d; return v; }
  static Value Str(Text s) { Value v; v.kind = Kind::Text; v.text = std::move(s); return v; }
  static Value Bool(bool b) { Value v; v.kind = Kind::Bool; v.boolean = b; return v; }
  static Value Err(ErrorCode e) { Value v; v.kind = Kind::Error; v.error = e; return v; }
  bool IsEmpty() const { return kind == Kind::Empty; }
  bool operator==(const Value&) const = default;
};

// Numbers as C's "%.15g" writes them, whatever the process locale.
std::string FormatNumber(double d);
// A whole text as a number ("1.5", "-2e3", " 7 "); the C locale's rules.
std::optional<double> ParseNumber(std::string_view text);
// How the grid shows a value: numbers by FormatNumber (0 for -0, #NUM! for
// what is not finite), TRUE/FALSE, error texts.
std::string DisplayText(const Value& v);

}  // namespace sheet
