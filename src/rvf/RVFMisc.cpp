// Header-line fields, hexadecimal and line-break escapes; layouts in RVFMisc.h.
#include "rvf/RVFMisc.h"

#include <limits>

#include "base/byteorder.h"
#include "rvf/RVStyle.h"

namespace rvf {

// Turns the fields of a header line into numbers, names and tags and back into text, and converts
// data between raw bytes, UTF-16 and hexadecimal. The field readers share a FieldCursor and
// consume one field plus the single blank after it, so they must be called in the order of the
// fields. Quoted text is unescaped after it is unquoted and escaped before it is quoted, so that
// reading mirrors writing.
std::string RVTag::Text() const {
  if (IsString) return HasStr ? Str : std::string();
  return std::to_string(Int);
}

bool RVTag::operator==(const RVTag& o) const {
  if (IsString != o.IsString) return false;
  if (IsString) return HasStr == o.HasStr && (!HasStr || Str == o.Str);
  return Int == o.Int;
}

// Fails on an empty field, but a blank found there has been consumed by then, so the cursor may
// have moved even on failure.
bool ReadRVFWord(FieldCursor& c, std::string& text) {
  text.clear();
  while (!c.AtEnd() && c.Peek() != ' ') {
    text += c.Peek();
    c.Step();
  }
  if (c.Peek() == ' ') c.Step();
  return !text.empty();
}

// Leaves value untouched on failure, while the cursor may stand inside the field: "12x" stops at
// the x. Callers that want to try another form must restore the position.
bool ReadRVFInteger(FieldCursor& c, int32_t& value) {
  char ch = c.Peek();
  if (ch != '-' && (ch < '0' || ch > '9')) return false;
  bool negative = false;
  if (ch == '-') {
    negative = true;
    c.Step();
  }
  int64_t v = 0;
  while (!c.AtEnd() && c.Peek() != ' ') {
    ch = c.Peek();
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
    // A number that does not fit 32 bits is a malformed field, not a wrap.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    c.Step();
  }
  if (c.Peek() == ' ') c.Step();
  if (negative) v = -v;
  // The loop lets 2147483648 through so that "-2147483648" can be read; without the minus sign
  // that number is refused here.
  if (v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Undoes QuoteRVF: from "a""b" 5 it returns a"b and leaves the cursor on the 5. Without an opening
// quote it returns an empty string and does not move.
std::string ReadRVFQuoted(FieldCursor& c) {
  std::string out;
  if (c.Peek() != '"') return out;
  c.Step();
  bool closed = false;
  while (!c.AtEnd()) {
    char ch = c.Peek();
    c.Step();
    if (ch == '"') {
      if (c.Peek() == '"' && !c.AtEnd()) {
        out += '"';
        c.Step();
        continue;
      }
      closed = true;
      break;
    }
    out += ch;
  }
  // Without its closing quote the string loses the line's last byte.
  if (!closed && !out.empty()) out.pop_back();
  if (c.Peek() == ' ') c.Step();
  return out;
}

// With string tags, an unquoted 0 and an empty quoted string both mean no string, while a quoted
// "0" is the string 0. With integer tags, even a quoted field has to hold a number.
bool ReadRVFTag(FieldCursor& c, bool tagsAreStrings, bool quotedAllowed, RVTag& tag) {
  std::string text;
  bool quoted = false;
  if (quotedAllowed && c.Peek() == '"') {
    text = ReadRVFQuoted(c);
    quoted = true;
  } else if (!ReadRVFWord(c, text)) {
    return false;
  }
  if (tagsAreStrings) {
    if ((!quoted && text == "0") || (quoted && text.empty()))
      tag = RVTag::NoString();
    else
      tag = RVTag::String(UnescapeLineBreaks(text));
    return true;
  }
  FieldCursor num(text);
  int32_t v = 0;
  // The whole field must be the number: a quoted "1 2" yields 1 but leaves the 2 unread, so it is
  // refused.
  if (!ReadRVFInteger(num, v) || !num.AtEnd()) return false;
  tag = RVTag::Integer(v);
  return true;
}

int TextStyleIndexByName(const TRVStyle* sheet, std::string_view name) {
  if (!sheet) return 0;
  for (int i = 0; i < sheet->TextStyles.Count(); ++i)
    if (sheet->TextStyles[i].StyleName == name) return i;
  return 0;
}

int ParaStyleIndexByName(const TRVStyle* sheet, std::string_view name) {
  if (!sheet) return 0;
  for (int i = 0; i < sheet->ParaStyles.Count(); ++i)
    if (sheet->ParaStyles[i].StyleName == name) return i;
  return 0;
}

namespace {
// Gives the same answer as the linear search of TextStyleIndexByName, filling the map from the
// last style down so that a lower index overwrites a higher one. The map does not remember its
// sheet, so it must be reset before it is used with another sheet or after a change of styles.
template <class Infos>
int IndexByName(std::optional<std::unordered_map<std::string, int>>& index, const Infos& styles,
                std::string_view name) {
  if (!index) {
    index.emplace();
    for (int i = styles.Count(); i-- > 0;) (*index)[styles[i].StyleName] = i;  // the first of a name wins
  }
  auto it = index->find(std::string(name));
  return it == index->end() ? 0 : it->second;
}
}  // namespace

int StyleNameIndex::Text(const TRVStyle* sheet, std::string_view name) {
  return sheet ? IndexByName(text_, sheet->TextStyles, name) : 0;
}

int StyleNameIndex::Para(const TRVStyle* sheet, std::string_view name) {
  return sheet ? IndexByName(para_, sheet->ParaStyles, name) : 0;
}

// Tries a number first and rewinds when that fails, since the integer reader may have advanced. An
// unknown name still succeeds, as style 0; the return value reports the form of the field, not
// whether the style exists.
bool ReadRVFStyleNo(const TRVStyle* sheet, FieldCursor& c, int32_t& styleNo, StyleNameIndex* names) {
  size_t start = c.Position();
  if (ReadRVFInteger(c, styleNo)) return true;
  c.SetPosition(start);
  if (c.Peek() != '"') return false;
  const std::string name = UnescapeLineBreaks(ReadRVFQuoted(c));
  styleNo = names ? names->Text(sheet, name) : TextStyleIndexByName(sheet, name);
  return true;
}

bool ReadRVFParaNo(const TRVStyle* sheet, FieldCursor& c, int32_t& paraNo, StyleNameIndex* names) {
  size_t start = c.Position();
  if (ReadRVFInteger(c, paraNo)) return true;
  c.SetPosition(start);
  if (c.Peek() != '"') return false;
  const std::string name = UnescapeLineBreaks(ReadRVFQuoted(c));
  paraNo = names ? names->Para(sheet, name) : ParaStyleIndexByName(sheet, name);
  return true;
}

std::string QuoteRVF(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
  return out;
}

// A line break would end the header line: quoted texts are written with
// their line breaks escaped, and read back unescaped.
std::string TagToRVFText(bool tagsAreStrings, const RVTag& tag) {
  if (!tagsAreStrings) return std::to_string(tag.Int);
  if (tag.HasStr && !tag.Str.empty()) return QuoteRVF(EscapeLineBreaks(tag.Str));
  // An empty string tag is written like an absent one and so reads back as no string.
  return "0";
}

// A name is written for numbers from 0 up, which must be valid indexes of the sheet; negative
// numbers stand for no named style and stay numeric.
std::string TextStyleToRVFText(const TRVStyle* sheet, bool useNames, int32_t styleNo) {
  if (useNames && styleNo >= 0 && sheet) return QuoteRVF(EscapeLineBreaks(sheet->TextStyles[styleNo].StyleName));
  return std::to_string(styleNo);
}

std::string ParaStyleToRVFText(const TRVStyle* sheet, bool useNames, int32_t paraNo) {
  if (useNames && paraNo >= 0 && sheet) return QuoteRVF(EscapeLineBreaks(sheet->ParaStyles[paraNo].StyleName));
  return std::to_string(paraNo);
}

namespace {
const char kHex[] = "0123456789ABCDEF";
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string StringToHex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // Iterating as unsigned char keeps b >> 4 within 0 to 15; a signed 0xFF would give a negative
  // index into kHex.
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string HexToString(std::string_view hex) {
  std::string out;
  if (hex.size() % 2) return out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int h = HexDigit(hex[i]), l = HexDigit(hex[i + 1]);
    // What decoded before the bad pair is kept: "41ZZ42" gives the single byte 0x41. HexToBytes is
    // the strict form, for callers that must notice bad input.
    if (h < 0 || l < 0) break;
    out += static_cast<char>(h * 16 + l);
  }
  return out;
}

bool HexToBytes(std::string_view hex, std::string& out) {
  out.clear();
  if (hex.size() % 2) return false;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int h = HexDigit(hex[i]), l = HexDigit(hex[i + 1]);
    if (h < 0 || l < 0) return false;
    out += static_cast<char>(h * 16 + l);
  }
  return true;
}

// Replaces the content of the stream even on failure, and rewinds it so that a reader starts at
// the first byte.
bool HexToStream(std::string_view hex, base::MemoryStream& out) {
  std::string bytes;
  bool ok = HexToBytes(hex, bytes);
  out.Clear();
  out.WriteAll(bytes);
  out.SetPosition(0);
  return ok;
}

// Takes the nibbles from the highest down, shifts 12, 8, 4 and 0, so U+20AC becomes "20AC"
// whatever the byte order of the machine.
std::string WideStringToHex(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (char16_t u : text)
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
  return out;
}

std::u16string HexToWideString(std::string_view hex) {
  std::u16string out;
  if (hex.size() % 4) return out;
  for (size_t i = 0; i < hex.size(); i += 4) {
    int v = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = HexDigit(hex[i + k]);
      if (d < 0) return out;
      v = v * 16 + d;
    }
    out += static_cast<char16_t>(v);
  }
  return out;
}

// One byte replaces one byte, so the length stays the same and CR LF becomes the two bytes 0x01
// 0x02.
std::string EscapeLineBreaks(std::string_view text) {
  std::string out(text);
  if (text.find_first_of("\r\n") == std::string_view::npos) return out;
  for (char& ch : out) {
    if (ch == '\n') ch = '\x02';
    else if (ch == '\r') ch = '\x01';
  }
  return out;
}

std::string UnescapeLineBreaks(std::string_view text) {
  std::string out(text);
  if (text.find_first_of("\x01\x02") == std::string_view::npos) return out;
  for (char& ch : out) {
    if (ch == '\x01') ch = '\r';
    else if (ch == '\x02') ch = '\n';
  }
  return out;
}

void WriteRVFText(base::Stream& s, std::string_view text) { s.WriteAll(text); }

void WriteRVFTextLine(base::Stream& s, std::string_view text) {
  s.WriteAll(text);
  s.WriteAll("\r\n");
}

void WriteRVFDataLine(base::Stream& s, std::string_view data, bool unicode, bool hex) {
  if (unicode && hex)
    s.WriteAll(StringToHex(data));
  else
    s.WriteAll(data);
  // Hexadecimal text is an ordinary 8-bit line for the line reader, so even 16-bit data ends with
  // CR LF once it is encoded.
  if (unicode && !hex)
    s.WriteAll(std::string_view("\x29\x20", 2));
  else
    s.WriteAll("\r\n");
}

void WriteInt32LE(base::Stream& s, int32_t v) {
  unsigned char b[4];
  base::PutLe32(b, static_cast<uint32_t>(v));
  s.WriteAll(b, 4);
}

// Writes the whole buffer of m, whatever its current position; ReadSizedRVF reads this layout
// back.
void WriteSizedStream(base::MemoryStream& m, base::Stream& s) {
  WriteInt32LE(s, static_cast<int32_t>(m.Size()));
  s.WriteAll(m.Bytes());
}

// An odd last byte is half a code unit and is dropped.
std::u16string BytesToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out += static_cast<char16_t>(base::Le16(bytes.data() + i));
  return out;
}

std::string Utf16ToBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) base::AppendLe16(out, u);
  return out;
}

}  // namespace rvf
