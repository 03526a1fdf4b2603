// Component-stream reader, writer and identifier tables; the byte layout is
// in RVFComponentStream.h.
#include "rvf/RVFComponentStream.h"

#include <cmath>
#include <cstring>

#include "base/cp1252.h"
#include "rvf/RVFMisc.h"

namespace rvf {

// Only wide and UTF-8 strings need converting. Other types return Str as stored, which is empty
// for values that ReadValue fills only through Int or Float.
std::string CSValue::AsAnsi() const {
  switch (Type) {
    case VaType::WString: return base::Utf16ToCp1252(WStr);
    case VaType::UTF8String: return base::Utf8ToCp1252(Str);
    default: return Str;
  }
}

// Each primitive read tests ok_ first, so after a failure no later read can go on from a wrong
// position.
bool CSReader::ReadByte(uint8_t& b) {
  if (!ok_ || pos_ >= data_.size()) return Fail();
  b = static_cast<uint8_t>(data_[pos_++]);
  return true;
}

// Compares n with the bytes left instead of adding it to pos_, since the sum could wrap for a huge
// n. The subtraction cannot wrap because pos_ stays within the data.
bool CSReader::ReadBytes(size_t n, std::string& out) {
  if (!ok_ || n > data_.size() - pos_) return Fail();
  out.assign(data_.substr(pos_, n));
  pos_ += n;
  return true;
}

// One length byte, then that many bytes, so the text has 0 to 255 bytes.
bool CSReader::ReadShortString(std::string& s) {
  uint8_t n = 0;
  return ReadByte(n) && ReadBytes(n, s);
}

namespace {
// Takes at most 8 bytes, lowest first: it starts from the last byte and shifts, so 34 12 gives
// 0x1234. The unsigned cast keeps bytes from 0x80 up from spreading sign bits over the result.
uint64_t LoadLE(std::string_view b) {
  uint64_t v = 0;
  for (size_t i = b.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

// Decodes the 80-bit extended format: a 64-bit mantissa whose top bit is the integer part, then 15
// exponent bits and the sign. For 1.0 the mantissa is 2^63 and the exponent 16383, so ldexp scales
// by 2^-63 and gives 1. Exponent field 0 is scaled as if it were 1, which is how denormals are
// defined.
long double ExtendedFromBytes(std::string_view b) {
  uint64_t mant = LoadLE(b.substr(0, 8));
  unsigned se = unsigned(LoadLE(b.substr(8, 2)));
  bool neg = se & 0x8000;
  int exp = int(se & 0x7FFF);
  long double v;
  // Shifting left drops the integer bit; if fraction bits remain the value is a NaN, otherwise an
  // infinity.
  if (exp == 0x7FFF)
    v = (mant << 1) ? NAN : INFINITY;
  else
    v = std::ldexp(static_cast<long double>(mant), (exp == 0 ? 1 : exp) - 16383 - 63);
  return neg ? -v : v;
}
}  // namespace

bool CSReader::ReadInt32(int32_t& v) {
  std::string b;
  if (!ReadBytes(4, b)) return false;
  v = static_cast<int32_t>(static_cast<uint32_t>(LoadLE(b)));
  return true;
}

bool CSReader::ReadSignature() {
  std::string sig;
  if (!ReadBytes(4, sig)) return false;
  if (sig != "TPF0") return Fail();
  return true;
}

// Reads a type byte and then the payload that type calls for, calling itself for lists and
// collections. The depth limit bounds the recursion for deeply nested input. The value is reset
// first, so nothing from an earlier use remains, and a type byte without a case ends in Fail().
bool CSReader::ReadValue(CSValue& v, int depth) {
  if (depth > kMaxDepth) return Fail();
  uint8_t code = 0;
  if (!ReadByte(code)) return false;
  v = CSValue();
  v.Type = static_cast<VaType>(code);
  std::string b;
  switch (v.Type) {
    case VaType::Int8:
      if (!ReadBytes(1, b)) return false;
      v.Int = static_cast<int8_t>(b[0]);
      return true;
    case VaType::Int16:
      if (!ReadBytes(2, b)) return false;
      // The narrowing cast restores the sign: FF FF becomes -1, not 65535.
      v.Int = static_cast<int16_t>(LoadLE(b));
      return true;
    case VaType::Int32:
      if (!ReadBytes(4, b)) return false;
      v.Int = static_cast<int32_t>(static_cast<uint32_t>(LoadLE(b)));
      return true;
    case VaType::Int64:
    case VaType::Currency:
      if (!ReadBytes(8, b)) return false;
      v.Int = static_cast<int64_t>(LoadLE(b));
      // Currency is a whole number of ten-thousandths: 12500 is 1.25. Int keeps the exact amount,
      // which is what WriteValue puts back, and Float holds the scaled one.
      if (v.Type == VaType::Currency) v.Float = static_cast<long double>(v.Int) / 10000;
      return true;
    case VaType::Extended:
      if (!ReadBytes(10, b)) return false;
      v.Float = ExtendedFromBytes(b);
      return true;
    case VaType::Single: {
      if (!ReadBytes(4, b)) return false;
      uint32_t u = static_cast<uint32_t>(LoadLE(b));
      float f;
      std::memcpy(&f, &u, 4);
      v.Float = f;
      return true;
    }
    // Both types hold the same 8-byte double; Type alone keeps them apart, so that writing gives
    // back the right type byte.
    case VaType::Date:
    case VaType::Double: {
      if (!ReadBytes(8, b)) return false;
      uint64_t u = LoadLE(b);
      double d;
      std::memcpy(&d, &u, 8);
      v.Float = d;
      return true;
    }
    case VaType::String:
    case VaType::Ident:
      return ReadShortString(v.Str);
    // These types carry a four-byte signed length. A negative one must be refused before the cast
    // to size_t, which would turn it into a huge count.
    case VaType::LString:
    case VaType::UTF8String:
    case VaType::Binary: {
      int32_t n = 0;
      if (!ReadInt32(n)) return false;
      if (n < 0) return Fail();
      return ReadBytes(size_t(n), v.Str);
    }
    case VaType::WString: {
      int32_t n = 0;
      if (!ReadInt32(n)) return false;
      // The length counts 16-bit units, so 3 means 6 bytes. Dividing the remaining bytes by 2
      // checks the limit before n is doubled.
      if (n < 0 || size_t(n) > (data_.size() - pos_) / 2) return Fail();
      if (!ReadBytes(size_t(n) * 2, b)) return false;
      v.WStr = BytesToUtf16(b);
      return true;
    }
    // The type byte is the whole value, with no payload; Int mirrors it as 0 or 1.
    case VaType::False:
      v.Int = 0;
      return true;
    case VaType::True:
      v.Int = 1;
      return true;
    case VaType::Nil:
    case VaType::Null:
      return true;
    // Names follow one another until an empty one, which is the terminator and is not stored.
    case VaType::Set:
      for (;;) {
        std::string name;
        if (!ReadShortString(name)) return false;
        if (name.empty()) return true;
        v.Set.push_back(std::move(name));
      }
    // Elements run up to a zero byte, which the last ReadByte consumes. If the data ends first,
    // either the AtEnd() test or that read fails, so an unterminated list is refused.
    case VaType::List:
      while (ok_ && PeekByte() != 0) {
        if (AtEnd()) return Fail();
        CSValue item;
        if (!ReadValue(item, depth + 1)) return false;
        v.List.push_back(std::move(item));
      }
      uint8_t end;
      return ReadByte(end);
    // Each item is an optional integer order, a byte 1, properties up to a zero byte, and that
    // zero. A zero where an item would start closes the collection.
    case VaType::Collection:
      for (;;) {
        if (AtEnd()) return Fail();
        uint8_t next = PeekByte();
        if (next == 0) {
          ++pos_;
          return true;
        }
        CSItem item;
        // 2, 3 and 4 are the type bytes of 8-, 16- and 32-bit integers, and an item without an
        // order starts with 1, so one byte of lookahead is enough. The bytes 02 05 01 give Order 5
        // and then open the property list.
        if (next == 2 || next == 3 || next == 4) {
          CSValue order;
          if (!ReadValue(order, depth + 1)) return false;
          item.HasOrder = true;
          item.Order = order.Int;
        }
        uint8_t begin = 0;
        if (!ReadByte(begin) || begin != 1) return Fail();
        while (ok_ && PeekByte() != 0) {
          if (AtEnd()) return Fail();
          CSProperty p;
          if (!ReadProperty(p, depth + 1)) return false;
          item.Props.push_back(std::move(p));
        }
        uint8_t end = 0;
        if (!ReadByte(end)) return false;
        v.Items.push_back(std::move(item));
      }
    default:
      return Fail();
  }
}

// Passes depth on unchanged because callers have already added one for the nesting.
bool CSReader::ReadProperty(CSProperty& p, int depth) {
  return ReadShortString(p.Name) && ReadValue(p.Value, depth);
}

// Reads an optional prefix, class name, name, properties up to a zero byte, then child components
// up to another zero byte. Children are read by recursion, so depth grows by one per generation
// and is limited here as in ReadValue.
bool CSReader::ReadComponent(CSComponent& c, int depth) {
  if (depth > kMaxDepth) return Fail();
  // A high half of F marks a flags byte instead of the length of a class name. The low four bits
  // are the flags, and bit value 2 announces an integer position: F2 02 03 gives Flags 2 and
  // ChildPos 3.
  if ((PeekByte() & 0xF0) == 0xF0) {
    uint8_t flags = 0;
    ReadByte(flags);
    c.HasPrefix = true;
    c.Flags = flags & 0x0F;
    if (c.Flags & 2) {
      CSValue pos;
      if (!ReadValue(pos, depth + 1) || !pos.IsInteger()) return Fail();
      c.ChildPos = pos.Int;
    }
  }
  if (!ReadShortString(c.ClassName) || !ReadShortString(c.Name)) return false;
  while (ok_ && PeekByte() != 0) {
    if (AtEnd()) return Fail();
    CSProperty p;
    if (!ReadProperty(p, depth + 1)) return false;
    c.Props.push_back(std::move(p));
  }
  uint8_t end = 0;
  if (!ReadByte(end)) return false;
  // A child starts with a prefix or the length of its class name, so a zero byte here can only
  // mean the end of the children.
  while (ok_ && PeekByte() != 0) {
    if (AtEnd()) return Fail();
    CSComponent child;
    if (!ReadComponent(child, depth + 1)) return false;
    c.Children.push_back(std::move(child));
  }
  return ReadByte(end);
}

// Only the root has a signature; children are read by ReadComponent directly. Bytes after the root
// component are left unread.
bool CSReader::ReadRootComponent(CSComponent& c) { return ReadSignature() && ReadComponent(c); }

// ---------------------------------------------------------------- writer

void CSWriter::WriteInt32Raw(int32_t v) {
  // Shifting an unsigned copy keeps negative values well defined. The lowest byte goes first: 258
  // becomes 02 01 00 00.
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) WriteByte(uint8_t(u >> (8 * i)));
}

// The length must fit in one byte, so text beyond 255 bytes is cut off. Longer strings need
// WriteString, which switches to a wider length.
void CSWriter::WriteShortString(std::string_view s) {
  size_t n = s.size() > 255 ? 255 : s.size();
  WriteByte(uint8_t(n));
  out_.append(s.substr(0, n));
}

// Picks the narrowest form that holds the value: 127 is written as 02 7F, 128 as 03 80 00. A value
// read as Int32 may therefore come back as Int8 after a round trip, with the number unchanged.
void CSWriter::WriteInteger(int64_t v) {
  if (v >= -128 && v <= 127) {
    WriteByte(2);
    WriteByte(uint8_t(v));
  } else if (v >= -32768 && v <= 32767) {
    WriteByte(3);
    WriteByte(uint8_t(v));
    WriteByte(uint8_t(v >> 8));
  } else if (v >= INT32_MIN && v <= INT32_MAX) {
    WriteByte(4);
    WriteInt32Raw(int32_t(v));
  } else {
    WriteByte(19);
    for (int i = 0; i < 8; ++i) WriteByte(uint8_t(uint64_t(v) >> (8 * i)));
  }
}

// Up to 255 bytes use the one-byte length; from 256 on, type 12 with a four-byte length is used. A
// string of 300 bytes starts with 0C 2C 01 00 00.
void CSWriter::WriteString(std::string_view s) {
  if (s.size() <= 255) {
    WriteByte(6);
    WriteShortString(s);
  } else {
    WriteByte(12);
    WriteInt32Raw(int32_t(s.size()));
    out_.append(s);
  }
}

void CSWriter::WriteUtf8String(std::string_view s) {
  WriteByte(20);
  WriteInt32Raw(int32_t(s.size()));
  out_.append(s);
}

// The length is in 16-bit units, not bytes, to match ReadValue, which doubles it.
void CSWriter::WriteWideString(std::u16string_view s) {
  WriteByte(18);
  WriteInt32Raw(int32_t(s.size()));
  out_.append(Utf16ToBytes(s));
}

void CSWriter::WriteIdent(std::string_view s) {
  WriteByte(7);
  WriteShortString(s);
}

// Names must not be empty: an empty one would be written as a lone zero byte, which ends the set
// for the reader.
void CSWriter::WriteSet(const std::vector<std::string>& names) {
  WriteByte(11);
  for (const auto& n : names) WriteShortString(n);
  WriteByte(0);
}

void CSWriter::WriteBinary(std::string_view bytes) {
  WriteByte(10);
  WriteInt32Raw(int32_t(bytes.size()));
  out_.append(bytes);
}

// The inverse of ExtendedFromBytes. For 1.0, frexp gives 0.5 and exponent 1, so biased is 16383
// and the mantissa 0.5 * 2^64 = 2^63, written as seven zero bytes, 80, FF, 3F. Zero skips all the
// branches and keeps just its sign.
void CSWriter::WriteExtended(long double v) {
  WriteByte(5);
  uint64_t mant = 0;
  unsigned se = std::signbit(v) ? 0x8000u : 0u;
  if (std::isnan(v)) {
    // A fraction bit is set below the integer bit, so the reader's shift leaves something and it
    // sees a NaN. The infinity below sets the integer bit alone.
    mant = 0xC000000000000000ull;
    se |= 0x7FFF;
  } else if (std::isinf(v)) {
    mant = 0x8000000000000000ull;
    se |= 0x7FFF;
  } else if (v != 0) {
    int e = 0;
    long double m = std::frexp(std::fabs(v), &e);  // m in [0.5, 1)
    int biased = e - 1 + 16383;
    if (biased > 0) {
      // Since m is at least 0.5, scaling by 2^64 puts its leading one in bit 63, where this format
      // stores the integer bit explicitly.
      mant = static_cast<uint64_t>(std::ldexp(m, 64));
      se |= unsigned(biased);
    } else {
      // Too small for a normal number: a denormal with exponent field 0.
      mant = static_cast<uint64_t>(std::ldexp(std::fabs(v), 16382 + 63));
    }
  }
  for (int i = 0; i < 8; ++i) WriteByte(uint8_t(mant >> (8 * i)));
  WriteByte(uint8_t(se));
  WriteByte(uint8_t(se >> 8));
}

void CSWriter::WriteDouble(double v) {
  WriteByte(21);
  uint64_t u;
  // Copies the bits instead of converting the number, so the same pattern is written lowest byte
  // first whatever the machine's byte order.
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) WriteByte(uint8_t(u >> (8 * i)));
}

void CSWriter::WriteSingle(float v) {
  WriteByte(15);
  uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) WriteByte(uint8_t(u >> (8 * i)));
}

// Type decides which field is used, so a value built by hand must fill the one that belongs to its
// type. Integers and the String and LString types are written in the shortest form that fits, so
// their type byte can differ from the one read.
void CSWriter::WriteValue(const CSValue& v) {
  switch (v.Type) {
    case VaType::Int8: case VaType::Int16: case VaType::Int32: case VaType::Int64:
      WriteInteger(v.Int);
      break;
    case VaType::Extended: WriteExtended(v.Float); break;
    case VaType::Single: WriteSingle(float(v.Float)); break;
    case VaType::Double: WriteDouble(double(v.Float)); break;
    case VaType::Date: {
      WriteByte(17);
      double d = double(v.Float);
      uint64_t u;
      std::memcpy(&u, &d, 8);
      for (int i = 0; i < 8; ++i) WriteByte(uint8_t(u >> (8 * i)));
      break;
    }
    // Writes Int, not Float, so the amount stays exact; 1.25 must be present as 12500 in Int.
    case VaType::Currency:
      WriteByte(16);
      for (int i = 0; i < 8; ++i) WriteByte(uint8_t(uint64_t(v.Int) >> (8 * i)));
      break;
    case VaType::String: case VaType::LString: WriteString(v.Str); break;
    case VaType::UTF8String: WriteUtf8String(v.Str); break;
    case VaType::WString: WriteWideString(v.WStr); break;
    case VaType::Ident: WriteIdent(v.Str); break;
    case VaType::False: WriteBoolean(false); break;
    case VaType::True: WriteBoolean(true); break;
    case VaType::Binary: WriteBinary(v.Str); break;
    case VaType::Set: WriteSet(v.Set); break;
    case VaType::Nil: WriteByte(13); break;
    case VaType::Null: WriteByte(0); break;
    case VaType::List:
      WriteListBegin();
      for (const auto& e : v.List) WriteValue(e);
      WriteListEnd();
      break;
    // The type byte opens the collection itself, so only the items have a list begin. Each item
    // closes its own property list, and the last list end closes the collection.
    case VaType::Collection:
      WriteByte(14);
      for (const auto& item : v.Items) {
        if (item.HasOrder) WriteInteger(item.Order);
        WriteListBegin();
        for (const auto& p : item.Props) WriteProperty(p);
        WriteListEnd();
      }
      WriteListEnd();
      break;
  }
}

void CSWriter::WriteProperty(const CSProperty& p) {
  WritePropName(p.Name);
  WriteValue(p.Value);
}

void CSWriter::WriteComponent(const CSComponent& c) {
  // A class name whose length byte looks like a flags byte needs the prefix.
  if (c.HasPrefix || c.Flags || c.ClassName.size() >= 0xF0) {
    // Flags must fit in the low four bits, because the high half marks the prefix. The position is
    // written only when bit value 2 is set, the same condition under which ReadComponent expects
    // it.
    WriteByte(uint8_t(0xF0 | c.Flags));
    if (c.Flags & 2) WriteInteger(c.ChildPos);
  }
  WriteShortString(c.ClassName);
  WriteShortString(c.Name);
  for (const auto& p : c.Props) WriteProperty(p);
  // Both list ends are required even when there is nothing to list: the first closes the
  // properties, the second the children. Without the first, the reader would take a child's class
  // name for a property name.
  WriteListEnd();
  for (const auto& ch : c.Children) WriteComponent(ch);
  WriteListEnd();
}

// ---------------------------------------------------------- identifiers

namespace {

// Plain colours keep red in the lowest byte, so clRed is 0x0000FF and clBlue 0xFF0000. Entries
// from 0x80000000 up are system colours and are negative as int32_t, hence the casts. Values
// without an entry, such as 0x80000019, have no name.
const IdentEntry kColors[] = {
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"},
    {0x008080, "clOlive"}, {0x800000, "clNavy"}, {0x800080, "clPurple"},
    {0x808000, "clTeal"}, {0x808080, "clGray"}, {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"}, {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {int32_t(0x80000000), "clScrollBar"}, {int32_t(0x80000001), "clBackground"},
    {int32_t(0x80000002), "clActiveCaption"}, {int32_t(0x80000003), "clInactiveCaption"},
    {int32_t(0x80000004), "clMenu"}, {int32_t(0x80000005), "clWindow"},
    {int32_t(0x80000006), "clWindowFrame"}, {int32_t(0x80000007), "clMenuText"},
    {int32_t(0x80000008), "clWindowText"}, {int32_t(0x80000009), "clCaptionText"},
    {int32_t(0x8000000A), "clActiveBorder"}, {int32_t(0x8000000B), "clInactiveBorder"},
    {int32_t(0x8000000C), "clAppWorkSpace"}, {int32_t(0x8000000D), "clHighlight"},
    {int32_t(0x8000000E), "clHighlightText"}, {int32_t(0x8000000F), "clBtnFace"},
    {int32_t(0x80000010), "clBtnShadow"}, {int32_t(0x80000011), "clGrayText"},
    {int32_t(0x80000012), "clBtnText"}, {int32_t(0x80000013), "clInactiveCaptionText"},
    {int32_t(0x80000014), "clBtnHighlight"}, {int32_t(0x80000015), "cl3DDkShadow"},
    {int32_t(0x80000016), "cl3DLight"}, {int32_t(0x80000017), "clInfoText"},
    {int32_t(0x80000018), "clInfoBk"}, {int32_t(0x8000001A), "clHotLight"},
    {int32_t(0x8000001B), "clGradientActiveCaption"},
    {int32_t(0x8000001C), "clGradientInactiveCaption"},
    {int32_t(0x8000001D), "clMenuHighlight"}, {int32_t(0x8000001E), "clMenuBar"},
    {0x1FFFFFFF, "clNone"}, {0x20000000, "clDefault"},
};

const IdentEntry kCharsets[] = {
    {0, "ANSI_CHARSET"}, {1, "DEFAULT_CHARSET"}, {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"}, {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"}, {134, "GB2312_CHARSET"}, {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"}, {178, "ARABIC_CHARSET"}, {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"}, {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
};

// The numbering has a gap: -5 has no entry, so CursorToIdent returns false for it.
const IdentEntry kCursors[] = {
    {0, "crDefault"}, {-1, "crNone"}, {-2, "crArrow"}, {-3, "crCross"},
    {-4, "crIBeam"}, {-6, "crSizeNESW"}, {-7, "crSizeNS"}, {-8, "crSizeNWSE"},
    {-9, "crSizeWE"}, {-10, "crUpArrow"}, {-11, "crHourGlass"}, {-12, "crDrag"},
    {-13, "crNoDrop"}, {-14, "crHSplit"}, {-15, "crVSplit"}, {-16, "crMultiDrag"},
    {-17, "crSQLWait"}, {-18, "crNo"}, {-19, "crAppStart"}, {-20, "crHelp"},
    {-21, "crHandPoint"}, {-22, "crSizeAll"},
};

// The array reference lets the compiler deduce the table's length. The output is changed only when
// a name matches, so a caller's default survives a failed lookup.
template <size_t N>
bool ToValue(const IdentEntry (&table)[N], std::string_view name, int32_t& v) {
  for (const auto& e : table)
    if (base::SameText(name, e.Name)) {
      v = e.Value;
      return true;
    }
  return false;
}

// Searches from the top, so if two entries ever share a value the earlier name is the one
// returned.
template <size_t N>
bool ToName(const IdentEntry (&table)[N], int32_t v, std::string& name) {
  for (const auto& e : table)
    if (e.Value == v) {
      name = e.Name;
      return true;
    }
  return false;
}

}  // namespace

bool IdentToColor(std::string_view name, int32_t& color) { return ToValue(kColors, name, color); }
bool ColorToIdent(int32_t color, std::string& name) { return ToName(kColors, color, name); }
bool IdentToCharset(std::string_view name, int32_t& cs) { return ToValue(kCharsets, name, cs); }
bool CharsetToIdent(int32_t cs, std::string& name) { return ToName(kCharsets, cs, name); }
bool IdentToCursor(std::string_view name, int32_t& c) { return ToValue(kCursors, name, c); }
bool CursorToIdent(int32_t c, std::string& name) { return ToName(kCursors, c, name); }

// A name's position in the list is its bit number, so the order must match FontStyleToNames. Bold
// with underline gives 1 + 4 = 5. The mask is collected in a local variable, so one unknown name
// leaves the caller's style as it was.
bool FontStyleFromNames(const std::vector<std::string>& names, uint8_t& style) {
  static const std::vector<std::string_view> kNames = {"fsBold", "fsItalic", "fsUnderline",
                                                       "fsStrikeOut"};
  CSValue v;
  v.Type = VaType::Set;
  v.Set = names;
  uint64_t mask = 0;
  if (!CSAsSet(v, kNames, mask)) return false;
  style = uint8_t(mask);
  return true;
}

// Looks at the four lowest bits only; higher ones are dropped. 5 gives fsBold and fsUnderline.
std::vector<std::string> FontStyleToNames(uint8_t style) {
  static const char* kNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
  std::vector<std::string> out;
  for (int i = 0; i < 4; ++i)
    if (style & (1 << i)) out.push_back(kNames[i]);
  return out;
}

// Returns 0 for a charset without a case, which includes 1, DEFAULT_CHARSET.
int CodePageOfCharset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 2: return 42;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
  }
}

bool CSAsInt(const CSValue& v, int64_t& out) {
  if (!v.IsInteger()) return false;
  out = v.Int;
  return true;
}

// Accepts only the two boolean types. An integer 1 is refused, although Int also holds 1 for True.
bool CSAsBool(const CSValue& v, bool& out) {
  if (v.Type == VaType::True || v.Type == VaType::False) {
    out = v.Type == VaType::True;
    return true;
  }
  return false;
}

// Takes either a number or a name from the colour table. The cast reduces a 64-bit number to 32
// bits, so 0x80000005 held as a positive Int becomes the negative value that clWindow has in the
// table.
bool CSAsColor(const CSValue& v, int32_t& out) {
  if (v.IsInteger()) {
    out = int32_t(v.Int);
    return true;
  }
  return v.Type == VaType::Ident && IdentToColor(v.Str, out);
}

// Currency can share the float branch because ReadValue has already divided it by 10000. Integers
// are accepted too, so a whole number stored in integer form still reads as a float.
bool CSAsFloat(const CSValue& v, long double& out) {
  switch (v.Type) {
    case VaType::Extended: case VaType::Single: case VaType::Double: case VaType::Date:
    case VaType::Currency:
      out = v.Float;
      return true;
    default:
      if (v.IsInteger()) {
        out = static_cast<long double>(v.Int);
        return true;
      }
      return false;
  }
}

// The result is the position in names, so that list must follow the numbering of the target
// enumeration. On failure the output is unchanged.
bool CSAsEnum(const CSValue& v, const std::vector<std::string_view>& names, int& out) {
  if (v.Type != VaType::Ident) return false;
  for (size_t i = 0; i < names.size(); ++i)
    if (base::SameText(v.Str, names[i])) {
      out = int(i);
      return true;
    }
  return false;
}

// Each name sets the bit of its position, which is why the search stops at 64 entries. Repeated
// names do no harm and an empty set gives 0. On an unknown name the function returns false with
// the output already reset and perhaps partly filled, so callers should pass a temporary.
bool CSAsSet(const CSValue& v, const std::vector<std::string_view>& names, uint64_t& out) {
  if (v.Type != VaType::Set) return false;
  out = 0;
  for (const auto& n : v.Set) {
    bool found = false;
    for (size_t i = 0; i < names.size() && i < 64; ++i)
      if (base::SameText(n, names[i])) {
        out |= uint64_t(1) << i;
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

}  // namespace rvf
