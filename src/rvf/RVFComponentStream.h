// The binary component stream ("TPF0" streaming) that style sections, table
// bodies and embedded controls use. Values, all integers little-endian:
//
//   CODE  VALUE                         BYTES AFTER THE CODE
//   0     end of a list                 -
//   1     start of a list               values ... 0
//   2     integer                       1, signed
//   3     integer                       2, signed
//   4     integer                       4, signed
//   5     extended float                10 (80-bit)
//   6     string                        1-byte length, bytes
//   7     identifier                    1-byte length, bytes (enum, colour, cursor, charset names)
//   8, 9  false, true                   -
//   10    binary                        4-byte length, bytes
//   11    set                           names (1-byte length each), then an empty name
//   12    long string                   4-byte length, bytes
//   13    nil                           -
//   14    collection                    items ... 0; item = [integer order] 1 properties 0
//   15    single float                  4
//   16    currency                      8, signed, value x 10000
//   17    date                          8 (double)
//   18    wide string                   4-byte count of UTF-16 units, 2 x count bytes
//   19    integer                       8, signed
//   20    UTF-8 string                  4-byte length, bytes
//   21    double                        8
//
// Property:  name (1-byte length, dotted path such as "Border.Width"), value.
// Component: [flags byte 0xF0|f, (f & 2: child position integer)] class name
//            and object name (1-byte lengths), properties, 0, children, 0.
// Top-level stream: "TPF0", then one component.
//
// The reader builds a value tree, so a property the caller does not know is
// skipped by structure and the rest of the stream stays in step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/keptview.h"

namespace rvf {

enum class VaType : uint8_t {
  Null = 0, List = 1, Int8 = 2, Int16 = 3, Int32 = 4, Extended = 5, String = 6, Ident = 7,
  False = 8, True = 9, Binary = 10, Set = 11, LString = 12, Nil = 13, Collection = 14,
  Single = 15, Currency = 16, Date = 17, WString = 18, Int64 = 19, UTF8String = 20, Double = 21,
};

struct CSProperty;

struct CSItem {
  bool HasOrder = false;
  int64_t Order = 0;
  std::vector<CSProperty> Props;
};

struct CSValue {
  VaType Type = VaType::Nil;
  int64_t Int = 0;           // integers, currency (x 10000), booleans
  long double Float = 0;     // extended, single, date, double
  std::string Str;           // strings and identifiers as bytes; binary data
  std::u16string WStr;       // wide strings
  std::vector<std::string> Set;
  std::vector<CSValue> List;
  std::vector<CSItem> Items;  // collection

  bool IsInteger() const {
    return Type == VaType::Int8 || Type == VaType::Int16 || Type == VaType::Int32 ||
           Type == VaType::Int64;
  }
  bool IsString() const {
    return Type == VaType::String || Type == VaType::LString || Type == VaType::UTF8String ||
           Type == VaType::WString;
  }
  // The string as 8-bit bytes (wide and UTF-8 strings folded to Windows-1252).
  std::string AsAnsi() const;
};

struct CSProperty {
  std::string Name;
  CSValue Value;
};

struct CSComponent {
  bool HasPrefix = false;  // the flags byte was there (it may hold no flags)
  uint8_t Flags = 0;
  int64_t ChildPos = 0;
  std::string ClassName;
  std::string Name;
  std::vector<CSProperty> Props;
  std::vector<CSComponent> Children;
};

// Bounds-checked reader with a sticky ok flag. Lists, collections and
// components nest at most kMaxDepth deep.
class CSReader {
 public:
  static constexpr int kMaxDepth = 32;
  explicit CSReader(std::string_view bytes) : data_(bytes) {}
  // The reader keeps a view: a temporary string would be gone before the
  // first value is read.
  template <base::TemporaryString T>
  explicit CSReader(T&&) = delete;

  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  size_t Position() const { return pos_; }

  bool ReadSignature();                  // "TPF0"
  bool ReadValue(CSValue& v, int depth = 0);
  bool ReadProperty(CSProperty& p, int depth = 0);
  bool ReadComponent(CSComponent& c, int depth = 0);
  // A whole "TPF0" stream holding one component.
  bool ReadRootComponent(CSComponent& c);

  uint8_t PeekByte() const { return pos_ < data_.size() ? uint8_t(data_[pos_]) : 0; }
  bool ReadByte(uint8_t& b);
  bool ReadBytes(size_t n, std::string& out);
  bool ReadShortString(std::string& s);
  bool ReadInt32(int32_t& v);

 private:
  bool Fail() { ok_ = false; return false; }
  std::string_view data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class CSWriter {
 public:
  std::string& Bytes() { return out_; }

  void WriteSignature() { out_ += "TPF0"; }
  void WriteByte(uint8_t b) { out_ += static_cast<char>(b); }
  void WriteInt32Raw(int32_t v);
  void WriteShortString(std::string_view s);
  void WritePropName(std::string_view name) { WriteShortString(name); }
  void WriteListBegin() { WriteByte(1); }
  void WriteListEnd() { WriteByte(0); }
  // The smallest of the three integer codes that holds the value (8 bytes
  // only beyond 32 bits).
  void WriteInteger(int64_t v);
  void WriteBoolean(bool v) { WriteByte(v ? 9 : 8); }
  // Code 6 up to 255 bytes, else 12.
  void WriteString(std::string_view s);
  void WriteUtf8String(std::string_view s);
  void WriteWideString(std::u16string_view s);
  void WriteIdent(std::string_view s);
  void WriteSet(const std::vector<std::string>& names);
  void WriteBinary(std::string_view bytes);
  void WriteExtended(long double v);
  void WriteDouble(double v);
  void WriteSingle(float v);
  void WriteValue(const CSValue& v);
  void WriteProperty(const CSProperty& p);
  void WriteComponent(const CSComponent& c);

 private:
  std::string out_;
};

// Identifier tables of the platform, used for colours, charsets, cursors and
// font styles written as names.
struct IdentEntry {
  int32_t Value;
  const char* Name;
};

bool IdentToColor(std::string_view name, int32_t& color);
bool ColorToIdent(int32_t color, std::string& name);
bool IdentToCharset(std::string_view name, int32_t& charset);
bool CharsetToIdent(int32_t charset, std::string& name);
bool IdentToCursor(std::string_view name, int32_t& cursor);
bool CursorToIdent(int32_t cursor, std::string& name);
// Font style set: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8.
bool FontStyleFromNames(const std::vector<std::string>& names, uint8_t& style);
std::vector<std::string> FontStyleToNames(uint8_t style);

// Windows code page of a font charset (0 for the default charset).
int CodePageOfCharset(int charset);

// Value conversions that a property setter uses; false on a type mismatch.
bool CSAsInt(const CSValue& v, int64_t& out);
bool CSAsBool(const CSValue& v, bool& out);
bool CSAsColor(const CSValue& v, int32_t& out);
bool CSAsFloat(const CSValue& v, long double& out);
// An enumeration written as an identifier out of `names` (index = ordinal).
bool CSAsEnum(const CSValue& v, const std::vector<std::string_view>& names, int& out);
// A set of such names as a bit mask.
bool CSAsSet(const CSValue& v, const std::vector<std::string_view>& names, uint64_t& out);

}  // namespace rvf
