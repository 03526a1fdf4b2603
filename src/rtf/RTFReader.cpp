// The RTF reader: a group stack of formatting states over the token cursor,
// writing items into the document (or the table cell) being filled.
#include "rtf/RTFReader.h"

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/cp1252.h"
#include "rtf/RTFTable.h"
#include "rtf/RTFTokens.h"
#include "rvf/RVCodePage.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVTable.h"

namespace rtf {

using namespace rvf;

namespace {

enum class Dest {
  Normal,
  Skip,
  FontTable,
  ColorTable,
  StyleSheet,
  StyleEntry,
  Pict,
  FieldInst,
};

struct CharFmt {
  int font = -1;  // -1: the document's default font
  int size = 24;  // half points
  bool bold = false, italic = false, underline = false, strike = false, caps = false, hidden = false;
  int color = 0, back = 0;  // colour table indices; 0 = automatic
  int vpos = 0;             // 1 subscript, 2 superscript
  bool operator==(const CharFmt&) const = default;
};

struct StyleDef {
  CharFmt c;
  ParaFormat p;
  bool paragraph = true;
};

struct PictDef {
  std::string kind;  // "jpeg", "png", "emf", "wmf", "dib", "" unknown
  int32_t w = 0, h = 0, wgoal = 0, hgoal = 0, scalex = 100, scaley = 100;
  std::string data;
  int pendingNibble = -1;
};

struct GroupState {
  CharFmt c;
  ParaFormat p;
  int uc = 1;
  Dest dest = Dest::Normal;
  int field = -1;     // the field whose parts this group holds
  std::string link;   // the jump target of text in this group
  bool starred = false;
  bool firstToken = true;
  bool nestProps = false;  // inside \nesttableprops: row definitions of nested tables
};

struct FontDef {
  std::string name;
  int charset = 0;
};

// Windows-1252 bytes of a symbol font whose glyphs have better Unicode names.
char16_t SymbolGlyph(unsigned char b) {
  switch (b) {
    case 0xB7: return 0x2022;
    case 0xA7: return 0x25AA;
    case 0xD8: return 0x27A2;
    case 0xFC: return 0x2713;
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x71: return 0x2751;
    case 0x76: return 0x2756;
    default: return 0;
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The target of a HYPERLINK field instruction: its first argument, or
// "#" and the bookmark of a \l switch; empty for other fields.
std::string HyperlinkTarget(std::string_view inst) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < inst.size()) {
    while (i < inst.size() && (inst[i] == ' ' || inst[i] == '\t')) ++i;
    if (i >= inst.size()) break;
    std::string a;
    if (inst[i] == '"') {
      ++i;
      while (i < inst.size() && inst[i] != '"') a += inst[i++];
      if (i < inst.size()) ++i;
      args.push_back(a);
      continue;
    }
    while (i < inst.size() && inst[i] != ' ' && inst[i] != '\t') a += inst[i++];
    args.push_back(a);
  }
  if (args.empty() || !EqualsNoCase(args[0], "HYPERLINK")) return {};
  std::string target, bookmark;
  for (size_t k = 1; k < args.size(); ++k) {
    if (args[k] == "\\l" && k + 1 < args.size()) {
      bookmark = args[++k];
    } else if (args[k].size() == 2 && args[k][0] == '\\') {
      ++k;  // another switch and its argument
    } else if (target.empty()) {
      target = args[k];
    }
  }
  if (!bookmark.empty()) target += "#" + bookmark;
  return target;
}

// A BMP file around a device-independent bitmap's bytes.
std::string DibToBmp(const std::string& dib) {
  if (dib.size() < 40) return dib;
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v |= uint32_t(uint8_t(dib[at + size_t(k)])) << (8 * k);
    return v;
  };
  uint32_t headerSize = le(0, 4);
  uint32_t bits = le(14, 2), compression = le(16, 4), used = le(32, 4);
  uint64_t palette = used ? used : (bits <= 8 ? (1u << bits) : 0);
  uint64_t offset = 14 + uint64_t(headerSize) + palette * 4 + (compression == 3 && headerSize == 40 ? 12 : 0);
  if (offset > dib.size() + 14) offset = 14 + headerSize;
  std::string out = "BM";
  uint32_t total = uint32_t(dib.size() + 14);
  for (int k = 0; k < 4; ++k) out += char(total >> (8 * k));
  out.append(4, '\0');
  for (int k = 0; k < 4; ++k) out += char(uint32_t(offset) >> (8 * k));
  return out + dib;
}

class Reader {
 public:
  Reader(std::string_view bytes, TCustomRVData& doc) : tokens_(bytes), root_{&doc} {
    sheet_ = doc.StyleSheetOf();
    tagsAreStrings_ = doc.TagsArePChars();
    tables_.reserve(8);
  }

  bool Run();

 private:
  // ---- state
  GroupState& S() { return stack_.back(); }
  DocState& Target() {
    if (!tables_.empty()) return tables_.back()->Cell();
    return notes_.empty() ? root_ : notes_.back().state;
  }
  TCustomRVData& TargetDoc() { return *Target().doc; }

  // ---- text
  void AddUnit(char16_t u);
  void AddUnits(std::u16string_view units);
  void AddBytes(std::string_view bytes);
  void FlushBytes();
  void FlushRun();
  int CodePageOf(int font) const;

  // ---- items
  void SyncTableLevel(int level);
  void AppendToTarget(std::string text, std::unique_ptr<TCustomRVItemInfo> item);
  void EndParagraph(bool explicitMark);
  void LineBreak();
  void AddTab();
  void AddPicture(const PictDef& p);
  int TextStyleFor(const CharFmt& c, bool jump);
  int TextStyleForUncached(const CharFmt& c, bool jump);
  int ParaStyleFor(const ParaFormat& p);
  int ParaStyleForUncached(const ParaFormat& p);
  TColor ColorOf(int index, TColor automatic) const;
  RVTag TagFor(const std::string& link) const;

  // ---- tables
  void EndCell(int level);
  void EndRow(int level);
  void CloseTable();

  // ---- control words
  void Word(const Token& t);
  void Symbol(char c);
  void GroupOpen();
  void GroupClose();
  bool Destination(std::string_view name);
  BorderDef* BorderTarget();
  size_t RowDefIndex();
  void Text(std::string_view text);

  Tokenizer tokens_;
  DocState root_;
  TRVStyle* sheet_ = nullptr;
  bool tagsAreStrings_ = false;
  std::vector<GroupState> stack_;
  int overflow_ = 0;  // groups past kMaxGroupDepth, read as skipped
  int skipFallback_ = 0;

  std::map<int, FontDef> fonts_;
  int fontNo_ = 0;
  std::string fontName_;
  int fontCharset_ = 0;
  bool fontPending_ = false;
  int defaultFont_ = 0;
  int ansiCodePage_ = 1252;
  std::vector<TColor> colors_;
  int red_ = -1, green_ = -1, blue_ = -1;
  std::map<int, StyleDef> styles_;
  int entryNo_ = 0;
  bool entryIsPara_ = true;
  std::string entryName_;
  std::vector<std::string> fields_;
  PictDef pict_;
  bool pictOpen_ = false;

  std::string pendingBytes_;
  CharFmt pendingBytesFmt_;
  std::u16string run_;
  CharFmt runFmt_;
  std::string runLink_;
  int pendingHigh_ = -1;

  // Table building: one builder per open nesting level.
  std::vector<std::unique_ptr<TableBuilder>> tables_;
  // Footnotes being read: the note's text fills its own document; the
  // tables open around the note wait until it ends.
  struct NoteFrame {
    std::unique_ptr<TCustomRVItemInfo> item;
    DocState state;
    size_t depth = 0;
    int baseLevel = 0;
    std::vector<std::unique_ptr<TableBuilder>> outerTables;
  };
  std::vector<NoteFrame> notes_;
  static constexpr size_t kMaxNoteNesting = 4;
  void StartNote();
  // Table levels of the tables around the note being read.
  int Base() const { return notes_.empty() ? 0 : notes_.back().baseLevel; }
  void EndNote();
  // Row definitions per nesting level (index 0 for level 1).
  std::vector<RowDef> rowDefs_;
  int borderSide_ = -1;      // 0 top, 1 left, 2 bottom, 3 right, 4 all
  bool borderOfCell_ = false;

  std::map<std::string, int> textStyleCache_, paraStyleCache_;
  CharFmt lastTextFmt_;
  bool lastTextJump_ = false;
  int lastTextStyle_ = -1;
  ParaFormat lastParaFmt_;
  int lastParaStyle_ = -1;
};

// ---------------------------------------------------------------- text

int Reader::CodePageOf(int font) const {
  auto it = fonts_.find(font < 0 ? defaultFont_ : font);
  if (it != fonts_.end() && it->second.charset != 0 && it->second.charset != 1) {
    int cp = CodePageOfCharset(it->second.charset);
    if (cp > 0) return cp;
    if (it->second.charset == 2) return 42;
  }
  return ansiCodePage_;
}

void Reader::AddUnit(char16_t u) { AddUnits(std::u16string_view(&u, 1)); }

// Empty `units` only starts a run of the current format.
void Reader::AddUnits(std::u16string_view units) {
  if (S().c.hidden) return;
  if (S().dest != Dest::Normal) {
    if (S().dest == Dest::FieldInst && S().field >= 0) {
      std::string& inst = fields_[size_t(S().field)];
      for (char16_t u : units)
        if (inst.size() < 4096) inst += u < 0x80 ? char(u) : '?';
    }
    return;
  }
  if (!(runFmt_ == S().c) || runLink_ != S().link) {
    FlushRun();
    runFmt_ = S().c;
    runLink_ = S().link;
  }
  for (char16_t u : units) {
    if (u < 0xD800 || u > 0xDFFF) {
      if (pendingHigh_ >= 0) {
        run_ += char16_t(0xFFFD);
        pendingHigh_ = -1;
      }
      run_ += u;
      continue;
    }
    const bool high = u <= 0xDBFF;
    if (pendingHigh_ >= 0) {
      if (!high) {
        run_ += char16_t(pendingHigh_);
        run_ += u;
        pendingHigh_ = -1;
        continue;
      }
      run_ += char16_t(0xFFFD);
      pendingHigh_ = -1;
    }
    if (high) pendingHigh_ = u;
    else run_ += char16_t(0xFFFD);
  }
}

void Reader::AddBytes(std::string_view bytes) {
  if (!pendingBytes_.empty() && !(pendingBytesFmt_ == S().c)) FlushBytes();
  pendingBytesFmt_ = S().c;
  pendingBytes_.append(bytes);
}

void Reader::FlushBytes() {
  if (pendingBytes_.empty()) return;
  std::string bytes = std::move(pendingBytes_);
  pendingBytes_.clear();
  int cp = CodePageOf(pendingBytesFmt_.font);
  std::u16string units;
  if (cp == 42) {
    for (unsigned char b : bytes) {
      char16_t g = SymbolGlyph(b);
      units += g ? g : base::Cp1252ToUtf16(std::string(1, char(b)))[0];
    }
  } else if (cp == 1252 || cp == 0) {
    // The common case, written straight into the run: no surrogates here.
    if (S().c.hidden || S().dest != Dest::Normal) {
      units = base::Cp1252ToUtf16(bytes);
    } else {
      AddUnits(std::u16string_view());
      if (pendingHigh_ >= 0) {
        run_ += char16_t(0xFFFD);
        pendingHigh_ = -1;
      }
      static const std::u16string table = [] {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i) all[size_t(i)] = char(i);
        return base::Cp1252ToUtf16(all);
      }();
      const size_t old = run_.size();
      run_.resize(old + bytes.size());
      char16_t* out = run_.data() + old;
      for (unsigned char b : bytes) *out++ = table[b];
      return;
    }
  } else {
    units = BytesToUtf16(AnsiToUnicodeBytes(bytes, cp));
  }
  AddUnits(units);
}

void Reader::FlushRun() {
  if (pendingHigh_ >= 0) {
    run_ += char16_t(0xFFFD);
    pendingHigh_ = -1;
  }
  if (run_.empty()) return;
  std::u16string text = std::move(run_);
  run_.clear();
  auto item = CreateItemByStyleNo(0, &TargetDoc());
  item->StyleNo = TextStyleFor(runFmt_, !runLink_.empty());
  item->ItemFlags |= rvifUnicode;
  item->Tag = TagFor(runLink_);
  std::string bytes;
  if constexpr (std::endian::native == std::endian::little)
    bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  else
    bytes = Utf16ToBytes(text);
  AppendToTarget(std::move(bytes), std::move(item));
}

RVTag Reader::TagFor(const std::string& link) const {
  if (!tagsAreStrings_) return RVTag::Integer(0);
  return link.empty() ? RVTag::NoString() : RVTag::String(link);
}

TColor Reader::ColorOf(int index, TColor automatic) const {
  if (index <= 0 || index >= int(colors_.size())) return automatic;
  return colors_[size_t(index)] == clNone ? automatic : colors_[size_t(index)];
}

// ---------------------------------------------------------------- styles

int Reader::TextStyleFor(const CharFmt& c, bool jump) {
  // Runs of one look follow each other: the last answer is kept.
  if (lastTextStyle_ >= 0 && lastTextFmt_ == c && lastTextJump_ == jump) return lastTextStyle_;
  lastTextFmt_ = c;
  lastTextJump_ = jump;
  lastTextStyle_ = TextStyleForUncached(c, jump);
  return lastTextStyle_;
}

int Reader::TextStyleForUncached(const CharFmt& c, bool jump) {
  TFontInfo f;
  auto font = fonts_.find(c.font < 0 ? defaultFont_ : c.font);
  f.FontName = font != fonts_.end() && !font->second.name.empty() ? font->second.name : "Arial";
  f.Size = std::clamp(c.size / 2, 1, 1638);
  f.Style = uint8_t((c.bold ? fsBold : 0) | (c.italic ? fsItalic : 0) | (c.underline ? fsUnderline : 0) |
                    (c.strike ? fsStrikeOut : 0));
  f.Color = ColorOf(c.color, clWindowText);
  f.BackColor = ColorOf(c.back, clNone);
  f.SubSuperScriptType = uint8_t(c.vpos);
  f.StyleEx = c.caps ? rvfsAllCaps : 0;
  f.Jump = jump;
  f.Unicode = true;
  f.StyleName = jump ? "Jump" : "Font Style";
  std::string key = f.FontName + '\x01' + std::to_string(f.Size) + '/' + std::to_string(f.Style) + '/' +
                    std::to_string(f.Color) + '/' + std::to_string(f.BackColor) + '/' +
                    std::to_string(f.SubSuperScriptType) + '/' + std::to_string(f.StyleEx) + '/' +
                    (jump ? "j" : "t");
  auto it = textStyleCache_.find(key);
  if (it != textStyleCache_.end()) return it->second;
  int index = sheet_->TextStyles.Count();
  sheet_->TextStyles.Add(std::move(f));
  textStyleCache_.emplace(std::move(key), index);
  return index;
}

int Reader::ParaStyleFor(const ParaFormat& p) {
  if (lastParaStyle_ >= 0 && lastParaFmt_ == p) return lastParaStyle_;
  lastParaFmt_ = p;
  lastParaStyle_ = ParaStyleForUncached(p);
  return lastParaStyle_;
}

int Reader::ParaStyleForUncached(const ParaFormat& p) {
  TParaInfo info = ToParaInfo(p, [this](int i) { return ColorOf(i, clWindowText); },
                              [this](int i) { return ColorOf(i, clNone); });
  std::string key = ParaKey(info);
  auto it = paraStyleCache_.find(key);
  if (it != paraStyleCache_.end()) return it->second;
  // The sheet's own styles are reused when they look the same.
  for (int i = 0; i < sheet_->ParaStyles.Count(); ++i)
    if (ParaKey(sheet_->ParaStyles[i]) == key) {
      paraStyleCache_.emplace(key, i);
      return i;
    }
  int index = sheet_->ParaStyles.Count();
  sheet_->ParaStyles.Add(std::move(info));
  paraStyleCache_.emplace(std::move(key), index);
  return index;
}

// ---------------------------------------------------------------- items

void Reader::AppendToTarget(std::string text, std::unique_ptr<TCustomRVItemInfo> item) {
  DocState& ds = Target();
  TCustomRVData& doc = *ds.doc;
  item->ItemFlags &= uint8_t(~(rvifContinuesPara | rvifNewLine | rvifPageBreak));
  if (ds.paraStart < 0) {
    item->ParaNo = ParaStyleFor(S().p);
    if (ds.pageBreak || S().p.pageBreakBefore) item->SetPageBreak(true);
    ds.pageBreak = false;
    ds.paraStart = doc.CountItems();
  } else if (ds.newLine) {
    item->ParaNo = doc.Items[size_t(ds.paraStart)].Item->ParaNo;
    item->ItemFlags |= rvifNewLine;
  } else {
    item->ParaNo = -1;
  }
  ds.newLine = false;
  doc.AppendItem(std::move(text), std::move(item));
}

void Reader::SyncTableLevel(int level) {
  // Inside a note, the tables around the note do not count.
  if (!notes_.empty()) level = std::max(0, level - notes_.back().baseLevel);
  level = std::min(level, kMaxTableNesting);
  while (int(tables_.size()) > level) CloseTable();
  while (int(tables_.size()) < level) {
    FlushRun();
    TCustomRVData& parent = TargetDoc();
    tables_.push_back(std::make_unique<TableBuilder>(parent));
  }
}

void Reader::EndParagraph(bool explicitMark) {
  FlushRun();
  DocState& ds = Target();
  if (ds.paraStart < 0 || ds.newLine) {
    if (!explicitMark) return;
    // An empty paragraph (or an empty last line) keeps its height.
    auto item = CreateItemByStyleNo(0, ds.doc);
    item->StyleNo = TextStyleFor(S().c, false);
    item->ItemFlags |= rvifUnicode;
    item->Tag = TagFor({});
    AppendToTarget({}, std::move(item));
  }
  DocState& d = Target();
  if (explicitMark) {
    // The formatting in force at the paragraph mark is the paragraph's.
    int para = ParaStyleFor(S().p);
    for (int i = d.paraStart; i < d.doc->CountItems(); ++i) d.doc->Items[size_t(i)].Item->ParaNo = para;
    if (S().p.pageBreakBefore) d.doc->Items[size_t(d.paraStart)].Item->SetPageBreak(true);
  }
  d.paraStart = -1;
  d.newLine = false;
}

void Reader::LineBreak() {
  FlushRun();
  DocState& ds = Target();
  if (ds.paraStart < 0 || ds.newLine) {
    auto item = CreateItemByStyleNo(0, ds.doc);
    item->StyleNo = TextStyleFor(S().c, false);
    item->ItemFlags |= rvifUnicode;
    item->Tag = TagFor({});
    AppendToTarget({}, std::move(item));
  }
  Target().newLine = true;
}

void Reader::AddTab() {
  FlushRun();
  auto item = CreateItemByStyleNo(-12, &TargetDoc());
  static_cast<TRVTabItemInfo*>(item.get())->TextStyleNo = TextStyleFor(S().c, !S().link.empty());
  item->Tag = TagFor(S().link);
  AppendToTarget({}, std::move(item));
}

void Reader::AddPicture(const PictDef& p) {
  static const std::map<std::string, std::string> kClasses = {
      {"jpeg", "TJPEGImage"}, {"png", "TPngImage"}, {"emf", "TMetafile"}, {"wmf", "TMetafile"},
      {"dib", "TBitmap"}};
  auto cls = kClasses.find(p.kind);
  FlushRun();
  bool link = !S().link.empty();
  auto item = CreateItemByStyleNo(link ? -10 : -3, &TargetDoc());
  auto* g = static_cast<TRVGraphicItemInfo*>(item.get());
  if (cls != kClasses.end() && !p.data.empty()) {
    g->Image.ClassName = cls->second;
    g->Image.Data = p.kind == "dib" ? DibToBmp(p.data) : p.data;
  } else {
    // What cannot be drawn shows as the invalid-picture image.
    g->Image = sheet_->InvalidPicture;
  }
  g->HasImage = true;
  auto pixels = [](int64_t goalTwips, int64_t natural, int64_t scale) -> int32_t {
    int64_t twips = goalTwips > 0 ? goalTwips : 0;
    int64_t px = twips > 0 ? twips / 15 : 0;
    if (px <= 0) px = natural > 0 && natural < 100000 ? natural : 0;
    px = px * std::clamp<int64_t>(scale, 1, 1000) / 100;
    return int32_t(std::clamp<int64_t>(px, 0, 10000));
  };
  g->ImageWidth = pixels(p.wgoal, 0, p.scalex);
  g->ImageHeight = pixels(p.hgoal, 0, p.scaley);
  item->Tag = TagFor(S().link);
  AppendToTarget({}, std::move(item));
}

// ---------------------------------------------------------------- tables

void Reader::EndCell(int level) {
  FlushRun();
  SyncTableLevel(std::max(level, 1));
  if (tables_.empty()) return;
  if (Target().paraStart >= 0) EndParagraph(true);
  tables_.back()->EndCell(TextStyleFor(S().c, false), ParaStyleFor(S().p), TagFor({}));
}

void Reader::EndRow(int level) {
  FlushRun();
  SyncTableLevel(std::max(level, 1));
  if (tables_.empty()) return;
  if (Target().paraStart >= 0) EndCell(int(tables_.size()) + Base());
  size_t k = tables_.size() - 1;
  RowDef def = k < rowDefs_.size() ? rowDefs_[k] : RowDef();
  tables_.back()->EndRow(def, [this](int i) { return ColorOf(i, clNone); },
                         [this](int i) { return ColorOf(i, clWindowText); });
}

void Reader::CloseTable() {
  // Cells after the last \row (a truncated table) make a last row.
  if (tables_.back()->HasOpenCell()) EndRow(int(tables_.size()) + Base());
  std::unique_ptr<TableBuilder> t = std::move(tables_.back());
  tables_.pop_back();
  std::unique_ptr<TRVTableItemInfo> table = t->Finish();
  if (!table) return;
  DocState& ds = Target();
  if (ds.paraStart >= 0) EndParagraph(false);
  table->ParaNo = 0;
  table->Tag = TagFor({});
  if (ds.pageBreak) table->SetPageBreak(true);
  ds.pageBreak = false;
  ds.doc->AppendItem({}, std::move(table));
  ds.paraStart = -1;
  ds.newLine = false;
}

// ---------------------------------------------------------------- notes

void Reader::StartNote() {
  FlushBytes();
  FlushRun();
  NoteFrame f;
  f.item = CreateItemByStyleNo(-203, &TargetDoc());
  auto* note = static_cast<TCustomRVNoteItemInfo*>(f.item.get());
  note->Document->DropItems(0, note->Document->CountItems());
  f.state = DocState{note->Document.get()};
  f.depth = stack_.size();
  f.baseLevel = int(tables_.size()) + (notes_.empty() ? 0 : notes_.back().baseLevel);
  f.outerTables = std::move(tables_);
  tables_.clear();
  notes_.push_back(std::move(f));
}

// Runs as the note's group closes, after its state has gone.
void Reader::EndNote() {
  NoteFrame f = std::move(notes_.back());
  notes_.pop_back();
  tables_ = std::move(f.outerTables);
  auto* note = static_cast<TCustomRVNoteItemInfo*>(f.item.get());
  if (note->Document->CountItems() == 0) {
    auto item = CreateItemByStyleNo(0, note->Document.get());
    item->StyleNo = TextStyleFor(CharFmt(), false);
    item->ItemFlags |= rvifUnicode;
    item->Tag = TagFor({});
    item->ParaNo = ParaStyleFor(ParaFormat());
    note->Document->AppendItem({}, std::move(item));
  }
  // The number shows where the note stands, raised.
  CharFmt raised = S().c;
  raised.vpos = 2;
  note->TextStyleNo = TextStyleFor(raised, false);
  f.item->Tag = TagFor({});
  AppendToTarget({}, std::move(f.item));
  TargetDoc().ListSequence(TargetDoc().CountItems() - 1);
}

// ---------------------------------------------------------------- groups

bool Reader::Destination(std::string_view n) {
  static const std::unordered_set<std::string_view> kSkipped = {
      "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
      "listtable", "listoverridetable", "revtbl", "rsidtbl", "ftnsep", "ftnsepc",
      "aftnsep", "aftnsepc", "nonshppict", "xe", "tc", "txe", "rxe", "pntxta", "pntxtb", "pn",
      "fldtype", "objdata", "themedata", "colorschememapping", "latentstyles", "datastore",
      "xmlnstbl", "generator", "userprops", "docvar", "pgdsctbl", "listpicture", "shp", "do",
      "nonesttables", "annotation", "atnid", "atnauthor", "comment", "template", "filetbl",
      "mmathPr", "falt", "panose", "bkmkstart", "bkmkend", "passwordhash", "wgrffmtfilter"};
  GroupState& s = S();
  if (n == "fonttbl") { s.dest = Dest::FontTable; return true; }
  if (n == "colortbl") { s.dest = Dest::ColorTable; colors_.clear(); red_ = green_ = blue_ = -1; return true; }
  if (n == "stylesheet") { s.dest = Dest::StyleSheet; return true; }
  if (n == "pict") {
    s.dest = Dest::Pict;
    pict_ = PictDef();
    pictOpen_ = true;
    return true;
  }
  if (n == "fldinst") { s.dest = Dest::FieldInst; return true; }
  if (n == "footnote") {
    if (s.dest != Dest::Normal || notes_.size() >= kMaxNoteNesting) {
      s.dest = Dest::Skip;
    } else {
      StartNote();
    }
    return true;
  }
  if (n == "fldrslt") {
    s.dest = Dest::Normal;
    if (s.field >= 0) {
      std::string target = HyperlinkTarget(fields_[size_t(s.field)]);
      if (!target.empty()) s.link = target;
    }
    return true;
  }
  if (n == "field") {
    if (fields_.size() < 100000) {
      fields_.emplace_back();
      s.field = int(fields_.size()) - 1;
    }
    return true;
  }
  if (n == "shppict" || n == "nesttableprops" || n == "listtext" || n == "pntext" || n == "object" ||
      n == "result")
    return true;
  if (kSkipped.count(n)) {
    s.dest = Dest::Skip;
    return true;
  }
  return false;
}

void Reader::GroupOpen() {
  FlushBytes();
  skipFallback_ = 0;
  if (overflow_ > 0 || int(stack_.size()) >= kMaxGroupDepth) {
    ++overflow_;
    return;
  }
  GroupState next = S();
  // Bytes outside the document's group are not part of it.
  if (stack_.size() == 1) next.dest = Dest::Normal;
  next.starred = false;
  next.firstToken = true;
  if (next.dest == Dest::StyleSheet) {
    // One style entry: its formatting starts from the defaults.
    next.dest = Dest::StyleEntry;
    next.c = CharFmt();
    next.p = ParaFormat();
    entryNo_ = 0;
    entryIsPara_ = true;
    entryName_.clear();
  } else if (next.dest == Dest::FieldInst) {
    // Nested groups of an instruction add to it.
  }
  stack_.push_back(next);
}

void Reader::GroupClose() {
  FlushBytes();
  skipFallback_ = 0;
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  // A closing brace with no group open is ignored.
  if (stack_.size() <= 1) return;
  GroupState& s = S();
  const GroupState& parent = stack_[stack_.size() - 2];
  if (s.dest == Dest::Pict && pictOpen_ && parent.dest != Dest::Pict) {
    pictOpen_ = false;
    stack_.pop_back();
    // The picture takes the formatting of the group around it.
    if (S().dest == Dest::Normal) {
      SyncTableLevel(S().p.intbl ? std::max(S().p.itap, 1) : 0);
      AddPicture(pict_);
    }
    pict_ = PictDef();
    return;
  }
  if (s.dest == Dest::StyleEntry && parent.dest == Dest::StyleSheet && entryNo_ >= 0 && styles_.size() < 4096)
    styles_[entryNo_ + (entryIsPara_ ? 0 : 1 << 20)] = {s.c, s.p, entryIsPara_};
  if (!notes_.empty() && notes_.back().depth == stack_.size()) {
    // The note's text ends in the note's own formatting.
    FlushRun();
    while (!tables_.empty()) CloseTable();
    if (Target().paraStart >= 0) EndParagraph(false);
    stack_.pop_back();
    EndNote();
    return;
  }
  if (s.dest == Dest::FontTable || s.dest == Dest::ColorTable) {
    // Styles already answered may name other fonts and colours now.
    lastTextStyle_ = lastParaStyle_ = -1;
  }
  if (s.dest == Dest::FontTable && fontPending_) {
    if (fonts_.size() < 4096) fonts_[fontNo_] = {fontName_, fontCharset_};
    fontPending_ = false;
  }
  stack_.pop_back();
}

size_t Reader::RowDefIndex() {
  // Nested rows are defined after their cells, while their table is open.
  return S().nestProps ? std::max<size_t>(tables_.size(), 2) - 1 : 0;
}

BorderDef* Reader::BorderTarget() {
  if (borderSide_ < 0) return nullptr;
  if (borderOfCell_) {
    size_t k = RowDefIndex();
    if (rowDefs_.size() <= k) rowDefs_.resize(k + 1);
    return &rowDefs_[k].pending.border[std::min(borderSide_, 3)];
  }
  return &S().p.border[std::min(borderSide_, 3)];
}

// ---------------------------------------------------------------- words

void Reader::Symbol(char c) {
  GroupState& s = S();
  if (c == '*') {
    s.starred = true;
    return;
  }
  if (skipFallback_ > 0) {
    --skipFallback_;
    return;
  }
  switch (c) {
    case '\\': case '{': case '}':
      Text(std::string_view(&c, 1));
      break;
    case '~': FlushBytes(); AddUnit(0x00A0); break;
    case '_': FlushBytes(); AddUnit(0x2011); break;
    case '-': break;  // an optional hyphen shows only at a line end
    case '\n':
      FlushBytes();
      if (s.dest == Dest::Normal) {
        SyncTableLevel(s.p.intbl ? std::max(s.p.itap, 1) : 0);
        EndParagraph(true);
      }
      break;
    case '\t':
      FlushBytes();
      if (s.dest == Dest::Normal) AddTab();
      break;
    default: break;
  }
}

void Reader::Word(const Token& t) {
  GroupState& s = S();
  std::string_view w = t.name;
  int32_t p = t.param;
  bool on = !t.hasParam || p != 0;
  if (s.dest == Dest::Skip) return;
  if (s.firstToken && s.starred) {
    // "{\*\name": a destination we do not know is skipped whole.
    s.firstToken = false;
    if (!Destination(w)) s.dest = Dest::Skip;
    if (w == "nesttableprops") s.nestProps = true;
    return;
  }
  s.firstToken = false;
  if (skipFallback_ > 0 && w != "u") {
    --skipFallback_;
    return;
  }
  if (Destination(w)) {
    if (w == "nesttableprops") s.nestProps = true;
    return;
  }

  // Pictures.
  if (s.dest == Dest::Pict) {
    if (w == "jpegblip") pict_.kind = "jpeg";
    else if (w == "pngblip") pict_.kind = "png";
    else if (w == "emfblip") pict_.kind = "emf";
    else if (w == "wmetafile") pict_.kind = "wmf";
    else if (w == "dibitmap") pict_.kind = "dib";
    else if (w == "picw") pict_.w = p;
    else if (w == "pich") pict_.h = p;
    else if (w == "picwgoal") pict_.wgoal = p;
    else if (w == "pichgoal") pict_.hgoal = p;
    else if (w == "picscalex") pict_.scalex = p;
    else if (w == "picscaley") pict_.scaley = p;
    return;
  }
  if (s.dest == Dest::FontTable) {
    if (w == "f") {
      if (fontPending_ && fonts_.size() < 4096) fonts_[fontNo_] = {fontName_, fontCharset_};
      fontNo_ = p;
      fontName_.clear();
      fontCharset_ = 0;
      fontPending_ = true;
    } else if (w == "fcharset") {
      fontCharset_ = p;
    }
    return;
  }
  if (s.dest == Dest::ColorTable) {
    int v = std::clamp(p, 0, 255);
    if (w == "red") red_ = v;
    else if (w == "green") green_ = v;
    else if (w == "blue") blue_ = v;
    return;
  }
  if (s.dest == Dest::StyleEntry) {
    if (w == "s") { entryNo_ = p; entryIsPara_ = true; return; }
    if (w == "cs") { entryNo_ = p; entryIsPara_ = false; return; }
    if (w == "ds" || w == "ts") { entryNo_ = -1; return; }
  }

  CharFmt& c = s.c;
  ParaFormat& pf = s.p;
  // Document.
  if (w == "ansicpg") { ansiCodePage_ = p > 0 ? p : 1252; return; }
  if (w == "deff") { defaultFont_ = p; return; }
  if (w == "uc") { s.uc = std::clamp(p, 0, 16); return; }
  if (w == "u") {
    FlushBytes();
    // A signed 16-bit value (negative ones count from 65536) or an unsigned
    // one; anything else is out of range.
    int64_t v = t.hasParam ? p : 0xFFFD;
    if (v < -32768 || v > 0xFFFF) v = 0xFFFD;
    if (v < 0) v += 65536;
    AddUnit(char16_t(v));
    skipFallback_ = s.uc;
    return;
  }
  // Character formatting.
  if (w == "plain") { c = CharFmt(); return; }
  if (w == "f") { c.font = p; return; }
  if (w == "fs") { c.size = t.hasParam ? std::clamp(p, 1, 3276) : 24; return; }
  if (w == "b") { c.bold = on; return; }
  if (w == "i") { c.italic = on; return; }
  if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash") { c.underline = on; return; }
  if (w == "ulnone") { c.underline = false; return; }
  if (w == "strike" || w == "striked") { c.strike = on; return; }
  if (w == "caps" || w == "scaps") { c.caps = on; return; }
  if (w == "v") { c.hidden = on; return; }
  if (w == "cf") { c.color = p; return; }
  if (w == "cb" || w == "highlight" || w == "chcbpat") { c.back = p; return; }
  if (w == "super") { c.vpos = 2; return; }
  if (w == "sub") { c.vpos = 1; return; }
  if (w == "nosupersub") { c.vpos = 0; return; }
  if (w == "cs") {
    auto it = styles_.find(p + (1 << 20));
    if (it != styles_.end()) c = it->second.c;
    return;
  }
  // Paragraph formatting.
  if (w == "pard") {
    pf = ParaFormat();
    borderSide_ = -1;
    return;
  }
  if (w == "s") {
    auto it = styles_.find(p);
    if (it != styles_.end()) {
      bool intbl = pf.intbl;
      int itap = pf.itap;
      pf = it->second.p;
      pf.intbl = intbl;
      pf.itap = itap;
      c = it->second.c;
    }
    return;
  }
  if (w == "ql") { pf.align = rvaLeft; return; }
  if (w == "qr") { pf.align = rvaRight; return; }
  if (w == "qc") { pf.align = rvaCenter; return; }
  if (w == "qj" || w == "qd") { pf.align = rvaJustify; return; }
  if (w == "li" || w == "lin") { pf.li = p; return; }
  if (w == "ri" || w == "rin") { pf.ri = p; return; }
  if (w == "fi") { pf.fi = p; return; }
  if (w == "sb") { pf.sb = p; return; }
  if (w == "sa") { pf.sa = p; return; }
  if (w == "sl") { pf.sl = p; return; }
  if (w == "slmult") { pf.slmult = on; return; }
  if (w == "pagebb") { pf.pageBreakBefore = on; return; }
  if (w == "tx" || w == "tb") {
    if (pf.tabs.size() < size_t(kMaxTabs)) pf.tabs.push_back(std::clamp(p, 0, 1000000));
    return;
  }
  if (w == "intbl") { pf.intbl = true; return; }
  if (w == "itap") {
    pf.itap = std::clamp(p, 0, kMaxTableNesting);
    pf.intbl = pf.itap > 0;
    return;
  }
  if (w == "cbpat") { pf.shading = p; return; }
  if (w == "brdrt") { borderSide_ = 0; borderOfCell_ = false; return; }
  if (w == "brdrl") { borderSide_ = 1; borderOfCell_ = false; return; }
  if (w == "brdrb") { borderSide_ = 2; borderOfCell_ = false; return; }
  if (w == "brdrr") { borderSide_ = 3; borderOfCell_ = false; return; }
  if (w == "box") {
    borderSide_ = 4;
    borderOfCell_ = false;
    return;
  }
  if (w == "clbrdrt") { borderSide_ = 0; borderOfCell_ = true; return; }
  if (w == "clbrdrl") { borderSide_ = 1; borderOfCell_ = true; return; }
  if (w == "clbrdrb") { borderSide_ = 2; borderOfCell_ = true; return; }
  if (w == "clbrdrr") { borderSide_ = 3; borderOfCell_ = true; return; }
  if (w == "brdrnone" || w == "brdrs" || w == "brdrth" || w == "brdrdb" || w == "brdrsh" || w == "brdrdot" ||
      w == "brdrdash" || w == "brdrw" || w == "brdrcf") {
    auto apply = [&](BorderDef& b) {
      if (w == "brdrnone") b.style = 0;
      else if (w == "brdrdb") b.style = 2;
      else if (w == "brdrw") b.width = std::clamp(p, 0, 1500);
      else if (w == "brdrcf") b.color = p;
      else b.style = 1;
    };
    if (borderSide_ == 4 && !borderOfCell_) {
      for (BorderDef& b : pf.border) apply(b);
    } else if (BorderDef* b = BorderTarget()) {
      apply(*b);
    }
    return;
  }
  // Row definitions.
  {
    size_t k = RowDefIndex();
    if (w == "trowd") {
      if (rowDefs_.size() <= k) rowDefs_.resize(k + 1);
      rowDefs_[k] = RowDef();
      borderSide_ = -1;
      return;
    }
    if (w == "trgaph" || w == "trleft" || w == "clcbpat" || w == "clmgf" || w == "clmrg" || w == "clvmgf" ||
        w == "clvmrg" || w == "cellx" || w == "trbrdrt" || w == "trbrdrl" || w == "trbrdrb" || w == "trbrdrr") {
      if (rowDefs_.size() <= k) rowDefs_.resize(k + 1);
      RowDef& r = rowDefs_[k];
      if (w == "trgaph") r.gap = std::clamp(p, 0, 15000);
      else if (w == "trleft") r.left = std::clamp(p, -100000, 100000);
      else if (w == "clcbpat") r.pending.background = p;
      else if (w == "clmgf") r.pending.hmerge = 1;
      else if (w == "clmrg") r.pending.hmerge = 2;
      else if (w == "clvmgf") r.pending.vmerge = 1;
      else if (w == "clvmrg") r.pending.vmerge = 2;
      else if (w == "cellx") {
        if (int(r.cells.size()) < kMaxCellsInRow) {
          r.pending.right = std::clamp(p, -1000000, 1000000);
          r.cells.push_back(r.pending);
        }
        r.pending = CellDef();
        borderSide_ = -1;
      } else {
        borderSide_ = -1;
      }
      return;
    }
  }
  // Breaks and special characters.
  if (s.dest != Dest::Normal) {
    // Inside a style entry or field instruction only text counts.
    if (w == "tab" && s.dest == Dest::FieldInst) AddUnit(' ');
    return;
  }
  if (w == "par" || w == "sect" || w == "column") {
    FlushBytes();
    SyncTableLevel(pf.intbl ? std::max(pf.itap, 1) : 0);
    EndParagraph(true);
    return;
  }
  if (w == "page") {
    FlushBytes();
    SyncTableLevel(pf.intbl ? std::max(pf.itap, 1) : 0);
    if (Target().paraStart >= 0) EndParagraph(true);
    Target().pageBreak = true;
    return;
  }
  if (w == "line") {
    FlushBytes();
    SyncTableLevel(pf.intbl ? std::max(pf.itap, 1) : 0);
    LineBreak();
    return;
  }
  if (w == "tab") {
    FlushBytes();
    SyncTableLevel(pf.intbl ? std::max(pf.itap, 1) : 0);
    AddTab();
    return;
  }
  if (w == "cell") { FlushBytes(); EndCell(1); return; }
  if (w == "nestcell") { FlushBytes(); EndCell(std::max(pf.itap, 2)); return; }
  if (w == "row") { FlushBytes(); EndRow(1); return; }
  if (w == "nestrow") {
    FlushBytes();
    EndRow(std::max(int(tables_.size()) + Base(), 2));
    return;
  }
  char16_t special = 0;
  if (w == "emdash") special = 0x2014;
  else if (w == "endash") special = 0x2013;
  else if (w == "bullet") special = 0x2022;
  else if (w == "lquote") special = 0x2018;
  else if (w == "rquote") special = 0x2019;
  else if (w == "ldblquote") special = 0x201C;
  else if (w == "rdblquote") special = 0x201D;
  else if (w == "emspace") special = 0x2003;
  else if (w == "enspace") special = 0x2002;
  else if (w == "qmspace") special = 0x2005;
  if (special) {
    FlushBytes();
    SyncTableLevel(pf.intbl ? std::max(pf.itap, 1) : 0);
    AddUnit(special);
  }
}

void Reader::Text(std::string_view text) {
  GroupState& s = S();
  s.firstToken = false;
  if (skipFallback_ > 0) {
    size_t n = std::min<size_t>(size_t(skipFallback_), text.size());
    skipFallback_ -= int(n);
    text.remove_prefix(n);
  }
  if (text.empty()) return;
  switch (s.dest) {
    case Dest::Skip: case Dest::StyleSheet: break;
    case Dest::Pict:
      for (char ch : text) {
        int v = (ch >= '0' && ch <= '9') ? ch - '0'
                : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
        if (v < 0) continue;
        if (pict_.pendingNibble < 0) {
          pict_.pendingNibble = v;
        } else {
          pict_.data += char(pict_.pendingNibble * 16 + v);
          pict_.pendingNibble = -1;
        }
      }
      break;
    case Dest::FontTable:
      for (char ch : text) {
        if (ch == ';') {
          if (fontPending_ && fonts_.size() < 4096) fonts_[fontNo_] = {fontName_, fontCharset_};
          fontPending_ = false;
          fontName_.clear();
        } else if (fontName_.size() < 256) {
          fontName_ += ch;
        }
      }
      break;
    case Dest::ColorTable:
      for (char ch : text)
        if (ch == ';' && colors_.size() < 4096) {
          bool automatic = red_ < 0 && green_ < 0 && blue_ < 0;
          colors_.push_back(automatic ? clNone
                                      : TColor(std::max(red_, 0) | std::max(green_, 0) << 8 |
                                               std::max(blue_, 0) << 16));
          red_ = green_ = blue_ = -1;
        }
      break;
    case Dest::StyleEntry:
      for (char ch : text)
        if (ch != ';' && entryName_.size() < 256) entryName_ += ch;
      break;
    case Dest::Normal:
      SyncTableLevel(s.p.intbl ? std::max(s.p.itap, 1) : 0);
      AddBytes(text);
      break;
    case Dest::FieldInst:
      AddBytes(text);
      break;
  }
}

bool Reader::Run() {
  // The outer state: the document's defaults, outside any group.
  stack_.push_back(GroupState());
  stack_.back().dest = Dest::Skip;
  bool sawHeader = false, closed = false;
  for (;;) {
    Token t = tokens_.Next();
    if (t.kind == TokenKind::End) break;
    switch (t.kind) {
      case TokenKind::GroupOpen:
        GroupOpen();
        break;
      case TokenKind::GroupClose:
        GroupClose();
        break;
      case TokenKind::Word:
        if (overflow_ > 0) break;
        if (!sawHeader && t.name == "rtf") sawHeader = true;
        if (t.name != "u") FlushBytes();
        Word(t);
        break;
      case TokenKind::Symbol:
        if (overflow_ > 0) break;
        if (t.symbol != '\\' && t.symbol != '{' && t.symbol != '}') FlushBytes();
        Symbol(t.symbol);
        break;
      case TokenKind::HexByte: {
        if (overflow_ > 0) break;
        char b = char(t.param);
        if (S().dest == Dest::Pict) {
          S().firstToken = false;
          break;
        }
        Text(std::string_view(&b, 1));
        break;
      }
      case TokenKind::Binary:
        if (overflow_ > 0) break;
        S().firstToken = false;
        if (S().dest == Dest::Pict) pict_.data.append(t.name);
        skipFallback_ = 0;
        break;
      case TokenKind::Text:
        if (overflow_ > 0) break;
        Text(t.name);
        break;
      case TokenKind::End: break;
    }
    // The brace that closes the document ends it; what follows is not read.
    if (sawHeader && stack_.size() == 1 && overflow_ == 0 && t.kind == TokenKind::GroupClose) {
      closed = true;
      break;
    }
  }
  // A truncated end: close what is open as the braces would have.
  FlushBytes();
  overflow_ = 0;
  while (stack_.size() > 1) GroupClose();
  FlushBytes();
  FlushRun();
  while (!tables_.empty()) CloseTable();
  if (root_.paraStart >= 0) EndParagraph(false);
  return sawHeader && closed;
}

}  // namespace

bool LooksLikeRTF(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return bytes.substr(i, 5) == "{\\rtf";
}

bool ReadRTF(std::string_view bytes, TCustomRVData& doc) {
  Reader reader(bytes, doc);
  return reader.Run();
}

bool LoadRTFStream(std::string_view bytes, TCustomRichText& rich) {
  rich.RVData().Clear();
  return ReadRTF(bytes, rich.RVData());
}

}  // namespace rtf
