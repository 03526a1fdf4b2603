// The ".xls" reader: the "Workbook" stream out of the compound file (libgsf),
// cut into records, the globals read first, then each worksheet from the
// offset its BOUNDSHEET gives. Layout in biff8.h. Everything read from the
// file goes through bounds-checked cursors; the cells a file can add are
// bounded by its records, so memory stays in proportion to the input.
#include <gsf/gsf.h>

#include <array>
#include <algorithm>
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
    uint16_t lo = U8();
    return uint16_t(lo | (U8() << 8));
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
      u += wide ? char16_t(uint8_t(p[i_]) | (uint8_t(p[i_ + 1]) << 8)) : char16_t(uint8_t(p[i_]));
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
  }
  return recs;
}

// Cells a record adds at most: what the slices of a sheet's cells are sized by.
size_t CellsIn(uint16_t type, size_t size) {
  switch (type) {
    case kNumber: case kRk: case kLabelSst: case kLabel: case kBoolErr: case kBlank: case kFormula: return 1;
    case kMulRk: return size >= 6 ? (size - 6) / 6 : 0;
    case kMulBlank: return size >= 6 ? (size - 6) / 2 : 0;
    default: return 0;
  }
}

// What one walk over every record header finds out about the substreams:
// where each BOF is and, for the records after it (up to its EOF, the next
// BOF or the end, as SheetRecords reads them), how many cells they add at
// most and where they could be cut into parts.
struct Substream {
  size_t bof = 0;      // where its BOF record starts
  size_t first = 0;    // where the record after the BOF starts
  size_t cells = 0;    // cells its records add at most
  // Record offsets with the cells before them, about every `grain` cells;
  // never at a STRING, which belongs to the FORMULA before it.
  std::vector<std::pair<size_t, size_t>> marks;
};

// No list of all records is made: a sheet of 100,000 cells has as many.
// `cutShort` when the last record runs past the end.
std::vector<Substream> Substreams(std::string_view stream, size_t grain, bool& cutShort) {
  std::vector<Substream> out;
  Cursor c(stream);
  bool open = false;   // records still belong to the last BOF's substream
  while (c.left() >= 4) {
    const size_t at = c.pos();
    const uint16_t type = c.U16();
    const uint16_t size = c.U16();
    if (!c.Take(size)) {
      cutShort = true;
      break;
    }
    if (type == kBof) {
      out.push_back(Substream{at, c.pos(), 0, {}});
      open = true;
      continue;
    }
    if (!open) continue;
    if (type == kEof) {
      open = false;
      continue;
    }
    if (type == kContinue) continue;
    Substream& s = out.back();
    if (s.cells >= (s.marks.empty() ? grain : s.marks.back().second + grain) && type != kString)
      s.marks.push_back({at, s.cells});
    s.cells += CellsIn(type, size);
  }
  return out;
}

// The records of one sheet from a place after its BOF, up to its EOF, the
// next BOF or the end of the view it is given;
// CONTINUE records are skipped (no cell record reads one).
class SheetRecords {
 public:
  // `at`: where the first record to read starts.
  SheetRecords(std::string_view stream, size_t at) : c_(stream) { c_.Skip(at); }
  bool Next(Rec& r) {
    while (c_.left() >= 4) {
      size_t at = c_.pos();
      uint16_t type = c_.U16();
      uint16_t size = c_.U16();
      const uint8_t* p = c_.Take(size);
      if (!p || type == kEof || type == kBof) return false;
      if (type == kContinue) continue;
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
  };
  std::vector<SheetEntry> sheets;
  std::vector<Text> sst;              // shared by the cells naming them
  FormulaCodec codec;
};

std::string ShortString(Cursor& c) {
  size_t n = c.U8();
  bool wide = c.U8() & 1;
  return CharsToUtf8(c, n, wide);
}

class Reader {
 public:
  Reader(Workbook& wb, std::string& notes) : wb_(wb), notes_(notes) {}

  bool ReadGlobals(const std::vector<Rec>& recs, std::string& error) {
    if (recs.empty() || recs[0].type != kBof || Cursor(recs[0].data).U16() != 0x0600) {
      error = "The file is not an Excel 97-2003 workbook.";
      return false;
    }
    std::vector<int> supbookIsOurs;
    std::vector<std::array<uint16_t, 3>> extern3;
    for (size_t k = 1; k < recs.size() && recs[k].type != kEof; ++k) {
      const Rec& r = recs[k];
      Cursor c(r.data);
      switch (r.type) {
        case kFont: {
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
          break;
        }
        case kFormat: {
          uint16_t number = c.U16();
          size_t n = c.U16();
          uint8_t option = c.U8();
          std::string code = CharsToUtf8(c, std::min<size_t>(n, 255), option & 1);
          if (c.ok() && g_.formats.size() < 4050) g_.formats[number] = code;
          break;
        }
        case kDateMode: wb_.date1904 = c.U16() == 1; break;
        case kXf: {
          uint16_t font = c.U16();
          uint16_t format = c.U16();
          c.Skip(2);
          uint8_t align = c.U8();
          c.Skip(3);
          uint32_t border = c.U32();
          CellStyle s;
          s.font = font < g_.fonts.size() ? g_.fonts[font] : Font{};
          s.align = (align & 7) <= 5 ? static_cast<HAlign>(align & 7) : HAlign::General;
          s.left = EdgeFrom(border & 0xF);
          s.right = EdgeFrom((border >> 4) & 0xF);
          s.top = EdgeFrom((border >> 8) & 0xF);
          s.bottom = EdgeFrom((border >> 12) & 0xF);
          auto named = g_.formats.find(format);
          s.format = named != g_.formats.end() ? named->second : std::string(BuiltinFormat(format));
          if (base::LowerCase(s.format) == "general") s.format.clear();
          // Excel holds at most 4050 XFs; more only cost memory.
          g_.xfStyle.push_back(g_.xfStyle.size() < 4050 ? wb_.StyleIndex(s) : 0);
          break;
        }
        case kPalette: {
          size_t n = std::min<size_t>(c.U16(), 56);
          for (size_t i = 0; i < n && c.ok(); ++i) {
            uint32_t rr = c.U8(), gg = c.U8(), bb = c.U8();
            c.U8();
            if (c.ok()) wb_.palette[i] = (rr << 16) | (gg << 8) | bb;
          }
          break;
        }
        case kBoundSheet: {
          uint32_t offset = c.U32();
          c.U8();
          uint8_t type = c.U8();
          std::string name = ShortString(c);
          if (c.ok() && type == 0) g_.sheets.push_back({offset, name});
          break;
        }
        case kSupBook: {
          c.U16();
          supbookIsOurs.push_back(c.U16() == 0x0401);
          break;
        }
        case kExternSheet: {
          size_t n = c.U16();
          for (size_t i = 0; i < n && c.left() >= 6; ++i) extern3.push_back({c.U16(), c.U16(), c.U16()});
          break;
        }
        case kSst: ReadSst(r); break;
        default: break;
      }
    }
    for (const auto& e : extern3) {
      bool ours = e[0] < supbookIsOurs.size() && supbookIsOurs[e[0]];
      g_.codec.externSheets.push_back(ours && e[1] == e[2] ? int(e[1]) : -1);
    }
    if (g_.sheets.empty()) {
      error = "The workbook holds no worksheet.";
      return false;
    }
    return true;
  }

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

  void SheetAt(const std::vector<Substream>& subs, const Globals::SheetEntry& e) {
    Sheet s;
    s.name = e.name;
    auto sub = std::lower_bound(subs.begin(), subs.end(), size_t(e.offset),
                                [](const Substream& x, size_t offset) { return x.bof < offset; });
    if (sub == subs.end() || sub->bof != e.offset) {
      Note("A sheet could not be found in the file and is left empty.");
      wb_.sheets.push_back(std::move(s));
      return;
    }
    size_t sheetIndex = wb_.sheets.size();
    wb_.sheets.push_back(std::move(s));
    pending_.push_back({sheetIndex, &*sub});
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
      ps.back().to = stream.size();
      // Each part fills its own slice of the cells, sized by the count.
      CellMap::Storage cells;
      cells.reserve(total);
      PrepareMemory(cells.data(), total * sizeof(CellMap::value_type), ps.size());
      for (size_t k = 0; k < ps.size(); ++k) {
        ps[k].out = cells.data() + ps[k].base;
        ps[k].room = (k + 1 < ps.size() ? ps[k + 1].base : total) - ps[k].base;
        ps[k].codec.externSheets = g_.codec.externSheets;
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
  // Of each sheet read in order: where its formula cells are (Recalculate).
  std::vector<std::optional<std::vector<uint32_t>>> formulaPlaces;

 private:
  Workbook& wb_;
  std::string& notes_;
  struct SharedTree {
    NodePtr tree;            // null when the tokens do not decode
    int row = 0, col = 0;    // the cell it was read for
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
    std::vector<Range> merges;
    std::optional<RefStyle> refStyle;
    FormulaCodec codec;                  // its constants are its own
    std::unordered_map<std::string, SharedTree> sharedTrees;   // by RelativeKey
    std::vector<uint32_t> sharedUses;    // uncounted copies of each shared string in its cells
    std::string key;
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
      awaitingString = nullptr;
      switch (r.type) {
        case kNumber: case kRk: case kLabelSst: case kLabel: case kBoolErr: case kBlank: case kFormula: {
          uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
          if (!c.ok()) break;
          Value v;
          size_t shared = g_.sst.size();   // LABELSST: the text's place in the table
          if (r.type == kNumber) v = Value::Num(c.F64());
          else if (r.type == kRk) v = Value::Num(Rk(c.U32()));
          else if (r.type == kLabelSst) {
            uint32_t i = c.U32();
            if (i >= g_.sst.size()) p.Note("Some text cells name strings the file does not hold.");
            else if (p.sharedUses.empty()) v = Value::Str(g_.sst[i]);
            else shared = i;
          } else if (r.type == kLabel) {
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
          for (size_t i = 0; i < n; ++i) Put(p, row, int(col + i), c.U16(), Value());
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
          if (c.ok() && !(height & 0x8000) && ((flags & 0x40) || twips != 255)) p.rowHeights[row] = twips;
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
        CellMap::value_type(key, Cell{std::move(v), {}, {}, xf < g_.xfStyle.size() ? g_.xfStyle[xf] : 0, {}});
    return &p.out[p.used++].second;
  }

  // FORMULA after row, col, XF: the cached result, options, then the tokens.
  // Returns the cell when a STRING record holds its text result.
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
    std::string_view bytes(reinterpret_cast<const char*>(tokens), cce);
    // Files write a formula filled down a column out in full for each cell:
    // decoded once, its tree serves every cell of the column.
    SharedTree* shared = nullptr;
    if (RelativeKey(bytes, row, col, p.key)) {
      auto [it, added] = p.sharedTrees.try_emplace(p.key);
      shared = &it->second;
      if (!added) {
        cell.tree = shared->tree;
        cell.shift = Shift::By(row - shared->row, col - shared->col);
        return textResult ? &cell : nullptr;
      }
    }
    NodePtr tree = DecodeFormula(bytes, p.codec);
    if (shared) *shared = SharedTree{tree, row, col};
    if (tree) {
      cell.SetTree(std::move(tree));
    } else {
      p.Note("Some formulas use what this spreadsheet does not know; their last results are shown.");
    }
    return textResult ? &cell : nullptr;
  }
};

bool StreamOf(std::string_view bytes, std::string& stream, std::string& error) {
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
    error = old ? "The file is an Excel 5.0/95 workbook; only Excel 97-2003 workbooks are read."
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
  g_object_unref(ole);
  g_object_unref(input);
  if (!ok) error = "The workbook in the file is damaged.";
  return ok;
}

}  // namespace

FileResult ReadXls(std::string_view bytes, Workbook& target) {
  FileResult r;
  std::string stream;
  if (!StreamOf(bytes, stream, r.message)) return r;
  return ReadWorkbookStream(stream, target);
}

FileResult ReadWorkbookStream(std::string_view stream, Workbook& target, size_t partCells) {
  FileResult r;
  bool cutShort = false;
  partCells = std::max<size_t>(1, partCells);
  std::vector<Rec> recs = CutGlobals(stream);
  const std::vector<Substream> subs = Substreams(stream, std::max<size_t>(1, partCells / 8), cutShort);
  Workbook wb;
  wb.sheets.clear();
  std::string notes;
  Reader reader(wb, notes);
  if (!reader.ReadGlobals(recs, r.message)) return r;
  for (const auto& e : reader.g_.sheets) reader.SheetAt(subs, e);
  reader.Cells(stream, partCells);
  if (cutShort) notes += std::string(notes.empty() ? "" : "\n") + "The file ends early; what could be read is shown.";
  wb.Recalculate(reader.formulaPlaces);
  target = std::move(wb);
  r.ok = true;
  r.message = notes;
  return r;
}

FileResult ReadCsv(std::string_view bytes, Workbook& target) {
  FileResult r;
  Workbook wb;
  TCSVStringInfo csv;
  base::StringList lines = base::SplitLines(bytes);
  bool clipped = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i >= size_t(kMaxRows)) {
      clipped = true;
      break;
    }
    csv.SetSourceString(lines[i]);
    const auto& fields = csv.FieldList();
    for (size_t j = 0; j < fields.size(); ++j) {
      if (j >= size_t(kMaxCols)) {
        clipped = true;
        break;
      }
      wb.SetInput(0, int(i), int(j), base::Cp1252ToUtf8(fields[j]));
    }
  }
  if (clipped) r.message = "Only the first 65536 lines and 256 fields of each line are shown.";
  wb.Recalculate();
  target = std::move(wb);
  r.ok = true;
  return r;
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
