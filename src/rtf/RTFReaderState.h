// The RTF reader's state, shared by its files: the group stack of
// formatting states, the tables and notes being filled, and the steps that
// write items. RTFReader.cpp holds text, styles and items; RTFControls.cpp
// the groups, destinations and control words.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtf/RTFReader.h"
#include "rtf/RTFTable.h"
#include "rtf/RTFTokens.h"
#include "rvf/CRVData.h"
#include "rvf/RVItem.h"

namespace rtf::detail {

using namespace rvf;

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

// The Unicode character for a byte of a symbol font, or 0 to read it as
// Windows-1252.
char16_t SymbolGlyph(unsigned char b);
// The target of a HYPERLINK field instruction: its first argument, or
// "#" and the bookmark of a \l switch; empty for other fields.
std::string HyperlinkTarget(std::string_view inst);
// A BMP file around a device-independent bitmap's bytes.
std::string DibToBmp(const std::string& dib);

class Reader {
 public:
  Reader(std::string_view bytes, TCustomRVData& doc) : tokens_(bytes), root_{&doc} {
    sheet_ = doc.StyleSheetOf();
    tagsAreStrings_ = doc.TagsArePChars();
    tables_.reserve(8);
  }

  bool Run();
  // TRTFReadWarning bits.
  uint32_t Warnings() const { return warnings_; }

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
  uint32_t warnings_ = 0;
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
  // Paragraph styles (false, \sN) and character styles (true, \csN).
  std::map<std::pair<bool, int>, StyleDef> styles_;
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
    // The tables open around the note and their row definitions, which the
    // note's own tables must not overwrite.
    std::vector<std::unique_ptr<TableBuilder>> outerTables;
    std::vector<RowDef> outerRowDefs;
  };
  std::vector<NoteFrame> notes_;
  void StartNote();
  void EndNote();
  // The documents around the tables of the text being read: the root and,
  // in a note's text, every note and table around it. The document being
  // filled lies as deep as this plus the open tables.
  int OuterDepth() const;
  // Row definitions per nesting level (index 0 for level 1) of the text
  // being read.
  std::vector<RowDef> rowDefs_;
  int borderSide_ = -1;      // 0 top, 1 left, 2 bottom, 3 right, 4 all
  bool borderOfCell_ = false;

  // Styles by a key of what they look like, looked up by its hash.
  std::unordered_map<std::string, int> textStyleCache_, paraStyleCache_;
  bool sheetParaStylesKeyed_ = false;
  CharFmt lastTextFmt_;
  bool lastTextJump_ = false;
  int lastTextStyle_ = -1;
  ParaFormat lastParaFmt_;
  int lastParaStyle_ = -1;
};

}  // namespace rtf::detail
