// The ".xls" writer: the workbook globals, then each sheet, into one
// "Workbook" stream of a compound file made by libgsf. Layout in biff8.h.
// What the file it was read from held beyond the model (workbook.h,
// BookKept and SheetKept) goes back where it stood; what the format cannot
// hold is changed, and the result's message lists each change.
#include <gsf/gsf.h>

#include <cstdio>
#include <map>
#include <unordered_map>

#include "base/savefile.h"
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
    if (s->left != Edge::Default) border |= uint32_t(s->leftColour & 0x7F) << 16;
    if (s->right != Edge::Default) border |= uint32_t(s->rightColour & 0x7F) << 23;
    if (s->top != Edge::Default) colours |= uint32_t(s->topColour & 0x7F);
    if (s->bottom != Edge::Default) colours |= uint32_t(s->bottomColour & 0x7F) << 7;
  }
  uint16_t fill = 0x20C0;                         // pattern colours: automatic
  if (s && s->fill.pattern != kNoFill) {
    colours |= uint32_t(s->fill.pattern & 0x3F) << 26;
    fill = uint16_t((s->fill.fore & 0x7F) | ((s->fill.back & 0x7F) << 7));
  }
  Put32(d, border);
  Put32(d, colours);
  Put16(d, fill);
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

// What a save changes because the format cannot hold it, cell by cell, for
// the one message that lists it.
struct Changes {
  std::vector<std::string> cut;            // text longer than a cell holds
  std::vector<std::string> asValues;       // formulas written as their values
  std::vector<std::string> arrays;         // array formulas whose cells moved
  std::vector<std::string> left;           // what placed records were left out

  std::string Message() const {
    auto list = [](const std::vector<std::string>& cells) {
      // A long list names the first cells and counts the rest.
      constexpr size_t kNamed = 10;
      std::string out;
      for (size_t i = 0; i < cells.size() && i < kNamed; ++i) out += (i ? ", " : "") + cells[i];
      if (cells.size() > kNamed) out += " and " + std::to_string(cells.size() - kNamed) + " more";
      return out;
    };
    std::string m;
    auto line = [&](const std::string& text) { m += (m.empty() ? "" : "\n") + text; };
    if (!cut.empty())
      line("Text longer than the 32,767 characters a cell holds was cut in " + list(cut) + ".");
    if (!asValues.empty())
      line("Formulas the file cannot hold (too long, too deeply nested, or not understood) were saved as their values in " +
           list(asValues) + ".");
    if (!arrays.empty()) line("Array formulas whose cells were moved were saved as their values in " + list(arrays) + ".");
    for (const auto& l : left) line(l);
    return m;
  }
};

struct Tables {
  std::vector<Font> fonts;                 // fonts after the four defaults
  std::map<Font, uint16_t> fontIndex;      // font -> its FONT index
  std::vector<uint16_t> xfOfStyle;         // style index -> XF index
  // The shared strings, each once, pointing into the cells' own texts.
  std::unordered_map<std::string_view, uint32_t> sstIndex;
  std::vector<std::string_view> sst;
  std::vector<std::unique_ptr<std::string>> cutTexts;   // texts cut to fit, which sst points into
  uint32_t sstTotal = 0;
  ExternTable externs;                     // the EXTERNSHEET entries formulas name
  Changes changes;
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

constexpr size_t kMaxCellText = 32767;   // characters (UTF-16 units) a cell holds

// `utf8` cut to `max` UTF-16 units; false when it fits as it is.
bool CutText(std::string_view utf8, size_t max, std::string& out) {
  size_t units = 0, at = 0;
  while (at < utf8.size()) {
    const base::Utf8Char c = base::DecodeUtf8(utf8, at);
    const size_t u = c.valid && c.code >= 0x10000 ? 2 : 1;
    if (units + u > max) {
      out.assign(utf8.substr(0, at));
      return true;
    }
    units += u;
    at += c.size;
  }
  return false;
}

// A string record that may go on in CONTINUE records: each continuation
// starts with the option byte again (biff8.h).
void LongStringRecord(std::string& out, uint16_t type, std::string_view utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  if (u.size() > kMaxCellText) u.resize(kMaxCellText);
  bool wide = false;
  for (char16_t c : u) wide = wide || c > 0xFF;
  const size_t per = wide ? 2 : 1;
  std::string first;
  Put16(first, uint16_t(u.size()));
  first += char(wide ? 1 : 0);
  size_t i = 0;
  auto chars = [&](std::string& d, size_t room) {
    for (size_t n = room / per; n > 0 && i < u.size(); --n, ++i) {
      if (wide) Put16(d, u[i]);
      else d += char(u[i]);
    }
  };
  chars(first, kMaxRecordData - first.size());
  Put16(out, type), Put16(out, uint16_t(first.size()));
  out += first;
  while (i < u.size()) {
    std::string more(1, char(wide ? 1 : 0));
    chars(more, kMaxRecordData - 1);
    Put16(out, kContinue), Put16(out, uint16_t(more.size()));
    out += more;
  }
}

// EXTERNSHEET: the count, then the entries, going on in CONTINUE records
// where one record cannot hold them all; no entry is split between two.
void ExternSheetRecords(std::string& out, const std::vector<std::array<uint16_t, 3>>& entries) {
  std::string d;
  Put16(d, uint16_t(entries.size()));
  uint16_t type = kExternSheet;
  for (const auto& e : entries) {
    if (d.size() + 6 > kMaxRecordData) {
      Record(out, type, d);
      d.clear();
      type = kContinue;
    }
    Put16(d, e[0]), Put16(d, e[1]), Put16(d, e[2]);
  }
  Record(out, type, d);
}

void Append(std::string& out, const KeptBytes& kept) {
  if (kept) out += *kept;
}

// A record stream kept in pieces of about a megabyte: a large sheet's
// stream never copies itself to grow, and is written out piece by piece.
struct Pieces {
  static constexpr size_t kPiece = 1 << 20;
  std::vector<std::string> done;
  size_t size = 0;
  // Takes what `out` holds once it is a piece's worth, or when `all`.
  void Take(std::string& out, bool all = false) {
    if (out.empty() || (!all && out.size() < kPiece)) return;
    size += out.size();
    done.push_back(std::move(out));
    out.clear();
    if (!all) out.reserve(kPiece + kMaxRecordData);
  }
};

// How a kept formula over several cells (an array or shared formula, one
// root for all its cells) goes back: whole, as one record after the
// FORMULA of its first cell and FORMULA records naming that cell, when its
// cells are all where they stood from one another (an array's all moved
// alike, each cell of a shared one where its shift says); otherwise an
// array formula as its values, a shared one written out in each cell.
struct GroupPlan {
  KeptForm form = KeptForm::Own;
  bool whole = true;
  size_t cells = 0;
  Range range{};        // its cells now
  uint32_t first = 0;   // the key of its first cell
  Shift shift;          // an array's, the same for all its cells
  std::string record;   // ARRAY or SHRFMLA data, when whole
};

std::unordered_map<const Node*, GroupPlan> PlanGroups(const Sheet& s, Tables& t) {
  std::unordered_map<const Node*, GroupPlan> plans;
  for (const auto& [key, cell] : s.cells) {
    if (!cell.tree || cell.tree->kind != Node::Kind::Kept) continue;
    const auto form = KeptFormOf(*cell.tree);
    if (!form || *form == KeptForm::Own) continue;
    const int row = KeyRow(key), col = KeyCol(key);
    auto [it, added] = plans.try_emplace(cell.tree.get());
    GroupPlan& g = it->second;
    if (added) {
      g.form = *form;
      g.range = Range{row, col, row, col};
      g.first = key;
      g.shift = cell.shift;
    }
    ++g.cells;
    g.range = Range::Of(std::min(g.range.top, row), std::min(g.range.left, col), std::max(g.range.bottom, row),
                        std::max(g.range.right, col));
    const Node& root = *cell.tree;
    if (*form == KeptForm::Shared) {
      g.whole = g.whole && row == root.b.row + cell.shift.Rows() && col == root.b.col + cell.shift.Cols();
    } else {
      Range read;
      g.whole = g.whole && cell.shift.bits == g.shift.bits && KeptRecordRange(root, read) &&
                read.Contains(row - g.shift.Rows(), col - g.shift.Cols());
    }
  }
  for (auto& [root, g] : plans) {
    if (g.form == KeptForm::Array) {
      // Every cell of the array, no more: each stood in its range.
      Range read;
      g.whole = g.whole && KeptRecordRange(*root, read) && g.cells == size_t(read.Rows()) * size_t(read.Cols());
    } else {
      // The record's range starts at the first cell, which must be one of its own.
      g.whole = g.whole && g.first == CellKey(g.range.top, g.range.left);
    }
    g.whole = g.whole && KeptGroupRecord(*root, g.shift, g.range, g.cells, t.externs, g.record);
  }
  return plans;
}

void WriteSheet(const Workbook& wb, size_t si, Tables& t, Pieces& pieces) {
  const Sheet& s = wb.sheets[si];
  std::string out;
  Record(out, kBof, BofRecord(0x0010));
  Append(out, s.kept.settings);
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
    Put16(d, 0), Put16(d, 0), Put16(d, s.rowHeightsUnmarked.count(row) ? 0x0100 : 0x0140), Put16(d, 15);
    Record(out, kRow, d);
  }
  const std::string prefix = QuoteSheetName(s.name) + "!";
  std::unordered_map<const Node*, GroupPlan> groups = PlanGroups(s, t);
  std::string d, tokens, extra, array;
  for (const auto& [key, cell] : s.cells) {
    pieces.Take(out);
    d.clear();
    const int row = KeyRow(key), col = KeyCol(key);
    Put16(d, uint16_t(row));
    Put16(d, uint16_t(col));
    Put16(d, cell.style < t.xfOfStyle.size() ? t.xfOfStyle[cell.style] : uint16_t(15));
    const Value& v = cell.value;
    bool formula = false;
    uint16_t options = 0x0002;   // calculate on load
    const GroupPlan* group = nullptr;
    if (cell.tree) {
      tokens.clear(), extra.clear(), array.clear();
      auto plan = groups.find(cell.tree.get());
      if (plan != groups.end()) group = &plan->second;
      if (group && group->whole) {
        // A cell of a formula over several cells: it names the first, which
        // writes the formula's own record after its FORMULA.
        formula = true;
        tokens += char(0x01);
        Put16(tokens, uint16_t(group->range.top)), Put16(tokens, uint16_t(group->range.left));
        if (key == CellKey(group->range.top, group->range.left)) array = group->record;
        if (group->form == KeptForm::Shared) options |= 0x0008;
      } else if (group && group->form == KeptForm::Array) {
        t.changes.arrays.push_back(prefix + CellName(row, col));
      } else if (cell.tree->kind == Node::Kind::Kept) {
        formula = KeptCellTokens(*cell.Tree(), row, col, t.externs, tokens, extra);
        if (!formula) t.changes.asValues.push_back(prefix + CellName(row, col));
      } else {
        formula = EncodeFormula(*cell.tree, tokens, cell.shift, &t.externs.ofSheet);
        if (!formula) t.changes.asValues.push_back(prefix + CellName(row, col));
      }
    } else if (cell.HasFormula()) {
      // Typed text that never read as a formula: it can only be its value.
      t.changes.asValues.push_back(prefix + CellName(row, col));
    }
    if (formula) {
      switch (v.kind) {
        case Value::Kind::Number: PutF64(d, v.number); break;
        case Value::Kind::Text: d += std::string("\0\0\0\0\0\0\xFF\xFF", 8); break;
        case Value::Kind::Bool: d += char(1), d += char(0), d += char(v.boolean), d += std::string("\0\0\0\xFF\xFF", 5); break;
        case Value::Kind::Error: d += char(2), d += char(0), d += char(static_cast<uint8_t>(v.error)), d += std::string("\0\0\0\xFF\xFF", 5); break;
        case Value::Kind::Empty: d += char(3), d += std::string("\0\0\0\0\0\xFF\xFF", 7); break;
      }
      Put16(d, options);
      Put32(d, 0);
      Put16(d, uint16_t(tokens.size()));
      d += tokens;
      d += extra;
      Record(out, kFormula, d);
      if (!array.empty()) Record(out, group->form == KeptForm::Array ? kArray : kShrFmla, array);
      if (v.kind == Value::Kind::Text) LongStringRecord(out, kString, v.text.str());
      continue;
    }
    switch (v.kind) {
      case Value::Kind::Number:
        PutF64(d, v.number);
        Record(out, kNumber, d);
        break;
      case Value::Kind::Text: {
        std::string_view text = v.text.str();
        std::string cut;
        if (CutText(text, kMaxCellText, cut)) {
          t.changes.cut.push_back(prefix + CellName(row, col));
          t.cutTexts.push_back(std::make_unique<std::string>(std::move(cut)));
          text = *t.cutTexts.back();
        }
        auto [it, added] = t.sstIndex.emplace(text, uint32_t(t.sst.size()));
        if (added) t.sst.push_back(text);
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
  Append(out, s.kept.objects);
  if (s.kept.window && s.kept.window->size() >= 6) {
    // The file's own window, selected and shown for the first sheet only,
    // as the workbook's window says.
    std::string w = *s.kept.window;
    uint16_t options = uint16_t(uint8_t(w[4]) | (uint8_t(w[5]) << 8));
    options = si == 0 ? uint16_t(options | 0x0600) : uint16_t(options & ~0x0600);
    w[4] = char(options & 0xFF), w[5] = char(options >> 8);
    out += w;
  } else {
    std::string w2;
    Put16(w2, si == 0 ? 0x06B6 : 0x00B6);
    Put16(w2, 0), Put16(w2, 0), Put32(w2, 64), Put16(w2, 0), Put16(w2, 0), Put32(w2, 0);
    Record(out, kWindow2, w2);
  }
  if (!s.merges.empty()) {
    // At most 1027 areas fit one record.
    for (size_t at = 0; at < s.merges.size(); at += 1027) {
      size_t n = std::min<size_t>(1027, s.merges.size() - at);
      std::string m;
      Put16(m, uint16_t(n));
      for (size_t k = 0; k < n; ++k) {
        const Range& r = s.merges[at + k];
        Put16(m, uint16_t(r.top)), Put16(m, uint16_t(r.bottom)), Put16(m, uint16_t(r.left)), Put16(m, uint16_t(r.right));
      }
      Record(out, kMergedCells, m);
    }
  }
  Append(out, s.kept.features);
  Record(out, kEof, {});
  pieces.Take(out, true);
  if (!s.kept.dropped.empty())
    t.changes.left.push_back("The " + s.kept.dropped + " of sheet \"" + s.name +
                             "\" were left out: cells were inserted or deleted under them.");
}

// The workbook's record stream in pieces: globals, then every sheet,
// worksheets and the kept others in the file's order.
FileResult WorkbookStream(const Workbook& wb, std::vector<std::string>& stream) {
  FileResult r;
  Tables t;
  const BookKept& kept = wb.kept;
  // Styles to fonts and XFs first: the globals come before the sheets.
  std::vector<uint16_t> fontOfStyle;
  for (const auto& s : wb.styles) fontOfStyle.push_back(FontIndexFor(t, s.font));
  for (size_t i = 0; i < wb.styles.size(); ++i) t.xfOfStyle.push_back(i == 0 ? uint16_t(15) : uint16_t(15 + i));
  if (15 + wb.styles.size() > 4050) {
    r.message = "The spreadsheet has more cell styles than the file format can hold.";
    return r;
  }

  // The sheets as the file numbers them: kept others at their places, the
  // worksheets in order around them.
  struct Place {
    int sheet;                                  // worksheet, or -1
    const BookKept::OtherSheet* other = nullptr;
  };
  std::vector<Place> places;
  {
    size_t next = 0, o = 0;
    std::vector<const BookKept::OtherSheet*> others;
    for (const auto& x : kept.otherSheets) others.push_back(&x);
    std::stable_sort(others.begin(), others.end(), [](auto* a, auto* b) { return a->place < b->place; });
    while (next < wb.sheets.size() || o < others.size()) {
      if (o < others.size() && (others[o]->place <= places.size() || next >= wb.sheets.size()))
        places.push_back({-1, others[o++]});
      else
        places.push_back({int(next++), nullptr});
    }
  }
  std::vector<uint16_t> placeOf(wb.sheets.size());
  for (size_t p = 0; p < places.size(); ++p)
    if (places[p].sheet >= 0) placeOf[size_t(places[p].sheet)] = uint16_t(p);

  // Links: the file's SUPBOOKs and EXTERNSHEET entries where they were (what
  // is kept names sheets through them), this workbook's own SUPBOOK anew,
  // and an entry for every sheet that has none.
  std::string selfBook;
  Put16(selfBook, uint16_t(places.size())), Put16(selfBook, 0x0401);
  const size_t selfIndex = kept.self >= 0 ? size_t(kept.self) : kept.supbooks.size();
  std::vector<std::array<uint16_t, 3>>& externs = t.externs.entries;
  externs = kept.externSheets;
  t.externs.fromFile = externs.size();
  t.externs.selfBook = uint16_t(selfIndex);
  t.externs.ofSheet.assign(wb.sheets.size(), 0);
  {
    std::map<uint16_t, uint16_t> entryOfPlace;
    for (size_t i = externs.size(); i-- > 0;)
      if (externs[i][0] == selfIndex && externs[i][1] == externs[i][2]) entryOfPlace[externs[i][1]] = uint16_t(i);
    for (size_t si = 0; si < wb.sheets.size(); ++si) {
      auto found = entryOfPlace.find(placeOf[si]);
      if (found != entryOfPlace.end()) {
        t.externs.ofSheet[si] = found->second;
        continue;
      }
      t.externs.ofSheet[si] = uint16_t(externs.size());
      externs.push_back({uint16_t(selfIndex), placeOf[si], placeOf[si]});
    }
  }

  std::vector<Pieces> sheetStreams(wb.sheets.size());
  for (size_t i = 0; i < wb.sheets.size(); ++i) WriteSheet(wb, i, t, sheetStreams[i]);
  if (externs.size() > 0xFFFF) {
    r.message = "The spreadsheet names more sheets in its formulas than the file format can hold.";
    return r;
  }

  std::string g;
  Record(g, kBof, BofRecord(0x0005));
  std::string d;
  Put16(d, 1200);
  Record(g, kCodePage, d);
  Append(g, kept.beforeFonts);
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
  for (const Place& p : places) {
    boundAt.push_back(g.size() + 4);
    d.clear();
    Put32(d, 0);
    if (p.other) {
      d += p.other->bound;
    } else {
      const Sheet& s = wb.sheets[size_t(p.sheet)];
      d += char(s.kept.visibility & 3), d += char(kWorksheet);
      std::string name = s.name.empty() ? "Sheet" : s.name;
      PutString(d, name.substr(0, 31), false);
    }
    Record(g, kBoundSheet, d);
  }
  Append(g, kept.beforeLinks);
  for (size_t i = 0; i < std::max(kept.supbooks.size(), selfIndex + 1); ++i) {
    if (i == selfIndex) Record(g, kSupBook, selfBook);
    else g += kept.supbooks[i];
  }
  ExternSheetRecords(g, externs);
  Append(g, kept.names);
  Append(g, kept.afterNames);
  SstWriter sst;
  for (const auto& text : t.sst) sst.Add(Utf8ToUtf16(text));
  sst.Finish(g, t.sstTotal, uint32_t(t.sst.size()));
  Record(g, kEof, {});

  // Each sheet's BOF offset filled in; the pieces follow one another.
  size_t at = g.size();
  for (size_t p = 0; p < places.size(); ++p) {
    for (int k = 0; k < 4; ++k) g[boundAt[p] + size_t(k)] = char(uint32_t(at) >> (8 * k));
    at += places[p].other ? places[p].other->records.size() : sheetStreams[size_t(places[p].sheet)].size;
  }
  if (at > 0xFFFFFFFFu) {
    r.message = "The spreadsheet is too large for the file format.";
    return r;
  }
  stream.clear();
  stream.push_back(std::move(g));
  for (const Place& p : places) {
    if (p.other) {
      stream.push_back(p.other->records);
      continue;
    }
    for (auto& piece : sheetStreams[size_t(p.sheet)].done) stream.push_back(std::move(piece));
  }
  r.ok = true;
  r.message = t.changes.Message();
  return r;
}

bool WriteStreams(const std::vector<std::pair<std::string, std::string>>& streams, GsfOutfile* ole) {
  // Storages named in the paths are made as they are first met.
  std::map<std::string, GsfOutfile*> folders;
  bool ok = true;
  auto folder = [&](const std::string& path, auto& self) -> GsfOutfile* {
    if (path.empty()) return ole;
    auto it = folders.find(path);
    if (it != folders.end()) return it->second;
    size_t cut = path.rfind('/');
    GsfOutfile* parent = self(cut == std::string::npos ? std::string() : path.substr(0, cut), self);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    GsfOutfile* made = parent ? GSF_OUTFILE(gsf_outfile_new_child(parent, name.c_str(), TRUE)) : nullptr;
    folders[path] = made;
    return made;
  };
  for (const auto& [path, bytes] : streams) {
    size_t cut = path.rfind('/');
    GsfOutfile* parent = folder(cut == std::string::npos ? std::string() : path.substr(0, cut), folder);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    GsfOutput* child = parent ? gsf_outfile_new_child(parent, name.c_str(), FALSE) : nullptr;
    if (!child) {
      ok = false;
      continue;
    }
    ok = gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())) && ok;
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
  }
  // Inner storages close before the ones around them.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (it->second) {
      ok = gsf_output_close(GSF_OUTPUT(it->second)) && ok;
      g_object_unref(it->second);
    }
  return ok;
}

bool WriteContainer(const std::vector<std::string_view>& stream,
                    const std::vector<std::pair<std::string, std::string>>& streams, GsfOutput* sink, std::string& error) {
  GsfOutfile* ole = gsf_outfile_msole_new(sink);
  if (!ole) {
    error = "The compound file could not be started.";
    return false;
  }
  GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
  bool ok = child != nullptr;
  for (std::string_view piece : stream)
    ok = ok && gsf_output_write(child, piece.size(), reinterpret_cast<const guint8*>(piece.data()));
  if (child) {
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
  }
  ok = WriteStreams(streams, ole) && ok;
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  if (!ok) error = "The spreadsheet could not be written.";
  return ok;
}

std::vector<std::string_view> Views(const std::vector<std::string>& pieces) {
  return std::vector<std::string_view>(pieces.begin(), pieces.end());
}

}  // namespace

FileResult WriteXls(const Workbook& wb, std::string& bytes) {
  std::vector<std::string> stream;
  FileResult r = WorkbookStream(wb, stream);
  if (!r.ok) return r;
  GsfOutput* mem = gsf_output_memory_new();
  std::string error;
  if (!WriteContainer(Views(stream), wb.kept.streams, mem, error)) {
    g_object_unref(mem);
    return FileResult{false, error};
  }
  std::vector<std::string>().swap(stream);
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
  bytes.assign(reinterpret_cast<const char*>(data), size_t(gsf_output_size(mem)));
  g_object_unref(mem);
  return r;
}

FileResult WrapWorkbookStream(std::string_view stream, std::string& bytes) {
  FileResult r;
  GsfOutput* mem = gsf_output_memory_new();
  if (!WriteContainer({stream}, {}, mem, r.message)) {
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
  std::vector<std::string> stream;
  FileResult r = WorkbookStream(wb, stream);
  if (!r.ok) return r;
  const std::string failed = "The spreadsheet could not be saved to " + path + ".";
  // The compound file goes straight into the saver's temporary file, which
  // the saver then puts in place: no second copy of the file in memory.
  base::FileSaver saver(path);
  if (!saver.IsOpen()) return FileResult{false, failed};
  FILE* f = std::fopen(saver.TempPath().c_str(), "wb");
  if (!f) return FileResult{false, failed};
  GsfOutput* sink = gsf_output_stdio_new_FILE(saver.TempPath().c_str(), f, TRUE);
  std::string error;
  bool ok = sink && WriteContainer(Views(stream), wb.kept.streams, sink, error);
  if (sink) {
    if (!gsf_output_is_closed(sink)) ok = gsf_output_close(sink) && ok;
    g_object_unref(sink);
  }
  ok = std::fclose(f) == 0 && ok;
  if (!ok || !saver.Commit()) return FileResult{false, failed};
  return r;
}

}  // namespace sheet
