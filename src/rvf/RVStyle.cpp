// Style sheet defaults, style-section reading and writing, equality,
// likeness and merging; the section layout is in RVStyle.h.
#include "rvf/RVStyle.h"

#include <algorithm>
#include <random>

#include "base/cp1252.h"
#include "rvf/RVError.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVMapWht.h"
#include "rvf/RVStyleTemplates.h"

namespace rvf {

// Gives the look used for a text style number that does not exist. It is built on the first call
// as a copy of style 0, or of a default style when the list is empty, and kept in invalid_; later
// calls here return that same object, so the reference does not point into items_.
template <>
const TFontInfo& TRVInfos<TFontInfo>::Invalid() const {
  if (!invalid_) {
    invalid_ = std::make_unique<TFontInfo>(items_.empty() ? TFontInfo() : items_[0]);
    // White text on red: a TColor keeps red in its lowest byte, so 0x0000FF is pure red. The other
    // properties stay those of style 0, so the text keeps its size and font.
    invalid_->Color = 0xFFFFFF;
    invalid_->BackColor = 0x0000FF;
  }
  return *invalid_;
}

// Works as the text version does, with the marking done by a border instead of text colours, since
// a paragraph style has none of its own.
template <>
const TParaInfo& TRVInfos<TParaInfo>::Invalid() const {
  if (!invalid_) {
    invalid_ = std::make_unique<TParaInfo>(items_.empty() ? TParaInfo() : items_[0]);
    TParaInfo& p = *invalid_;
    // Small fixed spacing replaces whatever style 0 had, so large indents or gaps there do not
    // carry over to the marked paragraph.
    p.SpaceBefore = p.SpaceAfter = p.LeftIndent = p.RightIndent = 1;
    p.Border.Color = 0x0000FF;
    p.Border.Style = rvbSingle;
    p.Border.Width = 2;
    p.Border.BorderOffsets = {1, 1, 1, 1};
  }
  return *invalid_;
}

// List styles get no special marking: the result is a plain copy of style 0, or a default list
// style when there are none.
template <>
const TRVListInfo& TRVInfos<TRVListInfo>::Invalid() const {
  if (!invalid_) invalid_ = std::make_unique<TRVListInfo>(items_.empty() ? TRVListInfo() : items_[0]);
  return *invalid_;
}

namespace {
// The image shown in place of picture data that cannot be read: a 16 x 16
// bitmap, white with a red cross.
std::string InvalidPictureBitmap() {
  // A 24-bit row takes 16 * 3 = 48 bytes. Bitmap rows must be padded to a multiple of four, which
  // 48 already is, so no padding is written; another width would need it. The whole comes to 54 +
  // 48 * 16 = 822 bytes, where 54 is the 14-byte file header plus the 40-byte info header.
  const int w = 16, h = 16, row = w * 3, size = 54 + row * h;
  // Zero filling matters: header fields not set below, among them the compression field, must be
  // zero for an uncompressed bitmap.
  std::string b(size_t(size), '\0');
  // Writes the low n bytes of v, lowest first, as the bitmap format wants on any machine. The size
  // 822 is 0x336, so le(2, 822, 4) stores 36 03 00 00.
  auto le = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[size_t(at + i)] = char(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  le(2, uint32_t(size), 4);
  // Offset of the first pixel, right behind the two headers.
  le(10, 54, 4);
  le(14, 40, 4);
  le(18, w, 4);
  // A positive height means that rows are stored from the bottom up. The loop below ignores this
  // because the cross looks the same upside down: flipping y only swaps the two diagonals.
  le(22, h, 4);
  le(26, 1, 2);
  le(28, 24, 2);
  le(34, uint32_t(row * h), 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The two diagonals. In row 3 the red pixels are at columns 3 and 16 - 1 - 3 = 12.
      bool cross = x == y || x == w - 1 - y;
      size_t at = size_t(54 + y * row + x * 3);
      // Pixels are stored as blue, green, red. Red is full in both cases, so clearing the other
      // two gives red and leaving them full gives white.
      b[at] = cross ? '\0' : '\xFF';          // blue
      b[at + 1] = cross ? '\0' : '\xFF';      // green
      b[at + 2] = '\xFF';                       // red
    }
  return b;
}
}  // namespace

TRVStyle::TRVStyle() {
  // The picture's class name and size are set along with the data, and 16 x 16 must agree with the
  // dimensions in InvalidPictureBitmap.
  InvalidPicture = RVPicture{"TBitmap", InvalidPictureBitmap(), 16, 16};
  DefaultParaStyles();
  DefaultTextStyles();
}

// The destructor and the moves are defined in this source file, where RVStyleTemplates.h is
// included, so the full type behind templates_ is known when it has to be destroyed.
TRVStyle::~TRVStyle() = default;
TRVStyle::TRVStyle(TRVStyle&&) noexcept = default;
TRVStyle& TRVStyle::operator=(TRVStyle&&) noexcept = default;

// The template collection is made on first use, so a sheet that never asks for it carries none.
// The sheet owns it; callers get a reference, not ownership.
TRVStyleTemplateCollection& TRVStyle::StyleTemplates() {
  if (!templates_) templates_ = std::make_unique<TRVStyleTemplateCollection>();
  return *templates_;
}

// Throws away the present text styles and sets up six, numbered 0 to 5 in table order. Text refers
// to styles by number, so the order of the table is part of its meaning.
void TRVStyle::DefaultTextStyles() {
  TextStyles.Clear();
  struct Def { const char* name; uint8_t style; TColor color; bool jump; };
  const Def defs[] = {{"Normal text", 0, clWindowText, false},
                      {"Heading", fsBold, 0xFF0000, false},
                      {"Subheading", fsBold, 0x800000, false},
                      {"Keywords", fsItalic, 0x000080, false},
                      {"Jump 1", fsUnderline, 0x008000, true},
                      {"Jump 2", fsUnderline, 0x008000, true}};
  for (const auto& d : defs) {
    TFontInfo& f = TextStyles.Add();
    f.StyleName = d.name;
    f.Style = d.style;
    f.Color = d.color;
    f.Jump = d.jump;
    // Only the two jump styles take the sheet's JumpCursor; the value is copied now, so changing
    // the sheet's cursor afterwards does not alter these styles.
    if (d.jump) f.JumpCursor = JumpCursor;
  }
}

// Leaves two paragraph styles: number 0 with all defaults and number 1 centred. Earlier ones are
// discarded.
void TRVStyle::DefaultParaStyles() {
  ParaStyles.Clear();
  ParaStyles.Add();
  TParaInfo& c = ParaStyles.Add();
  c.StyleName = "Centered";
  c.Alignment = rvaCenter;
}

// ------------------------------------------------------------ names

namespace {

using Names = std::vector<std::string_view>;
// In these tables the position of a name is its value: the enum number for enum properties, the
// bit number for sets. Reading and writing both go through them, so entries must stay in the order
// of the constants in RVStyle.h, and moving one changes the meaning of saved sheets. In
// kFontStyle, fsUnderline at position 2 stands for bit 2, a mask of 4.
const Names kBiDi = {"rvbdUnspecified", "rvbdLeftToRight", "rvbdRightToLeft"};
const Names kSubSuper = {"rvsssNormal", "rvsssSubscript", "rvsssSuperScript"};
// With a single name, the underline effect is bit 0; that is the bit the likeness and property
// comparisons test with HoverEffects & 1.
const Names kHover = {"rvheUnderline"};
const Names kStyleEx = {"rvfsOverline", "rvfsAllCaps"};
const Names kProtect = {"rvprStyleProtect", "rvprStyleSplitProtect", "rvprModifyProtect",
                        "rvprDeleteProtect", "rvprConcateProtect", "rvprRVFInsertProtect",
                        "rvprDoNotAutoSwitch", "rvprParaStartProtect", "rvprSticking",
                        "rvprSticking2", "rvprSticking3", "rvprStickToTop", "rvprStickToBottom"};
const Names kTextOptions = {"rvteoHTMLCode", "rvteoRTFCode"};
const Names kFontStyle = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
// Names the bits of ModifiedProperties. rvfiBold is at position 4, so a mask of 16 is saved as the
// set holding just that name.
const Names kFontProps = {
    "rvfiFontName", "rvfiSize", "rvfiCharset", "rvfiUnicode", "rvfiBold", "rvfiItalic",
    "rvfiUnderline", "rvfiStrikeout", "rvfiOverline", "rvfiAllCaps", "rvfiSubSuperScriptType",
    "rvfiVShift", "rvfiColor", "rvfiBackColor", "rvfiJump", "rvfiHoverBackColor",
    "rvfiHoverColor", "rvfiHoverUnderline", "rvfiJumpCursor", "rvfiNextStyleNo",
    "rvfiProtection", "rvfiCharScale", "rvfiBaseStyleNo", "rvfiBiDiMode", "rvfiCharSpacing",
    "rvfiHTMLCode", "rvfiRTFCode", "rvfiCustom"};
const Names kAlign = {"rvaLeft", "rvaRight", "rvaCenter", "rvaJustify"};
const Names kSpacing = {"rvlsPercent", "rvlsSpaceBetween"};
const Names kParaOptions = {"rvpaoNoWrap", "rvpaoReadOnly", "rvpaoStyleProtect",
                            "rvpaoDoNotWantReturns", "rvpaoKeepLinesTogether",
                            "rvpaoKeepWithNext", "rvpaoWidowOrphanControl"};
const Names kBorderStyle = {"rvbNone", "rvbSingle", "rvbDouble", "rvbTriple",
                            "rvbThickInside", "rvbThickOutside"};
const Names kTabAlign = {"rvtaLeft", "rvtaRight", "rvtaCenter"};
const Names kParaProps = {
    "rvpiFirstIndent", "rvpiLeftIndent", "rvpiRightIndent", "rvpiSpaceBefore",
    "rvpiSpaceAfter", "rvpiAlignment", "rvpiNextParaNo", "rvpiDefStyleNo", "rvpiLineSpacing",
    "rvpiLineSpacingType", "rvpiBackground_Color", "rvpiBackground_BO_Left",
    "rvpiBackground_BO_Top", "rvpiBackground_BO_Right", "rvpiBackground_BO_Bottom",
    "rvpiBorder_Color", "rvpiBorder_Style", "rvpiBorder_Width", "rvpiBorder_InternalWidth",
    "rvpiBorder_BO_Left", "rvpiBorder_BO_Top", "rvpiBorder_BO_Right", "rvpiBorder_BO_Bottom",
    "rvpiBorder_Vis_Left", "rvpiBorder_Vis_Top", "rvpiBorder_Vis_Right",
    "rvpiBorder_Vis_Bottom"};
// The second set of paragraph properties counts its bits from zero again, matching the separate
// ModifiedProperties2 field. It has no name for widow and orphan control, although kParaOptions
// has one.
const Names kParaProps2 = {"rvpiNoWrap", "rvpiReadOnly", "rvpiStyleProtect",
                           "rvpiDoNotWantReturns", "rvpiKeepLinesTogether",
                           "rvpiKeepWithNext", "rvpiTabs", "rvpiBiDiMode", "rvpiCustom"};
// The order also matters to merging, which treats the range from rvlstDecimal to
// rvlstImageListCounter, positions 3 to 8, as the numbered types.
const Names kListType = {"rvlstBullet", "rvlstPicture", "rvlstImageList", "rvlstDecimal",
                         "rvlstLowerAlpha", "rvlstUpperAlpha", "rvlstLowerRoman",
                         "rvlstUpperRoman", "rvlstImageListCounter", "rvlstUnicodeBullet"};
const Names kMarkerAlign = {"rvmaLeft", "rvmaRight", "rvmaCenter"};
const Names kLevelOptions = {"rvloContinuous", "rvloLevelReset", "rvloLegalStyleNumbering"};
const Names kPitch = {"fpDefault", "fpVariable", "fpFixed"};

// Setters return false when the value does not fit the property; the caller
// reports that through the error hook and goes on.
bool SetInt(const CSValue& v, int32_t& f) {
  // The stream can hold wider integers than the field. A value such as 2147483648 is refused
  // rather than cut down, and f then keeps what it had.
  int64_t i;
  if (!CSAsInt(v, i) || i < INT32_MIN || i > INT32_MAX) return false;
  f = int32_t(i);
  return true;
}
bool SetBool(const CSValue& v, bool& f) { return CSAsBool(v, f); }
bool SetColor(const CSValue& v, TColor& f) { return CSAsColor(v, f); }
// Only string values are taken; an identifier or number is refused and leaves f alone.
bool SetStr(const CSValue& v, std::string& f) {
  if (!v.IsString()) return false;
  f = v.AsAnsi();
  return true;
}
template <class E>
bool SetEnum(const CSValue& v, const Names& names, E& f) {
  // The value goes through a local index, so f is written only once the name has been found and a
  // bad value leaves the earlier or default one in place.
  int i;
  if (!CSAsEnum(v, names, i)) return false;
  f = static_cast<E>(i);
  return true;
}
template <class M>
bool SetMask(const CSValue& v, const Names& names, M& f) {
  // Collects the set as bits in 64-bit form and then narrows it to the field. A set of fsBold and
  // fsItalic gives bits 0 and 1, so 3. The field type must be wide enough for each name in the
  // table.
  uint64_t m;
  if (!CSAsSet(v, names, m)) return false;
  f = static_cast<M>(m);
  return true;
}
// Accepts both forms that the writers produce: an identifier where the charset has one, else a
// plain number. An identifier that is not recognised fails and is not tried as a number.
bool SetCharset(const CSValue& v, int32_t& f) {
  if (v.Type == VaType::Ident) return IdentToCharset(v.Str, f);
  return SetInt(v, f);
}
bool SetCursor(const CSValue& v, int32_t& f) {
  if (v.Type == VaType::Ident) return IdentToCursor(v.Str, f);
  return SetInt(v, f);
}
// The caller has already cut off the prefix, so sub is just the side, such as Left in
// Border.BorderOffsets.Left.
bool SetRect(std::string_view sub, const CSValue& v, TRVRect& r) {
  if (sub == "Left") return SetInt(v, r.Left);
  if (sub == "Top") return SetInt(v, r.Top);
  if (sub == "Right") return SetInt(v, r.Right);
  if (sub == "Bottom") return SetInt(v, r.Bottom);
  return false;
}
bool SetBoolRect(std::string_view sub, const CSValue& v, TRVBooleanRect& r) {
  if (sub == "Left") return SetBool(v, r.Left);
  if (sub == "Top") return SetBool(v, r.Top);
  if (sub == "Right") return SetBool(v, r.Right);
  if (sub == "Bottom") return SetBool(v, r.Bottom);
  return false;
}
bool StartsWith(std::string_view s, std::string_view p, std::string_view& rest) {
  // substr stops at the end of a shorter string, so a name shorter than the prefix just compares
  // unequal. rest is set only on success, and it points into s without copying.
  if (s.substr(0, p.size()) != p) return false;
  rest = s.substr(p.size());
  return true;
}

// Handles the properties shared by text, paragraph and list styles. The known flag separates a
// name that belongs here but has a bad value from a name that is not handled here: in the first
// case the caller must return the failure at once, in the second it goes on to its own names.
bool SetCustomInfo(TCustomRVInfo& s, std::string_view n, const CSValue& v, bool& known) {
  known = true;
  if (n == "BaseStyleNo") return SetInt(v, s.BaseStyleNo);
  if (n == "StyleName") return SetStr(v, s.StyleName);
  if (n == "Standard") return SetBool(v, s.Standard);
  if (n == "StyleTemplateId") return SetInt(v, s.StyleTemplateId);
  known = false;
  return false;
}

// Applies one named property to a text style. False means an unknown name or an unsuitable value;
// ReadCollection turns either into one call of the hook.
bool SetFontProp(TFontInfo& f, std::string_view n, const CSValue& v) {
  bool known;
  bool r = SetCustomInfo(f, n, v, known);
  if (known) return r;
  if (n == "Charset") return SetCharset(v, f.Charset);
  if (n == "FontName") return SetStr(v, f.FontName);
  if (n == "Size") return SetInt(v, f.Size);
  if (n == "Style") return SetMask(v, kFontStyle, f.Style);
  if (n == "VShift") return SetInt(v, f.VShift);
  if (n == "Color") return SetColor(v, f.Color);
  if (n == "BackColor") return SetColor(v, f.BackColor);
  if (n == "HoverBackColor") return SetColor(v, f.HoverBackColor);
  if (n == "HoverColor") return SetColor(v, f.HoverColor);
  if (n == "HoverEffects") return SetMask(v, kHover, f.HoverEffects);
  if (n == "StyleEx") return SetMask(v, kStyleEx, f.StyleEx);
  if (n == "Jump") return SetBool(v, f.Jump);
  if (n == "JumpCursor") return SetCursor(v, f.JumpCursor);
  if (n == "CharScale") return SetInt(v, f.CharScale);
  if (n == "CharSpacing") return SetInt(v, f.CharSpacing);
  if (n == "BiDiMode") return SetEnum(v, kBiDi, f.BiDiMode);
  if (n == "SubSuperScriptType") return SetEnum(v, kSubSuper, f.SubSuperScriptType);
  if (n == "Protection") return SetMask(v, kProtect, f.Protection);
  if (n == "Options") return SetMask(v, kTextOptions, f.Options);
  if (n == "NextStyleNo") return SetInt(v, f.NextStyleNo);
  if (n == "Unicode") return SetBool(v, f.Unicode);
  if (n == "ModifiedProperties") return SetMask(v, kFontProps, f.ModifiedProperties);
  // Accepted on reading but never written: a true value becomes two protection flags. They are
  // added with |=, so flags from an earlier Protection property stay; a Protection property that
  // comes later replaces the whole mask. False changes nothing.
  if (n == "SingleSymbols") {
    bool b;
    if (!SetBool(v, b)) return false;
    if (b) f.Protection |= rvprStyleProtect | rvprDoNotAutoSwitch;
    return true;
  }
  return false;
}

bool SetTabProp(TRVTabInfo& t, std::string_view n, const CSValue& v) {
  if (n == "Align") return SetEnum(v, kTabAlign, t.Align);
  if (n == "Position") return SetInt(v, t.Position);
  if (n == "Leader") return SetStr(v, t.Leader);
  return false;
}

}  // namespace

// Reads a collection's items; every property is offered to `set`.
template <class T, class Setter>
static void ReadCollection(const CSValue& c, TRVInfos<T>& out, Setter set, StyleErrorHook hook,
                           void* ctx) {
  // The check comes before Clear, so when it throws the caller's styles are still intact.
  if (c.Type != VaType::Collection) throw EReadError("Invalid property value");
  out.Clear();
  for (const CSItem& item : c.Items) {
    // Each item starts as a newly added default style, and properties missing from the stream keep
    // their defaults. The writers rely on this when they leave out default values. An item with no
    // properties still yields a style, which keeps the numbering right.
    T& s = out.Add();
    // A property that fails is reported through the hook, when there is one, and the loop goes on,
    // so one bad value does not lose the rest of the style.
    for (const CSProperty& p : item.Props)
      if (!set(s, p.Name, p.Value) && hook) hook(ctx);
  }
}

void ReadFontInfos(const CSValue& c, TFontInfos& out, StyleErrorHook hook, void* ctx) {
  ReadCollection(c, out, SetFontProp, hook, ctx);
}

namespace {

// The hook is passed in because tabs are items inside the property: a bad tab property is reported
// here while the Tabs property as a whole still succeeds. Other failures are returned and reported
// by ReadCollection.
bool SetParaProp(TParaInfo& p, std::string_view n, const CSValue& v, StyleErrorHook hook,
                 void* ctx) {
  bool known;
  bool r = SetCustomInfo(p, n, v, known);
  if (known) return r;
  std::string_view rest;
  if (n == "FirstIndent") return SetInt(v, p.FirstIndent);
  if (n == "LeftIndent") return SetInt(v, p.LeftIndent);
  if (n == "RightIndent") return SetInt(v, p.RightIndent);
  if (n == "SpaceBefore") return SetInt(v, p.SpaceBefore);
  if (n == "SpaceAfter") return SetInt(v, p.SpaceAfter);
  if (n == "Alignment") return SetEnum(v, kAlign, p.Alignment);
  // Nested objects arrive as dotted names. For Border.VisibleBorders.Top the prefix is matched and
  // rest becomes Top, which SetBoolRect resolves.
  if (StartsWith(n, "Border.VisibleBorders.", rest)) return SetBoolRect(rest, v, p.Border.VisibleBorders);
  if (StartsWith(n, "Border.BorderOffsets.", rest)) return SetRect(rest, v, p.Border.BorderOffsets);
  if (n == "Border.Width") return SetInt(v, p.Border.Width);
  if (n == "Border.InternalWidth") return SetInt(v, p.Border.InternalWidth);
  if (n == "Border.Color") return SetColor(v, p.Border.Color);
  if (n == "Border.Style") return SetEnum(v, kBorderStyle, p.Border.Style);
  if (n == "Background.Color") return SetColor(v, p.Background.Color);
  if (StartsWith(n, "Background.BorderOffsets.", rest))
    return SetRect(rest, v, p.Background.BorderOffsets);
  if (n == "LineSpacing") return SetInt(v, p.LineSpacing);
  if (n == "LineSpacingType") return SetEnum(v, kSpacing, p.LineSpacingType);
  if (n == "Options") return SetMask(v, kParaOptions, p.Options);
  if (n == "BiDiMode") return SetEnum(v, kBiDi, p.BiDiMode);
  if (n == "NextParaNo") return SetInt(v, p.NextParaNo);
  if (n == "DefStyleNo") return SetInt(v, p.DefStyleNo);
  if (n == "ModifiedProperties1") return SetMask(v, kParaProps, p.ModifiedProperties1);
  if (n == "ModifiedProperties2") return SetMask(v, kParaProps2, p.ModifiedProperties2);
  if (n == "Tabs") {
    // Too many tabs refuse the whole property, and since this is tested before the clear, the
    // style keeps the tabs it had.
    if (v.Type != VaType::Collection || v.Items.size() > size_t(kMaxTabs)) return false;
    p.Tabs.clear();
    for (const CSItem& item : v.Items) {
      TRVTabInfo t;
      for (const CSProperty& tp : item.Props)
        if (!SetTabProp(t, tp.Name, tp.Value) && hook) hook(ctx);
      p.Tabs.push_back(std::move(t));
    }
    // The comparisons further down go through tabs index by index, so two lists with the same tabs
    // must be in the same order. Sorting by position ensures that; the stable sort keeps tabs at
    // equal positions in stream order.
    std::stable_sort(p.Tabs.begin(), p.Tabs.end(),
                     [](const TRVTabInfo& a, const TRVTabInfo& b) { return a.Position < b.Position; });
    return true;
  }
  return false;
}

// Applies one property to a list level. Several names here are storage forms rather than fields:
// hex text for the format strings, a packed block for the picture, and dotted names for the font.
bool SetLevelProp(TRVListLevel& l, std::string_view n, const CSValue& v) {
  std::string_view rest;
  if (n == "ListType") return SetEnum(v, kListType, l.ListType);
  if (n == "StartFrom") return SetInt(v, l.StartFrom);
  if (n == "ImageIndex") return SetInt(v, l.ImageIndex);
  if (n == "LeftIndent") return SetInt(v, l.LeftIndent);
  if (n == "FirstIndent") return SetInt(v, l.FirstIndent);
  if (n == "MarkerIndent") return SetInt(v, l.MarkerIndent);
  if (n == "MarkerAlignment") return SetEnum(v, kMarkerAlign, l.MarkerAlignment);
  if (n == "Options") return SetMask(v, kLevelOptions, l.Options);
  // The image list is kept as a plain number under this name, the same one WriteListInfos uses.
  if (n == "ILTag") return SetInt(v, l.ImageList);
  // A reference to a component of the form: no image list of ours.
  if (n == "ImageList") return v.Type == VaType::Ident || v.Type == VaType::Nil;
  // The marker text is stored as hex digits, so characters that do not suit a plain string
  // survive. The digits go to a local first, and FormatString is changed only when the value is a
  // string.
  if (n == "FormatStringCode") {
    std::string hex;
    if (!SetStr(v, hex)) return false;
    l.FormatString = HexToString(hex);
    return true;
  }
  if (n == "FormatStringWCode") {
    std::string hex;
    if (!SetStr(v, hex)) return false;
    l.FormatStringW = HexToWideString(hex);
    return true;
  }
  if (n == "Picture.Data") {
    // The block is one length byte, the picture's class name, then the picture data. For TBitmap
    // the first byte is 7, the name takes bytes 1 to 7 and the data begins at byte 8.
    if (v.Type != VaType::Binary) return false;
    std::string_view b = v.Str;
    // An empty block is a valid value and leaves the level's picture as it is.
    if (b.empty()) return true;
    // The cast to unsigned is needed for lengths above 127, which as a signed char would be
    // negative and turn into a huge size.
    size_t len = static_cast<unsigned char>(b[0]);
    // The name must lie inside the block: a length of 7 in a 5-byte block gives 8 > 5 and is
    // refused. Equality is allowed and means a picture with a name but no data.
    if (len + 1 > b.size()) return false;
    l.Picture.ClassName = std::string(b.substr(1, len));
    l.Picture.Data = std::string(b.substr(1 + len));
    return true;
  }
  if (StartsWith(n, "Font.", rest)) {
    // Seeing a Font name at all marks the level as having its own font, before the value is looked
    // at. A font that ends up with default values is still treated as no font by SameFont.
    l.HasFont = true;
    if (rest == "Charset") return SetCharset(v, l.Font.Charset);
    if (rest == "Color") return SetColor(v, l.Font.Color);
    if (rest == "Height") return SetInt(v, l.Font.Height);
    if (rest == "Name") return SetStr(v, l.Font.Name);
    if (rest == "Style") return SetMask(v, kFontStyle, l.Font.Style);
    // The value is checked against the known names and then dropped: there is no field for it, but
    // a valid pitch should not count as an error.
    if (rest == "Pitch") {
      uint8_t pitch;
      return SetEnum(v, kPitch, pitch);
    }
    if (rest == "Size") {
      int32_t size;
      if (!SetInt(v, size)) return false;
      // Points become a pixel height at 96 dots per inch, negative to mean character height, with
      // 36 added to round to nearest. Size 8 gives (768 + 36) / 72 = 11, so -11, the height the
      // writer treats as default; size 10 gives 996 / 72 = 13, so -13. Font.Height sets the same
      // field, so the later of the two wins.
      l.Font.Height = -((size * 96 + 36) / 72);
      return true;
    }
  }
  return false;
}

}  // namespace

// The lambda carries the hook into SetParaProp for the tabs, while ReadCollection gets it
// separately for properties of the paragraph style itself.
void ReadParaInfos(const CSValue& c, TParaInfos& out, StyleErrorHook hook, void* ctx) {
  ReadCollection(
      c, out,
      [hook, ctx](TParaInfo& p, std::string_view n, const CSValue& v) {
        return SetParaProp(p, n, v, hook, ctx);
      },
      hook, ctx);
}

// Three layers of items are read here: list styles, their levels, and each level's properties. A
// bad level property is reported inside the lambda and does not make Levels fail.
void ReadListInfos(const CSValue& c, TRVListInfos& out, StyleErrorHook hook, void* ctx) {
  ReadCollection(
      c, out,
      [hook, ctx](TRVListInfo& l, std::string_view n, const CSValue& v) {
        bool known;
        bool r = SetCustomInfo(l, n, v, known);
        if (known) return r;
        if (n == "OneLevelPreview") return SetBool(v, l.OneLevelPreview);
        if (n == "LstID") return SetInt(v, l.LstID);
        if (n == "Levels") {
          // As with tabs, too many levels refuse the property before the existing levels are
          // cleared.
          if (v.Type != VaType::Collection || v.Items.size() > size_t(kMaxListLevels)) return false;
          l.Levels.clear();
          for (const CSItem& item : v.Items) {
            // A fresh level per item, so what the stream leaves out takes the default and nothing
            // carries over from the level before.
            TRVListLevel level;
            for (const CSProperty& lp : item.Props)
              if (!SetLevelProp(level, lp.Name, lp.Value) && hook) hook(ctx);
            l.Levels.push_back(std::move(level));
          }
          return true;
        }
        return false;
      },
      hook, ctx);
}

// ------------------------------------------------------------ writing

namespace {

// The reverse of SetMask: mask 5 with kFontStyle gives fsBold and fsUnderline. Bits beyond the end
// of the table have no name and are left out.
std::vector<std::string> MaskNames(uint64_t mask, const Names& names) {
  std::vector<std::string> out;
  for (size_t i = 0; i < names.size(); ++i)
    if (mask & (uint64_t(1) << i)) out.emplace_back(names[i]);
  return out;
}

// Colours with an identifier are written by name and others as numbers; SetColor has to accept
// both forms.
void WriteColorProp(CSWriter& w, std::string_view name, TColor c) {
  w.WritePropName(name);
  std::string ident;
  if (ColorToIdent(c, ident))
    w.WriteIdent(ident);
  else
    w.WriteInteger(c);
}

void WriteIntProp(CSWriter& w, std::string_view name, int64_t v) {
  w.WritePropName(name);
  w.WriteInteger(v);
}

// Writes the shared properties first in each item. The name is written even when it is empty or
// the default, while the others appear only when they differ. The values tested must equal those
// of a new style, because the reader gives absent properties just that.
void WriteCustomInfo(CSWriter& w, const TCustomRVInfo& s) {
  if (s.BaseStyleNo != -1) WriteIntProp(w, "BaseStyleNo", s.BaseStyleNo);
  w.WritePropName("StyleName");
  w.WriteString(s.StyleName);
  if (!s.Standard) {
    w.WritePropName("Standard");
    w.WriteBoolean(false);
  }
  if (s.StyleTemplateId != -1) WriteIntProp(w, "StyleTemplateId", s.StyleTemplateId);
}

// v must be a valid position in names; there is no range check here.
void WriteEnumProp(CSWriter& w, std::string_view name, int v, const Names& names) {
  w.WritePropName(name);
  w.WriteIdent(names[size_t(v)]);
}

// An empty mask is written as an empty set, which is different from leaving the property out.
// Callers skip the property when the mask equals its default.
void WriteSetProp(CSWriter& w, std::string_view name, uint64_t mask, const Names& names) {
  w.WritePropName(name);
  w.WriteSet(MaskNames(mask, names));
}

}  // namespace

// Writes the text styles so that ReadFontInfos gives them back. Each condition leaves out a value
// equal to the default of a new style; if a default changes in RVStyle.h, the literal here must
// change with it, or absent properties will be read back as something else.
void WriteFontInfos(CSWriter& w, const TFontInfos& styles) {
  // This byte opens the collection, and the WriteListEnd after the loop closes it. The pair inside
  // the loop encloses one style, so an empty collection is just the opening and the close.
  w.WriteByte(14);
  for (const TFontInfo& f : styles.Items()) {
    w.WriteListBegin();
    WriteCustomInfo(w, f);
    if (f.Charset != kDefaultCharset) {
      w.WritePropName("Charset");
      std::string ident;
      if (CharsetToIdent(f.Charset, ident)) w.WriteIdent(ident);
      else w.WriteInteger(f.Charset);
    }
    if (f.FontName != "Arial") {
      w.WritePropName("FontName");
      w.WriteString(f.FontName);
    }
    if (f.Size != 10) WriteIntProp(w, "Size", f.Size);
    if (f.Style) WriteSetProp(w, "Style", f.Style, kFontStyle);
    if (f.VShift) WriteIntProp(w, "VShift", f.VShift);
    if (f.Color != clWindowText) WriteColorProp(w, "Color", f.Color);
    if (f.BackColor != clNone) WriteColorProp(w, "BackColor", f.BackColor);
    if (f.HoverBackColor != clNone) WriteColorProp(w, "HoverBackColor", f.HoverBackColor);
    if (f.HoverColor != clNone) WriteColorProp(w, "HoverColor", f.HoverColor);
    if (f.HoverEffects) WriteSetProp(w, "HoverEffects", f.HoverEffects, kHover);
    if (f.StyleEx) WriteSetProp(w, "StyleEx", f.StyleEx, kStyleEx);
    if (f.Jump) {
      w.WritePropName("Jump");
      w.WriteBoolean(true);
    }
    // Compared with the fixed 101 and not with the sheet's own JumpCursor, so what is read back
    // does not depend on the sheet it is read into.
    if (f.JumpCursor != 101) {
      w.WritePropName("JumpCursor");
      std::string ident;
      if (CursorToIdent(f.JumpCursor, ident)) w.WriteIdent(ident);
      else w.WriteInteger(f.JumpCursor);
    }
    if (f.CharScale != 100) WriteIntProp(w, "CharScale", f.CharScale);
    if (f.CharSpacing) WriteIntProp(w, "CharSpacing", f.CharSpacing);
    if (f.BiDiMode) WriteEnumProp(w, "BiDiMode", f.BiDiMode, kBiDi);
    if (f.SubSuperScriptType) WriteEnumProp(w, "SubSuperScriptType", f.SubSuperScriptType, kSubSuper);
    if (f.Protection) WriteSetProp(w, "Protection", f.Protection, kProtect);
    if (f.Options) WriteSetProp(w, "Options", f.Options, kTextOptions);
    if (f.NextStyleNo != -1) WriteIntProp(w, "NextStyleNo", f.NextStyleNo);
    if (f.Unicode) {
      w.WritePropName("Unicode");
      w.WriteBoolean(true);
    }
    if (f.ModifiedProperties) WriteSetProp(w, "ModifiedProperties", f.ModifiedProperties, kFontProps);
    w.WriteListEnd();
  }
  w.WriteListEnd();
}

// Follows the same scheme as WriteFontInfos, with border and background flattened into dotted
// names that SetParaProp takes apart again.
void WriteParaInfos(CSWriter& w, const TParaInfos& styles) {
  w.WriteByte(14);
  for (const TParaInfo& p : styles.Items()) {
    w.WriteListBegin();
    WriteCustomInfo(w, p);
    if (p.FirstIndent) WriteIntProp(w, "FirstIndent", p.FirstIndent);
    if (p.LeftIndent) WriteIntProp(w, "LeftIndent", p.LeftIndent);
    if (p.RightIndent) WriteIntProp(w, "RightIndent", p.RightIndent);
    if (p.SpaceBefore) WriteIntProp(w, "SpaceBefore", p.SpaceBefore);
    if (p.SpaceAfter) WriteIntProp(w, "SpaceAfter", p.SpaceAfter);
    // Enum properties are skipped at zero, the first name in their table, here rvaLeft.
    if (p.Alignment) WriteEnumProp(w, "Alignment", p.Alignment, kAlign);
    const TRVBorder& b = p.Border;
    if (b.Width != 1) WriteIntProp(w, "Border.Width", b.Width);
    if (b.InternalWidth != 1) WriteIntProp(w, "Border.InternalWidth", b.InternalWidth);
    if (b.Color != clWindowText) WriteColorProp(w, "Border.Color", b.Color);
    if (b.Style) WriteEnumProp(w, "Border.Style", b.Style, kBorderStyle);
    // Sides are visible by default, so only hidden ones are written. A border without its top side
    // adds the single property Border.VisibleBorders.Top with the value false.
    auto boolRect = [&](const char* prefix, const TRVBooleanRect& r) {
      const std::pair<const char*, bool> sides[] = {
          {"Left", r.Left}, {"Right", r.Right}, {"Top", r.Top}, {"Bottom", r.Bottom}};
      for (auto& [n, val] : sides)
        if (!val) {
          w.WritePropName(std::string(prefix) + n);
          w.WriteBoolean(false);
        }
    };
    // For offsets the default is zero, so only sides with another value are written.
    auto rect = [&](const char* prefix, const TRVRect& r) {
      const std::pair<const char*, int32_t> sides[] = {
          {"Left", r.Left}, {"Right", r.Right}, {"Top", r.Top}, {"Bottom", r.Bottom}};
      for (auto& [n, val] : sides)
        if (val) WriteIntProp(w, std::string(prefix) + n, val);
    };
    boolRect("Border.VisibleBorders.", b.VisibleBorders);
    rect("Border.BorderOffsets.", b.BorderOffsets);
    if (p.Background.Color != clNone) WriteColorProp(w, "Background.Color", p.Background.Color);
    rect("Background.BorderOffsets.", p.Background.BorderOffsets);
    if (p.LineSpacing != 100) WriteIntProp(w, "LineSpacing", p.LineSpacing);
    if (p.LineSpacingType) WriteEnumProp(w, "LineSpacingType", p.LineSpacingType, kSpacing);
    if (p.Options) WriteSetProp(w, "Options", p.Options, kParaOptions);
    if (p.BiDiMode) WriteEnumProp(w, "BiDiMode", p.BiDiMode, kBiDi);
    if (!p.Tabs.empty()) {
      w.WritePropName("Tabs");
      // Tabs form a collection inside the style, with an opening byte, item markers and closing
      // marker of their own; the markers must pair up or the properties that follow would be read
      // as part of the tabs.
      w.WriteByte(14);
      for (const TRVTabInfo& t : p.Tabs) {
        w.WriteListBegin();
        if (t.Align) WriteEnumProp(w, "Align", t.Align, kTabAlign);
        // The position is written even when it is zero, so a tab item is never empty.
        WriteIntProp(w, "Position", t.Position);
        if (!t.Leader.empty()) {
          w.WritePropName("Leader");
          w.WriteString(t.Leader);
        }
        w.WriteListEnd();
      }
      w.WriteListEnd();
    }
    if (p.NextParaNo != -1) WriteIntProp(w, "NextParaNo", p.NextParaNo);
    if (p.DefStyleNo != -1) WriteIntProp(w, "DefStyleNo", p.DefStyleNo);
    if (p.ModifiedProperties1) WriteSetProp(w, "ModifiedProperties1", p.ModifiedProperties1, kParaProps);
    if (p.ModifiedProperties2) WriteSetProp(w, "ModifiedProperties2", p.ModifiedProperties2, kParaProps2);
    w.WriteListEnd();
  }
  w.WriteListEnd();
}

// Writes list styles with their levels as a nested collection. Levels is written even when there
// are none, unlike Tabs.
void WriteListInfos(CSWriter& w, const TRVListInfos& styles) {
  w.WriteByte(14);
  for (const TRVListInfo& l : styles.Items()) {
    w.WriteListBegin();
    WriteCustomInfo(w, l);
    w.WritePropName("Levels");
    w.WriteByte(14);
    for (const TRVListLevel& v : l.Levels) {
      w.WriteListBegin();
      if (v.ListType) WriteEnumProp(w, "ListType", v.ListType, kListType);
      if (v.StartFrom != 1) WriteIntProp(w, "StartFrom", v.StartFrom);
      if (v.ImageIndex) WriteIntProp(w, "ImageIndex", v.ImageIndex);
      if (v.LeftIndent) WriteIntProp(w, "LeftIndent", v.LeftIndent);
      if (v.FirstIndent != 10) WriteIntProp(w, "FirstIndent", v.FirstIndent);
      if (v.MarkerIndent) WriteIntProp(w, "MarkerIndent", v.MarkerIndent);
      if (v.MarkerAlignment) WriteEnumProp(w, "MarkerAlignment", v.MarkerAlignment, kMarkerAlign);
      if (!v.Picture.Empty()) {
        w.WritePropName("Picture.Data");
        // The class name's length goes into one byte, so the name may be at most 255 characters
        // long. SetLevelProp reads the same layout back.
        std::string data(1, char(v.Picture.ClassName.size()));
        w.WriteBinary(data + v.Picture.ClassName + v.Picture.Data);
      }
      // Font properties are written only for a level with its own font. If that font has only
      // default values nothing is written, and the level is read back without HasFont; SameFont
      // counts the two as equal.
      if (v.HasFont) {
        std::string ident;
        if (v.Font.Charset != kDefaultCharset) {
          w.WritePropName("Font.Charset");
          if (CharsetToIdent(v.Font.Charset, ident)) w.WriteIdent(ident);
          else w.WriteInteger(v.Font.Charset);
        }
        if (v.Font.Color != clWindowText) WriteColorProp(w, "Font.Color", v.Font.Color);
        // The size is saved only as a height; Font.Size is understood on reading but not written.
        if (v.Font.Height != -11) WriteIntProp(w, "Font.Height", v.Font.Height);
        if (v.Font.Name != "Arial") {
          w.WritePropName("Font.Name");
          w.WriteString(v.Font.Name);
        }
        if (v.Font.Style) WriteSetProp(w, "Font.Style", v.Font.Style, kFontStyle);
      }
      // The default here is two options on, not none. A level with no options therefore does get
      // written, as an empty set, and without it the reader would turn both options back on.
      if (v.Options != (rvloContinuous | rvloLevelReset))
        WriteSetProp(w, "Options", v.Options, kLevelOptions);
      // Left out only for the default one-character marker. An empty format string differs from
      // that and is written as an empty hex string.
      if (v.FormatString != "\xB7") {
        w.WritePropName("FormatStringCode");
        w.WriteString(StringToHex(v.FormatString));
      }
      if (!v.FormatStringW.empty()) {
        w.WritePropName("FormatStringWCode");
        w.WriteString(WideStringToHex(v.FormatStringW));
      }
      if (v.ImageList >= 0) WriteIntProp(w, "ILTag", v.ImageList);
      w.WriteListEnd();
    }
    w.WriteListEnd();
    if (l.OneLevelPreview) {
      w.WritePropName("OneLevelPreview");
      w.WriteBoolean(true);
    }
    // ListId draws an id if the list has none yet, so saving can fill in LstID even though the
    // style is const here. The id in the stream is therefore not zero for a list that had none.
    WriteIntProp(w, "LstID", l.ListId());
    w.WriteListEnd();
  }
  w.WriteListEnd();
}

// ------------------------------------------------------------ equality

namespace {

// The follower numbers are compared through the mapping built so far: the
// read style's number is looked up; one not yet mapped does not prevent
// equality.
bool SameNext(int32_t readNext, int32_t sheetNext, const std::vector<int>& mapping) {
  // A read style without a follower matches whatever follower the sheet's style has.
  if (readNext < 0) return true;
  // With a mapping of {0, 3}, a read follower of 1 stands for sheet style 3, so the sheet's style
  // must name 3.
  if (size_t(readNext) < mapping.size()) return mapping[size_t(readNext)] == sheetNext;
  // While style si is being matched the mapping holds only si entries, so a reference to itself or
  // to a later style ends up here.
  return true;
}

// What the text looks like and how it behaves: every property the merge
// compares but the template id and the follower.
bool SameLook(const TFontInfo& a, const TFontInfo& b) {
  // Font names are compared without regard to case. Name, Standard and BaseStyleNo are not part of
  // the look and are not compared.
  if (a.Size != b.Size || a.Charset != b.Charset || a.Style != b.Style || a.StyleEx != b.StyleEx ||
      !base::SameText(a.FontName, b.FontName) || a.VShift != b.VShift || a.Color != b.Color ||
      a.BackColor != b.BackColor || a.Jump != b.Jump)
    return false;
  // Hover colours and the cursor have no effect on text that is not a jump, so they count only for
  // jumps. Jump is already known to be equal in both, so testing a is enough.
  if (a.Jump && (a.HoverColor != b.HoverColor || a.HoverEffects != b.HoverEffects ||
                 a.HoverBackColor != b.HoverBackColor || a.JumpCursor != b.JumpCursor))
    return false;
  return a.Protection == b.Protection && a.Options == b.Options && a.CharScale == b.CharScale &&
         a.CharSpacing == b.CharSpacing && a.BiDiMode == b.BiDiMode &&
         a.SubSuperScriptType == b.SubSuperScriptType && a.Unicode == b.Unicode &&
         a.ModifiedProperties == b.ModifiedProperties;
}

bool SameLook(const TParaInfo& a, const TParaInfo& b) {
  if (a.Alignment != b.Alignment || a.FirstIndent != b.FirstIndent ||
      a.LeftIndent != b.LeftIndent || a.RightIndent != b.RightIndent ||
      a.SpaceBefore != b.SpaceBefore || a.SpaceAfter != b.SpaceAfter ||
      a.LineSpacing != b.LineSpacing || a.LineSpacingType != b.LineSpacingType ||
      a.Options != b.Options || a.BiDiMode != b.BiDiMode)
    return false;
  if (a.Background.Color != b.Background.Color ||
      !(a.Background.BorderOffsets == b.Background.BorderOffsets))
    return false;
  // Equal counts first, so that the loop can index both lists. Tabs are compared pairwise, which
  // depends on both being sorted by position.
  if (a.Tabs.size() != b.Tabs.size()) return false;
  for (size_t i = 0; i < a.Tabs.size(); ++i)
    if (a.Tabs[i].Position != b.Tabs[i].Position || a.Tabs[i].Align != b.Tabs[i].Align ||
        a.Tabs[i].Leader != b.Tabs[i].Leader)
      return false;
  const TRVBorder &x = a.Border, &y = b.Border;
  if (x.Style != y.Style || x.Color != y.Color || x.Width != y.Width ||
      x.InternalWidth != y.InternalWidth || !(x.BorderOffsets == y.BorderOffsets) ||
      !(x.VisibleBorders == y.VisibleBorders))
    return false;
  return a.ModifiedProperties1 == b.ModifiedProperties1 && a.ModifiedProperties2 == b.ModifiedProperties2;
}

}  // namespace

// The order of arguments matters: a is the style being read, whose follower goes through the
// mapping, and b is the sheet's style, whose follower is taken as it stands. BaseStyleNo is left
// out of the match.
bool SameStyleMapped(const TFontInfo& a, const TFontInfo& b, std::vector<int>& mapping) {
  return SameLook(a, b) && a.StyleTemplateId == b.StyleTemplateId &&
         SameNext(a.NextStyleNo, b.NextStyleNo, mapping);
}

bool SameStyleMapped(const TParaInfo& a, const TParaInfo& b, std::vector<int>& mapping) {
  return SameLook(a, b) && a.StyleTemplateId == b.StyleTemplateId &&
         SameNext(a.NextParaNo, b.NextParaNo, mapping);
}

// Compares raw style numbers without a mapping, so the references mean something only when both
// styles use the same numbering; ignoreReferences is for the other case, and ignoreId drops the
// template id.
bool SameStyle(const TFontInfo& a, const TFontInfo& b, bool ignoreReferences, bool ignoreId) {
  return SameLook(a, b) && (ignoreId || a.StyleTemplateId == b.StyleTemplateId) &&
         (ignoreReferences || (a.BaseStyleNo == b.BaseStyleNo && a.NextStyleNo == b.NextStyleNo));
}

bool SameStyle(const TParaInfo& a, const TParaInfo& b, bool ignoreReferences, bool ignoreId) {
  return SameLook(a, b) && (ignoreId || a.StyleTemplateId == b.StyleTemplateId) &&
         (ignoreReferences ||
          (a.BaseStyleNo == b.BaseStyleNo && a.NextParaNo == b.NextParaNo && a.DefStyleNo == b.DefStyleNo));
}

namespace {

bool SameFont(const TRVListLevel& a, const TRVListLevel& b) {
  // A level without a font and a level whose font has all default values count as the same, which
  // makes up for the writer leaving default font values out.
  bool da = !a.HasFont || a.Font.IsDefault(), db = !b.HasFont || b.Font.IsDefault();
  if (da && db) return true;
  return a.Font.Height == b.Font.Height && a.Font.Style == b.Font.Style &&
         a.Font.Color == b.Font.Color && a.Font.Charset == b.Font.Charset &&
         base::SameText(a.Font.Name, b.Font.Name);
}

bool SameLevel(const TRVListLevel& a, const TRVListLevel& b) {
  return a.ListType == b.ListType && a.StartFrom == b.StartFrom && a.ImageList == b.ImageList &&
         a.ImageIndex == b.ImageIndex && a.FormatString == b.FormatString &&
         a.FormatStringW == b.FormatStringW && a.LeftIndent == b.LeftIndent &&
         a.FirstIndent == b.FirstIndent && a.MarkerIndent == b.MarkerIndent &&
         a.MarkerAlignment == b.MarkerAlignment && a.Options == b.Options && SameFont(a, b) &&
         a.Picture == b.Picture;
}

}  // namespace

// The mapping is accepted only so that MergeCore can call all three overloads alike: list levels
// hold no style numbers to translate. The template id, list id and base style are not compared.
bool SameStyleMapped(const TRVListInfo& a, const TRVListInfo& b, std::vector<int>&) {
  if (a.OneLevelPreview != b.OneLevelPreview || a.Levels.size() != b.Levels.size()) return false;
  for (size_t i = 0; i < a.Levels.size(); ++i)
    if (!SameLevel(a.Levels[i], b.Levels[i])) return false;
  return true;
}

bool SameStyle(const TRVListInfo& a, const TRVListInfo& b, bool ignoreReferences, bool ignoreId) {
  std::vector<int> none;
  // The ids are looked at last, since ListId draws one for a list that has none. Two lists that
  // both start at zero each get their own random id, so unless ignoreId is set they will almost
  // surely differ.
  return SameStyleMapped(a, b, none) &&
         (ignoreId || (a.StyleTemplateId == b.StyleTemplateId && a.ListId() == b.ListId())) &&
         (ignoreReferences || a.BaseStyleNo == b.BaseStyleNo);
}

// ------------------------------------------------------------ likeness

int64_t StyleLikeness(const TFontInfo& s, const TFontInfo& r) {
  // The likeness is a sum of weights, higher meaning closer; it has meaning only against other
  // results for the same read style. The last argument of each helper sets how much that property
  // counts.
  int64_t w = IntegerWeight(s.Size, r.Size, 10000) + IntegerWeight(s.VShift, r.VShift, 1000) +
              IntegerWeight(s.CharScale, r.CharScale, 300) +
              IntegerWeight(s.CharSpacing, r.CharSpacing, 1000);
  w += ColorWeight(s.Color, r.Color, 3333, 3000) + ColorWeight(s.BackColor, r.BackColor, 10000, 50000);
  if (s.BiDiMode == r.BiDiMode) w += 10000;
  if (s.SubSuperScriptType == r.SubSuperScriptType) w += 50000;
  if (base::SameText(s.FontName, r.FontName)) w += 10000;
  // Agreement counts for each flag, also when both are off. Bold against bold italic agrees in
  // three of four and gets 150000.
  for (uint8_t bit : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
    if ((s.Style & bit) == (r.Style & bit)) w += 50000;
  for (uint8_t bit : {rvfsOverline, rvfsAllCaps})
    if ((s.StyleEx & bit) == (r.StyleEx & bit)) w += 50000;
  // An extra for both being plain or both being styled. It makes bold against italic (100000 for
  // Style, 100000 for StyleEx, 50000 here) equal to bold against plain (150000 + 100000), although
  // the first pair differs in one flag more.
  if ((s.Style == 0 && s.StyleEx == 0) == (r.Style == 0 && r.StyleEx == 0)) w += 50000;
  // Hover properties add weight only when both are jumps, with the colours at half the strength of
  // the normal ones.
  if (s.Jump && r.Jump) {
    if ((s.HoverEffects & 1) == (r.HoverEffects & 1)) w += 10000;
    if (s.JumpCursor == r.JumpCursor) w += 5000;
    w += ColorWeight(s.HoverColor, r.HoverColor, 3333, 3000) / 2;
    w += ColorWeight(s.HoverBackColor, r.HoverBackColor, 10000, 50000) / 2;
  }
  // A difference in protection costs weight instead of just not adding any, so it can cancel the
  // gain from two agreeing flags.
  if (s.Protection != r.Protection) w -= 100000;
  for (uint8_t bit : {rvteoHTMLCode, rvteoRTFCode})
    if ((s.Options & bit) == (r.Options & bit)) w += 50000;
  // A charset that is the default on one side only is a partial match and earns a quarter of the
  // weight; two different specific charsets earn nothing.
  if (s.Charset == r.Charset)
    w += 50000;
  else if (s.Charset == kDefaultCharset || r.Charset == kDefaultCharset)
    w += 12500;
  return w;
}

namespace {
// A side is drawn only when the border has a style and the side is visible. Sides are numbered
// left, top, right, bottom, and Offset must use the same order because the loops pass one index to
// both.
bool SideDrawn(const TRVBorder& b, int side) {
  if (b.Style == rvbNone) return false;
  const bool vis[] = {b.VisibleBorders.Left, b.VisibleBorders.Top, b.VisibleBorders.Right,
                      b.VisibleBorders.Bottom};
  return vis[side];
}
int32_t Offset(const TRVRect& r, int side) {
  const int32_t v[] = {r.Left, r.Top, r.Right, r.Bottom};
  return v[side];
}
// Single spacing is 100 when the value is a percentage and zero when it is extra space between
// lines, so the test depends on the type.
bool NotSingle(const TParaInfo& p) {
  return p.LineSpacingType == rvlsPercent ? p.LineSpacing != 100 : p.LineSpacing > 0;
}
}  // namespace

int64_t StyleLikeness(const TParaInfo& s, const TParaInfo& r) {
  // Here the read style's values come first.
  int64_t w = IntegerWeight(r.FirstIndent, s.FirstIndent, 1000) +
              IntegerWeight(r.LeftIndent, s.LeftIndent, 1000) +
              IntegerWeight(r.RightIndent, s.RightIndent, 1000) +
              IntegerWeight(r.SpaceBefore, s.SpaceBefore, 1000) +
              IntegerWeight(r.SpaceAfter, s.SpaceAfter, 1000);
  w += ColorWeight(r.Background.Color, s.Background.Color, 10000, 50000);
  for (int side = 0; side < 4; ++side)
    w += IntegerWeight(Offset(r.Background.BorderOffsets, side),
                       Offset(s.Background.BorderOffsets, side), 100);
  // Tabs are paired by index as far as the shorter list goes.
  size_t n = std::min(r.Tabs.size(), s.Tabs.size());
  for (size_t i = 0; i < n; ++i) {
    w += IntegerWeight(r.Tabs[i].Position, s.Tabs[i].Position, 200);
    if (r.Tabs[i].Align == s.Tabs[i].Align) w += 100;
    if (r.Tabs[i].Leader == s.Tabs[i].Leader) w += 50;
  }
  // Works out to 400 off for each tab without a partner: with 3 and 5 tabs, 2400 - 1200 - 2000 =
  // -800, and with equal counts zero. The counts are turned into signed numbers first, as the
  // result may be negative.
  w += 800 * int64_t(n) - 400 * int64_t(r.Tabs.size()) - 400 * int64_t(s.Tabs.size());
  // Counts the sides drawn in both styles. Colour, width and style of the border then weigh once
  // per such side, and not at all when there is none, as they would not be seen.
  int k = 0;
  for (int side = 0; side < 4; ++side)
    if (SideDrawn(r.Border, side) && SideDrawn(s.Border, side)) ++k;
  if (k > 0) {
    int64_t b = ColorWeight(r.Border.Color, s.Border.Color, 3333, 3000) +
                IntegerWeight(r.Border.Width, s.Border.Width, 1000) +
                IntegerWeight(r.Border.InternalWidth, s.Border.InternalWidth, 1000);
    if (r.Border.Style == s.Border.Style) b += 1000;
    w += b * k;
  }
  for (int side = 0; side < 4; ++side) {
    bool dr = SideDrawn(r.Border, side), ds = SideDrawn(s.Border, side);
    // Two sides that are both absent count as agreement, so two styles without borders gain 4 *
    // 20000 = 80000 here. A side drawn in only one of them costs the same amount.
    if (!dr && !ds) w += 20000;
    else if (dr != ds) w -= 20000;
    else w += IntegerWeight(Offset(r.Border.BorderOffsets, side), Offset(s.Border.BorderOffsets, side), 100);
  }
  if (r.Alignment == s.Alignment) w += 50000;
  if (r.BiDiMode == s.BiDiMode) w += 10000;
  // Options differ in importance, with read-only far ahead. As with the font flags, an option that
  // is off in both counts as agreement. Widow and orphan control has no weight.
  const std::pair<uint8_t, int> opts[] = {{rvpaoNoWrap, 1000}, {rvpaoReadOnly, 100000},
                                          {rvpaoStyleProtect, 1000}, {rvpaoDoNotWantReturns, 10000},
                                          {rvpaoKeepLinesTogether, 500}, {rvpaoKeepWithNext, 500}};
  for (auto [bit, weight] : opts)
    if ((r.Options & bit) == (s.Options & bit)) w += weight;
  // A percentage and an amount of space cannot be compared as numbers. With different types only
  // one question is left, whether just one of the two is single spaced: 100 percent against zero
  // extra space costs nothing, 150 percent against zero costs 20000.
  if (r.LineSpacingType == s.LineSpacingType)
    w += IntegerWeight(r.LineSpacing, s.LineSpacing, 5000);
  else if (NotSingle(r) != NotSingle(s))
    w -= 20000;
  return w;
}

// For each pair of levels the list type gives 5000, while all other properties together give 1300,
// so agreeing types outweigh the details.
int64_t StyleLikeness(const TRVListInfo& s, const TRVListInfo& r) {
  int64_t w = 0;
  // Reads the field directly and not through ListId, so comparing does not draw ids; two lists
  // without an id count as equal here.
  if (s.LstID == r.LstID) w += 50;
  if (s.OneLevelPreview == r.OneLevelPreview) w += 100;
  size_t n = std::min(s.Levels.size(), r.Levels.size());
  for (size_t i = 0; i < n; ++i) {
    const TRVListLevel &a = s.Levels[i], &b = r.Levels[i];
    if (a.ListType == b.ListType) w += 5000;
    if (a.StartFrom == b.StartFrom) w += 100;
    if (a.ImageList == b.ImageList) w += 100;
    if (a.ImageIndex == b.ImageIndex) w += 100;
    if (a.FormatString == b.FormatString) w += 100;
    if (a.FormatStringW == b.FormatStringW) w += 100;
    if (a.LeftIndent == b.LeftIndent) w += 100;
    if (a.MarkerIndent == b.MarkerIndent) w += 100;
    if (a.MarkerAlignment == b.MarkerAlignment) w += 100;
    if (a.Options == b.Options) w += 100;
    if (SameFont(a, b)) w += 100;
    if (a.Picture == b.Picture) w += 100;
    if (a.FirstIndent == b.FirstIndent) w += 200;
  }
  // Each level found in only one list costs 100, so 9 levels against 1 cost 800.
  w -= 100 * int64_t(std::max(s.Levels.size(), r.Levels.size()) - n);
  return w;
}

// ------------------------------------------------------------ merging

namespace {

// Translates a style number from the source sheet to the target. Negative numbers mean no style
// and pass through; a number beyond the source's styles becomes -1.
int MapEntry(const std::vector<int>& mapping, int32_t n) {
  if (n < 0) return n;
  return size_t(n) < mapping.size() ? mapping[size_t(n)] : -1;
}

// Finds a target style for each source style and records it, so that mapping[n] is the target
// number of source style n. Normally an equal style is reused or a copy is added; with mapOnly the
// target is left alone and the closest candidate is taken. Added copies still hold source numbers,
// which the callers translate afterwards.
template <class T, class Narrow>
void MergeCore(TRVInfos<T>& target, const TRVInfos<T>& source, bool mapOnly,
               std::vector<int>& mapping, Narrow narrow) {
  mapping.clear();
  // For lists only: marks target styles already used by a numbered source list. Two numbered lists
  // with equal settings must stay two styles, or their numbering would run together; the second
  // finds the first one's match taken and gets another match or a new style.
  std::vector<bool> takenByNumbered(size_t(target.Count()), false);
  for (int si = 0; si < source.Count(); ++si) {
    const T& s = source[si];
    int chosen = -1;
    if (!mapOnly) {
      auto fits = [&](int ti) {
        if constexpr (std::is_same_v<T, TRVListInfo>)
          if (size_t(ti) < takenByNumbered.size() && takenByNumbered[size_t(ti)]) return false;
        return SameStyleMapped(s, target[ti], mapping);
      };
      // The same position is tried first, so merging sheets that are alike maps each number to
      // itself even when the sheet holds several equal styles.
      if (si < target.Count() && fits(si)) chosen = si;
      // The count is read anew each time and includes styles added in this run, so equal source
      // styles share one added copy, numbered lists excepted.
      for (int ti = 0; chosen < 0 && ti < target.Count(); ++ti)
        if (fits(ti)) chosen = ti;
      if (chosen < 0) {
        target.Add(s);
        chosen = target.Count() - 1;
        // Keeps the flags as long as the target, so that the chosen index can be used on them
        // below.
        takenByNumbered.push_back(false);
      }
      // One numbered level is enough to reserve the style; bullet and picture lists can share one.
      if constexpr (std::is_same_v<T, TRVListInfo>) {
        bool numbered = std::any_of(s.Levels.begin(), s.Levels.end(), [](const TRVListLevel& l) {
          return l.ListType >= rvlstDecimal && l.ListType <= rvlstImageListCounter;
        });
        if (numbered) takenByNumbered[size_t(chosen)] = true;
      }
    } else {
      std::vector<int> candidates = narrow(s, target);
      // The first candidate is taken whatever its likeness, which may be negative. After that only
      // a higher value replaces it, so ties go to the lowest style number. Without candidates
      // chosen stays -1.
      int64_t best = 0;
      for (int ti : candidates) {
        int64_t l = StyleLikeness(target[ti], s);
        if (chosen < 0 || l > best) {
          best = l;
          chosen = ti;
        }
      }
    }
    // Must come after the choice: SameNext takes the length of the mapping as the number of source
    // styles already settled.
    mapping.push_back(chosen);
  }
}

// The candidate list for styles that need no narrowing: all target numbers in order, or none for
// an empty target.
template <class T>
std::vector<int> AllOf(const T&, const TRVInfos<T>& target) {
  std::vector<int> v(size_t(target.Count()));
  for (int i = 0; i < target.Count(); ++i) v[size_t(i)] = i;
  return v;
}

// Restricts the candidates for a text style before their likeness is weighed, so that a jump is
// not mapped to ordinary text merely because the fonts agree better.
std::vector<int> NarrowText(const TFontInfo& s, const TFontInfos& target) {
  auto pick = [&](bool jump, bool uni) {
    std::vector<int> v;
    for (int i = 0; i < target.Count(); ++i)
      if ((!jump || target[i].Jump == s.Jump) && (!uni || target[i].Unicode == s.Unicode))
        v.push_back(i);
    return v;
  };
  // From strict to loose: same Jump and Unicode, then same Jump, then same Unicode, then any
  // style. The first round that finds something decides.
  for (auto [j, u] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
    auto v = pick(j, u);
    if (!v.empty()) return v;
  }
  // Reached only for an empty target, as the last round accepts each style.
  return {};
}

}  // namespace

void MergeWithMapping(TFontInfos& target, const TFontInfos& source, bool mapOnly,
                      std::vector<int>& mapping) {
  // Styles from this number on are the added copies. Styles that were there before already use
  // target numbers and must not be translated; with mapOnly nothing is added and the loop does
  // nothing.
  int oldCount = target.Count();
  MergeCore(target, source, mapOnly, mapping, NarrowText);
  for (int i = oldCount; i < target.Count(); ++i) {
    TFontInfo& f = target[i];
    f.Standard = false;
    // Done after all styles are mapped, because a style may refer to one later in the source: a
    // follower of 5 in source style 2 can be translated only once mapping[5] exists.
    f.BaseStyleNo = MapEntry(mapping, f.BaseStyleNo);
    f.NextStyleNo = MapEntry(mapping, f.NextStyleNo);
  }
}

// DefStyleNo points to a text style, so it needs the mapping from merging the text styles, which
// has to be done first. With a null textMapping the number stays as it was in the source.
void MergeWithMapping(TParaInfos& target, const TParaInfos& source, bool mapOnly,
                      std::vector<int>& mapping, const std::vector<int>* textMapping) {
  int oldCount = target.Count();
  MergeCore(target, source, mapOnly, mapping, AllOf<TParaInfo>);
  for (int i = oldCount; i < target.Count(); ++i) {
    TParaInfo& p = target[i];
    p.Standard = false;
    p.BaseStyleNo = MapEntry(mapping, p.BaseStyleNo);
    p.NextParaNo = MapEntry(mapping, p.NextParaNo);
    if (textMapping) p.DefStyleNo = MapEntry(*textMapping, p.DefStyleNo);
  }
}

// The plain version of the same steps: list styles refer to other styles only through BaseStyleNo.
void MergeWithMapping(TRVListInfos& target, const TRVListInfos& source, bool mapOnly,
                      std::vector<int>& mapping) {
  int oldCount = target.Count();
  MergeCore(target, source, mapOnly, mapping, AllOf<TRVListInfo>);
  for (int i = oldCount; i < target.Count(); ++i) {
    target[i].Standard = false;
    target[i].BaseStyleNo = MapEntry(mapping, target[i].BaseStyleNo);
  }
}

}  // namespace rvf

namespace rvf {

// ------------------------------------------------------------ list ids

int32_t TRVListInfo::ListId() const {
  // Zero means that no id has been drawn yet. The range starts at 1, so a drawn id is never taken
  // for a missing one and later calls return the same number.
  if (LstID == 0) {
    // One generator, seeded on first use, serves all list styles.
    static std::mt19937 draw{std::random_device{}()};
    LstID = std::uniform_int_distribution<int32_t>(1, 2147483646)(draw);
  }
  return LstID;
}

// ------------------------------------------------------------ matching by properties

bool SameInProperties(const TFontInfo& a, const TFontInfo& b, uint64_t mask) {
  auto on = [&](int p) { return (mask & PropBit(p)) != 0; };
  // Picks a single flag out of a mask field, so that bold can be compared while a difference in
  // italic is ignored.
  auto bit = [](uint8_t v, uint8_t m) { return (v & m) != 0; };
  return !((on(rvfiFontName) && !base::SameText(a.FontName, b.FontName)) ||
           (on(rvfiSize) && a.Size != b.Size) || (on(rvfiCharset) && a.Charset != b.Charset) ||
           (on(rvfiUnicode) && a.Unicode != b.Unicode) ||
           (on(rvfiBold) && bit(a.Style, fsBold) != bit(b.Style, fsBold)) ||
           (on(rvfiItalic) && bit(a.Style, fsItalic) != bit(b.Style, fsItalic)) ||
           (on(rvfiUnderline) && bit(a.Style, fsUnderline) != bit(b.Style, fsUnderline)) ||
           (on(rvfiStrikeout) && bit(a.Style, fsStrikeOut) != bit(b.Style, fsStrikeOut)) ||
           (on(rvfiOverline) && bit(a.StyleEx, rvfsOverline) != bit(b.StyleEx, rvfsOverline)) ||
           (on(rvfiAllCaps) && bit(a.StyleEx, rvfsAllCaps) != bit(b.StyleEx, rvfsAllCaps)) ||
           (on(rvfiSubSuperScriptType) && a.SubSuperScriptType != b.SubSuperScriptType) ||
           (on(rvfiVShift) && a.VShift != b.VShift) || (on(rvfiColor) && a.Color != b.Color) ||
           (on(rvfiBackColor) && a.BackColor != b.BackColor) || (on(rvfiJump) && a.Jump != b.Jump) ||
           (on(rvfiHoverBackColor) && a.HoverBackColor != b.HoverBackColor) ||
           (on(rvfiHoverColor) && a.HoverColor != b.HoverColor) ||
           (on(rvfiHoverUnderline) && bit(a.HoverEffects, 1) != bit(b.HoverEffects, 1)) ||
           (on(rvfiJumpCursor) && a.JumpCursor != b.JumpCursor) ||
           (on(rvfiNextStyleNo) && a.NextStyleNo != b.NextStyleNo) ||
           (on(rvfiProtection) && a.Protection != b.Protection) ||
           (on(rvfiCharScale) && a.CharScale != b.CharScale) ||
           (on(rvfiBaseStyleNo) && a.BaseStyleNo != b.BaseStyleNo) ||
           (on(rvfiBiDiMode) && a.BiDiMode != b.BiDiMode) ||
           (on(rvfiCharSpacing) && a.CharSpacing != b.CharSpacing) ||
           (on(rvfiHTMLCode) && bit(a.Options, rvteoHTMLCode) != bit(b.Options, rvteoHTMLCode)) ||
           (on(rvfiRTFCode) && bit(a.Options, rvteoRTFCode) != bit(b.Options, rvteoRTFCode)));
}

// The paragraph counterpart. One mask covers both sets of paragraph properties, through the rvpi
// numbers.
bool SameInProperties(const TParaInfo& a, const TParaInfo& b, uint64_t mask) {
  auto on = [&](int p) { return (mask & PropBit(p)) != 0; };
  // The exclusive or leaves the bits in which the two differ. Options 5 and 4 give 1, so the flag
  // with value 1 differs and the flag with value 4 agrees.
  auto opt = [&](uint8_t m) { return ((a.Options ^ b.Options) & m) == 0; };
  const TRVRect &ab = a.Background.BorderOffsets, &bb = b.Background.BorderOffsets;
  const TRVRect &ao = a.Border.BorderOffsets, &bo = b.Border.BorderOffsets;
  const TRVBooleanRect &av = a.Border.VisibleBorders, &bv = b.Border.VisibleBorders;
  // Worked out before the mask is looked at and used only if rvpiTabs is on. The loop does not
  // start when the counts differ and stops at the first unequal tab.
  bool tabs = a.Tabs.size() == b.Tabs.size();
  for (size_t i = 0; tabs && i < a.Tabs.size(); ++i)
    tabs = a.Tabs[i].Position == b.Tabs[i].Position && a.Tabs[i].Align == b.Tabs[i].Align &&
           a.Tabs[i].Leader == b.Tabs[i].Leader;
  return !((on(rvpiFirstIndent) && a.FirstIndent != b.FirstIndent) ||
           (on(rvpiLeftIndent) && a.LeftIndent != b.LeftIndent) ||
           (on(rvpiRightIndent) && a.RightIndent != b.RightIndent) ||
           (on(rvpiSpaceBefore) && a.SpaceBefore != b.SpaceBefore) ||
           (on(rvpiSpaceAfter) && a.SpaceAfter != b.SpaceAfter) ||
           (on(rvpiAlignment) && a.Alignment != b.Alignment) ||
           (on(rvpiNextParaNo) && a.NextParaNo != b.NextParaNo) ||
           (on(rvpiDefStyleNo) && a.DefStyleNo != b.DefStyleNo) ||
           (on(rvpiLineSpacing) && a.LineSpacing != b.LineSpacing) ||
           (on(rvpiLineSpacingType) && a.LineSpacingType != b.LineSpacingType) ||
           (on(rvpiBackground_Color) && a.Background.Color != b.Background.Color) ||
           (on(rvpiBackground_BO_Left) && ab.Left != bb.Left) || (on(rvpiBackground_BO_Top) && ab.Top != bb.Top) ||
           (on(rvpiBackground_BO_Right) && ab.Right != bb.Right) ||
           (on(rvpiBackground_BO_Bottom) && ab.Bottom != bb.Bottom) ||
           (on(rvpiBorder_Color) && a.Border.Color != b.Border.Color) ||
           (on(rvpiBorder_Style) && a.Border.Style != b.Border.Style) ||
           (on(rvpiBorder_Width) && a.Border.Width != b.Border.Width) ||
           (on(rvpiBorder_InternalWidth) && a.Border.InternalWidth != b.Border.InternalWidth) ||
           (on(rvpiBorder_BO_Left) && ao.Left != bo.Left) || (on(rvpiBorder_BO_Top) && ao.Top != bo.Top) ||
           (on(rvpiBorder_BO_Right) && ao.Right != bo.Right) || (on(rvpiBorder_BO_Bottom) && ao.Bottom != bo.Bottom) ||
           (on(rvpiBorder_Vis_Left) && av.Left != bv.Left) || (on(rvpiBorder_Vis_Top) && av.Top != bv.Top) ||
           (on(rvpiBorder_Vis_Right) && av.Right != bv.Right) ||
           (on(rvpiBorder_Vis_Bottom) && av.Bottom != bv.Bottom) ||
           (on(rvpiNoWrap) && !opt(rvpaoNoWrap)) || (on(rvpiReadOnly) && !opt(rvpaoReadOnly)) ||
           (on(rvpiStyleProtect) && !opt(rvpaoStyleProtect)) ||
           (on(rvpiDoNotWantReturns) && !opt(rvpaoDoNotWantReturns)) ||
           (on(rvpiKeepLinesTogether) && !opt(rvpaoKeepLinesTogether)) ||
           (on(rvpiKeepWithNext) && !opt(rvpaoKeepWithNext)) || (on(rvpiTabs) && !tabs) ||
           (on(rvpiBiDiMode) && a.BiDiMode != b.BiDiMode));
}

// Copies the properties chosen by mask and leaves the others in the target as they are. Afterwards
// SameInProperties with the same mask holds for the two styles.
void CopyProperties(TFontInfo& to, const TFontInfo& from, uint64_t mask) {
  auto on = [&](int p) { return (mask & PropBit(p)) != 0; };
  // Replaces one flag and keeps its neighbours: v = 5, source = 2 and m = 2 give (5 & ~2) | 2 = 7.
  // A flag that is off in the source is cleared in the target.
  auto bit = [&](uint8_t& v, uint8_t source, uint8_t m, int p) {
    if (on(p)) v = uint8_t((v & ~m) | (source & m));
  };
  if (on(rvfiFontName)) to.FontName = from.FontName;
  if (on(rvfiSize)) to.Size = from.Size;
  if (on(rvfiCharset)) to.Charset = from.Charset;
  if (on(rvfiUnicode)) to.Unicode = from.Unicode;
  bit(to.Style, from.Style, fsBold, rvfiBold);
  bit(to.Style, from.Style, fsItalic, rvfiItalic);
  bit(to.Style, from.Style, fsUnderline, rvfiUnderline);
  bit(to.Style, from.Style, fsStrikeOut, rvfiStrikeout);
  bit(to.StyleEx, from.StyleEx, rvfsOverline, rvfiOverline);
  bit(to.StyleEx, from.StyleEx, rvfsAllCaps, rvfiAllCaps);
  if (on(rvfiSubSuperScriptType)) to.SubSuperScriptType = from.SubSuperScriptType;
  if (on(rvfiVShift)) to.VShift = from.VShift;
  if (on(rvfiColor)) to.Color = from.Color;
  if (on(rvfiBackColor)) to.BackColor = from.BackColor;
  if (on(rvfiJump)) to.Jump = from.Jump;
  if (on(rvfiHoverBackColor)) to.HoverBackColor = from.HoverBackColor;
  if (on(rvfiHoverColor)) to.HoverColor = from.HoverColor;
  bit(to.HoverEffects, from.HoverEffects, 1, rvfiHoverUnderline);
  if (on(rvfiJumpCursor)) to.JumpCursor = from.JumpCursor;
  if (on(rvfiNextStyleNo)) to.NextStyleNo = from.NextStyleNo;
  if (on(rvfiProtection)) to.Protection = from.Protection;
  if (on(rvfiCharScale)) to.CharScale = from.CharScale;
  if (on(rvfiBaseStyleNo)) to.BaseStyleNo = from.BaseStyleNo;
  if (on(rvfiBiDiMode)) to.BiDiMode = from.BiDiMode;
  if (on(rvfiCharSpacing)) to.CharSpacing = from.CharSpacing;
  bit(to.Options, from.Options, rvteoHTMLCode, rvfiHTMLCode);
  bit(to.Options, from.Options, rvteoRTFCode, rvfiRTFCode);
}

// Works as the text version does. Each side of the border and background has its own bit, so a
// single side can be copied.
void CopyProperties(TParaInfo& to, const TParaInfo& from, uint64_t mask) {
  auto on = [&](int p) { return (mask & PropBit(p)) != 0; };
  auto opt = [&](uint8_t m, int p) {
    if (on(p)) to.Options = uint8_t((to.Options & ~m) | (from.Options & m));
  };
  if (on(rvpiFirstIndent)) to.FirstIndent = from.FirstIndent;
  if (on(rvpiLeftIndent)) to.LeftIndent = from.LeftIndent;
  if (on(rvpiRightIndent)) to.RightIndent = from.RightIndent;
  if (on(rvpiSpaceBefore)) to.SpaceBefore = from.SpaceBefore;
  if (on(rvpiSpaceAfter)) to.SpaceAfter = from.SpaceAfter;
  if (on(rvpiAlignment)) to.Alignment = from.Alignment;
  if (on(rvpiNextParaNo)) to.NextParaNo = from.NextParaNo;
  if (on(rvpiDefStyleNo)) to.DefStyleNo = from.DefStyleNo;
  if (on(rvpiLineSpacing)) to.LineSpacing = from.LineSpacing;
  if (on(rvpiLineSpacingType)) to.LineSpacingType = from.LineSpacingType;
  if (on(rvpiBackground_Color)) to.Background.Color = from.Background.Color;
  TRVRect &tb = to.Background.BorderOffsets, &to_ = to.Border.BorderOffsets;
  const TRVRect &fb = from.Background.BorderOffsets, &fo = from.Border.BorderOffsets;
  if (on(rvpiBackground_BO_Left)) tb.Left = fb.Left;
  if (on(rvpiBackground_BO_Top)) tb.Top = fb.Top;
  if (on(rvpiBackground_BO_Right)) tb.Right = fb.Right;
  if (on(rvpiBackground_BO_Bottom)) tb.Bottom = fb.Bottom;
  if (on(rvpiBorder_Color)) to.Border.Color = from.Border.Color;
  if (on(rvpiBorder_Style)) to.Border.Style = from.Border.Style;
  if (on(rvpiBorder_Width)) to.Border.Width = from.Border.Width;
  if (on(rvpiBorder_InternalWidth)) to.Border.InternalWidth = from.Border.InternalWidth;
  if (on(rvpiBorder_BO_Left)) to_.Left = fo.Left;
  if (on(rvpiBorder_BO_Top)) to_.Top = fo.Top;
  if (on(rvpiBorder_BO_Right)) to_.Right = fo.Right;
  if (on(rvpiBorder_BO_Bottom)) to_.Bottom = fo.Bottom;
  TRVBooleanRect& tv = to.Border.VisibleBorders;
  const TRVBooleanRect& fv = from.Border.VisibleBorders;
  if (on(rvpiBorder_Vis_Left)) tv.Left = fv.Left;
  if (on(rvpiBorder_Vis_Top)) tv.Top = fv.Top;
  if (on(rvpiBorder_Vis_Right)) tv.Right = fv.Right;
  if (on(rvpiBorder_Vis_Bottom)) tv.Bottom = fv.Bottom;
  opt(rvpaoNoWrap, rvpiNoWrap);
  opt(rvpaoReadOnly, rvpiReadOnly);
  opt(rvpaoStyleProtect, rvpiStyleProtect);
  opt(rvpaoDoNotWantReturns, rvpiDoNotWantReturns);
  opt(rvpaoKeepLinesTogether, rvpiKeepLinesTogether);
  opt(rvpaoKeepWithNext, rvpiKeepWithNext);
  // The tab list is replaced as a whole; tabs of the two styles are not combined.
  if (on(rvpiTabs)) to.Tabs = from.Tabs;
  if (on(rvpiBiDiMode)) to.BiDiMode = from.BiDiMode;
}

// Takes over the five properties a font has and leaves everything else in the style, such as
// background, scaling and jump settings. FontOf goes the other way.
void AssignFont(TFontInfo& style, const TRVFont& font) {
  style.FontName = font.Name;
  style.Size = font.Size;
  style.Color = font.Color;
  style.Style = font.Style;
  style.Charset = font.Charset;
}

// The values are given by position, so they must follow the order of the fields in TRVFont.
TRVFont FontOf(const TFontInfo& style) { return TRVFont{style.FontName, style.Size, style.Color, style.Style, style.Charset}; }

namespace {
// Looks for a style that agrees with the given one in the chosen properties and returns its
// number, or -1. The base style is tried first, so the text keeps its present style whenever that
// one fits; the others follow in order. A base number out of range is allowed and just skips the
// first step.
template <class T>
int FirstMatchingOf(const TRVInfos<T>& styles, int baseStyle, const T& style, uint64_t mask) {
  if (baseStyle >= 0 && baseStyle < styles.Count() && SameInProperties(styles[baseStyle], style, mask))
    return baseStyle;
  for (int i = 0; i < styles.Count(); ++i)
    if (i != baseStyle && SameInProperties(styles[i], style, mask)) return i;
  return -1;
}
}  // namespace

int FirstMatching(const TFontInfos& styles, int baseStyle, const TFontInfo& style, uint64_t mask) {
  return FirstMatchingOf(styles, baseStyle, style, mask);
}

int FirstMatching(const TParaInfos& styles, int baseStyle, const TParaInfo& style, uint64_t mask) {
  return FirstMatchingOf(styles, baseStyle, style, mask);
}

// Finds the style that looks like the base style but has the given charset and is not Unicode. It
// only searches: if there is none, or the base number is out of range, it returns -1 and the
// caller has to add one if needed.
int CharsetVariant(const TFontInfos& styles, int baseStyle, int32_t charset) {
  if (baseStyle < 0 || baseStyle >= styles.Count()) return -1;
  const TFontInfo& base = styles[baseStyle];
  // The base style may already be what is asked for.
  if (base.Charset == charset && !base.Unicode) return baseStyle;
  // Charset and Unicode are taken out of the comparison because they are tested against the wanted
  // values and not against the base. For a Unicode base style 0, a style 3 that differs from it
  // only in having the wanted charset and no Unicode gives 3.
  const uint64_t rest = kAllFontInfoProperties & ~(PropBit(rvfiCharset) | PropBit(rvfiUnicode));
  for (int i = 0; i < styles.Count(); ++i)
    if (i != baseStyle && styles[i].Charset == charset && !styles[i].Unicode &&
        SameInProperties(styles[i], base, rest))
      return i;
  return -1;
}

}  // namespace rvf
