// The style sheet: text, paragraph and list styles that items name by number,
// their defaults, reading them from a style section, and merging read styles
// into the sheet with a number mapping.
//
// A style section's data is one collection in the component stream (see
// RVFComponentStream.h): code 14, then per style [order] 1, its properties
// (dotted names for sub-objects: "Border.Width",
// "Background.BorderOffsets.Left"; "Tabs" and "Levels" are nested
// collections), 0; then a final 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvf/RVFComponentStream.h"

namespace rvf {

using TColor = int32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clWindowText = int32_t(0x80000008);
inline constexpr TColor clWindow = int32_t(0x80000005);
inline constexpr TColor clHighlight = int32_t(0x8000000D);
inline constexpr TColor clHighlightText = int32_t(0x8000000E);
inline constexpr TColor clBtnFace = int32_t(0x8000000F);
inline constexpr TColor clBtnShadow = int32_t(0x80000010);
inline constexpr int kDefaultCharset = 1;

enum TRVBiDiMode : uint8_t { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };

// Font style bits.
inline constexpr uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
// StyleEx bits.
inline constexpr uint8_t rvfsOverline = 1, rvfsAllCaps = 2;
// Protection bits (TRVProtectOption order).
inline constexpr uint16_t rvprStyleProtect = 1 << 0, rvprStyleSplitProtect = 1 << 1,
                          rvprModifyProtect = 1 << 2, rvprDeleteProtect = 1 << 3,
                          rvprConcateProtect = 1 << 4, rvprRVFInsertProtect = 1 << 5,
                          rvprDoNotAutoSwitch = 1 << 6;
// Text options.
inline constexpr uint8_t rvteoHTMLCode = 1, rvteoRTFCode = 2;
// Paragraph options (TRVParaOption order).
inline constexpr uint8_t rvpaoNoWrap = 1, rvpaoReadOnly = 2, rvpaoStyleProtect = 4,
                         rvpaoDoNotWantReturns = 8, rvpaoKeepLinesTogether = 16,
                         rvpaoKeepWithNext = 32, rvpaoWidowOrphanControl = 64;
enum TRVAlignment : uint8_t { rvaLeft, rvaRight, rvaCenter, rvaJustify };
enum TRVLineSpacingType : uint8_t { rvlsPercent, rvlsSpaceBetween };
enum TRVBorderStyle : uint8_t { rvbNone, rvbSingle, rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside };
enum TRVListType : uint8_t {
  rvlstBullet, rvlstPicture, rvlstImageList, rvlstDecimal, rvlstLowerAlpha, rvlstUpperAlpha,
  rvlstLowerRoman, rvlstUpperRoman, rvlstImageListCounter, rvlstUnicodeBullet
};
inline constexpr uint8_t rvloContinuous = 1, rvloLevelReset = 2, rvloLegalStyleNumbering = 4;
enum TRVFReaderStyleMode : uint8_t { rvf_sIgnore, rvf_sInsertMap, rvf_sInsertMerge };
enum TRVSelectionMode : uint8_t { rvsmChar, rvsmWord, rvsmParagraph };
enum TRVSelectionStyle : uint8_t { rvssItems, rvssLines };
enum TRVFieldHighlightType : uint8_t { rvfhNever, rvfhCurrent, rvfhAlways };

// Properties a text style can be compared by (bit = ordinal).
enum TRVFontInfoProperty : uint8_t {
  rvfiFontName, rvfiSize, rvfiCharset, rvfiUnicode, rvfiBold, rvfiItalic, rvfiUnderline,
  rvfiStrikeout, rvfiOverline, rvfiAllCaps, rvfiSubSuperScriptType, rvfiVShift, rvfiColor,
  rvfiBackColor, rvfiJump, rvfiHoverBackColor, rvfiHoverColor, rvfiHoverUnderline, rvfiJumpCursor,
  rvfiNextStyleNo, rvfiProtection, rvfiCharScale, rvfiBaseStyleNo, rvfiBiDiMode, rvfiCharSpacing,
  rvfiHTMLCode, rvfiRTFCode, rvfiCustom
};
// Properties a paragraph style can be compared by (bit = ordinal).
enum TRVParaInfoProperty : uint8_t {
  rvpiFirstIndent, rvpiLeftIndent, rvpiRightIndent, rvpiSpaceBefore, rvpiSpaceAfter, rvpiAlignment,
  rvpiNextParaNo, rvpiDefStyleNo, rvpiLineSpacing, rvpiLineSpacingType, rvpiBackground_Color,
  rvpiBackground_BO_Left, rvpiBackground_BO_Top, rvpiBackground_BO_Right, rvpiBackground_BO_Bottom,
  rvpiBorder_Color, rvpiBorder_Style, rvpiBorder_Width, rvpiBorder_InternalWidth, rvpiBorder_BO_Left,
  rvpiBorder_BO_Top, rvpiBorder_BO_Right, rvpiBorder_BO_Bottom, rvpiBorder_Vis_Left, rvpiBorder_Vis_Top,
  rvpiBorder_Vis_Right, rvpiBorder_Vis_Bottom, rvpiNoWrap, rvpiReadOnly, rvpiStyleProtect,
  rvpiDoNotWantReturns, rvpiKeepLinesTogether, rvpiKeepWithNext, rvpiTabs, rvpiBiDiMode, rvpiCustom
};
inline constexpr uint64_t PropBit(int p) { return uint64_t(1) << p; }
inline constexpr uint64_t kAllFontInfoProperties = PropBit(rvfiCustom + 1) - 1;
inline constexpr uint64_t kAllParaInfoProperties = PropBit(rvpiCustom + 1) - 1;

struct TRVRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRVRect&) const = default;
};
struct TRVBooleanRect {
  bool Left = true, Top = true, Right = true, Bottom = true;
  bool operator==(const TRVBooleanRect&) const = default;
};

struct TCustomRVInfo {
  int32_t BaseStyleNo = -1;
  std::string StyleName;
  bool Standard = true;
  int32_t StyleTemplateId = -1;
};

struct TFontInfo : TCustomRVInfo {
  TFontInfo() { StyleName = "Font Style"; }
  int32_t Charset = kDefaultCharset;
  std::string FontName = "Arial";
  int32_t Size = 10;
  uint8_t Style = 0;
  int32_t VShift = 0;
  TColor Color = clWindowText;
  TColor BackColor = clNone;
  TColor HoverBackColor = clNone;
  TColor HoverColor = clNone;
  uint8_t HoverEffects = 0;  // bit 0: rvheUnderline
  uint8_t StyleEx = 0;
  bool Jump = false;
  int32_t JumpCursor = 101;
  int32_t CharScale = 100;
  int32_t CharSpacing = 0;
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  uint8_t SubSuperScriptType = 0;
  uint16_t Protection = 0;
  uint8_t Options = 0;
  int32_t NextStyleNo = -1;
  bool Unicode = false;
  uint32_t ModifiedProperties = 0;
};

struct TRVBorder {
  int32_t Width = 1, InternalWidth = 1;
  TColor Color = clWindowText;
  TRVBorderStyle Style = rvbNone;
  TRVBooleanRect VisibleBorders;
  TRVRect BorderOffsets;
};

struct TRVBackgroundRect {
  TColor Color = clNone;
  TRVRect BorderOffsets;
};

struct TRVTabInfo {
  uint8_t Align = 0;
  int32_t Position = 0;
  std::string Leader;
};

struct TParaInfo : TCustomRVInfo {
  TParaInfo() { StyleName = "Paragraph Style"; }
  int32_t FirstIndent = 0, LeftIndent = 0, RightIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
  TRVAlignment Alignment = rvaLeft;
  TRVBorder Border;
  TRVBackgroundRect Background;
  int32_t LineSpacing = 100;
  TRVLineSpacingType LineSpacingType = rvlsPercent;
  uint8_t Options = 0;
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  std::vector<TRVTabInfo> Tabs;
  int32_t NextParaNo = -1;
  int32_t DefStyleNo = -1;
  uint32_t ModifiedProperties1 = 0, ModifiedProperties2 = 0;
};

// A picture kept as bytes with the class name that wrote it.
struct RVPicture {
  std::string ClassName;
  std::string Data;
  int32_t Width = 0, Height = 0;  // when known
  bool Empty() const { return ClassName.empty() && Data.empty(); }
  bool operator==(const RVPicture&) const = default;
};

struct TRVMarkerFont {
  std::string Name = "Arial";
  int32_t Height = -11;  // 8 points at 96 pixels per inch
  TColor Color = clWindowText;
  int32_t Charset = kDefaultCharset;
  uint8_t Style = 0;
  bool IsDefault() const {
    return Name == "Arial" && Height == -11 && Color == clWindowText &&
           Charset == kDefaultCharset && Style == 0;
  }
};

struct TRVListLevel {
  TRVListType ListType = rvlstBullet;
  int32_t StartFrom = 1;
  int32_t ImageList = -1;  // the image list's number (its tag); -1 none
  int32_t ImageIndex = 0;
  std::string FormatString = "\xB7";
  std::u16string FormatStringW;
  int32_t LeftIndent = 0, FirstIndent = 10, MarkerIndent = 0;
  uint8_t MarkerAlignment = 0;
  RVPicture Picture;
  bool HasFont = false;
  TRVMarkerFont Font;
  uint8_t Options = rvloContinuous | rvloLevelReset;
};

struct TRVListInfo : TCustomRVInfo {
  TRVListInfo() { StyleName = "List Style"; }
  std::vector<TRVListLevel> Levels;
  bool OneLevelPreview = false;
  // The list's id; 0 until first needed (ListId draws it).
  mutable int32_t LstID = 0;
  // The id, drawn at random from 1 to 2147483646 the first time it is 0.
  int32_t ListId() const;
};

// A collection whose getter never fails: an index outside it gives a
// substitute style (white on red text; a red-bordered paragraph).
template <class T>
class TRVInfos {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const T& operator[](int i) const {
    if (i >= 0 && i < Count()) return items_[size_t(i)];
    return Invalid();
  }
  T& operator[](int i) {
    if (i >= 0 && i < Count()) return items_[size_t(i)];
    return const_cast<T&>(Invalid());
  }
  T& Add(T item = T()) { items_.push_back(std::move(item)); return items_.back(); }
  void Clear() { items_.clear(); }
  std::vector<T>& Items() { return items_; }
  const std::vector<T>& Items() const { return items_; }
  // The substitute style, made once from a copy of style 0.
  const T& Invalid() const;

 private:
  std::vector<T> items_;
  mutable std::unique_ptr<T> invalid_;
};

using TFontInfos = TRVInfos<TFontInfo>;
using TParaInfos = TRVInfos<TParaInfo>;
using TRVListInfos = TRVInfos<TRVListInfo>;

// Whether two styles agree in every property of `mask` (TRVFontInfoProperty
// or TRVParaInfoProperty bits; the custom bit compares nothing). Font names
// compare ignoring case.
bool SameInProperties(const TFontInfo& a, const TFontInfo& b, uint64_t mask);
bool SameInProperties(const TParaInfo& a, const TParaInfo& b, uint64_t mask);
// Equal in every property but those of `ignored`.
inline bool SameStyleExcept(const TFontInfo& a, const TFontInfo& b, uint64_t ignored) {
  return SameInProperties(a, b, kAllFontInfoProperties & ~ignored);
}
inline bool SameStyleExcept(const TParaInfo& a, const TParaInfo& b, uint64_t ignored) {
  return SameInProperties(a, b, kAllParaInfoProperties & ~ignored);
}
// Copies the properties of `mask` (TRVFontInfoProperty or
// TRVParaInfoProperty bits) from `from` to `to`; the others stay.
void CopyProperties(TFontInfo& to, const TFontInfo& from, uint64_t mask);
void CopyProperties(TParaInfo& to, const TParaInfo& from, uint64_t mask);

// The five properties a text style shares with a font of the platform.
struct TRVFont {
  std::string Name = "Arial";
  int32_t Size = 10;
  TColor Color = clWindowText;
  uint8_t Style = 0;
  int32_t Charset = kDefaultCharset;
  bool operator==(const TRVFont&) const = default;
};
// The style takes the font's name, size, colour, style and charset; FontOf
// gives them back as a font.
void AssignFont(TFontInfo& style, const TRVFont& font);
TRVFont FontOf(const TFontInfo& style);

// The first style, `baseStyle` tried first, that equals `style` in the
// properties of `mask`; -1 when none.
int FirstMatching(const TFontInfos& styles, int baseStyle, const TFontInfo& style, uint64_t mask);
int FirstMatching(const TParaInfos& styles, int baseStyle, const TParaInfo& style, uint64_t mask);
// `baseStyle` when it has `charset` and is not Unicode; else the first other
// style with that charset, not Unicode, equal to `baseStyle` but for the
// charset and Unicode; -1 when none.
int CharsetVariant(const TFontInfos& styles, int baseStyle, int32_t charset);

class TRVStyleTemplateCollection;

class TRVStyle {
 public:
  TRVStyle();
  ~TRVStyle();
  TRVStyle(TRVStyle&&) noexcept;
  TRVStyle& operator=(TRVStyle&&) noexcept;

  // The style templates (see RVStyleTemplates.h), made when first asked for.
  TRVStyleTemplateCollection& StyleTemplates();

  // The component's name (a window names its style sheet); RVF style
  // sections carry it on their first line.
  std::string Name;
  TFontInfos TextStyles;
  TParaInfos ParaStyles;
  TRVListInfos ListStyles;
  int32_t SpacesInTab = 0;
  int32_t DefTabWidth = 48;
  int32_t JumpCursor = 101;
  int32_t LineSelectCursor = 106;
  bool FullRedraw = false;
  bool UseSound = true;
  TColor Color = clWindow;
  // How the view draws: hover, current item, selection, checkpoints, page
  // breaks, spelling marks and fields.
  TColor HoverColor = clNone, CurrentItemColor = clNone;
  TColor SelColor = clHighlight, InactiveSelColor = clHighlight;
  TColor SelTextColor = clHighlightText, InactiveSelTextColor = clHighlightText;
  TColor CheckpointColor = 0x008000;    // clGreen
  TColor CheckpointEvColor = 0x00FF00;  // clLime
  TColor PageBreakColor = clBtnShadow, SoftPageBreakColor = clBtnFace;
  TColor LiveSpellingColor = 0x0000FF;
  TRVSelectionMode SelectionMode = rvsmWord;
  TRVSelectionStyle SelectionStyle = rvssItems;
  TColor FieldHighlightColor = clBtnFace;
  TRVFieldHighlightType FieldHighlightType = rvfhCurrent;
  int32_t DefUnicodeStyle = -1;
  int32_t DefCodePage = 0;  // 0: the system's ANSI code page (1252 here)
  uint8_t FootnoteNumbering = 0;
  uint8_t EndnoteNumbering = 3;
  bool FootnotePageReset = true;
  RVPicture InvalidPicture;  // a small bitmap with a red cross

  void DefaultTextStyles();
  void DefaultParaStyles();

 private:
  std::unique_ptr<TRVStyleTemplateCollection> templates_;
};

// Caps on what a section may carry. A section inserted into a document
// merges its styles with the sheet's, each read style compared with every
// sheet style: it merges its first kMaxStylesMerged styles and leaves the
// rest out (a loaded section replaces the sheet and keeps all it holds,
// which the section's bytes bound). More tabs or levels make that property
// an absorbed error.
inline constexpr int kMaxStylesMerged = 4096;
inline constexpr int kMaxTabs = 256;
inline constexpr int kMaxListLevels = 64;

// Reading a style section's collection into a temporary collection. Each
// property that cannot be applied calls `onError` and is skipped; a stream
// that breaks the grammar throws EReadError.
using StyleErrorHook = void (*)(void* context);
void ReadFontInfos(const CSValue& collection, TFontInfos& out, StyleErrorHook hook, void* ctx);
void ReadParaInfos(const CSValue& collection, TParaInfos& out, StyleErrorHook hook, void* ctx);
void ReadListInfos(const CSValue& collection, TRVListInfos& out, StyleErrorHook hook, void* ctx);

// Writing collections the way the section reader expects them (defaults left out).
void WriteFontInfos(CSWriter& w, const TFontInfos& styles);
void WriteParaInfos(CSWriter& w, const TParaInfos& styles);
void WriteListInfos(CSWriter& w, const TRVListInfos& styles);

// Equality of two styles: every property that makes what they show and do,
// with, unless `ignoreReferences`, their references to other styles
// (BaseStyleNo; NextStyleNo; NextParaNo and DefStyleNo), and, unless
// `ignoreId`, the style template they follow (and a list's id). Style names
// and the Standard flag are not compared.
bool SameStyle(const TFontInfo& a, const TFontInfo& b, bool ignoreReferences, bool ignoreId);
bool SameStyle(const TParaInfo& a, const TParaInfo& b, bool ignoreReferences, bool ignoreId);
bool SameStyle(const TRVListInfo& a, const TRVListInfo& b, bool ignoreReferences, bool ignoreId);

// Equality used by merging; `mapping` maps read numbers to sheet numbers.
bool SameStyleMapped(const TFontInfo& read, const TFontInfo& sheet, std::vector<int>& mapping);
bool SameStyleMapped(const TParaInfo& read, const TParaInfo& sheet, std::vector<int>& mapping);
bool SameStyleMapped(const TRVListInfo& read, const TRVListInfo& sheet, std::vector<int>& mapping);

// Likeness of a read style R against a sheet style S.
int64_t StyleLikeness(const TFontInfo& sheet, const TFontInfo& read);
int64_t StyleLikeness(const TParaInfo& sheet, const TParaInfo& read);
int64_t StyleLikeness(const TRVListInfo& sheet, const TRVListInfo& read);

// Merges `source` into `target`, filling `mapping` (index = source number,
// value = target number). MapOnly: map to the most alike style, add nothing.
void MergeWithMapping(TFontInfos& target, const TFontInfos& source, bool mapOnly,
                      std::vector<int>& mapping);
void MergeWithMapping(TParaInfos& target, const TParaInfos& source, bool mapOnly,
                      std::vector<int>& mapping, const std::vector<int>* textMapping);
void MergeWithMapping(TRVListInfos& target, const TRVListInfos& source, bool mapOnly,
                      std::vector<int>& mapping);

}  // namespace rvf
