// Shared pieces of the engine tests: a GUI that records what it would show,
// a fixed clock, and a private temporary folder per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/engine.h"

namespace dbase::test {

// Gives the engine tests a controlled surrounding and independent test data. RecordingGui keeps
// halts and notices in lists instead of showing them, and EngineFixture joins it with a fixed
// clock, a locale and a folder that goes away with the test. BuildTable composes table files byte
// by byte without calling the engine, so a reader is not checked against its own writer. WriteFile
// and ReadFile move such bytes to and from disk, and the user-buffer helpers read and set single
// fields of a converted record.
class RecordingGui : public EngineGui {
 public:
  void ShowHalt(const std::string& caption, const std::string& text) override {
    halts.push_back(caption + "|" + text);
  }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> halts;
  std::vector<std::string> notices;
};

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string and
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "dbase-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    // With an error code passed in, remove_all reports failure there instead of throwing out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Binary mode keeps bytes such as 0x1A and 0x0D as they are. A missing file reads as an empty
// string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// An engine started on 2026-01-15 with a US locale, dispatching errors to a
// recording GUI.
struct EngineFixture : ::testing::Test {
  RecordingGui gui;
  FixedClock clock{CivilTime{2026, 1, 15, 10, 0, 0}};
  Locale locale{"M/d/yyyy", '/', '.'};
  // Built from the three members above, which must therefore stay declared before it.
  Engine engine{gui, clock, locale};
  TempDir dir;
};

// The C string of a user-buffer character field.
inline std::string UserText(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Stores a length byte and then the text, cut to width. The buffer needs width + 1 bytes, and
// bytes behind a shorter text keep their old content.
inline void SetUserText(uint8_t* p, const std::string& s, int width) {
  std::string v = s.substr(0, size_t(width));
  p[0] = static_cast<uint8_t>(v.size());
  std::copy(v.begin(), v.end(), p + 1);
}
// Copies the bytes because fields lie packed in the user buffer, where a number may start at an
// unaligned offset.
template <typename T>
T UserValue(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void SetUserValue(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

}  // namespace dbase::test

namespace dbase::test {

// Table bytes built by hand from the layout, for every version byte.
// Records are the raw record texts without the delete flag (" " is added).
inline std::string BuildTable(uint8_t version, const std::vector<FieldDef>& fields,
                              const std::vector<std::string>& records, bool terminator = true) {
  std::string out;
  // Starts at 1 for the delete flag in front of the fields.
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.width;
  auto put16 = [](std::string& s, size_t at, int v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
  };
  if (version == 0x02) {
    out.assign(521, '\0');
    out[0] = 0x02;
    put16(out, 1, int(records.size()));
    out[3] = 1, out[4] = 15, out[5] = 126;
    put16(out, 6, recordLength);
    for (size_t i = 0; i < fields.size(); ++i) {
      size_t d = 8 + i * 16;
      std::copy(fields[i].name.begin(), fields[i].name.end(), out.begin() + long(d));
      out[d + 11] = fields[i].type;
      out[d + 12] = char(fields[i].width);
      out[d + 15] = char(fields[i].decimals);
    }
    // With 32 fields the descriptors run up to offset 8 + 32 * 16 = 520, so no mark is written.
    if (terminator && fields.size() < 32) out[8 + fields.size() * 16] = 0x0D;
  } else {
    const bool level7 = version == 0x04 || version == 0x8C;
    const size_t size = level7 ? 48 : 32, first = level7 ? 68 : 32;
    const size_t headerLength = first + fields.size() * size + (terminator ? 1 : 0);
    out.assign(headerLength, '\0');
    out[0] = char(version);
    out[1] = 126, out[2] = 1, out[3] = 15;
    uint32_t count = uint32_t(records.size());
    for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = char(count >> (8 * i));
    put16(out, 8, int(headerLength));
    put16(out, 10, recordLength);
    if (level7) std::copy_n("DBWINWE0", 8, out.begin() + 32);
    for (size_t i = 0; i < fields.size(); ++i) {
      size_t d = first + i * size;
      std::copy(fields[i].name.begin(), fields[i].name.end(), out.begin() + long(d));
      if (level7) {
        out[d + 32] = fields[i].type, out[d + 33] = char(fields[i].width), out[d + 34] = char(fields[i].decimals);
      } else {
        out[d + 11] = fields[i].type, out[d + 16] = char(fields[i].width), out[d + 17] = char(fields[i].decimals);
      }
    }
    if (terminator) out[headerLength - 1] = 0x0D;
  }
  for (const auto& r : records) {
    std::string rec = " " + r;
    // Short records are padded with blanks: "x" in a field of width 4 becomes " x   ".
    rec.resize(size_t(recordLength), ' ');
    out += rec;
  }
  out += '\x1A';
  return out;
}

}  // namespace dbase::test
