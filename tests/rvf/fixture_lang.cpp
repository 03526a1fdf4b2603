// Compiler of the fixture language described in fixture_lang.h.
#include "fixture_lang.h"

#include <stdexcept>

#include "base/streams.h"
#include "base/strings.h"
#include "rvf/RVFMisc.h"

namespace rvftest {

namespace {
std::string Le32(int64_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[size_t(i)] = char(u >> (8 * i));
  return b;
}

std::string Hex(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  std::string out;
  if (!rvf::HexToBytes(digits, out)) throw std::runtime_error("bad hex in fixture");
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) cp = (cp << 6) | (s[i + size_t(k)] & 0x3F);
    i += size_t(n);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}
}  // namespace

std::string CompileFixture(std::string_view source) {
  std::string out;
  for (const std::string& raw : base::SplitLines(source)) {
    std::string_view line = raw;
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find(' ');
    std::string_view word = line.substr(0, sp);
    std::string_view arg = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    if (word == "line") out += std::string(arg) + "\r\n";
    else if (word == "text") out += arg;
    else if (word == "crlf") out += "\r\n";
    else if (word == "cr") out += "\r";
    else if (word == "lf") out += "\n";
    else if (word == "ps") out += std::string("\x29\x20", 2);
    else if (word == "nul") out += std::string(1, '\0');
    else if (word == "hex") out += Hex(arg);
    else if (word == "le32") out += Le32(std::stoll(std::string(arg)));
    else if (word == "utf16") out += rvf::Utf16ToBytes(Utf8ToUtf16(arg));
    else if (word == "utf16hex") out += rvf::StringToHex(rvf::Utf16ToBytes(Utf8ToUtf16(arg)));
    else if (word == "wordhex") out += rvf::WideStringToHex(Utf8ToUtf16(arg));
    else if (word == "block") {
      std::string b = Hex(arg);
      out += Le32(int64_t(b.size())) + b;
    } else if (word == "blocktext") out += Le32(int64_t(arg.size())) + std::string(arg);
    else throw std::runtime_error("unknown fixture directive: " + std::string(word));
  }
  return out;
}

std::string CompileFixtureFile(const std::string& folder, const std::string& name) {
  std::string source;
  if (!base::ReadWholeFile(folder + "/" + name + ".rvft", source))
    throw std::runtime_error("cannot read fixture " + name);
  return CompileFixture(source);
}

}  // namespace rvftest
