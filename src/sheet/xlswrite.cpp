// The ".xls" writer: the workbook globals, then each sheet, into one
// "Workbook" stream of a compound file made by libgsf. Layout in biff8.h.
#include <gsf/gsf.h>

#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "sheet/biff8.h"
#include "sheet/numformat.h"
#include "sheet/xlsfile.h"

namespace sheet {

namespace {

using namespace biff;

void Record(std::string& out, uint16_t type, std::string_view data) {
  // Records longer than the limit go on in CONTINUE records (only SST and
  // a formula's text result can get there; SST splits itself).
  size_t first = std::min(data.size(), kMaxRecordData);
  Put16(out, type);
  Put16(out, uint16_t(first));
  out.append(data.substr(0, first));
  for (size_t at = first; at < data.size(); at += kMaxRecordData) {
    size_t n = std::min(data.size() - at, kMaxRecordData);
    Put16(out, kContinue);
    Put16(out, uint16_t(n));
    out.append(data.substr(at, n));
  }
}

// The shared string table, cut into records so that no string header is
// split and a split string starts its continuation with its option byte.
class SstWriter {
 public:
  void Add(const std::u16string& s) {
    bool wide = false;
    for (char16_t c : s) wide = wide || c > 0xFF;
    if (Room() < 5) Flush();   // the header is never split
    Put16(cur_, uint16_t(s.size()));
    cur_ += char(wide ? 1 : 0);
    size_t i = 0;
    for (;;) {
      size_t per = wide ? 2 : 1;
      size_t fit = Room() / per;
      size_t n = std::min(fit, s.size() - i);
      for (size_t k = 0; k < n; ++k, ++i) {
        if (wide) Put16(cur_, s[i]);
        else cur_ += char(s[i]);
      }
      if (i == s.size()) break;
      Flush();
      cur_ += char(wide ? 1 : 0);
    }
  }
  void Finish(std::string& out, uint32_t total, uint32_t unique) {
    Flush();
    std::string head;
    Put32(head, total);
    Put32(head, unique);
    if (chunks_.empty()) chunks_.push_back({});
    chunks_[0].insert(0, head);
    for (size_t k = 0; k < chunks_.size(); ++k) {
      Put16(out, k == 0 ? kSst : kContinue);
      Put16(out, uint16_t(chunks_[k].size()));
      out += chunks_[k];
    }
  }

 private:
  size_t Limit() const { return chunks_.empty() ? kMaxRecordData - 8 : kMaxRecordData; }
  size_t Room() const { return Limit() - cur_.size(); }
  void Flush() {
    if (!cur_.empty() || chunks_.empty()) chunks_.push_back(std::move(cur_));
    cur_.clear();
  }
  std::string cur_;
  std::vector<std::string> chunks_;
};

uint8_t EdgeCode(Edge e) { return uint8_t(e); }

std::string FontRecord(const Font& f) {
  std::string d;
  Put16(d, uint16_t(f.twips));
  Put16(d, uint16_t((f.italic ? 0x02 : 0) | (f.strike ? 0x08 : 0)));
  Put16(d, f.colour >= 0 && f.colour < 56 ? uint16_t(f.colour + 8) : uint16_t(0x7FFF));
  Put16(d, f.bold ? 700 : 400);
  Put16(d, 0);
  d += char(f.underline ? 1 : 0);
  d += char(2);   // family: swiss
  d += char(0);   // charset
  d += char(0);
  PutString(d, f.name.empty() ? "Arial" : f.name, false);
  return d;
}

std::string XfRecord(uint16_t font, bool styleXf, const CellStyle* s, uint16_t format = 0) {
  std::string d;
  Put16(d, font);
  Put16(d, format);
  Put16(d, styleXf ? 0xFFF5 : 0x0001);            // style XF (parent none) / locked cell XF of parent 0
  uint8_t align = 0;
  if (s) align = static_cast<uint8_t>(s->align);
  d += char(align | 0x20);                        // vertical: bottom
  d += char(0);
  d += char(0);
  d += char(styleXf ? 0 : 0xF8);                  // cell XF: font, alignment, borders, fill, protection its own
  uint32_t border = 0, colours = 0;
  if (s) {
    border = EdgeCode(s->left) | (EdgeCode(s->right) << 4) | (EdgeCode(s->top) << 8) | (EdgeCode(s->bottom) << 12);
    if (s->left != Edge::Default) border |= 8u << 16;
    if (s->right != Edge::Default) border |= 8u << 23;
    if (s->top != Edge::Default) colours |= 8u;
    if (s->bottom != Edge::Default) colours |= 8u << 7;
  }
  Put32(d, border);
  Put32(d, colours);
  Put16(d, 0x20C0);                               // pattern colours: automatic
  return d;
}

std::string BofRecord(uint16_t kind) {
  std::string d;
  Put16(d, 0x0600);
  Put16(d, kind);
  Put16(d, 0x0DBB);
  Put16(d, 0x07CC);
  Put32(d, 0x00000041);
  Put32(d, 0x00000006);
  return d;
}

struct Tables {
  std::vector<Font> fonts;                 // fonts after the four defaults
  std::map<Font, uint16_t> fontIndex;      // font -> its FONT index
  std::vector<uint16_t> xfOfStyle;         // style index -> XF index
  std::map<std::u16string, uint32_t> sstIndex;
  std::vector<std::u16string> sst;
  uint32_t sstTotal = 0;
};

uint16_t FontIndexFor(Tables& t, const Font& f) {
  if (f == Font{}) return 0;
  auto it = t.fontIndex.find(f);
  if (it != t.fontIndex.end()) return it->second;
  t.fonts.push_back(f);
  // Records 0-3 are the defaults; index 4 is never used.
  uint16_t index = uint16_t(t.fonts.size() + 4);
  return t.fontIndex[f] = index;
}

void WriteSheet(const Workbook& wb, size_t si, Tables& t, std::string& out) {
  const Sheet& s = wb.sheets[si];
  Record(out, kBof, BofRecord(0x0010));
  std::string mode;
  Put16(mode, wb.refStyle == RefStyle::R1C1 ? 0 : 1);
  Record(out, kRefMode, mode);
  Range used;
  std::string dim;
  if (s.Bounds(used)) {
    Put32(dim, uint32_t(used.top));
    Put32(dim, uint32_t(used.bottom + 1));
    Put16(dim, uint16_t(used.left));
    Put16(dim, uint16_t(used.right + 1));
  } else {
    Put32(dim, 0), Put32(dim, 0), Put16(dim, 0), Put16(dim, 0);
  }
  Put16(dim, 0);
  Record(out, kDimensions, dim);
  for (const auto& [col, width] : s.colWidths) {
    std::string d;
    Put16(d, uint16_t(col)), Put16(d, uint16_t(col)), Put16(d, uint16_t(std::clamp(width, 0, 65535)));
    Put16(d, 15), Put16(d, 0), Put16(d, 0);
    Record(out, kColInfo, d);
  }
  for (const auto& [row, height] : s.rowHeights) {
    std::string d;
    Put16(d, uint16_t(row)), Put16(d, 0), Put16(d, 0), Put16(d, uint16_t(std::clamp(height, 0, 8192)));
    Put16(d, 0), Put16(d, 0), Put16(d, 0x0140), Put16(d, 15);
    Record(out, kRow, d);
  }
  for (const auto& [key, cell] : s.cells) {
    std::string d;
    Put16(d, uint16_t(KeyRow(key)));
    Put16(d, uint16_t(KeyCol(key)));
    Put16(d, cell.style < t.xfOfStyle.size() ? t.xfOfStyle[cell.style] : uint16_t(15));
    const Value& v = cell.value;
    std::string tokens;
    if (cell.HasFormula() && cell.tree && EncodeFormula(*cell.tree, tokens, cell.shift)) {
      std::string stringResult;
      switch (v.kind) {
        case Value::Kind::Number: PutF64(d, v.number); break;
        case Value::Kind::Text: {
          d += std::string("\0\0\0\0\0\0\xFF\xFF", 8);
          // The STRING record after it must fit one record: 4000 characters.
          std::u16string u = Utf8ToUtf16(v.text);
          if (u.size() > 4000) u.resize(4000);
          stringResult = Utf16ToUtf8(u);
          break;
        }
        case Value::Kind::Bool: d += char(1), d += char(0), d += char(v.boolean), d += std::string("\0\0\0\xFF\xFF", 5); break;
        case Value::Kind::Error: d += char(2), d += char(0), d += char(static_cast<uint8_t>(v.error)), d += std::string("\0\0\0\xFF\xFF", 5); break;
        case Value::Kind::Empty: d += char(3), d += std::string("\0\0\0\0\0\xFF\xFF", 7); break;
      }
      Put16(d, 0x0002);   // calculate on load
      Put32(d, 0);
      Put16(d, uint16_t(tokens.size()));
      d += tokens;
      Record(out, kFormula, d);
      if (v.kind == Value::Kind::Text) {
        std::string str;
        PutString(str, stringResult, true);
        Record(out, kString, str);
      }
      continue;
    }
    switch (v.kind) {
      case Value::Kind::Number:
        PutF64(d, v.number);
        Record(out, kNumber, d);
        break;
      case Value::Kind::Text: {
        std::u16string u = Utf8ToUtf16(v.text);
        if (u.size() > 32767) u.resize(32767);
        auto [it, added] = t.sstIndex.emplace(u, uint32_t(t.sst.size()));
        if (added) t.sst.push_back(u);
        ++t.sstTotal;
        Put32(d, it->second);
        Record(out, kLabelSst, d);
        break;
      }
      case Value::Kind::Bool:
      case Value::Kind::Error:
        d += char(v.kind == Value::Kind::Bool ? uint8_t(v.boolean) : static_cast<uint8_t>(v.error));
        d += char(v.kind == Value::Kind::Error ? 1 : 0);
        Record(out, kBoolErr, d);
        break;
      case Value::Kind::Empty: Record(out, kBlank, d); break;
    }
  }
  if (!s.merges.empty()) {
    // At most 1027 areas fit one record.
    for (size_t at = 0; at < s.merges.size(); at += 1027) {
      size_t n = std::min<size_t>(1027, s.merges.size() - at);
      std::string d;
      Put16(d, uint16_t(n));
      for (size_t k = 0; k < n; ++k) {
        const Range& m = s.merges[at + k];
        Put16(d, uint16_t(m.top)), Put16(d, uint16_t(m.bottom)), Put16(d, uint16_t(m.left)), Put16(d, uint16_t(m.right));
      }
      Record(out, kMergedCells, d);
    }
  }
  std::string w2;
  Put16(w2, si == 0 ? 0x06B6 : 0x00B6);
  Put16(w2, 0), Put16(w2, 0), Put32(w2, 64), Put16(w2, 0), Put16(w2, 0), Put32(w2, 0);
  Record(out, kWindow2, w2);
  Record(out, kEof, {});
}

bool WriteContainer(const std::string& stream, GsfOutput* sink, std::string& error) {
  GsfOutfile* ole = gsf_outfile_msole_new(sink);
  if (!ole) {
    error = "The compound file could not be started.";
    return false;
  }
  GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
  bool ok = child && gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
  if (child) {
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
  }
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  if (!ok) error = "The spreadsheet could not be written.";
  return ok;
}

}  // namespace

FileResult WriteXls(const Workbook& wb, std::string& bytes) {
  FileResult r;
  Tables t;
  // Styles to fonts and XFs first: the globals come before the sheets.
  std::vector<uint16_t> fontOfStyle;
  for (const auto& s : wb.styles) fontOfStyle.push_back(FontIndexFor(t, s.font));
  std::vector<std::string> sheetStreams(wb.sheets.size());
  for (size_t i = 0; i < wb.styles.size(); ++i) t.xfOfStyle.push_back(i == 0 ? uint16_t(15) : uint16_t(15 + i));
  if (15 + wb.styles.size() > 4050) {
    r.message = "The spreadsheet has more cell styles than the file format can hold.";
    return r;
  }
  for (size_t i = 0; i < wb.sheets.size(); ++i) WriteSheet(wb, i, t, sheetStreams[i]);

  std::string g;
  Record(g, kBof, BofRecord(0x0005));
  std::string d;
  Put16(d, 1200);
  Record(g, kCodePage, d);
  d.clear();
  Put16(d, 0x0168), Put16(d, 0x001E), Put16(d, 0x3A5C), Put16(d, 0x2328), Put16(d, 0x0038);
  Put16(d, 0), Put16(d, 0), Put16(d, 1), Put16(d, 0x0258);
  Record(g, kWindow1, d);
  d.clear();
  Put16(d, wb.date1904 ? 1 : 0);
  Record(g, kDateMode, d);
  for (int k = 0; k < 4; ++k) Record(g, kFont, FontRecord(Font{}));
  for (const auto& f : t.fonts) Record(g, kFont, FontRecord(f));
  // Codes the format has built in go by their number; others get their
  // own from 164 on.
  std::map<std::string, uint16_t> formatNumber;
  std::vector<uint16_t> formatOfStyle;
  for (const auto& s : wb.styles) {
    int builtin = BuiltinFormatIndex(s.format);
    if (builtin >= 0) {
      formatOfStyle.push_back(uint16_t(builtin));
      continue;
    }
    auto [it, added] = formatNumber.emplace(s.format, uint16_t(164 + formatNumber.size()));
    if (added) {
      d.clear();
      Put16(d, it->second);
      PutString(d, s.format, true);
      Record(g, kFormat, d);
    }
    formatOfStyle.push_back(it->second);
  }
  for (int k = 0; k < 15; ++k) Record(g, kXf, XfRecord(0, true, nullptr));
  Record(g, kXf, XfRecord(0, false, &wb.styles[0], formatOfStyle[0]));
  for (size_t i = 1; i < wb.styles.size(); ++i)
    Record(g, kXf, XfRecord(fontOfStyle[i], false, &wb.styles[i], formatOfStyle[i]));
  d.clear();
  Put16(d, 0x8000), d += char(0), d += char(char(0xFF));
  Record(g, kStyle, d);
  d.clear();
  Put16(d, 56);
  for (uint32_t c : wb.palette) d += char(c >> 16), d += char(c >> 8), d += char(c), d += char(0);
  Record(g, kPalette, d);
  std::vector<size_t> boundAt;
  for (const auto& s : wb.sheets) {
    boundAt.push_back(g.size() + 4);
    d.clear();
    Put32(d, 0);
    d += char(0), d += char(0);
    std::string name = s.name.empty() ? "Sheet" : s.name;
    PutString(d, name.substr(0, 31), false);
    Record(g, kBoundSheet, d);
  }
  d.clear();
  Put16(d, uint16_t(wb.sheets.size())), Put16(d, 0x0401);
  Record(g, kSupBook, d);
  d.clear();
  Put16(d, uint16_t(wb.sheets.size()));
  for (size_t i = 0; i < wb.sheets.size(); ++i) Put16(d, 0), Put16(d, uint16_t(i)), Put16(d, uint16_t(i));
  Record(g, kExternSheet, d);
  SstWriter sst;
  for (const auto& s : t.sst) sst.Add(s);
  sst.Finish(g, t.sstTotal, uint32_t(t.sst.size()));
  Record(g, kEof, {});

  std::string stream = g;
  for (size_t i = 0; i < wb.sheets.size(); ++i) {
    uint32_t at = uint32_t(stream.size());
    for (int k = 0; k < 4; ++k) stream[boundAt[i] + k] = char(at >> (8 * k));
    stream += sheetStreams[i];
  }

  return WrapWorkbookStream(stream, bytes);
}

FileResult WrapWorkbookStream(std::string_view stream, std::string& bytes) {
  FileResult r;
  GsfOutput* mem = gsf_output_memory_new();
  if (!WriteContainer(std::string(stream), mem, r.message)) {
    g_object_unref(mem);
    return r;
  }
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
  bytes.assign(reinterpret_cast<const char*>(data), size_t(gsf_output_size(mem)));
  g_object_unref(mem);
  r.ok = true;
  return r;
}

FileResult SaveXls(const Workbook& wb, const std::string& path) {
  std::string bytes;
  FileResult r = WriteXls(wb, bytes);
  if (!r.ok) return r;
  r.ok = false;
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    r.message = "The spreadsheet could not be saved to " + path + ".";
    return r;
  }
  bool ok = true;
  for (size_t at = 0; at < bytes.size() && ok;) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) ok = false;
    else at += size_t(n);
  }
  // mkstemp makes the file private; a saved sheet gets the usual rights.
  mode_t mask = umask(0);
  umask(mask);
  ok = fchmod(fd, 0666 & ~mask) == 0 && ok;
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    r.message = "The spreadsheet could not be saved to " + path + ".";
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace sheet
