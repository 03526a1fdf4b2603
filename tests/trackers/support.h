// What the tracker tests share: an engine whose boxes are recorded, a
// private folder, pictures made on the spot, and the Perl XBase peer that
// reads the tables back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/streams.h"
#include "dbase/engine.h"

namespace trackers::test {

class RecordingEngineGui : public dbase::EngineGui {
 public:
  void ShowHalt(const std::string& caption, const std::string& text) override { halts.push_back(text); }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> halts, notices;
};

struct EngineHost {
  RecordingEngineGui gui;
  dbase::FixedClock clock{dbase::CivilTime{2026, 1, 15, 10, 0, 0}};
  dbase::Engine engine{gui, clock, dbase::Locale{}};
};

struct Folder {
  QTemporaryDir dir;
  std::string File(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
};

// A picture of `w` x `h` in the format ("JPG", "PNG"), with a gradient so
// that a resample has something to do.
inline std::string PictureBytes(int w, int h, const char* format) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return bytes.toStdString();
}

// A valid JPEG whose comment segment holds 1A 1A (the old memo end mark)
// and a few other awkward bytes.
inline std::string JpegWithEndMarks() {
  std::string jpeg = PictureBytes(40, 30, "JPG");
  const std::string payload("\x1A\x1A\x00\xE7\x1A\x0D\x0A\x1A\x1A", 9);
  std::string segment = "\xFF\xFE";
  segment += char((payload.size() + 2) >> 8);
  segment += char((payload.size() + 2) & 0xFF);
  segment += payload;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

inline QSize DecodedSize(const std::string& bytes) {
  QImage img;
  img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
  return img.size();
}

struct PeerResult {
  int rc = -1;
  std::string out;
};

inline PeerResult Run(const std::string& command) {
  PeerResult r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = ::pclose(pipe);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A record as the peer read it: field name (lower case) -> stored bytes
// (character fields with their padding, memos as stored).
struct PeerRecord {
  bool deleted = false;
  std::map<std::string, std::string> fields;
  std::string Text(const std::string& name) const {
    auto it = fields.find(name);
    if (it == fields.end()) return {};
    std::string v = it->second;
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
  }
};

// Every record of the table through Perl XBase, each field hex-encoded on
// the way so that no byte is lost.
inline std::vector<PeerRecord> ReadWithPeer(const std::string& table) {
  static const char* script = R"(
use XBase;
my $t = XBase->new(shift) or die XBase->errstr;
my @names = $t->field_names;
for my $i (0 .. $t->last_record) {
  my @r = $t->get_record($i) or die $t->errstr;
  my $del = shift @r;
  print $del ? "*" : "-";
  for my $j (0 .. $#names) {
    my $v = $r[$j]; $v = '' unless defined $v;
    print " ", lc($names[$j]), "=", unpack('H*', $v);
  }
  print "\n";
}
)";
  PeerResult r = Run("perl -e " + Quote(script) + " " + Quote(table));
  EXPECT_EQ(r.rc, 0) << r.out;
  std::vector<PeerRecord> out;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    PeerRecord rec;
    rec.deleted = line[0] == '*';
    size_t p = 1;
    while (p < line.size()) {
      size_t s = line.find(' ', p + 1);
      std::string item = line.substr(p + 1, (s == std::string::npos ? line.size() : s) - p - 1);
      p = s == std::string::npos ? line.size() : s;
      size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      std::string hex = item.substr(eq + 1), bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
      rec.fields[item.substr(0, eq)] = bytes;
    }
    out.push_back(rec);
  }
  return out;
}

}  // namespace trackers::test
