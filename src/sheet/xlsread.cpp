// The ".xls" reader: the "Workbook" stream out of the compound file (libgsf),
// cut into records, the globals read first, then each worksheet from the
// offset its BOUNDSHEET gives. Layout in biff8.h. Everything read from the
// file goes through bounds-checked cursors; the cells a file can add are
// bounded by its records, and a formula over many cells is read once for
// all of them, so memory stays in proportion to the input; what formulas
// take is bounded besides (xlsfile.h).
#include <gsf/gsf.h>

#include <array>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <optional>
#include <map>
#include <unordered_map>

#include "base/filenames.h"
#include "base/cp1252.h"
#include "base/strings.h"
#include "sheet/CSVStringInfo.h"
#include "sheet/biff8.h"
#include "sheet/xlsfile.h"

#include "sheet/numformat.h"
#include "sheet/parts.h"

namespace sheet {

namespace {

using namespace biff;

struct Rec {
  uint16_t type;
  uint32_t more;                          // CONTINUE records right after it
  size_t offset;                          // of its header in the stream
  std::string_view data;
  size_t end = 0;                         // after its last CONTINUE record
};

// Reads through a record and its CONTINUE pieces as one byte run, except
// that characters of a string split at a piece boundary continue after a
// fresh option byte.
class PieceReader {
 public:
  explicit PieceReader(const Rec& r) {
    pieces_.push_back(r.data);
    // The CONTINUE records follow in the stream, each checked whole when
    // the stream was cut into records.
    const char* p = r.data.data() + r.data.size();
    for (uint32_t k = 0; k < r.more; ++k) {
      size_t size = uint8_t(p[2]) | (size_t(uint8_t(p[3])) << 8);
      pieces_.emplace_back(p + 4, size);
      p += 4 + size;
    }
  }
  bool ok() const { return ok_; }
  bool AtEnd() {
    while (k_ < pieces_.size() && i_ >= pieces_[k_].size()) ++k_, i_ = 0;
    return k_ >= pieces_.size();
  }
  uint8_t U8() {
    if (AtEnd()) {
      ok_ = false;
      return 0;
    }
    return uint8_t(pieces_[k_][i_++]);
  }
  uint16_t U16() {
    const uint8_t b[2] = {U8(), U8()};
    return base::Le16(b);
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
  }
  void Skip(size_t n) {
    while (n > 0) {
      if (AtEnd()) {
        ok_ = false;
        return;
      }
      size_t take = std::min(n, pieces_[k_].size() - i_);
      i_ += take;
      n -= take;
    }
  }
  std::string Chars(size_t count, bool wide) {
    std::u16string u;
    u.reserve(std::min<size_t>(count, 65536));
    while (u.size() < count) {
      if (k_ >= pieces_.size()) {
        ok_ = false;
        break;
      }
      const std::string_view& p = pieces_[k_];
      size_t per = wide ? 2 : 1;
      if (i_ + per > p.size()) {
        // The characters go on in the next piece after its own option byte.
        ++k_, i_ = 0;
        if (k_ >= pieces_.size() || pieces_[k_].empty()) {
          ok_ = false;
          break;
        }
        wide = pieces_[k_][i_++] & 1;
        continue;
      }
      u += wide ? char16_t(base::Le16(p.data() + i_)) : char16_t(uint8_t(p[i_]));
      i_ += per;
    }
    return Utf16ToUtf8(u);
  }

 private:
  std::vector<std::string_view> pieces_;
  size_t k_ = 0, i_ = 0;
  bool ok_ = true;
};

// The records of the workbook globals: from the start to the first EOF.
std::vector<Rec> CutGlobals(std::string_view stream) {
  std::vector<Rec> recs;
  Cursor c(stream);
  while (c.left() >= 4 && (recs.empty() || recs.back().type != kEof)) {
    size_t at = c.pos();
    uint16_t type = c.U16();
    uint16_t size = c.U16();
    const uint8_t* p = c.Take(size);
    if (!p) break;
    std::string_view data(reinterpret_cast<const char*>(p), size);
    if (type == kContinue && !recs.empty()) ++recs.back().more;
    else recs.push_back(Rec{type, 0, at, data});
    recs.back().end = c.pos();
  }
  return recs;
}

// Cells a record adds at most: what the slices of a sheet's cells are sized
// by. Only cells inside the grid count: a record can declare thousands of
// cells past its last column, and none of them is kept.
size_t CellsIn(uint16_t type, std::string_view data) {
  if (data.size() < 4) return 0;
  const size_t col = uint8_t(data[2]) | (size_t(uint8_t(data[3])) << 8);
  const size_t room = col < size_t(kMaxCols) ? size_t(kMaxCols) - col : 0;
  switch (type) {
    case kNumber: case kRk: case kLabelSst: case kLabel: case kRString: case kBoolErr: case kBlank: case kFormula:
      return room ? 1 : 0;
    case kMulRk: return std::min(room, data.size() >= 6 ? (data.size() - 6) / 6 : 0);
    case kMulBlank: return std::min(room, data.size() >= 6 ? (data.size() - 6) / 2 : 0);
    default: return 0;
  }
}

// Records that belong to the FORMULA before them: no part starts at one.
bool FollowsFormula(uint16_t type) { return type == kString || type == kShrFmla || type == kArray || type == kTable; }

// What one walk over every record header finds out about the substreams:
// where each BOF is and, for the records after it (up to its EOF, the next
// BOF or the end, as SheetRecords reads them), how many cells they add at
// most and where they could be cut into parts.
struct Substream {
  size_t bof = 0;      // where its BOF record starts
  size_t first = 0;    // where the record after the BOF starts
  size_t end = 0;      // after its EOF (or where the next substream starts)
  size_t cells = 0;    // cells its records add at most
  // Record offsets with the cells before them, about every `grain` cells;
  // never at a record that belongs to the FORMULA before it.
  std::vector<std::pair<size_t, size_t>> marks;
  // SHRFMLA, ARRAY and TABLE records, each with the FORMULA record before it.
  std::vector<std::pair<size_t, size_t>> groups;
};

// No list of all records is made: a sheet of 100,000 cells has as many.
// `cutShort` when the last record runs past the end. A BOF at one of
// `sheetsAt` starts a substream; another inside one opens an embedded
// chart, whose records up to its own EOF are its, not the sheet's.
std::vector<Substream> Substreams(std::string_view stream, size_t grain, const std::vector<size_t>& sheetsAt,
                                  bool& cutShort) {
  std::vector<Substream> out;
  Cursor c(stream);
  bool open = false;   // records still belong to the last BOF's substream
  int nested = 0;      // embedded substreams open inside it
  size_t lastFormula = std::string_view::npos;
  while (c.left() >= 4) {
    const size_t at = c.pos();
    const uint16_t type = c.U16();
    const uint16_t size = c.U16();
    const uint8_t* data = c.Take(size);
    if (!data) {
      cutShort = true;
      break;
    }
    if (type == kBof && (!open || std::binary_search(sheetsAt.begin(), sheetsAt.end(), at))) {
      if (open) out.back().end = at;
      out.push_back(Substream{at, c.pos(), c.pos(), 0, {}, {}});
      open = true;
      nested = 0;
      lastFormula = std::string_view::npos;
      continue;
    }
    if (!open) continue;
    out.back().end = c.pos();
    if (type == kBof) {
      ++nested;
      continue;
    }
    if (type == kEof) {
      if (nested > 0) --nested;
      else open = false;
      continue;
    }
    if (nested > 0 || type == kContinue) continue;
    Substream& s = out.back();
    if (FollowsFormula(type) && type != kString) s.groups.push_back({at, lastFormula});
    if (type == kFormula) lastFormula = at;
    if (s.cells >= (s.marks.empty() ? grain : s.marks.back().second + grain) && !FollowsFormula(type))
      s.marks.push_back({at, s.cells});
    s.cells += CellsIn(type, std::string_view(reinterpret_cast<const char*>(data), size));
  }
  return out;
}

// The records of one sheet from a place after its BOF, up to its EOF or
// the end of the view it is given; CONTINUE records are skipped (no cell
// record reads one), and so are embedded charts, BOF to EOF.
class SheetRecords {
 public:
  // `at`: where the first record to read starts.
  SheetRecords(std::string_view stream, size_t at) : c_(stream) { c_.Skip(at); }
  bool Next(Rec& r) {
    int nested = 0;
    while (c_.left() >= 4) {
      size_t at = c_.pos();
      uint16_t type = c_.U16();
      uint16_t size = c_.U16();
      const uint8_t* p = c_.Take(size);
      if (!p) return false;
      if (type == kBof) ++nested;
      if (type == kEof && nested-- == 0) return false;
      if (nested > 0 || type == kContinue || type == kEof) continue;
      r = Rec{type, 0, at, std::string_view(reinterpret_cast<const char*>(p), size)};
      return true;
    }
    return false;
  }

 private:
  Cursor c_;
};

Edge EdgeFrom(unsigned code) { return code < kEdgeStyles ? Edge(code) : Edge::Thin; }

struct Globals {
  std::vector<Font> fonts;                 // by FONT index (4 is a placeholder)
  std::vector<uint32_t> xfStyle;           // XF index -> workbook style
  std::map<int, std::string> formats;      // FORMAT number -> code
  struct SheetEntry {
    uint32_t offset;
    std::string name;
    uint8_t visibility = 0;
  };
  std::vector<SheetEntry> sheets;          // the worksheets
  std::vector<std::string> allNames;       // every sheet's name, as the file numbers them
  std::vector<int> sheetOfPlace;           // file's sheet number -> worksheet, -1 for others
  std::vector<std::pair<size_t, std::string>> otherSheets;   // place, BOUNDSHEET data after the offset
  std::vector<Text> sst;              // shared by the cells naming them
  FormulaCodec codec;
};

std::string ShortString(Cursor& c) {
  size_t n = c.U8();
  bool wide = c.U8() & 1;
  return CharsToUtf8(c, n, wide);
}

// Workbook records carried through a save as they were: what they hold
// (protection, options, the drawings' common part) depends on no record
// the writer makes anew. Records that name fonts, formats or cell formats
// by number are not among them: the writer numbers those afresh.
bool KeptInGlobals(uint16_t type) {
  switch (type) {
    case 0x0012: case 0x0013: case 0x0019: case 0x01AF: case 0x01BC:   // protection and its passwords
    case 0x0040: case 0x008D: case 0x000E: case 0x01B7: case 0x00DA:   // backup, objects, precision, refresh, options
    case 0x00D3: case 0x01BA: case 0x005C: case 0x009C: case 0x01C0:   // macro project, code name, writer, groups
    case 0x008C: case 0x0160: case kMsoDrawingGroup:                   // country, label names, drawings' common part
      return true;
    default: return false;
  }
}

// How a reader names a reference's workbook in a kept formula: the file
// name of a path as SUPBOOK writes it (control characters part it).
std::string BookName(const std::string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (static_cast<unsigned char>(path[i]) < 0x20 || path[i] == '\\' || path[i] == '/') cut = i + 1;
  return path.substr(cut);
}

// Records a sheet's cells, layout and merged areas are read from, and
// records no writer keeps (offsets into the stream, a note to recalculate):
// the writer writes its own.
bool ReadInSheet(uint16_t type) {
  switch (type) {
    case kDimensions: case kRefMode: case kColInfo: case kRow: case kMergedCells: case kIndex: case kDbCell:
    case 0x005E:   // UNCALCED
    case kNumber: case kRk: case kMulRk: case kLabelSst: case kLabel: case kRString: case kBoolErr: case kBlank:
    case kMulBlank: case kFormula: case kString: case kShrFmla: case kArray: case kTable:
      return true;
    default: return false;
  }
}

bool StartsCells(uint16_t type) { return type != kColInfo && type != kRefMode && ReadInSheet(type); }

// Records placed by cell: they name cells by place, and stay right only
// while the cells do. With what a reader calls them, for the save's message.
const char* PlacedKind(uint16_t type) {
  switch (type) {
    case 0x001C: case 0x01B6: return "comments";
    case 0x005D: case 0x00EC: case 0x00ED: return "drawings";
    case 0x01B0: case 0x01B1: case 0x0879: case 0x087A: case 0x087B: return "conditional formats";
    case 0x01B2: case 0x01BE: return "data validation";
    case 0x01B8: case 0x0800: return "hyperlinks";
    case 0x009B: case 0x009D: case 0x009E: case 0x087E: return "filters";
    case 0x015F: return "label ranges";
    case 0x00AE: case 0x00AF: return "scenarios";
    default: return nullptr;
  }
}

void AddKind(std::string& list, const char* kind) {
  if (!kind || list.find(kind) != std::string::npos) return;
  list += (list.empty() ? "" : ", ") + std::string(kind);
}

// Walks whole records: f(type, bytes) for each, its CONTINUE records with
// it, an embedded substream (BOF to EOF) as one piece of type kBof.
template <typename F>
void ForEachRecord(std::string_view records, F f) {
  Cursor c(records);
  size_t start = 0;
  uint16_t current = 0;
  int nested = 0;
  bool open = false;
  auto flush = [&](size_t end) {
    if (open) f(current, records.substr(start, end - start));
    open = false;
  };
  while (c.left() >= 4) {
    const size_t at = c.pos();
    const uint16_t type = c.U16();
    if (!c.Take(c.U16())) break;
    if (nested > 0) {
      if (type == kBof) ++nested;
      if (type == kEof) --nested;
      continue;
    }
    if (type == kContinue && open) continue;
    flush(at);
    start = at, current = type, open = true;
    if (type == kBof) nested = 1;
  }
  flush(c.pos());
}

// The records of a worksheet the model does not read, by where they stand.
SheetKept KeepSheetRecords(std::string_view records) {
  SheetKept k;
  std::string settings, objects, window, features;
  int phase = 0;   // 0 before the cells, 1 after them, 2 after the sheet's window
  ForEachRecord(records, [&](uint16_t type, std::string_view raw) {
    if (type == kEof) return;
    if (ReadInSheet(type)) {
      if (StartsCells(type)) phase = std::max(phase, 1);
      return;
    }
    if (type == kWindow2 || (phase == 2 && (type == 0x00A0 || type == 0x0041 || type == 0x001D || type == 0x088B))) {
      // The window, its zoom, frozen panes and selection.
      phase = 2;
      window.append(raw);
      return;
    }
    if (type == kBof) AddKind(k.placed, "charts");
    AddKind(k.placed, PlacedKind(type));
    (phase == 0 && type != kBof ? settings : phase == 2 ? features : objects).append(raw);
  });
  auto bytes = [](std::string& s) { return s.empty() ? KeptBytes() : std::make_shared<const std::string>(std::move(s)); };
  k.settings = bytes(settings);
  k.objects = bytes(objects);
  k.window = bytes(window);
  k.features = bytes(features);
  return k;
}

class Reader {
 public:
  Reader(Workbook& wb, std::string& notes, size_t maxFormulaBytes)
      : wb_(wb), notes_(notes), maxFormulaBytes_(maxFormulaBytes) {}

  bool ReadGlobals(std::string_view stream, const std::vector<Rec>& recs, std::string& error) {
    if (recs.empty() || recs[0].type != kBof || Cursor(recs[0].data).U16() != 0x0600) {
      error = "The file is not a BIFF8 \".xls\" workbook.";
      return false;
    }
    GlobalsRead in;
    for (size_t k = 1; k < recs.size() && recs[k].type != kEof; ++k) {
      const Rec& r = recs[k];
      const std::string_view raw = stream.substr(r.offset, r.end - r.offset);
      Cursor c(r.data);
      if (r.type == kFont || r.type == kXf) in.seenFont = true;
      if (r.type == kSupBook || r.type == kExternSheet || r.type == kName) in.seenLinks = true;
      if (KeptInGlobals(r.type)) {
        (!in.seenFont ? in.beforeFonts : !in.seenLinks ? in.beforeLinks : in.afterNames).append(raw);
        continue;
      }
      switch (r.type) {
        case kFont: ReadFont(c); break;
        case kFormat: ReadFormat(c); break;
        case kDateMode: wb_.date1904 = c.U16() == 1; break;
        case kXf: ReadXf(c); break;
        case kPalette: ReadPalette(c); break;
        case kBoundSheet: ReadBoundSheet(r, c); break;
        case kSupBook: ReadSupBook(r, raw, c, in); break;
        case kExternName: case 0x0059: case 0x005A: ReadSupBookPart(r, raw, c, in); break;
        case kExternSheet: ReadExternSheet(r, in); break;
        case kName: ReadName(raw, c, in); break;
        case kSst: ReadSst(r); break;
        default: break;
      }
    }
    BookKept& kept = wb_.kept;
    auto bytes = [](std::string& s) { return s.empty() ? KeptBytes() : std::make_shared<const std::string>(std::move(s)); };
    kept.beforeFonts = bytes(in.beforeFonts);
    kept.beforeLinks = bytes(in.beforeLinks);
    kept.afterNames = bytes(in.afterNames);
    kept.names = bytes(in.names);
    kept.externSheets = in.externSheets;
    MapExternSheets(in);
    if (g_.sheets.empty()) {
      error = "The workbook holds no worksheet.";
      return false;
    }
    return true;
  }

 private:
  // What the globals' records build up between them: the links' books
  // and EXTERNSHEET entries, what kept formulas show for them, and the
  // records carried through a save by where they stood.
  struct GlobalsRead {
    struct Book {
      bool self = false;
      std::string name;                    // another workbook's file name
      std::vector<std::string> sheets;     // its sheet names
      std::vector<std::string> names;      // its EXTERNNAMEs
    };
    std::vector<Book> books;
    std::vector<std::array<uint16_t, 3>> externSheets;
    std::string beforeFonts, beforeLinks, afterNames, names;
    bool seenFont = false, seenLinks = false;
    std::shared_ptr<FormulaCodec::Shown> shown = std::make_shared<FormulaCodec::Shown>();
  };

  void ReadFont(Cursor& c) {
    Font f;
    f.twips = c.U16();
    uint16_t flags = c.U16();
    uint16_t colour = c.U16();
    uint16_t weight = c.U16();
    c.Skip(2);
    uint8_t underline = c.U8();
    c.Skip(3);
    f.name = ShortString(c);
    f.italic = flags & 0x02;
    f.strike = flags & 0x08;
    f.bold = weight >= 600;
    f.underline = underline != 0;
    f.colour = colour >= 8 && colour < 64 ? colour - 8 : -1;
    if (f.twips < 20 || f.twips > 409 * 20) f.twips = 200;
    if (g_.fonts.size() == 4) g_.fonts.push_back(Font{});
    g_.fonts.push_back(f);
  }

  void ReadFormat(Cursor& c) {
    uint16_t number = c.U16();
    size_t n = c.U16();
    uint8_t option = c.U8();
    std::string code = CharsToUtf8(c, std::min<size_t>(n, 255), option & 1);
    if (c.ok() && g_.formats.size() < 4050) g_.formats[number] = code;
  }

  void ReadXf(Cursor& c) {
    uint16_t font = c.U16();
    uint16_t format = c.U16();
    c.Skip(2);
    uint8_t align = c.U8();
    c.Skip(3);
    uint32_t border = c.U32();
    uint32_t colours = c.U32();
    uint16_t fill = c.U16();
    CellStyle s;
    s.font = font < g_.fonts.size() ? g_.fonts[font] : Font{};
    s.align = (align & 7) <= 5 ? static_cast<HAlign>(align & 7) : HAlign::General;
    s.left = EdgeFrom(border & 0xF);
    s.right = EdgeFrom((border >> 4) & 0xF);
    s.top = EdgeFrom((border >> 8) & 0xF);
    s.bottom = EdgeFrom((border >> 12) & 0xF);
    // Left and right colours above the styles, top and bottom at the
    // foot of the next dword, under the diagonal and the pattern.
    auto colour = [](Edge e, uint32_t bits) { return e == Edge::Default ? kEdgeColour : uint8_t(bits & 0x7F); };
    s.leftColour = colour(s.left, border >> 16);
    s.rightColour = colour(s.right, border >> 23);
    s.topColour = colour(s.top, colours);
    s.bottomColour = colour(s.bottom, colours >> 7);
    const uint8_t pattern = uint8_t(colours >> 26);
    if (c.ok() && pattern != kNoFill && pattern <= kLastPattern)
      s.fill = Fill{pattern, uint8_t(fill & 0x7F), uint8_t((fill >> 7) & 0x7F)};
    auto named = g_.formats.find(format);
    s.format = named != g_.formats.end() ? named->second : std::string(BuiltinFormat(format));
    if (base::LowerCase(s.format) == "general") s.format.clear();
    // The format holds at most 4050 XFs; more only cost memory.
    g_.xfStyle.push_back(g_.xfStyle.size() < 4050 ? wb_.StyleIndex(s) : 0);
  }

  void ReadPalette(Cursor& c) {
    size_t n = std::min<size_t>(c.U16(), 56);
    for (size_t i = 0; i < n && c.ok(); ++i) {
      uint32_t rr = c.U8(), gg = c.U8(), bb = c.U8();
      c.U8();
      if (c.ok()) wb_.palette[i] = (rr << 16) | (gg << 8) | bb;
    }
  }

  void ReadBoundSheet(const Rec& r, Cursor& c) {
    uint32_t offset = c.U32();
    uint8_t visibility = c.U8();
    uint8_t type = c.U8();
    std::string name = ShortString(c);
    if (!c.ok()) return;
    g_.allNames.push_back(name);
    if (type == kWorksheet) {
      g_.sheetOfPlace.push_back(int(g_.sheets.size()));
      g_.sheets.push_back({offset, name, uint8_t(visibility & 3)});
    } else {
      // Charts and macro sheets go through a save as they are.
      g_.sheetOfPlace.push_back(-1);
      g_.otherSheets.push_back({g_.allNames.size() - 1, std::string(r.data.substr(4))});
      otherOffsets_.push_back(offset);
    }
  }

  void ReadSupBook(const Rec& r, std::string_view raw, Cursor& c, GlobalsRead& in) {
    GlobalsRead::Book b;
    size_t count = c.U16();
    uint16_t kind = c.U16();
    b.self = kind == 0x0401 && r.data.size() == 4;
    if (!b.self && kind != 0x3A01) {
      // Another workbook: its path, then its sheets' names.
      bool wide = c.U8() & 1;
      b.name = BookName(CharsToUtf8(c, kind, wide));
      for (size_t i = 0; i < count && c.ok(); ++i) {
        size_t n = c.U16();
        bool w = c.U8() & 1;
        b.sheets.push_back(CharsToUtf8(c, n, w));
      }
    }
    if (b.self) wb_.kept.self = int(in.books.size());
    in.books.push_back(std::move(b));
    wb_.kept.supbooks.emplace_back(raw);
  }

  // EXTERNNAME, XCT and CRN: their SUPBOOK's, after it.
  void ReadSupBookPart(const Rec& r, std::string_view raw, Cursor& c, GlobalsRead& in) {
    if (wb_.kept.supbooks.empty()) return;
    wb_.kept.supbooks.back().append(raw);
    if (r.type == kExternName) {
      c.Skip(6);
      in.books.back().names.push_back(ShortString(c));
    }
  }

  // The entries go on in CONTINUE records when there are more than one
  // record holds.
  static void ReadExternSheet(const Rec& r, GlobalsRead& in) {
    PieceReader p(r);
    size_t n = p.U16();
    for (size_t i = 0; i < n && p.ok(); ++i) {
      const uint16_t book = p.U16(), first = p.U16(), last = p.U16();
      if (p.ok()) in.externSheets.push_back({book, first, last});
    }
  }

  static void ReadName(std::string_view raw, Cursor& c, GlobalsRead& in) {
    in.names.append(raw);
    uint16_t options = c.U16();
    c.U8();
    size_t length = c.U8();
    c.Skip(10);
    bool wide = c.U8() & 1;
    std::string name = CharsToUtf8(c, length, wide);
    if (options & 0x0020) {
      static constexpr const char* kBuiltIn[] = {
          "Consolidate_Area", "Auto_Open",  "Auto_Close",   "Extract",        "Database",
          "Criteria",         "Print_Area", "Print_Titles", "Recorder",       "Data_Form",
          "Auto_Activate",    "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};
      uint8_t code = name.empty() ? 0xFF : uint8_t(name[0]);
      name = code < std::size(kBuiltIn) ? kBuiltIn[code] : "#NAME?";
    }
    in.shown->names.push_back(name);
  }

  // Each EXTERNSHEET entry: one worksheet of this workbook, a sheet that
  // is not there (#REF!), or something a formula keeps (another workbook,
  // a span of sheets, a chart).
  void MapExternSheets(GlobalsRead& in) {
    auto nameOf = [&](uint16_t place) {
      return place < g_.allNames.size() ? QuoteSheetName(g_.allNames[place]) : std::string("#REF");
    };
    for (const auto& e : in.externSheets) {
      const GlobalsRead::Book* b = e[0] < in.books.size() ? &in.books[e[0]] : nullptr;
      int sheet = kExternMissing;
      std::string text;
      if (b && b->self) {
        if (e[1] == e[2] && e[1] < g_.sheetOfPlace.size() && g_.sheetOfPlace[e[1]] >= 0) sheet = g_.sheetOfPlace[e[1]];
        else if (e[1] < g_.allNames.size() && e[2] < g_.allNames.size()) {
          sheet = kExternOther;
          text = e[1] == e[2] ? nameOf(e[1]) : nameOf(e[1]) + ":" + nameOf(e[2]);
        }
      } else if (b) {
        sheet = kExternOther;
        std::string inBook = e[1] < b->sheets.size() ? b->sheets[e[1]] : std::string();
        text = "[" + b->name + "]" + inBook;
        if (b->name.empty() && inBook.empty()) text.clear();
      }
      g_.codec.externSheets.push_back(sheet);
      in.shown->externText.push_back(text);
      in.shown->externNames.push_back(b ? b->names : std::vector<std::string>{});
    }
    g_.codec.shown = std::move(in.shown);
  }

 public:

  void ReadSst(const Rec& r) {
    PieceReader p(r);
    p.U32();
    uint32_t unique = p.U32();
    while (g_.sst.size() < unique && !p.AtEnd() && p.ok()) {
      size_t count = p.U16();
      uint8_t flags = p.U8();
      size_t runs = (flags & 0x08) ? p.U16() : 0;
      size_t ext = (flags & 0x04) ? p.U32() : 0;
      std::string s = p.Chars(count, flags & 1);
      p.Skip(runs * 4);
      p.Skip(ext);
      if (!p.ok()) break;
      g_.sst.push_back(Text(std::move(s)));
    }
  }

  static const Substream* Find(const std::vector<Substream>& subs, size_t offset) {
    auto sub = std::lower_bound(subs.begin(), subs.end(), offset, [](const Substream& x, size_t at) { return x.bof < at; });
    return sub == subs.end() || sub->bof != offset ? nullptr : &*sub;
  }

  void SheetAt(std::string_view stream, const std::vector<Substream>& subs, const Globals::SheetEntry& e) {
    Sheet s;
    s.name = e.name;
    const Substream* sub = Find(subs, e.offset);
    if (!sub) {
      Note("A sheet could not be found in the file and is left empty.");
      wb_.sheets.push_back(std::move(s));
      return;
    }
    s.kept = KeepSheetRecords(stream.substr(sub->first, sub->end - sub->first));
    s.kept.visibility = e.visibility;
    size_t sheetIndex = wb_.sheets.size();
    wb_.sheets.push_back(std::move(s));
    pending_.push_back({sheetIndex, sub});
  }

  // Charts and macro sheets: carried whole, BOF to EOF.
  void OtherSheets(std::string_view stream, const std::vector<Substream>& subs) {
    for (size_t i = 0; i < g_.otherSheets.size(); ++i) {
      const Substream* sub = Find(subs, otherOffsets_[i]);
      if (!sub) continue;
      wb_.kept.otherSheets.push_back(
          {g_.otherSheets[i].first, std::move(g_.otherSheets[i].second), std::string(stream.substr(sub->bof, sub->end - sub->bof))});
    }
  }

  // Cells are read after every sheet exists, so formulas may name any sheet.
  void Cells(std::string_view stream, size_t partCells) {
    formulaPlaces.resize(wb_.sheets.size());
    for (const auto& [sheetIndex, sub] : pending_) {
      Sheet& s = wb_.sheets[sheetIndex];
      const size_t first = sub->first;
      // The cells counted (at most; a damaged record adds fewer) and the
      // places the records could be cut at, from the walk over the stream.
      const size_t total = sub->cells;
      const auto& marks = sub->marks;
      const size_t parts = total >= 2 * partCells ? std::min<size_t>(kMaxParts, total / partCells) : 1;
      std::vector<Part> ps(1);
      ps[0].from = first;
      for (size_t k = 1; k < parts; ++k) {
        auto at = std::lower_bound(marks.begin(), marks.end(), k * total / parts,
                                   [](const auto& m, size_t cells) { return m.second < cells; });
        if (at == marks.end() || at->first <= ps.back().from) continue;
        ps.back().to = at->first;
        ps.emplace_back().from = at->first;
        ps.back().base = at->second;
      }
      ps.back().to = sub->end;
      // Formulas over several cells keep their tokens after their first
      // cell's FORMULA, which parts read in any order: they are found first.
      // Each is read once, for its first cell, and its cells share it.
      groups_.clear();
      FormulaCodec groupCodec;
      groupCodec.externSheets = g_.codec.externSheets;
      groupCodec.shown = g_.codec.shown;
      for (const auto& [at, formulaAt] : sub->groups) {
        Cursor g(stream.substr(at));
        const uint16_t type = g.U16();
        const size_t size = g.U16();
        const uint8_t* data = g.Take(size);
        if (!data || size < 6) continue;
        uint32_t key;
        if (formulaAt != std::string_view::npos) {
          Cursor f(stream.substr(formulaAt + 4));
          const uint16_t row = f.U16(), col = f.U16();
          if (col >= kMaxCols) continue;
          key = CellKey(row, col);
        } else {
          key = CellKey(data[0] | (data[1] << 8), data[4]);
        }
        if (groups_.count(key)) continue;
        Group group;
        group.type = type;
        group.data = std::string_view(reinterpret_cast<const char*>(data), size);
        ReadGroup(group, KeyRow(key), KeyCol(key), groupCodec);
        groups_.emplace(key, std::move(group));
      }
      // Each part fills its own slice of the cells, sized by the count.
      CellMap::Storage cells;
      cells.reserve(total);
      PrepareMemory(cells.data(), total * sizeof(CellMap::value_type), ps.size());
      for (size_t k = 0; k < ps.size(); ++k) {
        ps[k].out = cells.data() + ps[k].base;
        ps[k].room = (k + 1 < ps.size() ? ps[k + 1].base : total) - ps[k].base;
        ps[k].codec.externSheets = g_.codec.externSheets;
        ps[k].codec.shown = g_.codec.shown;
        ps[k].firstSheet = sheetIndex == pending_.front().sheet;
        // A count for each shared string in each part, while that stays in
        // proportion to the cells.
        if (g_.sst.size() * ps.size() <= 4 * total) ps[k].sharedUses.assign(g_.sst.size(), 0);
      }
      {
        // What a part throws (out of memory) is thrown here, after the join.
        std::vector<std::exception_ptr> failed(ps.size());
        {
          // Each part makes the cells of its slice in their places (Put),
          // and what it leaves unused is made empty after the join: the
          // array is written once. Nothing from here to there throws
          // outside the parts, so every place has its cell before the
          // array is used or let go.
          MakeCellsInPlace inPlace;
          cells.resize(total);
        }
        RunParts(ps.size(), [&](size_t k) {
          try {
            ReadPart(stream, ps[k]);
          } catch (...) {
            failed[k] = std::current_exception();
          }
        });
        for (Part& p : ps)
          for (size_t i = p.used; i < p.room; ++i) ::new (static_cast<void*>(p.out + i)) CellMap::value_type();
        // The parts' copies of each shared string, counted at once.
        for (size_t k = 1; k < ps.size(); ++k)
          for (size_t i = 0; i < ps[k].sharedUses.size(); ++i) ps[0].sharedUses[i] += ps[k].sharedUses[i];
        for (size_t i = 0; i < ps[0].sharedUses.size(); ++i) Text::Counted(g_.sst[i], ps[0].sharedUses[i]);
        for (auto& f : failed)
          if (f) std::rethrow_exception(f);
      }
      // The parts in file order: what the records said last stays, as when
      // read one after another.
      bool inOrder = true;
      size_t used = 0;
      std::vector<uint32_t> formulas;
      for (Part& p : ps) {
        for (const auto& n : p.notes) Note(n);
        for (const auto& [col, width] : p.colWidths) s.colWidths[col] = width;
        for (const auto& [row, height] : p.rowHeights) s.rowHeights[row] = height;
        s.rowHeightsUnmarked.insert(p.rowHeightsUnmarked.begin(), p.rowHeightsUnmarked.end());
        s.merges.insert(s.merges.end(), p.merges.begin(), p.merges.end());
        if (p.refStyle) wb_.refStyle = *p.refStyle;
        if (!p.used) continue;
        if (!p.inOrder || (used && cells[used - 1].first >= p.out[0].first)) inOrder = false;
        if (cells.data() + used != p.out) std::move(p.out, p.out + p.used, cells.begin() + std::ptrdiff_t(used));
        for (uint32_t at : p.formulas) formulas.push_back(uint32_t(used + at));
        used += p.used;
      }
      cells.resize(used);
      auto before = [](const CellMap::value_type& a, const CellMap::value_type& b) { return a.first < b.first; };
      // Files nearly always write each cell once, in order: then the cells
      // are taken as they are.
      if (!inOrder) {
        std::stable_sort(cells.begin(), cells.end(), before);
        // A cell written twice keeps its last record.
        CellMap::Storage unique;
        unique.reserve(cells.size());
        for (auto& c : cells) {
          if (!unique.empty() && unique.back().first == c.first) unique.back() = std::move(c);
          else unique.push_back(std::move(c));
        }
        cells = std::move(unique);
      }
      s.cells.AssignInOrder(std::move(cells));
      // Sorted cells have moved from where the parts put them.
      if (inOrder) formulaPlaces[sheetIndex] = std::move(formulas);
    }
  }

  struct Pending {
    size_t sheet;
    const Substream* sub;   // its records
  };
  std::vector<Pending> pending_;
  Globals g_;
  std::vector<uint32_t> otherOffsets_;   // of g_.otherSheets' BOF records
  const std::vector<uint32_t>& OtherOffsets() const { return otherOffsets_; }
  // Of each sheet read in order: where its formula cells are (Recalculate).
  std::vector<std::optional<std::vector<uint32_t>>> formulaPlaces;

 private:

 private:
  Workbook& wb_;
  std::string& notes_;
  // The records a formula over several cells keeps after its first FORMULA,
  // by that cell; read before the parts are, each with the tree its cells
  // share (null when it does not read).
  struct Group {
    uint16_t type = 0;
    std::string_view data;
    NodePtr tree;
    Reach reach;   // a shared formula's, for the cells it serves
  };
  struct SharedTree {
    NodePtr tree;            // null when the tokens do not decode
    int row = 0, col = 0;    // the cell it was read for
    bool alone = false;      // it serves its own cell only (KeptServesItsCellOnly)
  };
  // A run of a sheet's records, read on a thread of its own: everything it
  // finds stays here until the parts are joined in file order.
  struct Part {
    size_t from = 0, to = 0;             // its records: offsets in the stream
    size_t base = 0;                     // cells of the parts before it (counted)
    CellMap::value_type* out = nullptr;  // its slice of the sheet's cells
    size_t room = 0, used = 0;
    bool inOrder = true;                 // each key above the one before
    bool firstSheet = false;             // REFMODE counts on the first sheet only
    std::vector<uint32_t> formulas;      // places in its slice of the cells with a formula
    std::vector<std::string> notes;
    std::map<int, int> colWidths, rowHeights;
    std::set<int> rowHeightsUnmarked;
    std::vector<Range> merges;
    std::optional<RefStyle> refStyle;
    FormulaCodec codec;                  // its constants are its own
    std::unordered_map<std::string, SharedTree> sharedTrees;   // by RelativeKey
    std::vector<uint32_t> sharedUses;    // uncounted copies of each shared string in its cells
    std::string key;
    std::string own;                     // a shared formula's tokens as a cell's own
    void Note(const std::string& n) {
      if (std::find(notes.begin(), notes.end(), n) == notes.end()) notes.push_back(n);
    }
  };
  static constexpr size_t kMaxParts = 64;

  void Note(const std::string& n) {
    if (notes_.find(n) == std::string::npos) notes_ += (notes_.empty() ? "" : "\n") + n;
  }

  static double Rk(uint32_t rk) {
    double d;
    if (rk & 2) {
      d = double(int32_t(rk) >> 2);
    } else {
      uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
      std::memcpy(&d, &bits, 8);
    }
    return (rk & 1) ? d / 100 : d;
  }

  void ReadPart(std::string_view stream, Part& p) const {
    Cell* awaitingString = nullptr;
    Rec r;
    for (SheetRecords walk(stream.substr(0, p.to), p.from); walk.Next(r);) {
      Cursor c(r.data);
      if (r.type == kString) {
        if (awaitingString) {
          size_t n = c.U16();
          bool wide = c.U8() & 1;
          std::string text = CharsToUtf8(c, n, wide);
          if (c.ok()) awaitingString->value = Value::Str(text);
        }
        awaitingString = nullptr;
        continue;
      }
      if (FollowsFormula(r.type)) continue;   // read with their FORMULA (groups)
      awaitingString = nullptr;
      switch (r.type) {
        case kNumber: case kRk: case kLabelSst: case kLabel: case kRString: case kBoolErr: case kBlank: case kFormula: {
          uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
          if (!c.ok()) break;
          // A blank cell in the default format is no cell at all.
          if (r.type == kBlank && StyleOfXf(xf) == 0) break;
          Value v;
          size_t shared = g_.sst.size();   // LABELSST: the text's place in the table
          if (r.type == kNumber) v = Value::Num(c.F64());
          else if (r.type == kRk) v = Value::Num(Rk(c.U32()));
          else if (r.type == kLabelSst) {
            uint32_t i = c.U32();
            if (i >= g_.sst.size()) p.Note("Some text cells name strings the file does not hold.");
            else if (p.sharedUses.empty()) v = Value::Str(g_.sst[i]);
            else shared = i;
          } else if (r.type == kLabel || r.type == kRString) {
            size_t n = c.U16();
            bool wide = c.U8() & 1;
            v = Value::Str(CharsToUtf8(c, n, wide));
          } else if (r.type == kBoolErr) {
            uint8_t b = c.U8();
            bool isError = c.U8();
            v = isError ? Value::Err(ErrorFromByte(b).value_or(ErrorCode::Value)) : Value::Bool(b);
          }
          if (!c.ok()) {
            p.Note("Some cells are damaged and were left out.");
            break;
          }
          Cell* cell = Put(p, row, col, xf, std::move(v));
          if (cell && shared < g_.sst.size()) {
            // Thousands of cells name the same few texts: their copies are
            // counted once for the part, after the join.
            cell->value.kind = Value::Kind::Text;
            cell->value.text = Text::Uncounted(g_.sst[shared]);
            ++p.sharedUses[shared];
          }
          if (r.type == kFormula && cell) {
            awaitingString = ReadFormula(p, c, *cell, row, col);
            if (cell->tree) p.formulas.push_back(uint32_t(p.used - 1));
          }
          break;
        }
        case kMulRk: {
          uint16_t row = c.U16(), col = c.U16();
          size_t n = c.left() >= 2 ? (c.left() - 2) / 6 : 0;
          for (size_t i = 0; i < n; ++i) {
            uint16_t xf = c.U16();
            double d = Rk(c.U32());
            Put(p, row, int(col + i), xf, Value::Num(d));
          }
          break;
        }
        case kMulBlank: {
          uint16_t row = c.U16(), col = c.U16();
          size_t n = c.left() >= 2 ? (c.left() - 2) / 2 : 0;
          for (size_t i = 0; i < n; ++i) {
            uint16_t xf = c.U16();
            if (StyleOfXf(xf) != 0) Put(p, row, int(col + i), xf, Value());
          }
          break;
        }
        case kColInfo: {
          uint16_t first = c.U16(), last = c.U16(), width = c.U16();
          if (!c.ok()) break;
          for (int col = first; col <= std::min<int>(last, kMaxCols - 1); ++col) p.colWidths[col] = width;
          break;
        }
        case kRow: {
          uint16_t row = c.U16();
          c.Skip(4);
          uint16_t height = c.U16();
          c.Skip(4);
          uint16_t flags = c.U16();
          // A row's stored height holds whether or not it was set by hand:
          // a row made taller by its font carries that height without the
          // flag. Only a height marked as the default one is left out, and
          // one equal to the grid's own (255 twips) need not be kept.
          const int twips = height & 0x7FFF;
          if (c.ok() && !(height & 0x8000) && ((flags & 0x40) || twips != 255)) {
            p.rowHeights[row] = twips;
            if (!(flags & 0x40)) p.rowHeightsUnmarked.insert(row);
          }
          break;
        }
        case kRefMode:
          if (p.firstSheet && c.left() >= 2) p.refStyle = c.U16() == 0 ? RefStyle::R1C1 : RefStyle::A1;
          break;
        case kMergedCells: {
          size_t n = c.U16();
          for (size_t i = 0; i < n && c.left() >= 8; ++i) {
            uint16_t r1 = c.U16(), r2 = c.U16(), c1 = c.U16(), c2 = c.U16();
            if (r1 <= r2 && c1 <= c2 && c2 < kMaxCols && (r1 != r2 || c1 != c2)) p.merges.push_back(Range{r1, c1, r2, c2});
          }
          break;
        }
        default: break;
      }
    }
  }

  Cell* Put(Part& p, int row, int col, uint16_t xf, Value&& v) const {
    if (col >= kMaxCols || row >= kMaxRows) {
      p.Note("Cells beyond column IV or row 65536 were left out.");
      return nullptr;
    }
    // The count bounds what the records can add; never more.
    if (p.used >= p.room) return nullptr;
    const uint32_t key = CellKey(row, col);
    if (p.used && p.out[p.used - 1].first >= key) p.inOrder = false;
    ::new (static_cast<void*>(p.out + p.used))
        CellMap::value_type(key, Cell{std::move(v), {}, {}, StyleOfXf(xf), {}});
    return &p.out[p.used++].second;
  }

  uint32_t StyleOfXf(uint16_t xf) const { return xf < g_.xfStyle.size() ? g_.xfStyle[xf] : 0; }

  // FORMULA after row, col, XF: the cached result, options, then the tokens
  // and their extra data. Returns the cell when a STRING record holds its
  // text result.
  Cell* ReadFormula(Part& p, Cursor& c, Cell& cell, int row, int col) const {
    const uint8_t* res = c.Take(8);
    c.Skip(6);
    size_t cce = c.U16();
    const uint8_t* tokens = c.Take(cce);
    if (!res || !tokens) {
      p.Note("Some cells are damaged and were left out.");
      return nullptr;
    }
    bool textResult = false;
    if (res[6] == 0xFF && res[7] == 0xFF) {
      switch (res[0]) {
        case 0: textResult = true; cell.value = Value::Str(""); break;
        case 1: cell.value = Value::Bool(res[2] != 0); break;
        case 2: cell.value = Value::Err(ErrorFromByte(res[2]).value_or(ErrorCode::Value)); break;
        default: cell.value = Value(); break;
      }
    } else {
      double d;
      std::memcpy(&d, res, 8);
      cell.value = Value::Num(d);
    }
    Cell* const awaiting = textResult ? &cell : nullptr;
    std::string_view bytes(reinterpret_cast<const char*>(tokens), cce);
    std::string_view extra(reinterpret_cast<const char*>(tokens) + cce, c.left());
    if (tooLarge_.load(std::memory_order_relaxed)) return awaiting;   // the read fails: no more trees
    if (cce == 5 && (bytes[0] == 0x01 || bytes[0] == 0x02)) {
      // The formula is another record's, after the FORMULA of the cell named.
      const uint16_t r = uint16_t(uint8_t(bytes[1]) | (uint8_t(bytes[2]) << 8));
      const uint16_t k = uint16_t(uint8_t(bytes[3]) | (uint8_t(bytes[4]) << 8));
      auto g = k < kMaxCols ? groups_.find(CellKey(r, k)) : groups_.end();
      if (bytes[0] == 0x02 || g == groups_.end() || g->second.type == kTable) {
        p.Note("Some formulas (what-if tables) are shown and saved as their values.");
        return awaiting;
      }
      const Group& group = g->second;
      if (group.type == kArray) {
        // Every cell of an array formula reads the same cells: one root,
        // not shifted.
        if (!group.tree) {
          p.Note("Some cells are damaged and were left out.");
          return awaiting;
        }
        cell.SetTree(group.tree);
        p.Note(kKeptNote);
        return awaiting;
      }
      // A shared formula: its tree, read for its first cell, from this
      // cell's place. Where that comes round the grid's edges, a tree to
      // calculate is read from this cell's own tokens instead (the
      // calculator takes no area turned inside out); a kept one only shows.
      const Shift shift = Shift::By(row - r, col - k);
      const bool shows = group.tree && group.tree->kind == Node::Kind::Kept && !KeptCalculated(*group.tree);
      if (group.tree && (shows || group.reach.Fits(shift))) {
        cell.tree = group.tree;
        cell.shift = shift;
        if (group.tree->kind == Node::Kind::Kept && !KeptCalculated(*group.tree)) p.Note(kKeptNote);
        return awaiting;
      }
      Cursor sh(group.data);
      sh.Skip(8);
      size_t n = sh.U16();
      const uint8_t* t = sh.Take(n);
      if (!t || !SharedToCell(std::string_view(reinterpret_cast<const char*>(t), n), row, col, p.own)) {
        p.Note("Some cells are damaged and were left out.");
        return awaiting;
      }
      bytes = p.own;
      extra = std::string_view(reinterpret_cast<const char*>(t) + n, sh.left());
    }
    // Files write a formula filled down a column out in full for each cell:
    // read once, its tree serves every cell of the column.
    SharedTree* shared = nullptr;
    if (RelativeKey(bytes, row, col, p.key)) {
      p.key.append(extra);
      Put32(p.key, uint32_t(extra.size()));
      auto [it, added] = p.sharedTrees.try_emplace(p.key);
      if (!added && !it->second.alone) {
        if (!it->second.tree) {
          p.Note("Some cells are damaged and were left out.");
          return awaiting;
        }
        cell.tree = it->second.tree;
        cell.shift = Shift::By(row - it->second.row, col - it->second.col);
        return awaiting;
      }
      if (added) shared = &it->second;
    }
    NodePtr tree = DecodeFormula(bytes, p.codec);
    if (!tree) {
      tree = KeepFormula(bytes, extra, row, col, p.codec);
      if (!tree) p.Note("Some cells are damaged and were left out.");
      else if (!KeptCalculated(*tree)) p.Note(kKeptNote);
    }
    if (!Afford(tree)) return awaiting;
    if (shared) *shared = SharedTree{tree, row, col, tree && KeptServesItsCellOnly(*tree)};
    cell.SetTree(std::move(tree));
    return awaiting;
  }

  // A formula over several cells, read for its first cell at row, col: a
  // shared formula as the engine reads formulas, or else kept, as an array
  // formula always is.
  void ReadGroup(Group& group, int row, int col, const FormulaCodec& codec) const {
    if (group.type == kArray) {
      NodePtr tree = KeepArrayFormula(group.data, row, col, codec);
      if (Afford(tree)) group.tree = std::move(tree);
      return;
    }
    if (group.type != kShrFmla) return;
    Cursor sh(group.data);
    sh.Skip(8);
    const size_t n = sh.U16();
    const uint8_t* t = sh.Take(n);
    std::string own;
    if (!t || !SharedToCell(std::string_view(reinterpret_cast<const char*>(t), n), row, col, own)) return;
    NodePtr tree = DecodeFormula(own, codec);
    if (!tree) tree = KeepSharedFormula(group.data, row, col, codec);
    if (!tree || KeptServesItsCellOnly(*tree) || !Afford(tree)) return;
    group.reach = RelativeReach(*tree);
    group.tree = std::move(tree);
  }

  // Counts what a new tree takes against the bound of what a file's
  // formulas may: false once that is passed, and from then on the read
  // fails (TooLarge).
  bool Afford(const NodePtr& tree) const {
    if (!tree) return true;
    size_t bytes = 0;
    VisitNodes(*tree, [&](const Node& n) {
      bytes += sizeof(Node) + 32 + n.args.capacity() * sizeof(NodePtr) + (n.text.size() > 15 ? n.text.capacity() : 0);
    });
    if (treeBytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes <= maxFormulaBytes_) return true;
    tooLarge_.store(true, std::memory_order_relaxed);
    return false;
  }

 public:
  bool TooLarge() const { return tooLarge_.load(); }

 private:
  static constexpr const char* kKeptNote =
      "Some formulas use what this spreadsheet does not calculate: they show the results the file holds and are "
      "saved as they are.";

  std::unordered_map<uint32_t, Group> groups_;
  const size_t maxFormulaBytes_;
  mutable std::atomic<size_t> treeBytes_{0};
  mutable std::atomic<bool> tooLarge_{false};
};

// The compound file's streams other than the workbook, with their paths
// ("_VBA_PROJECT_CUR/VBA/dir"): what a save carries as it was.
void OtherStreams(GsfInfile* folder, const std::string& path, std::vector<std::pair<std::string, std::string>>& out,
                  int depth = 0) {
  const int n = gsf_infile_num_children(folder);
  for (int i = 0; i < n && depth < 16; ++i) {
    const char* name = gsf_infile_name_by_index(folder, i);
    // The workbook, and an older program's copy of it that a save would leave stale.
    if (!name || (depth == 0 && (std::strcmp(name, "Workbook") == 0 || std::strcmp(name, "Book") == 0))) continue;
    GsfInput* child = gsf_infile_child_by_index(folder, i);
    if (!child) continue;
    const std::string at = path.empty() ? name : path + "/" + name;
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
      OtherStreams(GSF_INFILE(child), at, out, depth + 1);
    } else {
      const gsf_off_t size = gsf_input_size(child);
      std::string bytes(size_t(std::max<gsf_off_t>(size, 0)), '\0');
      if (size >= 0 && (bytes.empty() || gsf_input_read(child, bytes.size(), reinterpret_cast<guint8*>(bytes.data()))))
        out.emplace_back(at, std::move(bytes));
    }
    g_object_unref(child);
  }
}

bool StreamOf(std::string_view bytes, std::string& stream, std::string& error,
              std::vector<std::pair<std::string, std::string>>* others = nullptr) {
  GError* err = nullptr;
  GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), gsf_off_t(bytes.size()), FALSE);
  GsfInfile* ole = input ? gsf_infile_msole_new(input, &err) : nullptr;
  if (err) g_error_free(err);
  if (!ole) {
    if (input) g_object_unref(input);
    error = "The file is not a spreadsheet or is damaged (no compound file).";
    return false;
  }
  GsfInput* child = gsf_infile_child_by_name(ole, "Workbook");
  if (!child) {
    GsfInput* old = gsf_infile_child_by_name(ole, "Book");
    error = old ? "The file is an older (BIFF5) \".xls\" workbook; only BIFF8 workbooks are read."
                : "The file holds no workbook.";
    if (old) g_object_unref(old);
    g_object_unref(ole);
    g_object_unref(input);
    return false;
  }
  gsf_off_t size = gsf_input_size(child);
  bool ok = size >= 0 && size_t(size) <= bytes.size();
  if (ok) {
    // Pages new to the process are made ready in pieces at once, rather
    // than one fault at a time as they are cleared.
    stream.reserve(size_t(size));
    PrepareMemory(stream.data(), size_t(size), 8);
    stream.resize(size_t(size));
    for (size_t at = 0; at < stream.size() && ok;) {
      size_t n = std::min<size_t>(65536, stream.size() - at);
      ok = gsf_input_read(child, n, reinterpret_cast<guint8*>(stream.data() + at)) != nullptr;
      at += n;
    }
  }
  g_object_unref(child);
  if (ok && others) OtherStreams(ole, {}, *others);
  g_object_unref(ole);
  g_object_unref(input);
  if (!ok) error = "The workbook in the file is damaged.";
  return ok;
}

}  // namespace

FileResult ReadXls(std::string_view bytes, Workbook& target) {
  FileResult r;
  std::string stream;
  std::vector<std::pair<std::string, std::string>> others;
  if (!StreamOf(bytes, stream, r.message, &others)) return r;
  r = ReadWorkbookStream(stream, target);
  if (r.ok) target.kept.streams = std::move(others);
  return r;
}

FileResult ReadWorkbookStream(std::string_view stream, Workbook& target, size_t partCells, size_t maxFormulaBytes) {
  FileResult r;
  bool cutShort = false;
  partCells = std::max<size_t>(1, partCells);
  std::vector<Rec> recs = CutGlobals(stream);
  Workbook wb;
  wb.sheets.clear();
  std::string notes;
  Reader reader(wb, notes, maxFormulaBytes);
  if (!reader.ReadGlobals(stream, recs, r.message)) return r;
  std::vector<size_t> sheetsAt;
  for (const auto& e : reader.g_.sheets) sheetsAt.push_back(e.offset);
  for (uint32_t at : reader.OtherOffsets()) sheetsAt.push_back(at);
  std::sort(sheetsAt.begin(), sheetsAt.end());
  const std::vector<Substream> subs = Substreams(stream, std::max<size_t>(1, partCells / 8), sheetsAt, cutShort);
  for (const auto& e : reader.g_.sheets) reader.SheetAt(stream, subs, e);
  reader.OtherSheets(stream, subs);
  reader.Cells(stream, partCells);
  if (reader.TooLarge()) {
    r.message = "The spreadsheet's formulas would take more memory than a sheet may have; it is not shown.";
    return r;
  }
  if (cutShort) notes += std::string(notes.empty() ? "" : "\n") + "The file ends early; what could be read is shown.";
  wb.Recalculate(reader.formulaPlaces);
  target = std::move(wb);
  r.ok = true;
  r.message = notes;
  return r;
}

namespace {

// The lines of a text as base::SplitLines cuts them (at CR, LF or CR LF, no
// empty line after the last break), one at a time: a large file is not
// copied line by line before it is read.
class Lines {
 public:
  explicit Lines(std::string_view text) : t_(text) {}
  bool Next(std::string_view& line) {
    if (at_ >= t_.size()) return false;
    size_t i = at_;
    while (i < t_.size() && t_[i] != '\r' && t_[i] != '\n') ++i;
    line = t_.substr(at_, i - at_);
    if (i < t_.size() && t_[i] == '\r' && i + 1 < t_.size() && t_[i + 1] == '\n') ++i;
    at_ = i < t_.size() ? i + 1 : i;
    return true;
  }

 private:
  std::string_view t_;
  size_t at_ = 0;
};

// Cells of equal text share one Text, as the cells naming one shared
// string of an ".xls" file do. Texts that hardly repeat are not worth the
// table: once most are new, the pool is let go.
class TextPool {
 public:
  void Share(Value& v) {
    if (off_ || v.kind != Value::Kind::Text || v.text.empty()) return;
    auto it = pool_.find(std::string_view(v.text.str()));
    if (it != pool_.end()) {
      v.text = it->second;
      ++hits_;
      return;
    }
    if (++misses_ > kTrial && hits_ < misses_) {
      off_ = true;
      decltype(pool_)().swap(pool_);
      return;
    }
    pool_.emplace(std::string_view(v.text.str()), v.text);
  }

 private:
  static constexpr size_t kTrial = 65536;
  std::unordered_map<std::string_view, Text> pool_;   // keys point into their own Text
  size_t hits_ = 0, misses_ = 0;
  bool off_ = false;
};

}  // namespace

FileResult ReadCsv(std::string_view bytes, Workbook& target) {
  FileResult r;
  Workbook wb;
  bool clipped = false;
  // The cells are made once: counted first (a field per comma, an upper
  // bound), so the array never grows by copying itself.
  {
    size_t fields = 0, rows = 0;
    std::string_view line;
    for (Lines lines(bytes); rows < size_t(kMaxRows) && lines.Next(line); ++rows)
      if (!line.empty()) fields += std::min<size_t>(kMaxCols, size_t(std::count(line.begin(), line.end(), ',')) + 1);
    wb.sheets[0].cells.reserve(fields);
  }
  TCSVStringInfo csv;
  TextPool pool;
  CellMap& cells = wb.sheets[0].cells;
  std::string_view line;
  Lines lines(bytes);
  for (size_t i = 0; lines.Next(line); ++i) {
    if (i >= size_t(kMaxRows)) {
      clipped = true;
      break;
    }
    csv.SetSourceString(std::string(line));
    const auto& fields = csv.FieldList();
    for (size_t j = 0; j < fields.size(); ++j) {
      if (j >= size_t(kMaxCols)) {
        clipped = true;
        break;
      }
      wb.SetInput(0, int(i), int(j), base::Cp1252ToUtf8(fields[j]));
      // Fields come in key order: a new cell is the last one.
      if (!cells.empty() && cells.back().first == CellKey(int(i), int(j))) pool.Share((cells.end() - 1)->second.value);
    }
  }
  if (clipped) r.message = "Only the first 65536 lines and 256 fields of each line are shown.";
  wb.Recalculate();
  target = std::move(wb);
  r.ok = true;
  return r;
}

void LeavePlacedRecords(Sheet& sheet) {
  SheetKept& k = sheet.kept;
  if (!k.objects && !k.features) return;
  // Drawings, comments and charts are all placed; after the window, only
  // what names cells goes.
  std::string features;
  if (k.features)
    ForEachRecord(*k.features, [&](uint16_t type, std::string_view raw) {
      if (!PlacedKind(type)) features.append(raw);
    });
  if (k.objects || (k.features && features.size() != k.features->size())) {
    for (size_t from = 0; from < k.placed.size();) {
      size_t to = k.placed.find(", ", from);
      std::string kind = k.placed.substr(from, to == std::string::npos ? std::string::npos : to - from);
      AddKind(k.dropped, kind.c_str());
      from = to == std::string::npos ? k.placed.size() : to + 2;
    }
  }
  k.objects.reset();
  k.features = features.empty() ? KeptBytes() : std::make_shared<const std::string>(std::move(features));
}

FileResult LoadBytes(std::string_view bytes, const std::string& extension, Workbook& wb) {
  std::string ext = base::LowerCase(extension);
  if (ext == ".xls") return ReadXls(bytes, wb);
  if (ext == ".csv") return ReadCsv(bytes, wb);
  FileResult r;
  r.message = "Only \".xls\" and \".csv\" files are read.";
  return r;
}

FileResult LoadFile(const std::string& path, Workbook& wb) {
  FileResult r;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    r.message = "The file " + path + " could not be opened.";
    return r;
  }
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return LoadBytes(bytes, base::ExtractFileExt(path), wb);
}

}  // namespace sheet
