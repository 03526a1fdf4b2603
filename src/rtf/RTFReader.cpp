// The RTF reader: text, styles and the items it writes into the document
// (or the table cell, or the note) being filled. Groups and control words:
// RTFControls.cpp.
#include "rtf/RTFReader.h"

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "rtf/RTFReaderState.h"
#include "rvf/RVCodePage.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVNote.h"
#include "rvf/RVTable.h"

namespace rtf {
namespace detail {

// Windows-1252 bytes of a symbol font whose glyphs have better Unicode names.
char16_t SymbolGlyph(unsigned char b) {
  // Zero means no replacement; FlushBytes then decodes the byte as Windows-1252.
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

static bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts to unsigned char matter: std::tolower is undefined for negative values other than
  // EOF, which a plain char above 0x7F may be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The target of a HYPERLINK field instruction: its first argument, or
// "#" and the bookmark of a \l switch; empty for other fields.
std::string HyperlinkTarget(std::string_view inst) {
  // Splits at blanks and tabs. A quoted argument keeps its blanks and loses its quotes; one whose
  // closing quote is missing runs to the end of the instruction.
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
    // HYPERLINK "page" \l "top" gives "page#top", and without "page" just "#top". A \l that comes
    // last has no argument and falls to the next branch, which ends the loop without a bookmark.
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
  // The fields read below reach up to byte 35, so anything shorter than the 40-byte header goes
  // back unchanged.
  if (dib.size() < 40) return dib;
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v |= uint32_t(uint8_t(dib[at + size_t(k)])) << (8 * k);
    return v;
  };
  uint32_t headerSize = le(0, 4);
  uint32_t bits = le(14, 2), compression = le(16, 4), used = le(32, 4);
  // A colour count of 0 means the full palette for depths up to 8 bits. With 8 bits that is 256
  // entries of 4 bytes, so the pixels start at 14 + 40 + 1024 = 1078; a 24-bit image has no
  // palette and starts at 54.
  uint64_t palette = used ? used : (bits <= 8 ? (1u << bits) : 0);
  // Compression 3 stores three 4-byte colour masks after a 40-byte header, hence the extra 12
  // bytes.
  uint64_t offset = 14 + uint64_t(headerSize) + palette * 4 + (compression == 3 && headerSize == 40 ? 12 : 0);
  // A palette size that would put the pixels past the end of the file is not believed, and the
  // offset falls back to the end of the header.
  if (offset > dib.size() + 14) offset = 14 + headerSize;
  std::string out = "BM";
  uint32_t total = uint32_t(dib.size() + 14);
  for (int k = 0; k < 4; ++k) out += char(total >> (8 * k));
  // The reserved field of the 14-byte file header, between the total size and the pixel offset,
  // both written low byte first.
  out.append(4, '\0');
  for (int k = 0; k < 4; ++k) out += char(uint32_t(offset) >> (8 * k));
  return out + dib;
}


// ---------------------------------------------------------------- text

int Reader::CodePageOf(int font) const {
  // A negative font number stands for the document's default font. Charsets 0 and 1 name no page
  // of their own here, so such fonts, like unknown ones, use the document's code page.
  auto it = fonts_.find(font < 0 ? defaultFont_ : font);
  if (it != fonts_.end() && it->second.charset != 0 && it->second.charset != 1) {
    int cp = CodePageOfCharset(it->second.charset);
    if (cp > 0) return cp;
    // 42 marks a symbol font; FlushBytes tests for it and maps byte by byte through SymbolGlyph.
    if (it->second.charset == 2) return 42;
  }
  return ansiCodePage_;
}

void Reader::AddUnit(char16_t u) { AddUnits(std::u16string_view(&u, 1)); }

// Empty `units` only starts a run of the current format.
void Reader::AddUnits(std::u16string_view units) {
  if (S().c.hidden) return;
  if (S().dest != Dest::Normal) {
    // Field instructions are gathered as plain ASCII, with '?' for other units, and stop growing
    // at 4096 characters. Other destinations drop the units.
    if (S().dest == Dest::FieldInst && S().field >= 0) {
      std::string& inst = fields_[size_t(S().field)];
      for (char16_t u : units)
        if (inst.size() < 4096) inst += u < 0x80 ? char(u) : '?';
    }
    return;
  }
  // A run has one format and one link. When either changes, the old run must be flushed before
  // runFmt_ and runLink_ are overwritten, since FlushRun styles the item from them.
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
  // Bytes wait here rather than being decoded one at a time, because a double-byte character can
  // be split over two tokens. A change of format ends the batch, as the font decides the code
  // page.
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
      // Bytes without a special glyph take their Windows-1252 character, one unit for each byte.
      units += g ? g : base::Cp1252ToUtf16(std::string(1, char(b)))[0];
    }
  } else if (cp == 1252 || cp == 0) {
    // The common case, written straight into the run: no surrogates here.
    if (S().c.hidden || S().dest != Dest::Normal) {
      units = base::Cp1252ToUtf16(bytes);
    } else {
      // Lets AddUnits close a run of another format or link first; the code below then writes to
      // run_ directly.
      AddUnits(std::u16string_view());
      // Writing directly skips the pairing in AddUnits, so a waiting high surrogate has to be
      // settled here, ahead of the new characters.
      if (pendingHigh_ >= 0) {
        run_ += char16_t(0xFFFD);
        pendingHigh_ = -1;
      }
      // Built on first use by decoding all 256 byte values at once, so that table[b] is the
      // character of byte b.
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
  // The run ends here, so a high surrogate still waiting can no longer find its partner.
  if (pendingHigh_ >= 0) {
    run_ += char16_t(0xFFFD);
    pendingHigh_ = -1;
  }
  if (run_.empty()) return;
  std::u16string text = std::move(run_);
  run_.clear();
  auto item = CreateItemByStyleNo(0, &TargetDoc());
  // The style comes from the format saved when the run began, not from S().c, which may have moved
  // on by now. A link selects a jump style, and its target goes into the tag.
  item->StyleNo = TextStyleFor(runFmt_, !runLink_.empty());
  item->ItemFlags |= rvifUnicode;
  item->Tag = TagFor(runLink_);
  std::string bytes;
  // The item's text is passed as UTF-16 bytes. On a little-endian machine the units already lie in
  // memory in that order and are copied as they are, two bytes each.
  if constexpr (std::endian::native == std::endian::little)
    bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  else
    bytes = Utf16ToBytes(text);
  AppendToTarget(std::move(bytes), std::move(item));
}

RVTag Reader::TagFor(const std::string& link) const {
  // Documents whose tags are not strings get the integer 0, so the link target is lost there
  // although the text keeps its jump style.
  if (!tagsAreStrings_) return RVTag::Integer(0);
  return link.empty() ? RVTag::NoString() : RVTag::String(link);
}

TColor Reader::ColorOf(int index, TColor automatic) const {
  // Index 0, an index outside the table and an entry stored as clNone all give the caller's
  // automatic colour: window text for letters and borders, none for backgrounds.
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
  // A font number that is not in the table, or whose name is empty, falls back to Arial.
  auto font = fonts_.find(c.font < 0 ? defaultFont_ : c.font);
  f.FontName = font != fonts_.end() && !font->second.name.empty() ? font->second.name : "Arial";
  // RTF counts font sizes in half points: 24 gives 12, and 21 gives 10 as the half is dropped. The
  // lower limit keeps a size of 0 or less from reaching the style.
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
  // The key holds each property that can differ between two styles made here. StyleName is left
  // out because it follows from jump.
  std::string key = f.FontName + '\x01' + std::to_string(f.Size) + '/' + std::to_string(f.Style) + '/' +
                    std::to_string(f.Color) + '/' + std::to_string(f.BackColor) + '/' +
                    std::to_string(f.SubSuperScriptType) + '/' + std::to_string(f.StyleEx) + '/' +
                    (jump ? "j" : "t");
  auto it = textStyleCache_.find(key);
  if (it != textStyleCache_.end()) return it->second;
  // The count before Add is the new style's index. The key was built earlier because the move
  // empties f.
  int index = sheet_->TextStyles.Count();
  sheet_->TextStyles.Add(std::move(f));
  textStyleCache_.emplace(std::move(key), index);
  return index;
}

int Reader::ParaStyleFor(const ParaFormat& p) {
  // ParaFormat also compares intbl, itap and pageBreakBefore, which ToParaInfo does not use. A
  // format that misses here can thus still find its style by key in ParaStyleForUncached.
  if (lastParaStyle_ >= 0 && lastParaFmt_ == p) return lastParaStyle_;
  lastParaFmt_ = p;
  lastParaStyle_ = ParaStyleForUncached(p);
  return lastParaStyle_;
}

int Reader::ParaStyleForUncached(const ParaFormat& p) {
  TParaInfo info = ToParaInfo(p, [this](int i) { return ColorOf(i, clWindowText); },
                              [this](int i) { return ColorOf(i, clNone); });
  // The sheet's own styles are reused when they look the same: their keys
  // are made once, the first of equal styles answering.
  if (!sheetParaStylesKeyed_) {
    sheetParaStylesKeyed_ = true;
    // emplace leaves an existing key alone, which is how the lowest index wins among equal styles.
    for (int i = 0; i < sheet_->ParaStyles.Count(); ++i) paraStyleCache_.emplace(ParaKey(sheet_->ParaStyles[i]), i);
  }
  std::string key = ParaKey(info);
  auto it = paraStyleCache_.find(key);
  if (it != paraStyleCache_.end()) return it->second;
  int index = sheet_->ParaStyles.Count();
  sheet_->ParaStyles.Add(std::move(info));
  paraStyleCache_.emplace(std::move(key), index);
  return index;
}

// ---------------------------------------------------------------- items

void Reader::AppendToTarget(std::string text, std::unique_ptr<TCustomRVItemInfo> item) {
  DocState& ds = Target();
  TCustomRVData& doc = *ds.doc;
  // Whether an item starts a paragraph, starts a line or continues one is decided below from the
  // DocState, so flags already set on it are cleared first.
  item->ItemFlags &= uint8_t(~(rvifContinuesPara | rvifNewLine | rvifPageBreak));
  if (ds.paraStart < 0) {
    item->ParaNo = ParaStyleFor(S().p);
    // A page break asked for earlier waits in ds.pageBreak until an item opens a paragraph, and is
    // used up by it.
    if (ds.pageBreak || S().p.pageBreakBefore) item->SetPageBreak(true);
    ds.pageBreak = false;
    // The count before AppendItem is the index this item will get.
    ds.paraStart = doc.CountItems();
  } else if (ds.newLine) {
    // A line within a paragraph takes the style of the paragraph's first item, even if S().p has
    // changed since.
    item->ParaNo = doc.Items[size_t(ds.paraStart)].Item->ParaNo;
    item->ItemFlags |= rvifNewLine;
  } else {
    // Neither a new paragraph nor a new line: -1 marks an item that follows on in the same line.
    item->ParaNo = -1;
  }
  ds.newLine = false;
  doc.AppendItem(std::move(text), std::move(item));
}

int Reader::OuterDepth() const {
  // Counts the document levels around the current tables: the outermost document, then for each
  // open note the tables set aside for it and the note itself. A note in a cell of a single table
  // gives 1 + 1 + 1 = 3.
  int depth = 1;
  for (const NoteFrame& f : notes_) depth += int(f.outerTables.size()) + 1;
  return depth;
}

void Reader::SyncTableLevel(int level) {
  // Every cell is a document: the tables go as deep as the model reads back.
  const int room = std::max(0, std::min(kMaxTableNesting, TCustomRVData::kMaxNesting - OuterDepth()));
  if (level > room) {
    warnings_ |= rtfwNestingTooDeep;
    level = room;
  }
  while (int(tables_.size()) > level) CloseTable();
  while (int(tables_.size()) < level) {
    // Text still in run_ belongs to the parent. Once the new table is on the stack, the target is
    // a cell of it, and a later flush would put the text there.
    FlushRun();
    TCustomRVData& parent = TargetDoc();
    tables_.push_back(std::make_unique<TableBuilder>(parent));
  }
}

void Reader::EndParagraph(bool explicitMark) {
  FlushRun();
  DocState& ds = Target();
  if (ds.paraStart < 0 || ds.newLine) {
    // Without a paragraph mark there is nothing to add when no paragraph is open or the last line
    // is still empty. The paragraph then stays as it is, since its later items decide it.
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
    // Replaces the style chosen when the first item arrived, for each item of the paragraph, lines
    // after a break included.
    for (int i = d.paraStart; i < d.doc->CountItems(); ++i) d.doc->Items[size_t(i)].Item->ParaNo = para;
    // The request for a page break may have come after the first item was appended, so it is
    // applied again here, to that item only.
    if (S().p.pageBreakBefore) d.doc->Items[size_t(d.paraStart)].Item->SetPageBreak(true);
  }
  d.paraStart = -1;
  d.newLine = false;
}

void Reader::LineBreak() {
  FlushRun();
  DocState& ds = Target();
  // An empty line needs an item to exist. Two breaks in a row come here with newLine still set,
  // and the second adds an empty text item that holds the line between them.
  if (ds.paraStart < 0 || ds.newLine) {
    auto item = CreateItemByStyleNo(0, ds.doc);
    item->StyleNo = TextStyleFor(S().c, false);
    item->ItemFlags |= rvifUnicode;
    item->Tag = TagFor({});
    AppendToTarget({}, std::move(item));
  }
  // Only a flag: the next item appended starts the new line. If the paragraph ends first,
  // EndParagraph adds an empty item for an explicit mark.
  Target().newLine = true;
}

void Reader::AddTab() {
  FlushRun();
  auto item = CreateItemByStyleNo(-12, &TargetDoc());
  // The style number already tells the kind of item, so the font of the tab is kept in
  // TextStyleNo. The cast relies on -12 creating a TRVTabItemInfo.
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
  // A picture inside a link uses another item kind, -10 instead of -3, and carries the target in
  // its tag.
  auto item = CreateItemByStyleNo(link ? -10 : -3, &TargetDoc());
  auto* g = static_cast<TRVGraphicItemInfo*>(item.get());
  if (cls != kClasses.end() && !p.data.empty()) {
    g->Image.ClassName = cls->second;
    // A dib lacks the file header that a BMP file starts with; the other kinds are stored byte for
    // byte.
    g->Image.Data = p.kind == "dib" ? DibToBmp(p.data) : p.data;
  } else {
    // What cannot be drawn shows as the invalid-picture image.
    g->Image = sheet_->InvalidPicture;
  }
  g->HasImage = true;
  // Turns a goal size in twips into scaled pixels: 3000 twips at 50 percent are 200 * 50 / 100 =
  // 100. The scale is held to 1 to 1000 and the result to 10000. The work is done in 64 bits
  // because a large goal times the scale would overflow 32. Both calls pass 0 as the natural size,
  // so a picture without a goal gets size 0.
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
  // The end of a cell implies a table, so level 0 counts as 1 and opens one if need be.
  SyncTableLevel(std::max(level, 1));
  if (tables_.empty()) return;
  // The end of a cell also ends its last paragraph, which takes the formatting in force now, as at
  // a paragraph mark.
  if (Target().paraStart >= 0) EndParagraph(true);
  tables_.back()->EndCell(TextStyleFor(S().c, false), ParaStyleFor(S().p), TagFor({}));
}

void Reader::EndRow(int level) {
  FlushRun();
  SyncTableLevel(std::max(level, 1));
  if (tables_.empty()) return;
  // Text after the last \cell, its paragraph ended or not, is the row's last cell.
  if (Target().paraStart >= 0 || Target().doc->CountItems() > 0) EndCell(int(tables_.size()));
  size_t k = tables_.size() - 1;
  // rowDefs_ is indexed by nesting depth, the outermost table at 0. A level without a definition
  // gets an empty one.
  RowDef def = k < rowDefs_.size() ? rowDefs_[k] : RowDef();
  tables_.back()->EndRow(def, [this](int i) { return ColorOf(i, clNone); },
                         [this](int i) { return ColorOf(i, clWindowText); });
}

void Reader::CloseTable() {
  // Cells after the last \row (a truncated table) make a last row.
  if (tables_.back()->HasOpenCell()) EndRow(int(tables_.size()));
  // Taken off the stack before Target is asked for, so that the finished table lands in the
  // document around it.
  std::unique_ptr<TableBuilder> t = std::move(tables_.back());
  tables_.pop_back();
  std::unique_ptr<TRVTableItemInfo> table = t->Finish();
  // A builder with nothing to deliver returns null, and the surrounding paragraph is then left
  // open.
  if (!table) return;
  DocState& ds = Target();
  // A table stands as a paragraph of its own. The text before it is closed without a mark, which
  // adds no empty paragraph.
  if (ds.paraStart >= 0) EndParagraph(false);
  table->ParaNo = 0;
  table->Tag = TagFor({});
  // A waiting page break is used up by the table, just as by the first item of a paragraph.
  if (ds.pageBreak) table->SetPageBreak(true);
  ds.pageBreak = false;
  ds.doc->AppendItem({}, std::move(table));
  ds.paraStart = -1;
  ds.newLine = false;
}

// ---------------------------------------------------------------- notes

void Reader::StartNote() {
  // Text read so far belongs before the note, in the outer document. Both flushes must happen
  // before the frame is pushed and the target changes; bytes go first because they decode into
  // run_.
  FlushBytes();
  FlushRun();
  NoteFrame f;
  f.item = CreateItemByStyleNo(-203, &TargetDoc());
  auto* note = static_cast<TCustomRVNoteItemInfo*>(f.item.get());
  // Whatever a new note's document starts with is removed, so that a count of 0 in EndNote means
  // no text was read.
  note->Document()->DropItems(0, note->Document()->CountItems());
  f.state = DocState{note->Document()};
  f.depth = stack_.size();
  // The open tables and row definitions are set aside, so table levels inside the note start again
  // from zero. EndNote puts them back.
  f.outerTables = std::move(tables_);
  tables_.clear();
  f.outerRowDefs = std::move(rowDefs_);
  rowDefs_.clear();
  notes_.push_back(std::move(f));
  // The note's text is a story of its own: its paragraphs stand in no table
  // until they say so.
  S().p.intbl = false;
  S().p.itap = 0;
}

// Runs as the note's group closes, after its state has gone.
void Reader::EndNote() {
  // The frame is removed and the outer tables restored first, so that AppendToTarget places the
  // note where its group stood. Nothing here flushes run_: the note's own text has to be flushed
  // before this runs.
  NoteFrame f = std::move(notes_.back());
  notes_.pop_back();
  tables_ = std::move(f.outerTables);
  rowDefs_ = std::move(f.outerRowDefs);
  auto* note = static_cast<TCustomRVNoteItemInfo*>(f.item.get());
  // An empty note still gets one empty text item. It is added directly, with its own paragraph
  // style, since the target is already the outer document.
  if (note->Document()->CountItems() == 0) {
    auto item = CreateItemByStyleNo(0, note->Document());
    item->StyleNo = TextStyleFor(CharFmt(), false);
    item->ItemFlags |= rvifUnicode;
    item->Tag = TagFor({});
    item->ParaNo = ParaStyleFor(ParaFormat());
    note->Document()->AppendItem({}, std::move(item));
  }
  // The number shows where the note stands, raised.
  CharFmt raised = S().c;
  raised.vpos = 2;
  note->TextStyleNo = TextStyleFor(raised, false);
  f.item->Tag = TagFor({});
  AppendToTarget({}, std::move(f.item));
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
        // Two hexadecimal digits make a byte: "4" then "D" gives 4 * 16 + 13 = 77. The first digit
        // waits in pendingNibble, -1 when none does, because a pair can be split between tokens.
        // Other characters are passed over.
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
          // The semicolon ends an entry, and its name may have come in several pieces. Only an
          // entry announced through fontPending_ is stored, and none once the table holds 4096.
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
          // An entry without any component is the automatic colour, kept as clNone so that ColorOf
          // can replace it. Otherwise a missing component counts as 0. Red sits in the low byte:
          // red 255, green 128, blue 0 gives 0x80FF.
          bool automatic = red_ < 0 && green_ < 0 && blue_ < 0;
          colors_.push_back(automatic ? clNone
                                      : TColor(std::max(red_, 0) | std::max(green_, 0) << 8 |
                                               std::max(blue_, 0) << 16));
          // Back to "not given" for the next entry, which would otherwise inherit these
          // components.
          red_ = green_ = blue_ = -1;
        }
      break;
    case Dest::StyleEntry:
      for (char ch : text)
        if (ch != ';' && entryName_.size() < 256) entryName_ += ch;
      break;
    case Dest::Normal:
      // Opens or closes tables until the target fits the paragraph, before its text is stored. A
      // paragraph outside tables asks for level 0 and closes them all; intbl with itap 0 means
      // level 1.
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
  // Text outside the outermost group is thereby dropped.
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
        // While overflow_ is above 0 the reader is inside groups nested too deeply: their content
        // is ignored, but braces are still handled above so that the nesting stays in step.
        if (overflow_ > 0) break;
        if (!sawHeader && t.name == "rtf") sawHeader = true;
        if (t.name != "u") FlushBytes();
        Word(t);
        break;
      case TokenKind::Symbol:
        if (overflow_ > 0) break;
        // An escaped backslash or brace is ordinary text, so it does not break up a batch of
        // waiting bytes.
        if (t.symbol != '\\' && t.symbol != '{' && t.symbol != '}') FlushBytes();
        Symbol(t.symbol);
        break;
      case TokenKind::HexByte: {
        if (overflow_ > 0) break;
        char b = char(t.param);
        // Picture data is made of plain digits. Passing the byte on would let \'41, the letter A,
        // count as a hexadecimal digit.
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
        // Raw bytes go straight into the picture, past the digit pairing in Text.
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
  // The groups beyond the limit are written off first, as the loop below works down stack_ alone.
  overflow_ = 0;
  while (stack_.size() > 1) GroupClose();
  FlushBytes();
  // The last run must reach its cell before the tables close around it.
  FlushRun();
  while (!tables_.empty()) CloseTable();
  // Closed without a mark, so a document that ends in mid-paragraph gains no empty item and keeps
  // the style it has.
  if (root_.paraStart >= 0) EndParagraph(false);
  return sawHeader && closed;
}


}  // namespace detail

bool LooksLikeRTF(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  // After the loop i is at most the size, which substr accepts; shorter input gives a shorter
  // piece and compares unequal.
  return bytes.substr(i, 5) == "{\\rtf";
}

bool ReadRTF(std::string_view bytes, rvf::TCustomRVData& doc, uint32_t* warnings) {
  detail::Reader reader(bytes, doc);
  const bool ok = reader.Run();
  // Set for a failed read too, since what was read stays in the document.
  if (warnings) *warnings = reader.Warnings();
  return ok;
}

bool LoadRTFStream(std::string_view bytes, rvf::TCustomRichText& rich, uint32_t* warnings) {
  // The old content goes before the input is looked at, so after a false result the control shows
  // whatever could be read, not its former document.
  rich.RVData().Clear();
  return ReadRTF(bytes, rich.RVData(), warnings);
}

}  // namespace rtf
