// Item kinds, the registry and the records of text, pictures, controls,
// image-list items, lines, tabs and list markers; layouts in RVItem.h.
#include "rvf/RVItem.h"

#include <vector>

#include "base/numbers.h"
#include "rvf/RVError.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"

namespace rvf {

namespace {
// Gives each concrete kind a plain function with the same signature, so that a class record can
// hold it as a pointer and Create can build the item without knowing its type.
template <class T>
std::unique_ptr<TCustomRVItemInfo> Make(TCustomRVData* doc) {
  return std::make_unique<T>(doc);
}
// Creator of the kinds that serve only as parents. Callers of Create must therefore expect null,
// as CloneItem and CreateItemByStyleNo do.
std::unique_ptr<TCustomRVItemInfo> MakeNone(TCustomRVData*) { return nullptr; }
}  // namespace

// These records stand in for class references: a name, the parent's record and a creator. Records
// are compared by address, so a kind must have exactly one of them. Parents are stored as
// addresses too, which keeps the links valid whatever order the records are initialised in.
const RVItemClass kCustomRVItemInfoClass{"TCustomRVItemInfo", nullptr, MakeNone};
const RVItemClass kTextItemClass{"TRVTextItemInfo", &kCustomRVItemInfoClass, Make<TRVTextItemInfo>};
const RVItemClass kNonTextItemClass{"TRVNonTextItemInfo", &kCustomRVItemInfoClass, MakeNone};
const RVItemClass kFullLineItemClass{"TRVFullLineItemInfo", &kNonTextItemClass, MakeNone};
const RVItemClass kRectItemClass{"TRVRectItemInfo", &kNonTextItemClass, MakeNone};
const RVItemClass kBreakItemClass{"TRVBreakItemInfo", &kFullLineItemClass, Make<TRVBreakItemInfo>};
const RVItemClass kTabItemClass{"TRVTabItemInfo", &kRectItemClass, Make<TRVTabItemInfo>};
const RVItemClass kControlItemClass{"TRVControlItemInfo", &kRectItemClass, Make<TRVControlItemInfo>};
const RVItemClass kGraphicItemClass{"TRVGraphicItemInfo", &kRectItemClass, Make<TRVGraphicItemInfo>};
const RVItemClass kHotGraphicItemClass{"TRVHotGraphicItemInfo", &kGraphicItemClass,
                                       Make<TRVHotGraphicItemInfo>};
const RVItemClass kBulletItemClass{"TRVBulletItemInfo", &kRectItemClass, Make<TRVBulletItemInfo>};
const RVItemClass kHotspotItemClass{"TRVHotspotItemInfo", &kBulletItemClass, Make<TRVHotspotItemInfo>};
const RVItemClass kMarkerItemClass{"TRVMarkerItemInfo", &kRectItemClass, Make<TRVMarkerItemInfo>};

// A variable rather than a constant: CreateItemByStyleNo reads it on every call for style numbers
// from 0 up, so pointing it to another record changes the kind of the text items made afterwards.
const RVItemClass* DefaultTextItemClass = &kTextItemClass;

// Walks the parent chain from this record upwards, so a class counts as inheriting from itself.
// For hotspots the chain is hotspot, bullet, rect, non-text, custom.
bool RVItemClass::InheritsFrom(const RVItemClass& other) const {
  for (const RVItemClass* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

const RVItemClass& TCustomRVItemInfo::Class() const { return kCustomRVItemInfoClass; }
const RVItemClass& TRVTextItemInfo::Class() const { return kTextItemClass; }
const RVItemClass& TRVNonTextItemInfo::Class() const { return kNonTextItemClass; }
const RVItemClass& TRVFullLineItemInfo::Class() const { return kFullLineItemClass; }
const RVItemClass& TRVRectItemInfo::Class() const { return kRectItemClass; }
const RVItemClass& TRVBreakItemInfo::Class() const { return kBreakItemClass; }
const RVItemClass& TRVTabItemInfo::Class() const { return kTabItemClass; }
const RVItemClass& TRVControlItemInfo::Class() const { return kControlItemClass; }
const RVItemClass& TRVGraphicItemInfo::Class() const { return kGraphicItemClass; }
const RVItemClass& TRVHotGraphicItemInfo::Class() const { return kHotGraphicItemClass; }
const RVItemClass& TRVBulletItemInfo::Class() const { return kBulletItemClass; }
const RVItemClass& TRVHotspotItemInfo::Class() const { return kHotspotItemClass; }
const RVItemClass& TRVMarkerItemInfo::Class() const { return kMarkerItemClass; }

// ------------------------------------------------------------ registry

namespace {
struct RegistryEntry {
  int32_t StyleNo;
  const RVItemClass* ItemClass;
};
// Made on first use with the kinds of the units that register at start-up
// (notes, tables, labels, sequences), so those kinds are taken before any
// other registration, whatever the order of static initialisation.
std::vector<RegistryEntry>& Registry() {
  static std::vector<RegistryEntry> registry = {
      {-204, &kEndnoteItemClass}, {-203, &kFootnoteItemClass}, {-205, &kNoteReferenceItemClass},
      {-60, &kTableItemClass},    {-200, &kLabelItemClass},    {-202, &kSeqItemClass},
  };
  return registry;
}
}  // namespace

// Numbers from -9 up are refused, because CreateItemByStyleNo looks in the registry only below -9.
// Registering the same pair again changes nothing, so start-up code may run twice; the same number
// with another class throws and leaves the first entry in place.
void RegisterItemType(int32_t styleNo, const RVItemClass& cls) {
  auto& reg = Registry();
  if (styleNo >= -9) throw ERichTextError(kErrRegister);
  for (const auto& e : reg)
    if (e.StyleNo == styleNo) {
      if (e.ItemClass == &cls) return;
      throw ERichTextError(kErrRegister);
    }
  reg.push_back({styleNo, &cls});
}

// Returns null for a number that no kind claims, such as -2 or an unregistered -300, so the caller
// has to test the result. Numbers from 0 up are text styles and share one class.
std::unique_ptr<TCustomRVItemInfo> CreateItemByStyleNo(int32_t styleNo, TCustomRVData* doc) {
  std::unique_ptr<TCustomRVItemInfo> item;
  if (styleNo >= 0) {
    item = DefaultTextItemClass->Create(doc);
  } else {
    switch (styleNo) {
      case -12: item = std::make_unique<TRVTabItemInfo>(doc); break;
      case -11: item = std::make_unique<TRVMarkerItemInfo>(doc); break;
      case -10: item = std::make_unique<TRVHotGraphicItemInfo>(doc); break;
      case -6: item = std::make_unique<TRVBulletItemInfo>(doc); break;
      case -5: item = std::make_unique<TRVControlItemInfo>(doc); break;
      case -4: item = std::make_unique<TRVHotspotItemInfo>(doc); break;
      case -3: item = std::make_unique<TRVGraphicItemInfo>(doc); break;
      case -1: item = std::make_unique<TRVBreakItemInfo>(doc); break;
      default:
        if (styleNo < -9)
          for (const auto& e : Registry())
            if (e.StyleNo == styleNo) {
              item = e.ItemClass->Create(doc);
              break;
            }
    }
  }
  // The number is set here and not by the creators, which receive only the document. Text items
  // need it most, since one class serves every text style.
  if (item) item->StyleNo = styleNo;
  return item;
}

bool IsRegisteredPictureClass(std::string_view name) {
  return name == "TBitmap" || name == "TIcon" || name == "TMetafile" || name == "TJPEGImage";
}

// ------------------------------------------------------------ base item

void TCustomRVItemInfo::SetContinuesPara(bool v) {
  // Continuing a paragraph excludes starting a page or a line, so setting this flag clears the
  // other two in the same assignment. Clearing it touches no other flag.
  if (v)
    ItemFlags = uint8_t((ItemFlags | rvifContinuesPara) & ~(rvifPageBreak | rvifNewLine));
  else
    ItemFlags &= uint8_t(~rvifContinuesPara);
}

// The counterpart of SetContinuesPara: an item that starts a page can neither continue the
// paragraph nor carry the new-line flag.
void TCustomRVItemInfo::SetPageBreak(bool v) {
  if (v)
    ItemFlags = uint8_t((ItemFlags | rvifPageBreak) & ~(rvifContinuesPara | rvifNewLine));
  else
    ItemFlags &= uint8_t(~rvifPageBreak);
}

void TCustomRVItemInfo::SetNewLine(bool v) {
  // A kind whose QueryFlag(0) is true cannot take the new-line flag: a request to set it then ends
  // in the else branch and clears it. The base class answers false, so the flag is allowed by
  // default.
  if (v && !QueryFlag(0))
    ItemFlags = uint8_t((ItemFlags | rvifNewLine) & ~rvifContinuesPara);
  else
    ItemFlags &= uint8_t(~rvifNewLine);
}

// Null sub-documents are left out, so callers can dereference every entry. The result may be
// shorter than SubDocumentCount(), and its positions need not match the index taken by
// SubDocument.
std::vector<TCustomRVData*> TCustomRVItemInfo::SubDocuments() const {
  std::vector<TCustomRVData*> out;
  for (int k = 0; k < SubDocumentCount(); ++k)
    if (TCustomRVData* sub = SubDocument(k)) out.push_back(sub);
  return out;
}

// Base answers to numbered yes-or-no questions about a kind; numbers not listed give false. Number
// 0 is the one that SetNewLine asks.
bool TCustomRVItemInfo::QueryFlag(int n) const {
  switch (n) {
    case 0: return false;
    case 1: case 2: case 12: return true;
    default: return false;
  }
}

// Binding comes before the notification, so the document's ItemAction sees an item that is already
// bound to it. Without a document neither step happens.
void TCustomRVItemInfo::Inserting(TCustomRVData* doc) {
  if (!doc) return;
  BindTo(doc);
  doc->ItemAction(rviaInserting, this);
}

void TCustomRVItemInfo::Inserted(TCustomRVData* doc, int) {
  if (doc) doc->ItemAction(rviaInserted, this);
}

namespace {
// Records a style number as used by storing 1 at its index, growing the list with zeros as needed.
// Negative numbers and 0x7FFFFFFF are not indexes and are passed over, here as in Renumber.
void Mark(std::vector<int>& list, int32_t n) {
  if (n < 0 || n == 0x7FFFFFFF) return;
  if (size_t(n) >= list.size()) list.resize(size_t(n) + 1);
  list[size_t(n)] = 1;
}
// An entry of 1 leaves the number as it is, and an entry of k moves it down by k - 1: style 5 with
// entry 3 becomes 5 + 1 - 3 = 3. The lists must hold such shifts before RenumberStyles runs.
// Numbers beyond the end of the list are kept.
void Renumber(const std::vector<int>& list, int32_t& n) {
  if (n >= 0 && n != 0x7FFFFFFF && size_t(n) < list.size()) n = n + 1 - list[size_t(n)];
}
}  // namespace

// Adds to the lists without clearing them, so one set can gather the styles of many items. StyleNo
// is marked only for text, because in other items it names the kind and not a style.
void TCustomRVItemInfo::CollectUsedStyles(TRVStyleUseLists& lists) const {
  Mark(lists.Para, ParaNo);
  if (IsText()) Mark(lists.Text, StyleNo);
  Mark(lists.Text, TextStyleLink());
  if (auto* m = dynamic_cast<const TRVMarkerItemInfo*>(this)) Mark(lists.List, m->ListNo);
  // Items in sub-documents use the same style lists, so they are visited too, to any depth.
  // Leaving them out would make their styles look unused.
  for (TCustomRVData* sub : SubDocuments())
    for (const auto& e : sub->Items) e.Item->CollectUsedStyles(lists);
}

// Visits the same numbers as CollectUsedStyles, and the two must stay in step: a number changed
// here but not collected there could point to a removed style. Apply it once per item for each set
// of lists, as a second pass could shift the numbers again.
void TCustomRVItemInfo::RenumberStyles(const TRVStyleUseLists& lists) {
  Renumber(lists.Para, ParaNo);
  if (IsText()) Renumber(lists.Text, StyleNo);
  // The link is read by value, so the new number has to be stored back through the setter. A
  // negative link means there is nothing to renumber.
  if (int32_t link = TextStyleLink(); link >= 0) {
    Renumber(lists.Text, link);
    SetTextStyleLink(link);
  }
  // ListNo is known only to the marker class, hence the cast; for other kinds it gives null and
  // the step is skipped.
  if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(this)) Renumber(lists.List, m->ListNo);
  for (TCustomRVData* sub : SubDocuments())
    for (auto& e : sub->Items) e.Item->RenumberStyles(lists);
}

std::unique_ptr<TCustomRVItemInfo> CloneItem(const TCustomRVItemInfo& source, TCustomRVData* target,
                                             bool withCheckpoint) {
  // The copy is made from the source's own class record, so it has the same kind even when the
  // source is held by a base reference. Parent-only kinds give null.
  std::unique_ptr<TCustomRVItemInfo> item = source.Class().Create(target);
  if (!item) return nullptr;
  item->StyleNo = source.StyleNo;
  item->CopyItemProperties(source);
  // The checkpoint is not shared: CopyFor receives the new item as the owner of the copy.
  // Checkpoint and tag are handled here because the base CopyItemProperties copies neither.
  if (withCheckpoint && source.Checkpoint) item->Checkpoint = source.Checkpoint->CopyFor(item.get());
  item->Tag = source.Tag;
  return item;
}

void TCustomRVItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  // The style number also identifies the kind, so an item of another class keeps its own. The
  // fields below mean the same for every kind and are copied in any case.
  if (&s.Class() == &Class()) StyleNo = s.StyleNo;
  ParaNo = s.ParaNo;
  ItemFlags = s.ItemFlags;
  Hint = s.Hint;
}

// Default for kinds without a name line or a body: each data line is an extra property. A line
// that is not understood does not reject the record.
bool TCustomRVItemInfo::ParseDataLine(std::string_view line, TCustomRVData*, RVFReadState&) {
  ParseExtraProperty(line);
  return true;
}

bool TCustomRVItemInfo::SetStrProperty(int id, const std::string& value) {
  if (id != 1) return false;
  Hint = value;
  return true;
}

bool TCustomRVItemInfo::GetStrProperty(int id, std::string& value) const {
  if (id != 1) return false;
  value = Hint;
  return true;
}

namespace {
// The position in each table is the id that SetIntProperty and SetStrProperty switch on, so
// "spacing" is id 9 and "alt" is id 2. Entries must not be reordered, and a new one also needs the
// loop bound in ParseExtraProperty raised.
const char* const kIntProps[] = {"", "vshift", "vshiftabs", "width", "height", "transparent",
                                 "tmode", "tcolor", "minheightonpage", "spacing", "resizable",
                                 "unremovable", "nohtmlsize", "ainterval", "visible"};
const char* const kStrProps[] = {"", "hint", "alt", "filename"};
}  // namespace

// Splits at the first "=", so the value may contain more of them; a line without one is ignored.
// Names are matched exactly, including case.
void TCustomRVItemInfo::ParseExtraProperty(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  std::string name(line.substr(0, eq)), value = UnescapeLineBreaks(line.substr(eq + 1));
  // The search starts at 1 so that an empty name, as in "=5", does not match the unused entry 0. A
  // value that is no integer is taken as 0.
  for (int id = 1; id < 15; ++id)
    if (name == kIntProps[id]) {
      // The result is ignored on purpose of the format's tolerance: a known name that this kind
      // does not support is dropped, and it does not go on to SetOtherProperty.
      SetIntProperty(id, base::StrToIntDef(value, 0));
      return;
    }
  for (int id = 1; id < 4; ++id)
    if (name == kStrProps[id]) {
      SetStrProperty(id, value);
      return;
    }
  SetOtherProperty(name, value);
}

// The header states how many lines follow, so what is written here has to agree with
// ExtraPropertyCount. Each subclass extends both under the same conditions; a mismatch would make
// a reader take the wrong lines as data.
void TCustomRVItemInfo::WriteExtraProperties(base::Stream& s) const {
  if (!Hint.empty()) WriteRVFOneLine(s, "hint=" + Hint);
}

bool TRVTextItemInfo::ParseHeaderTail(FieldCursor& c, TCustomRVData*) {
  // The quoted hint is optional. When the next character is no quote, the record is still accepted
  // and Hint stays as it was.
  if (c.Peek() == '"') Hint = UnescapeLineBreaks(ReadRVFQuoted(c));
  return true;
}

// ------------------------------------------------------------ non-text

void TRVNonTextItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TCustomRVItemInfo::CopyItemProperties(s);
  // The source may be of a different kind. The cast then gives null, and only the properties known
  // to the common base are copied; the subclasses follow the same pattern.
  if (auto* o = dynamic_cast<const TRVNonTextItemInfo*>(&s)) Unremovable = o->Unremovable;
}

// False means that the id is not known at this level. Subclasses handle their own ids first and
// pass the rest up, so this is the last stop for non-text items.
bool TRVNonTextItemInfo::SetIntProperty(int id, int32_t v) {
  if (id != 11) return false;
  Unremovable = v != 0;
  return true;
}

bool TRVNonTextItemInfo::GetIntProperty(int id, int32_t& v) const {
  if (id != 11) return false;
  v = Unremovable;
  return true;
}

int TRVNonTextItemInfo::ExtraPropertyCount() const {
  return TCustomRVItemInfo::ExtraPropertyCount() + (Unremovable ? 1 : 0);
}

void TRVNonTextItemInfo::WriteExtraProperties(base::Stream& s) const {
  TCustomRVItemInfo::WriteExtraProperties(s);
  if (Unremovable) WriteRVFTextLine(s, "unremovable=1");
}

void TRVRectItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVRectItemInfo*>(&s)) {
    MinHeightOnPage = o->MinHeightOnPage;
    VAlign = o->VAlign;
    VShift = o->VShift;
    VShiftAbsolute = o->VShiftAbsolute;
    Spacing = o->Spacing;
  }
}

bool TRVRectItemInfo::ParseHeaderTail(FieldCursor& c, TCustomRVData*) {
  // A record may end before the alignment, which then counts as 0. A field that is there but is no
  // integer rejects the record.
  if (c.AtLineEnd()) {
    VAlign = 0;
    return true;
  }
  int32_t v;
  if (!ReadRVFInteger(c, v)) return false;
  VAlign = uint8_t(v);
  return true;
}

bool TRVRectItemInfo::SetIntProperty(int id, int32_t v) {
  switch (id) {
    case 1: VShift = v; return true;
    case 2: VShiftAbsolute = v != 0; return true;
    // Negative spacing is raised to 0, so -3 is stored as 0.
    case 9: Spacing = v < 0 ? 0 : v; return true;
    default: return TRVNonTextItemInfo::SetIntProperty(id, v);
  }
}

bool TRVRectItemInfo::GetIntProperty(int id, int32_t& v) const {
  switch (id) {
    case 1: v = VShift; return true;
    case 2: v = VShiftAbsolute; return true;
    case 9: v = Spacing; return true;
    default: return TRVNonTextItemInfo::GetIntProperty(id, v);
  }
}

int TRVRectItemInfo::ExtraPropertyCount() const {
  // Each comparison adds 0 or 1. Spacing counts only when it differs from 1, the value that goes
  // unwritten; a spacing of 0 does need its line.
  return TRVNonTextItemInfo::ExtraPropertyCount() + (VShift != 0) + VShiftAbsolute + (Spacing != 1);
}

void TRVRectItemInfo::WriteExtraProperties(base::Stream& s) const {
  TRVNonTextItemInfo::WriteExtraProperties(s);
  if (VShift) WriteRVFTextLine(s, "vshift=" + std::to_string(VShift));
  if (VShiftAbsolute) WriteRVFTextLine(s, "vshiftabs=1");
  if (Spacing != 1) WriteRVFTextLine(s, "spacing=" + std::to_string(Spacing));
}

// ------------------------------------------------------------ line, tab

void TRVBreakItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVFullLineItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVBreakItemInfo*>(&s)) {
    LineWidth = o->LineWidth;
    Style = o->Style;
    Color = o->Color;
  }
}

// The three numbers come together or not at all: an empty tail gives the default line, while one
// or two numbers reject the record. They are read into locals first, so a rejected record leaves
// the fields unchanged.
bool TRVBreakItemInfo::ParseHeaderTail(FieldCursor& c, TCustomRVData*) {
  if (c.AtLineEnd()) {
    Color = clNone;
    Style = 0;
    LineWidth = 1;
    return true;
  }
  int32_t color, style, width;
  if (!ReadRVFInteger(c, color) || !ReadRVFInteger(c, style) || !ReadRVFInteger(c, width))
    return false;
  Color = color;
  Style = uint8_t(style);
  LineWidth = uint8_t(width);
  return true;
}

// The order must match ParseHeaderTail: colour, style, width.
std::string TRVBreakItemInfo::HeaderTailText(TCustomRVData*) const {
  return std::to_string(Color) + " " + std::to_string(Style) + " " + std::to_string(LineWidth);
}

void TRVTabItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVRectItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVTabItemInfo*>(&s)) TextStyleNo = o->TextStyleNo;
}

bool TRVTabItemInfo::ParseHeaderTail(FieldCursor& c, TCustomRVData*) {
  // The style number is optional here; without it TextStyleNo keeps the value it had.
  if (c.AtLineEnd()) return true;
  return ReadRVFInteger(c, TextStyleNo);
}

// ------------------------------------------------------------ control

void TRVControlItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVRectItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVControlItemInfo*>(&s)) {
    Resizable = o->Resizable;
    Visible = o->Visible;
    PercentWidth = o->PercentWidth;
  }
}

// Ids 8, 10 and 14 are handled here and not in the rect class, so kinds such as bullets report
// them as unsupported.
bool TRVControlItemInfo::SetIntProperty(int id, int32_t v) {
  switch (id) {
    case 8: MinHeightOnPage = v; return true;
    case 10: Resizable = v != 0; return true;
    case 14: Visible = v != 0; return true;
    default: return TRVRectItemInfo::SetIntProperty(id, v);
  }
}

bool TRVControlItemInfo::GetIntProperty(int id, int32_t& v) const {
  switch (id) {
    case 8: v = MinHeightOnPage; return true;
    case 10: v = Resizable; return true;
    case 14: v = Visible; return true;
    default: return TRVRectItemInfo::GetIntProperty(id, v);
  }
}

// In format 1 the lines are the name and then properties. In the other formats they are name,
// class name, properties and, last, the body. The position comes from DataRead and DataCount, so
// both must be right before each call.
bool TRVControlItemInfo::ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) {
  const int i = st.DataRead, n = st.DataCount;
  if (st.DataFormat == 1) {
    if (i == 0) {
      st.ItemName = UnescapeLineBreaks(line);
      // The owner gets the name and the tag, so the tag has to be set before the data lines are
      // parsed. If the owner supplies no control, the record is rejected.
      HasControl = doc->Owner()->ControlNeeded(st.ItemName, Tag);
      return HasControl;
    }
    ParseExtraProperty(line);
    return true;
  }
  if (i == 0) {
    st.ItemName = UnescapeLineBreaks(line);
  } else if (i == 1) {
    // No control class is ever registered for files: the item keeps only
    // the name, and the stream below is checked but never instantiated.
    ControlClassName = std::string(line);
  } else if (i == n - 1) {
    std::string bytes;
    // Format 2 carries the raw bytes, while the other body format spells them in hexadecimal,
    // where a bad digit string rejects the record.
    if (st.DataFormat == 2)
      bytes.assign(line);
    else if (!HexToBytes(line, bytes))
      return false;
    CSReader reader(bytes);
    CSComponent component;
    if (!reader.ReadRootComponent(component)) return false;
    // The body was the last line, so the reader is told to skip from here on. The warning is added
    // in either case; the option only decides whether loading may continue.
    st.State = kReaderSkipping;
    doc->AddWarning(rvfwUnknownCtrls);
    return (doc->RVFOptions() & rvfoIgnoreUnknownCtrls) != 0;
  } else {
    ParseExtraProperty(line);
  }
  if (st.DataFormat == 2 && i == n - 2) st.LineMode = 1;
  return true;
}

// ------------------------------------------------------------ picture

namespace {
// Our stand-in for the picture classes' loaders: the bytes must look like
// the format the class reads. An empty body is an empty picture.
bool PictureBytesValid(const std::string& cls, std::string_view b) {
  if (b.empty()) return true;
  // A body shorter than the signature compares unequal and so fails. Signatures with zero bytes
  // are given an explicit length, because a view made from a plain literal would end at the first
  // zero.
  auto starts = [&](std::string_view sig) { return b.substr(0, sig.size()) == sig; };
  if (cls == "TBitmap") return b.size() >= 14 && starts("BM");
  if (cls == "TJPEGImage") return starts("\xFF\xD8");
  if (cls == "TIcon") return starts(std::string_view("\0\0\1\0", 4)) || starts(std::string_view("\0\0\2\0", 4));
  if (cls == "TMetafile")
    return starts("\xD7\xCD\xC6\x9A") || starts(std::string_view("\1\0\0\0", 4)) ||
           starts(std::string_view("\1\0\x09\0", 4)) || starts(std::string_view("\2\0\x09\0", 4));
  return false;
}
}  // namespace

// The picture is copied along with its display settings. The doc_ pointer is left out, since it
// has a meaning only while a property line is being parsed.
void TRVGraphicItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVRectItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVGraphicItemInfo*>(&s)) {
    Resizable = o->Resizable;
    HasImage = o->HasImage;
    Image = o->Image;
    ImageWidth = o->ImageWidth;
    ImageHeight = o->ImageHeight;
    Interval = o->Interval;
    NoHTMLImageSize = o->NoHTMLImageSize;
    Alt = o->Alt;
    ImageFileName = o->ImageFileName;
    Transparent = o->Transparent;
    TransparentMode = o->TransparentMode;
    TransparentColor = o->TransparentColor;
  }
}

bool TRVGraphicItemInfo::SetIntProperty(int id, int32_t v) {
  // The transparency properties, ids 5 to 7, apply to bitmaps only. In a file they can be accepted
  // because the class-name line comes first and sets Image.ClassName, even though the picture's
  // bytes arrive last.
  bool bitmap = HasImage && Image.ClassName == "TBitmap";
  switch (id) {
    case 3: ImageWidth = v; return true;
    case 4: ImageHeight = v; return true;
    case 5: if (!bitmap) return false; Transparent = v != 0; return true;
    case 6: if (!bitmap) return false; TransparentMode = v; return true;
    case 7: if (!bitmap) return false; TransparentColor = v; return true;
    case 8: MinHeightOnPage = v; return true;
    case 10: Resizable = v != 0; return true;
    case 12: NoHTMLImageSize = v != 0; return true;
    case 13: Interval = v; return true;
    default: return TRVRectItemInfo::SetIntProperty(id, v);
  }
}

bool TRVGraphicItemInfo::GetIntProperty(int id, int32_t& v) const {
  switch (id) {
    case 3: v = ImageWidth; return true;
    case 4: v = ImageHeight; return true;
    case 5: v = Transparent; return true;
    case 6: v = TransparentMode; return true;
    case 7: v = TransparentColor; return true;
    case 8: v = MinHeightOnPage; return true;
    case 10: v = Resizable; return true;
    case 12: v = NoHTMLImageSize; return true;
    case 13: v = Interval; return true;
    default: return TRVRectItemInfo::GetIntProperty(id, v);
  }
}

bool TRVGraphicItemInfo::SetStrProperty(int id, const std::string& v) {
  switch (id) {
    case 2: Alt = v; return true;
    case 3: {
      // The owner is asked for a picture only while doc_ is set, which ParseDataLine does for
      // format 1 records. The new name must be non-empty and changed, and no picture may have been
      // found already; in other cases only the name is stored.
      bool ask = !v.empty() && v != ImageFileName && !HasImage && doc_;
      ImageFileName = v;
      if (ask) {
        RVPicture pic;
        if (doc_->Owner()->PictureNeeded(ImageFileName, Tag, pic)) {
          Image = std::move(pic);
          HasImage = true;
        }
      }
      return true;
    }
    default: return TRVRectItemInfo::SetStrProperty(id, v);
  }
}

bool TRVGraphicItemInfo::GetStrProperty(int id, std::string& v) const {
  switch (id) {
    case 2: v = Alt; return true;
    case 3: v = ImageFileName; return true;
    default: return TRVRectItemInfo::GetStrProperty(id, v);
  }
}

bool TRVGraphicItemInfo::ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) {
  const int i = st.DataRead, n = st.DataCount;
  if (st.DataFormat == 1) {
    if (i == 0) {
      st.ItemName = UnescapeLineBreaks(line);
      RVPicture pic;
      // The first attempt goes by item name. If it fails the record is still accepted, and a later
      // "filename" property gives the owner a second chance.
      if (doc->Owner()->PictureNeeded(st.ItemName, Tag, pic)) {
        Image = std::move(pic);
        HasImage = true;
      }
    } else {
      // Lets SetStrProperty reach the owner during this one call. It is reset straight after, so
      // that setting a file name later does not request a picture.
      doc_ = doc;
      ParseExtraProperty(line);
      doc_ = nullptr;
    }
    return true;
  }
  if (i == 0) {
    st.ItemName = UnescapeLineBreaks(line);
  } else if (i == 1) {
    std::string cls(line);
    if (IsRegisteredPictureClass(cls)) {
      // An empty picture of the named class is put in place now: the property lines need the class
      // name, and the last line needs it to check the bytes.
      Image = RVPicture{cls, {}, 0, 0};
      HasImage = true;
    } else {
      // With the option set, reading goes on with HasImage still false. The property lines are
      // then applied as usual, but the body is passed over.
      doc->AddWarning(rvfwUnknownPicFmt);
      if (!(doc->RVFOptions() & rvfoIgnoreUnknownPicFmt)) return false;
    }
  } else if (i == n - 1) {
    if (HasImage) {
      std::string bytes;
      if (st.DataFormat == 2)
        bytes.assign(line);
      else if (!HexToBytes(line, bytes))
        return false;
      if (PictureBytesValid(Image.ClassName, bytes)) {
        Image.Data = std::move(bytes);
      } else {
        // Bytes that do not fit the class do not reject the record: the style sheet's substitute
        // picture takes their place and a warning is added. Undecodable hexadecimal, in contrast,
        // does fail.
        Image = doc->StyleSheetOf()->InvalidPicture;
        doc->AddWarning(rvfwInvalidPicture);
      }
    }
    st.State = kReaderSkipping;
  } else {
    ParseExtraProperty(line);
  }
  // As for controls, the last line before a binary body switches the line mode in advance.
  if (st.DataFormat == 2 && i == n - 2) st.LineMode = 1;
  return true;
}

// ------------------------------------------------------------ image lists

void TRVBulletItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVRectItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVBulletItemInfo*>(&s)) {
    ImageList = o->ImageList;
    HasImageList = o->HasImageList;
    ImageIndex = o->ImageIndex;
    NoHTMLImageSize = o->NoHTMLImageSize;
    Alt = o->Alt;
  }
}

// Corrects the index through the reference. With 4 images, index 3 passes; index 7 adds a warning
// and then becomes 0 if the option allows it, or else rejects the record.
bool TRVBulletItemInfo::CheckIndex(int32_t& index, int count, TCustomRVData* doc) {
  if (index < count) return true;
  doc->AddWarning(rvfwConvLargeImageIdx);
  if (!(doc->RVFOptions() & rvfoConvLargeImageIdxToZero)) return false;
  index = 0;
  return true;
}

bool TRVBulletItemInfo::ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) {
  if (!ReadRVFInteger(c, ImageList) || !ReadRVFInteger(c, ImageIndex)) return false;
  // A negative count means that the owner has no such list. The indexes are then kept unchecked,
  // exactly as read, so they can be written out again unchanged.
  int count = doc->Owner()->ImageListCount(ImageList);
  HasImageList = count >= 0;
  return !HasImageList || CheckIndex(ImageIndex, count, doc);
}

bool TRVBulletItemInfo::ParseDataLine(std::string_view line, TCustomRVData*, RVFReadState& st) {
  if (st.DataRead == 0)
    st.ItemName = UnescapeLineBreaks(line);
  else
    ParseExtraProperty(line);
  return true;
}

bool TRVBulletItemInfo::SetIntProperty(int id, int32_t v) {
  if (id == 12) {
    NoHTMLImageSize = v != 0;
    return true;
  }
  return TRVRectItemInfo::SetIntProperty(id, v);
}

bool TRVBulletItemInfo::GetIntProperty(int id, int32_t& v) const {
  if (id == 12) {
    v = NoHTMLImageSize;
    return true;
  }
  return TRVRectItemInfo::GetIntProperty(id, v);
}

bool TRVBulletItemInfo::SetStrProperty(int id, const std::string& v) {
  if (id == 2) {
    Alt = v;
    return true;
  }
  return TRVRectItemInfo::SetStrProperty(id, v);
}

bool TRVBulletItemInfo::GetStrProperty(int id, std::string& v) const {
  if (id == 2) {
    v = Alt;
    return true;
  }
  return TRVRectItemInfo::GetStrProperty(id, v);
}

std::string TRVBulletItemInfo::HeaderTailText(TCustomRVData*) const {
  return std::to_string(ImageList) + " " + std::to_string(ImageIndex);
}

void TRVHotspotItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVBulletItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVHotspotItemInfo*>(&s)) HotImageIndex = o->HotImageIndex;
}

bool TRVHotspotItemInfo::ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) {
  // The base part must run first: it fills ImageList, HasImageList and ImageIndex, which the rest
  // relies on.
  if (!TRVBulletItemInfo::ParseHeaderTail(c, doc)) return false;
  if (c.AtLineEnd()) {
    // The hot index may be missing and then equals the normal one after its correction. With 4
    // images, "2 9" gives ImageIndex 0 and therefore HotImageIndex 0, provided that large indexes
    // are converted.
    HotImageIndex = ImageIndex;
    return true;
  }
  if (!ReadRVFInteger(c, HotImageIndex)) return false;
  if (!HasImageList) return true;
  return CheckIndex(HotImageIndex, doc->Owner()->ImageListCount(ImageList), doc);
}

std::string TRVHotspotItemInfo::HeaderTailText(TCustomRVData* doc) const {
  return TRVBulletItemInfo::HeaderTailText(doc) + " " + std::to_string(HotImageIndex);
}

// ------------------------------------------------------------ list marker

void TRVMarkerItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVRectItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVMarkerItemInfo*>(&s)) {
    ListNo = o->ListNo;
    Level = o->Level;
    Counter = o->Counter;
    StartFrom = o->StartFrom;
    Reset = o->Reset;
    NoHTMLImageSize = o->NoHTMLImageSize;
  }
}

// All four numbers are required; unlike lines and tabs, markers have no short form. Any non-zero
// reset value is taken as true and is written back as 1.
bool TRVMarkerItemInfo::ParseHeaderTail(FieldCursor& c, TCustomRVData*) {
  int32_t reset;
  if (!ReadRVFInteger(c, ListNo) || !ReadRVFInteger(c, Level) || !ReadRVFInteger(c, StartFrom) ||
      !ReadRVFInteger(c, reset))
    return false;
  Reset = reset != 0;
  return true;
}

bool TRVMarkerItemInfo::SetIntProperty(int id, int32_t v) {
  if (id == 12) {
    NoHTMLImageSize = v != 0;
    return true;
  }
  return TRVRectItemInfo::SetIntProperty(id, v);
}

bool TRVMarkerItemInfo::GetIntProperty(int id, int32_t& v) const {
  if (id == 12) {
    v = NoHTMLImageSize;
    return true;
  }
  return TRVRectItemInfo::GetIntProperty(id, v);
}

std::string TRVMarkerItemInfo::HeaderTailText(TCustomRVData*) const {
  return std::to_string(ListNo) + " " + std::to_string(Level) + " " + std::to_string(StartFrom) +
         " " + (Reset ? "1" : "0");
}

// ------------------------------------------------------------ writing

namespace {
void IntLine(base::Stream& s, const char* name, int64_t v) {
  WriteRVFTextLine(s, std::string(name) + "=" + std::to_string(v));
}
void StrLine(base::Stream& s, const char* name, const std::string& v) {
  WriteRVFOneLine(s, std::string(name) + "=" + v);
}
// Picks the number that ParseDataLine later sees as DataFormat: 1 keeps only the reference, 2 adds
// a binary body and 0 a hexadecimal one. The binary option has no effect when bodies are not
// saved.
int BodyFormat(TCustomRVData* doc, uint32_t bodyOption) {
  uint32_t o = doc->RVFOptions();
  if (!(o & bodyOption)) return 1;
  return (o & rvfoSaveBinary) ? 2 : 0;
}
}  // namespace

// Writes the fields in fixed order: style number, line count, paragraph, flags, format, tag and
// the kind's own tail. lineCount must equal the number of data lines the caller writes next, with
// a binary body counted as one.
void TCustomRVItemInfo::WriteRecordHeader(base::Stream& s, TCustomRVData* doc, int lineCount,
                                          bool continuePara, const std::string& paraValue,
                                          int format) const {
  uint8_t flags = ItemFlags & 15;
  // A continued item gets -1 as its paragraph and the continue flag without the other two,
  // following the rule of SetContinuesPara. Only the local copy changes, so the item keeps its own
  // flags.
  if (continuePara) flags = uint8_t((flags | rvifContinuesPara) & ~(rvifPageBreak | rvifNewLine));
  std::string line = std::to_string(StyleNo) + " " + std::to_string(lineCount) + " " +
                     (continuePara ? std::string("-1") : paraValue) + " " + std::to_string(flags) +
                     " " + std::to_string(format) + " " + TagToRVFText(doc->TagsArePChars(), Tag) +
                     " " + HeaderTailText(doc);
  WriteRVFTextLine(s, line);
}

// Passes false for continuePara whatever the caller gave, so the record carries the paragraph
// value. There is no name line, so the count is just the number of properties.
void TRVBreakItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool, int,
                                       const std::string&, const std::string& paraValue, int) const {
  WriteRecordHeader(s, doc, ExtraPropertyCount(), false, paraValue, 0);
  WriteExtraProperties(s);
}

// The line count is 0 and no property lines follow. The two belong together: writing properties
// here would require counting them in the header.
void TRVTabItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool, int,
                                     const std::string&, const std::string& paraValue, int) const {
  WriteRecordHeader(s, doc, 0, false, paraValue, 0);
}

void TRVMarkerItemInfo::WriteExtraProperties(base::Stream& s) const {
  TRVRectItemInfo::WriteExtraProperties(s);
  if (NoHTMLImageSize) WriteRVFTextLine(s, "nohtmlsize=1");
}

void TRVMarkerItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool, int,
                                        const std::string&, const std::string& paraValue, int) const {
  WriteRecordHeader(s, doc, ExtraPropertyCount(), false, paraValue, 0);
  WriteExtraProperties(s);
}

int TRVBulletItemInfo::ExtraPropertyCount() const {
  return TRVRectItemInfo::ExtraPropertyCount() + NoHTMLImageSize + !Alt.empty();
}

void TRVBulletItemInfo::WriteExtraProperties(base::Stream& s) const {
  TRVRectItemInfo::WriteExtraProperties(s);
  if (NoHTMLImageSize) WriteRVFTextLine(s, "nohtmlsize=1");
  if (!Alt.empty()) StrLine(s, "alt", Alt);
}

void TRVBulletItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int,
                                        const std::string& name, const std::string& paraValue,
                                        int) const {
  WriteRecordHeader(s, doc, ExtraPropertyCount() + 1, continuePara, paraValue, 0);
  WriteRVFOneLine(s, name);
  WriteExtraProperties(s);
}

int TRVControlItemInfo::ExtraPropertyCount() const {
  // A term is added when the value differs from what a reader assumes without the line: not
  // resizable and visible. The conditions repeat those in WriteExtraProperties.
  return TRVRectItemInfo::ExtraPropertyCount() + (MinHeightOnPage > 0) + Resizable + !Visible;
}

void TRVControlItemInfo::WriteExtraProperties(base::Stream& s) const {
  TRVRectItemInfo::WriteExtraProperties(s);
  if (MinHeightOnPage > 0) IntLine(s, "minheightonpage", MinHeightOnPage);
  if (Resizable) WriteRVFTextLine(s, "resizable=1");
  if (!Visible) WriteRVFTextLine(s, "visible=0");
}

// Controls are never instantiated here, so there is no component stream to
// save: the record always keeps the reference only (data format 1).
void TRVControlItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara,
                                         int, const std::string& name,
                                         const std::string& paraValue, int) const {
  // Format 1 makes the reader ask the owner for the control by this name, so the name must be one
  // that the owner can resolve.
  WriteRecordHeader(s, doc, ExtraPropertyCount() + 1, continuePara, paraValue, 1);
  WriteRVFOneLine(s, name);
  WriteExtraProperties(s);
}

int TRVGraphicItemInfo::ExtraPropertyCount() const {
  // Must be the same test as in WriteExtraProperties. A transparent bitmap adds "transparent" and
  // "tmode", and also "tcolor" when the mode is 1.
  bool bitmapT = Image.ClassName == "TBitmap" && Transparent;
  return TRVRectItemInfo::ExtraPropertyCount() + !Resizable + (ImageWidth > 0) +
         (ImageHeight > 0) + (MinHeightOnPage > 0) + NoHTMLImageSize + (Interval > 0) +
         (bitmapT ? (TransparentMode == 1 ? 3 : 2) : 0) + !ImageFileName.empty() + !Alt.empty();
}

void TRVGraphicItemInfo::WriteExtraProperties(base::Stream& s) const {
  TRVRectItemInfo::WriteExtraProperties(s);
  // For pictures the unwritten value is true, the reverse of controls, so only "resizable=0" ever
  // appears.
  if (!Resizable) WriteRVFTextLine(s, "resizable=0");
  if (ImageWidth > 0) IntLine(s, "width", ImageWidth);
  if (ImageHeight > 0) IntLine(s, "height", ImageHeight);
  if (MinHeightOnPage > 0) IntLine(s, "minheightonpage", MinHeightOnPage);
  if (NoHTMLImageSize) WriteRVFTextLine(s, "nohtmlsize=1");
  if (Interval > 0) IntLine(s, "ainterval", Interval);
  if (Image.ClassName == "TBitmap" && Transparent) {
    WriteRVFTextLine(s, "transparent=1");
    IntLine(s, "tmode", TransparentMode);
    if (TransparentMode == 1) IntLine(s, "tcolor", TransparentColor);
  }
  if (!ImageFileName.empty()) StrLine(s, "filename", ImageFileName);
  if (!Alt.empty()) StrLine(s, "alt", Alt);
}

void TRVGraphicItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara,
                                         int, const std::string& name,
                                         const std::string& paraValue, int) const {
  int format = BodyFormat(doc, rvfoSavePicturesBody);
  // A picture that cannot be saved is written as the invalid-picture image.
  const RVPicture& pic = HasImage ? Image : doc->StyleSheetOf()->InvalidPicture;
  int extra = ExtraPropertyCount();
  // The reference form adds the name line; the body forms add name, class name and body. A
  // resizable 100 by 50 bitmap, transparent in mode 1 and otherwise plain, has 2 + 3 = 5
  // properties, so its count is 6 in format 1 and 8 in the others.
  WriteRecordHeader(s, doc, format == 1 ? extra + 1 : extra + 3, continuePara, paraValue, format);
  WriteRVFOneLine(s, name);
  if (format != 1) WriteRVFTextLine(s, pic.ClassName);
  WriteExtraProperties(s);
  if (format == 2) {
    // Raw bytes may contain line breaks, so their length goes ahead of them as a 32-bit
    // little-endian number. The hexadecimal form is a normal text line and needs no length.
    WriteInt32LE(s, int32_t(pic.Data.size()));
    s.WriteAll(pic.Data);
  } else if (format == 0) {
    WriteRVFTextLine(s, StringToHex(pic.Data));
  }
}

}  // namespace rvf
