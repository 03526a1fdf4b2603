// Compiler of the fixture language described in fixture_lang.h.
#include "fixture_lang.h"

#include <stdexcept>

#include "base/byteorder.h"
#include "base/streams.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "rvf/RVFMisc.h"

namespace rvftest {

namespace {
// The cast keeps the low 32 bits, so -1 becomes FF FF FF FF and fixtures can state negative
// counts.
std::string Le32(int64_t v) {
  std::string b;
  base::AppendLe32(b, static_cast<uint32_t>(v));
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

}  // namespace

// Appends the bytes of each directive in source order. A line splits at its first space only, so
// later spaces belong to the argument. Empty lines and lines with # in the first column add
// nothing; an unknown word throws.
std::string CompileFixture(std::string_view source) {
  std::string out;
  for (const std::string& raw : base::SplitLines(source)) {
    std::string_view line = raw;
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find(' ');
    std::string_view word = line.substr(0, sp);
    // Without a space, sp is npos and sp + 1 would wrap to 0, handing the whole line over as its
    // own argument.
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
    else if (word == "utf16") out += rvf::Utf16ToBytes(base::Utf8ToUtf16(arg));
    else if (word == "utf16hex") out += rvf::StringToHex(rvf::Utf16ToBytes(base::Utf8ToUtf16(arg)));
    else if (word == "wordhex") out += rvf::WideStringToHex(base::Utf8ToUtf16(arg));
    else if (word == "block") {
      // The prefix counts decoded bytes, not digits: "block AA BB" gives 02 00 00 00 AA BB.
      std::string b = Hex(arg);
      out += Le32(int64_t(b.size())) + b;
    } else if (word == "blocktext") out += Le32(int64_t(arg.size())) + std::string(arg);
    else throw std::runtime_error("unknown fixture directive: " + std::string(word));
  }
  return out;
}

// An unreadable fixture throws, so it cannot pass for an empty one.
std::string CompileFixtureFile(const std::string& folder, const std::string& name) {
  std::string source;
  if (!base::ReadWholeFile(folder + "/" + name + ".rvft", source))
    throw std::runtime_error("cannot read fixture " + name);
  return CompileFixture(source);
}

}  // namespace rvftest
