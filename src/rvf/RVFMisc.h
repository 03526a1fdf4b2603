// Small stateless routines every RVF record shares: header-line fields, the
// hexadecimal encodings, line-break escapes and size-prefixed blocks.
//
// Header line: blank-separated fields, one blank between fields.
//   integer  "-"? DIGITS            decimal, no plus sign
//   quoted   '"' CHARS '"'          a '"' inside is written twice
//   tag      integer | word | quoted ("0" unquoted = no string tag)
//
// Hexadecimal text:
//   bytes    two upper-case digits per byte, high digit first ("0AFF")
//   16-bit   four digits per UTF-16 code unit, high digit first: U+0041 is
//            "0041", not its little-endian bytes "4100"
// Readers accept lower-case digits.
//
// Size-prefixed block:
//   OFFSET SIZE DESCRIPTION
//   0      4    N, little-endian signed; the length does not count itself
//   4      N    the bytes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/keptview.h"
#include "base/streams.h"
#include "base/utf8.h"

namespace rvf {

class TRVStyle;

// An item's or a checkpoint's tag: an integer, or, when the document's tags
// are strings, a string that may be absent.
struct RVTag {
  bool IsString = false;
  int32_t Int = 0;
  bool HasStr = false;
  std::string Str;

  static RVTag Integer(int32_t v) { RVTag t; t.Int = v; return t; }
  static RVTag String(std::string s) {
    RVTag t; t.IsString = true; t.HasStr = true; t.Str = std::move(s); return t;
  }
  static RVTag NoString() { RVTag t; t.IsString = true; return t; }
  bool Empty() const { return IsString ? !HasStr : Int == 0; }
  // The tag as text: the string (empty when none) or the decimal integer.
  std::string Text() const;
  bool operator==(const RVTag& o) const;
};

// A cursor over one header line. The end of the line reads as a zero byte.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : line_(line) {}
  // The cursor keeps a view: a temporary string would be gone before the
  // first field is read.
  template <base::TemporaryString T>
  explicit FieldCursor(T&&) = delete;
  char Peek() const { return pos_ < line_.size() ? line_[pos_] : '\0'; }
  bool AtEnd() const { return pos_ >= line_.size(); }
  // True at the end of the line, or at a zero byte, CR or LF.
  bool AtLineEnd() const { char c = Peek(); return c == '\0' || c == '\r' || c == '\n'; }
  void Step() { if (pos_ < line_.size()) ++pos_; }
  size_t Position() const { return pos_; }
  void SetPosition(size_t p) { pos_ = p < line_.size() ? p : line_.size(); }
  std::string_view Rest() const { return line_.substr(pos_); }
  std::string_view Line() const { return line_; }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

bool ReadRVFWord(FieldCursor& c, std::string& text);
// Fails on a value outside the signed 32-bit range as on any malformed field.
bool ReadRVFInteger(FieldCursor& c, int32_t& value);
std::string ReadRVFQuoted(FieldCursor& c);
bool ReadRVFTag(FieldCursor& c, bool tagsAreStrings, bool quotedAllowed, RVTag& tag);
// The first style of each name in a sheet, for reading many header lines
// against it without walking the sheet each time: built on first use,
// Reset whenever the sheet's styles change. An unknown name is style 0.
class StyleNameIndex {
 public:
  int Text(const TRVStyle* sheet, std::string_view name);
  int Para(const TRVStyle* sheet, std::string_view name);
  void Reset() {
    text_.reset();
    para_.reset();
  }

 private:
  std::optional<std::unordered_map<std::string, int>> text_, para_;
};

// A style or paragraph field: a number, or a quoted name looked up in the
// sheet (through `names` when given).
bool ReadRVFStyleNo(const TRVStyle* sheet, FieldCursor& c, int32_t& styleNo, StyleNameIndex* names = nullptr);
bool ReadRVFParaNo(const TRVStyle* sheet, FieldCursor& c, int32_t& paraNo, StyleNameIndex* names = nullptr);
int TextStyleIndexByName(const TRVStyle* sheet, std::string_view name);
int ParaStyleIndexByName(const TRVStyle* sheet, std::string_view name);

std::string QuoteRVF(std::string_view text);
std::string TagToRVFText(bool tagsAreStrings, const RVTag& tag);
std::string TextStyleToRVFText(const TRVStyle* sheet, bool useNames, int32_t styleNo);
std::string ParaStyleToRVFText(const TRVStyle* sheet, bool useNames, int32_t paraNo);

// Hexadecimal.
std::string StringToHex(std::string_view bytes);
// Empty for an odd length; stops at the first invalid pair.
std::string HexToString(std::string_view hex);
// False for an odd length or an invalid digit; `out` holds what decoded.
bool HexToStream(std::string_view hex, base::MemoryStream& out);
bool HexToBytes(std::string_view hex, std::string& out);
std::string WideStringToHex(std::u16string_view text);
// Empty unless the length is a multiple of 4; stops at the first invalid group.
std::u16string HexToWideString(std::string_view hex);

// Line breaks inside one-line values: LF <-> 0x02, CR <-> 0x01.
std::string EscapeLineBreaks(std::string_view text);
std::string UnescapeLineBreaks(std::string_view text);

// Writing.
void WriteRVFText(base::Stream& s, std::string_view text);
void WriteRVFTextLine(base::Stream& s, std::string_view text);
// Hexadecimal when both flags are set; the line ends with 29 20 (U+2029,
// little-endian) for binary 16-bit text, CR LF otherwise.
void WriteRVFDataLine(base::Stream& s, std::string_view data, bool unicode, bool hex);
void WriteSizedStream(base::MemoryStream& m, base::Stream& s);
void WriteInt32LE(base::Stream& s, int32_t v);

// 16-bit text kept in an item string holds its UTF-16 code units as
// little-endian bytes.
std::u16string BytesToUtf16(std::string_view bytes);
std::string Utf16ToBytes(std::u16string_view text);
using base::Utf16ToUtf8;

}  // namespace rvf
