// Code-page conversions for text items.
#include "rvf/RVCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "base/cp1252.h"
#include "rvf/RVFMisc.h"

namespace rvf {

namespace {
bool UsesTable(int cp) { return cp == 0 || cp == 1252; }

// Converts with iconv; characters it cannot map become '?'.
bool Iconv(const char* to, const char* from, std::string_view in, std::string& out,
           size_t unitIn) {
  // False means only that the conversion could not be opened. Callers then fall back to the 1252
  // table.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char buf[4096];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    // The buffer is reused on each pass. E2BIG just means it filled up, and the loop goes on from
    // where src now stands.
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, size_t(dst - buf));
    if (r == size_t(-1) && errno != E2BIG) {
      // Skip one unit of input that cannot be converted.
      size_t skip = left < unitIn ? left : unitIn;
      // The skip is capped at what is left, so a cut-off unit at the end cannot wrap left below
      // zero.
      src += skip;
      left -= skip;
      out += (unitIn == 2 && std::string_view(to) == "UTF-16LE") ? std::string("?\0", 2) : "?";
    }
  }
  iconv_close(cd);
  return true;
}

// Builds the iconv name, such as CP1251 for 1251. Code page 42 goes through iconv as 1252, since
// UsesTable does not take it.
std::string CodePageName(int cp) { return cp == 42 ? "CP1252" : "CP" + std::to_string(cp); }
}  // namespace

std::string AnsiToUnicodeBytes(std::string_view text, int cp) {
  std::string out;
  if (!UsesTable(cp) && Iconv("UTF-16LE", CodePageName(cp).c_str(), text, out, 1)) return out;
  return Utf16ToBytes(base::Cp1252ToUtf16(text));
}

std::string UnicodeBytesToAnsi(std::string_view bytes, int cp) {
  std::string out;
  // Drops an odd last byte for iconv, so 7 bytes are read as three whole units.
  std::string_view even = bytes.substr(0, bytes.size() & ~size_t(1));
  if (!UsesTable(cp) && Iconv(CodePageName(cp).c_str(), "UTF-16LE", even, out, 2)) return out;
  return base::Utf16ToCp1252(BytesToUtf16(bytes));
}

std::string AnsiToUtf8(std::string_view text, int cp) {
  std::string out;
  if (!UsesTable(cp) && Iconv("UTF-8", CodePageName(cp).c_str(), text, out, 1)) return out;
  return base::Cp1252ToUtf8(text);
}

}  // namespace rvf
