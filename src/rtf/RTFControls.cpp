// The RTF reader's groups, destinations and control words.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "rtf/RTFReaderState.h"

namespace rtf::detail {

// ---------------------------------------------------------------- groups

bool Reader::Destination(std::string_view n) {
  // Destinations whose content is dropped. The method returns true when the word is used up as a
  // destination; on false, Word goes on to try it as formatting or, after a star, skips the whole
  // group.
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
  // Word clamps components to 0..255, so -1 can only mean that a component has not been given yet.
  if (n == "colortbl") { s.dest = Dest::ColorTable; colors_.clear(); red_ = green_ = blue_ = -1; return true; }
  if (n == "stylesheet") { s.dest = Dest::StyleSheet; return true; }
  if (n == "pict") {
    s.dest = Dest::Pict;
    pict_ = PictDef();
    // Groups inside the picture inherit its destination; this flag lets GroupClose finish the
    // picture just once, at its outermost group.
    pictOpen_ = true;
    return true;
  }
  if (n == "fldinst") { s.dest = Dest::FieldInst; return true; }
  if (n == "footnote") {
    if (s.dest != Dest::Normal) {
      s.dest = Dest::Skip;
    } else if (OuterDepth() + int(tables_.size()) >= TCustomRVData::kMaxNesting) {
      // The note's text would lie deeper than the model reads back.
      warnings_ |= rtfwNestingTooDeep;
      s.dest = Dest::Skip;
    } else {
      StartNote();
    }
    return true;
  }
  if (n == "fldrslt") {
    s.dest = Dest::Normal;
    // The instruction has to be read before the result, since the link is taken from it here. The
    // link sits in the group state, so it ends with the result group.
    if (s.field >= 0) {
      std::string target = HyperlinkTarget(fields_[size_t(s.field)]);
      if (!target.empty()) s.link = target;
    }
    return true;
  }
  if (n == "field") {
    // Past the limit the word is still used up but makes no new entry. The state holds an index,
    // not a pointer, because the vector may move as it grows.
    if (fields_.size() < 100000) {
      fields_.emplace_back();
      s.field = int(fields_.size()) - 1;
    }
    return true;
  }
  // These groups are transparent: what they hold is read as part of the surrounding text. Naming
  // them here also keeps their starred forms from being skipped as unknown.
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
    // What a skipped destination holds is not shown anyway; elsewhere the
    // document loses the groups' content.
    if (overflow_ == 0 && S().dest != Dest::Skip) warnings_ |= rtfwGroupsTooDeep;
    // Groups past the limit are counted, not pushed, so their closing braces still match. With two
    // counted, the next two closing braces bring the count to 0 and the third pops a real group.
    ++overflow_;
    return;
  }
  // The new group starts as a copy of its parent, and popping it restores the parent's formatting.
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
    // An entry that gives no number of its own is stored as paragraph style 0.
    entryNo_ = 0;
    entryIsPara_ = true;
    entryName_.clear();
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
  // Only the outermost picture group has a parent with another destination, so inner groups close
  // without adding a picture.
  if (s.dest == Dest::Pict && pictOpen_ && parent.dest != Dest::Pict) {
    pictOpen_ = false;
    // From here on s refers to a removed element; S() now gives the surrounding group.
    stack_.pop_back();
    // The picture takes the formatting of the group around it.
    if (S().dest == Dest::Normal) {
      // The table level is 0 outside tables; a table paragraph with no level of its own counts as
      // 1. Other places in this reader use the same expression.
      SyncTableLevel(S().p.intbl ? std::max(S().p.itap, 1) : 0);
      AddPicture(pict_);
    }
    pict_ = PictDef();
    return;
  }
  // Only the entry's own group has the style sheet as parent, so groups inside an entry store
  // nothing. The key pairs the kind with the number, which keeps \s1 and \cs1 apart; a number of
  // -1 marks an entry to drop.
  if (s.dest == Dest::StyleEntry && parent.dest == Dest::StyleSheet && entryNo_ >= 0 && styles_.size() < 4096)
    styles_[{!entryIsPara_, entryNo_}] = {s.c, s.p, entryIsPara_};
  // The depth recorded for the note identifies its own group among those nested in it. Its run,
  // tables and last paragraph are finished while the note still receives text; only then is it
  // ended.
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
  // The last font has no following \f to store it, so the end of the group does.
  if (s.dest == Dest::FontTable && fontPending_) {
    if (fonts_.size() < 4096) fonts_[fontNo_] = {fontName_, fontCharset_};
    fontPending_ = false;
  }
  stack_.pop_back();
}

// Gives the index into rowDefs_ by table depth, with 0 for the outermost table. Inside nested row
// properties three open tables give 2, and fewer than two still give 1.
size_t Reader::RowDefIndex() {
  // Nested rows are defined after their cells, while their table is open.
  return S().nestProps ? std::max<size_t>(tables_.size(), 2) - 1 : 0;
}

// Returns null while no side is selected, so stray border words have no effect. Cell borders go to
// the pending cell, the one whose \cellx has not come yet.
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
  // Handled before the fallback count, so a star does not use up one of the characters to skip.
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
    // Here and below, pending bytes are flushed before a character is added directly, or the two
    // would change places.
    case '~': FlushBytes(); AddUnit(0x00A0); break;
    case '_': FlushBytes(); AddUnit(0x2011); break;
    case '-': break;  // an optional hyphen shows only at a line end
    // A backslash before a line break acts like \par.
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

// Tries the word in stages: skipped and starred groups, fallback skipping, destinations, tables
// and pictures by destination, then formatting, row definitions and breaks. The first match uses
// the word up, and an unknown word falls through without effect.
void Reader::Word(const Token& t) {
  GroupState& s = S();
  std::string_view w = t.name;
  int32_t p = t.param;
  // A switch without a parameter turns on: \b and \b1 give bold, \b0 ends it.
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
      // Several fonts may share one group, so a new number first stores the font before it.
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
    // These kinds of style are not kept: GroupClose drops an entry numbered -1. Other words of an
    // entry run on into the formatting below and collect in its own group state.
    if (w == "ds" || w == "ts") { entryNo_ = -1; return; }
  }

  CharFmt& c = s.c;
  ParaFormat& pf = s.p;
  // Document.
  if (w == "ansicpg") { ansiCodePage_ = p > 0 ? p : 1252; return; }
  if (w == "deff") { defaultFont_ = p; return; }
  // Kept in the group state, so the count returns to its old value when the group closes.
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
  // Sizes are in half-points, so the default of 24 is 12 points.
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
    // A known style replaces the whole character format, so direct formatting has to follow it; an
    // unknown number changes nothing.
    auto it = styles_.find({true, p});
    if (it != styles_.end()) c = it->second.c;
    return;
  }
  // Paragraph formatting.
  if (w == "pard") {
    // This clears the table flag and level as well, so a table paragraph must state \intbl again
    // afterwards.
    pf = ParaFormat();
    borderSide_ = -1;
    return;
  }
  if (w == "s") {
    auto it = styles_.find({false, p});
    if (it != styles_.end()) {
      // Being in a table belongs to the paragraph, not to the style. Without saving these two, a
      // style word after \intbl would take the paragraph out of its table.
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
    // Level 0 takes the paragraph out of the table; any higher one puts it in, even without
    // \intbl.
    pf.intbl = pf.itap > 0;
    return;
  }
  if (w == "cbpat") { pf.shading = p; return; }
  // Sides 0 to 3 are top, left, bottom and right and index the border arrays; 4 means all four
  // sides of a paragraph. The choice holds for the border words that follow.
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
      // Styles come down to none (0), single (1) and double (2); thick, shadowed, dotted and
      // dashed lines all become 1. Width and colour words leave the style alone.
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
      // Row words may come without a \trowd before them, so the entry is made here if needed.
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
        // \cellx ends the description of a cell: \clcbpat2\cellx3000 stores a cell with background
        // 2 and right edge 3000. Past the limit the cell is not stored, but the pending one is
        // still reset so that nothing carries over to the next.
        if (int(r.cells.size()) < kMaxCellsInRow) {
          r.pending.right = std::clamp(p, -1000000, 1000000);
          r.cells.push_back(r.pending);
        }
        r.pending = CellDef();
        borderSide_ = -1;
      } else {
        // Borders of the row itself are not kept. Deselecting the side stops the border words that
        // follow from changing a cell or the paragraph.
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
    // The table level is settled before the paragraph ends, so that the paragraph goes to the
    // right cell or to the text outside.
    SyncTableLevel(pf.intbl ? std::max(pf.itap, 1) : 0);
    EndParagraph(true);
    return;
  }
  if (w == "page") {
    FlushBytes();
    SyncTableLevel(pf.intbl ? std::max(pf.itap, 1) : 0);
    // Only a paragraph already begun is ended, so \page straight after \par adds no empty one. The
    // break is flagged after that, and so falls behind the text read so far.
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
  // Nested cells take their level from the paragraph: level 3 ends a cell at 3, and a missing or
  // lower one counts as 2.
  if (w == "nestcell") { FlushBytes(); EndCell(std::max(pf.itap, 2)); return; }
  if (w == "row") { FlushBytes(); EndRow(1); return; }
  if (w == "nestrow") {
    FlushBytes();
    // The level comes from the tables open now, not from the paragraph: three open tables end a
    // row at level 3, fewer than two at 2.
    EndRow(std::max(int(tables_.size()), 2));
    return;
  }
  // Zero means that the word names no special character, and then the word is ignored.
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

}  // namespace rtf::detail
