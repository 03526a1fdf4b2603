// Item kinds: one object per document element, created from its record kind
// through the item-type registry, each reading its own RVF record.
//
// Item record header (see CRVData.h for the fields before the tail):
//   KIND COUNT PARA FLAGS FORMAT TAG TAIL
// Tails by kind:
//   -1  line          COLOR STYLE WIDTH   (empty: clNone, 0, 1)
//   -3  picture       VALIGN              (empty: 0)
//   -10 clickable picture, -5 control: as -3
//   -6  image-list    LISTNO INDEX
//   -4  hotspot       LISTNO INDEX [HOTINDEX]
//   -11 list marker   LISTNO LEVEL STARTFROM RESET
//   -12 tab           TEXTSTYLE           (empty: kept)
//   text (>= 0)       ["HINT"]
// Data lines of pictures and controls: NAME, CLASS, extra properties
// ("name=value"), BODY (hex line, or a binary block with format 2); with
// format 1 only NAME and the extra properties. Image-list items: NAME, extra
// properties. Lines and markers: extra properties only. Tabs: none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvf/CRVData.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVStyle.h"

namespace rvf {

// The reader's state while an item reads its data lines.
struct RVFReadState {
  int& State;        // 1 reading, 2 skipping the rest of the record
  int& LineMode;     // see RVFLineReader.h
  std::string& ItemName;
  int DataCount;
  int DataRead;      // index of this line, 0 first
  int DataFormat;
};

inline constexpr int kReaderSkipping = 2;
inline constexpr int rvlfRVF = 3;

// Item flag bits.
inline constexpr uint8_t rvifContinuesPara = 1, rvifPageBreak = 2, rvifNewLine = 4,
                         rvifUnicode = 8;

// An item class: its name and the constructor the factory calls.
struct RVItemClass {
  const char* Name;
  const RVItemClass* Parent;
  std::unique_ptr<TCustomRVItemInfo> (*Create)(TCustomRVData* doc);
  bool InheritsFrom(const RVItemClass& other) const;
};

// Styles in use, for removing those that no item uses. Collecting marks an
// entry (index = style number) non-zero; before renumbering, each kept
// style's entry becomes 1 + the number of removed styles before it, so that
// a number n becomes n + 1 - entry[n].
struct TRVStyleUseLists {
  std::vector<int> Text, Para, List;
};

class TCustomRVItemInfo {
 public:
  explicit TCustomRVItemInfo(TCustomRVData* doc) {}
  virtual ~TCustomRVItemInfo() = default;
  TCustomRVItemInfo(const TCustomRVItemInfo&) = delete;
  TCustomRVItemInfo& operator=(const TCustomRVItemInfo&) = delete;

  int32_t StyleNo = 0;
  int32_t ParaNo = 0;
  uint8_t ItemFlags = 0;
  std::unique_ptr<TRVCPInfo> Checkpoint;
  int32_t JumpIndex = -1;
  RVTag Tag;
  std::string Hint;

  virtual const RVItemClass& Class() const;
  const char* ClassName() const { return Class().Name; }
  bool IsText() const { return StyleNo >= 0; }

  bool ContinuesPara() const { return ItemFlags & rvifContinuesPara; }
  bool StartsNewLine() const { return ItemFlags & rvifNewLine; }
  // Bits 0 to 2 exclude each other; a new line is refused for whole-line items.
  void SetContinuesPara(bool v);
  void SetPageBreak(bool v);
  void SetNewLine(bool v);

  virtual int32_t TextStyleLink() const { return -1; }
  virtual void SetTextStyleLink(int32_t styleNo) {}
  // 0 takes a whole line; 1 valid; 2 reads its data lines; 12 may end a
  // partial save.
  virtual bool QueryFlag(int n) const;
  // A question whose answer depends on the style sheet: only 1 is true here.
  virtual bool QueryStyleFlag(int n, const TRVStyle* sheet) const { return n == 1; }
  // Marks the styles the item uses; renumbers them after unused ones went.
  // The base uses its paragraph style, items linked to a text style that
  // style too, and items owning documents everything those use.
  virtual void CollectUsedStyles(TRVStyleUseLists& lists) const;
  virtual void RenumberStyles(const TRVStyleUseLists& lists);
  // Inserting binds the item to `doc` (BindTo), then tells the owner.
  virtual void Inserting(TCustomRVData* doc);
  virtual void Inserted(TCustomRVData* doc, int itemNo);
  // Points what the item keeps of the document that holds it at `doc`: a
  // label's document, the root that the documents it owns (a note's text,
  // table cells) ask their questions of, and so on for their items. An item
  // that moves between documents must never keep the one it left.
  virtual void BindTo(TCustomRVData* doc) {}

  virtual void CopyItemProperties(const TCustomRVItemInfo& source);
  virtual void ApplyPaletteMode() {}
  virtual bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) { return true; }
  virtual bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st);
  virtual void PrepareForReading(int kind) {}
  virtual void FinishReading(int kind) {}

  virtual bool SetIntProperty(int id, int32_t value) { return false; }
  virtual bool GetIntProperty(int id, int32_t& value) const { return false; }
  virtual bool SetStrProperty(int id, const std::string& value);
  virtual bool GetStrProperty(int id, std::string& value) const;
  virtual void SetOtherProperty(const std::string& name, const std::string& value) {}
  // One "name=value" line; never fails.
  void ParseExtraProperty(std::string_view line);

  // Writing the shared part of a record.
  virtual std::string HeaderTailText(TCustomRVData* doc) const { return {}; }
  virtual int ExtraPropertyCount() const { return Hint.empty() ? 0 : 1; }
  virtual void WriteExtraProperties(base::Stream& s) const;
  // Writes the item's whole record. `paraValue` is the paragraph field the
  // writer chose; `continuePara` writes the item as continuing its paragraph
  // (the first record of a selection that starts inside a paragraph).
  virtual void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                               const std::string& name, const std::string& paraValue,
                               int itemIndex) const {}
  // Writes the selected part of the item (a table's selected cells);
  // nothing for items that have no parts.
  virtual void WritePartialRecord(base::Stream& s, TCustomRVData* doc, const std::string& name,
                                  const std::string& paraValue, int itemIndex) const {}
  // The header line: "KIND COUNT PARA FLAGS FORMAT TAG TAIL".
  void WriteRecordHeader(base::Stream& s, TCustomRVData* doc, int lineCount, bool continuePara,
                         const std::string& paraValue, int format) const;

  // Documents the item owns (note texts, table cells), for nested walks.
  virtual int SubDocumentCount() const { return 0; }
  virtual TCustomRVData* SubDocument(int i) const { return nullptr; }
  // All of them in that order, in one walk.
  virtual std::vector<TCustomRVData*> SubDocuments() const;
};

class TRVTextItemInfo : public TCustomRVItemInfo {
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  const RVItemClass& Class() const override;
  bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) override;
};

class TRVNonTextItemInfo : public TCustomRVItemInfo {
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  const RVItemClass& Class() const override;
  bool Unremovable = false;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool SetIntProperty(int id, int32_t value) override;
  bool GetIntProperty(int id, int32_t& value) const override;
  int ExtraPropertyCount() const override;
  void WriteExtraProperties(base::Stream& s) const override;
};

class TRVFullLineItemInfo : public TRVNonTextItemInfo {
 public:
  using TRVNonTextItemInfo::TRVNonTextItemInfo;
  const RVItemClass& Class() const override;
  bool QueryFlag(int n) const override { return n == 0 ? true : TRVNonTextItemInfo::QueryFlag(n); }
};

class TRVRectItemInfo : public TRVNonTextItemInfo {
 public:
  using TRVNonTextItemInfo::TRVNonTextItemInfo;
  const RVItemClass& Class() const override;
  int32_t MinHeightOnPage = 0;
  uint8_t VAlign = 0;
  int32_t VShift = 0;
  bool VShiftAbsolute = false;
  int32_t Spacing = 1;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) override;
  bool SetIntProperty(int id, int32_t value) override;
  bool GetIntProperty(int id, int32_t& value) const override;
  std::string HeaderTailText(TCustomRVData* doc) const override { return std::to_string(VAlign); }
  int ExtraPropertyCount() const override;
  void WriteExtraProperties(base::Stream& s) const override;
};

class TRVBreakItemInfo : public TRVFullLineItemInfo {
 public:
  explicit TRVBreakItemInfo(TCustomRVData* doc) : TRVFullLineItemInfo(doc) {}
  const RVItemClass& Class() const override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  uint8_t LineWidth = 1;
  uint8_t Style = 0;
  TColor Color = clNone;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) override;
  std::string HeaderTailText(TCustomRVData* doc) const override;
};

class TRVTabItemInfo : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  const RVItemClass& Class() const override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  int32_t TextStyleNo = 0;
  int32_t TextStyleLink() const override { return TextStyleNo; }
  void SetTextStyleLink(int32_t s) override { TextStyleNo = s; }
  bool QueryFlag(int n) const override { return n == 12 ? true : TRVRectItemInfo::QueryFlag(n); }
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) override;
  std::string HeaderTailText(TCustomRVData* doc) const override { return std::to_string(TextStyleNo); }
  int ExtraPropertyCount() const override { return 0; }
  void WriteExtraProperties(base::Stream&) const override {}
};

// An embedded control. Controls are never instantiated from a file: a record
// keeps the class name and stream it named, and the item counts as valid
// only when the application supplied a control for it.
class TRVControlItemInfo : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  const RVItemClass& Class() const override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  bool Resizable = false;
  bool Visible = true;
  bool HasControl = false;
  // The application's control object, when it supplied one.
  const void* Control = nullptr;
  std::string ControlClassName;
  int32_t PercentWidth = 0;
  bool QueryFlag(int n) const override { return n == 1 ? HasControl : TRVRectItemInfo::QueryFlag(n); }
  int ExtraPropertyCount() const override;
  void WriteExtraProperties(base::Stream& s) const override;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  bool SetIntProperty(int id, int32_t value) override;
  bool GetIntProperty(int id, int32_t& value) const override;
};

class TRVGraphicItemInfo : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  const RVItemClass& Class() const override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  bool Resizable = true;
  bool HasImage = false;
  RVPicture Image;
  int32_t ImageWidth = 0, ImageHeight = 0, Interval = 0;
  bool NoHTMLImageSize = false;
  std::string Alt, ImageFileName;
  // Transparency of a bitmap picture.
  bool Transparent = false;
  int32_t TransparentMode = 0;
  TColor TransparentColor = 0;
  bool QueryFlag(int n) const override { return n == 1 ? HasImage : TRVRectItemInfo::QueryFlag(n); }
  int ExtraPropertyCount() const override;
  void WriteExtraProperties(base::Stream& s) const override;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  bool SetIntProperty(int id, int32_t value) override;
  bool GetIntProperty(int id, int32_t& value) const override;
  bool SetStrProperty(int id, const std::string& value) override;
  bool GetStrProperty(int id, std::string& value) const override;
  void SetDocument(TCustomRVData* doc) { doc_ = doc; }

 private:
  TCustomRVData* doc_ = nullptr;
};

class TRVHotGraphicItemInfo : public TRVGraphicItemInfo {
 public:
  using TRVGraphicItemInfo::TRVGraphicItemInfo;
  const RVItemClass& Class() const override;
};

class TRVBulletItemInfo : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  const RVItemClass& Class() const override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  int32_t ImageList = -1;  // the image list's number; -1 none
  bool HasImageList = false;
  int32_t ImageIndex = 0;
  bool NoHTMLImageSize = false;
  std::string Alt;
  bool QueryFlag(int n) const override { return n == 1 ? HasImageList : TRVRectItemInfo::QueryFlag(n); }
  int ExtraPropertyCount() const override;
  void WriteExtraProperties(base::Stream& s) const override;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) override;
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  bool SetIntProperty(int id, int32_t value) override;
  bool GetIntProperty(int id, int32_t& value) const override;
  bool SetStrProperty(int id, const std::string& value) override;
  bool GetStrProperty(int id, std::string& value) const override;
  std::string HeaderTailText(TCustomRVData* doc) const override;

 protected:
  // Checks an index against the list; false fails the read.
  bool CheckIndex(int32_t& index, int count, TCustomRVData* doc);
};

class TRVHotspotItemInfo : public TRVBulletItemInfo {
 public:
  using TRVBulletItemInfo::TRVBulletItemInfo;
  const RVItemClass& Class() const override;
  int32_t HotImageIndex = 0;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) override;
  std::string HeaderTailText(TCustomRVData* doc) const override;
};

// The list marker at the start of a numbered paragraph; its numbering lives
// with the markers list.
class TRVMarkerItemInfo : public TRVRectItemInfo {
 public:
  explicit TRVMarkerItemInfo(TCustomRVData* doc) : TRVRectItemInfo(doc) {}
  const RVItemClass& Class() const override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  int32_t ListNo = -1, Level = 0, Counter = 1, StartFrom = 1;
  bool Reset = false;
  std::string DisplayString;
  bool NoHTMLImageSize = false;
  int ExtraPropertyCount() const override { return TRVRectItemInfo::ExtraPropertyCount() + NoHTMLImageSize; }
  void WriteExtraProperties(base::Stream& s) const override;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseHeaderTail(FieldCursor& c, TCustomRVData* doc) override;
  bool SetIntProperty(int id, int32_t value) override;
  bool GetIntProperty(int id, int32_t& value) const override;
  std::string HeaderTailText(TCustomRVData* doc) const override;
};

// Class descriptors.
extern const RVItemClass kCustomRVItemInfoClass, kTextItemClass, kNonTextItemClass,
    kFullLineItemClass, kRectItemClass, kBreakItemClass, kTabItemClass, kControlItemClass,
    kGraphicItemClass, kHotGraphicItemClass, kBulletItemClass, kHotspotItemClass,
    kMarkerItemClass;

// A copy of `source` for `target`: an item of the same class with its kind,
// the properties its class copies, its tag and, when `withCheckpoint`, a copy
// of its checkpoint (name, raise-event switch, persistence, tag). Null for a
// class that cannot be made.
std::unique_ptr<TCustomRVItemInfo> CloneItem(const TCustomRVItemInfo& source, TCustomRVData* target,
                                             bool withCheckpoint);

// The class that text records instantiate.
extern const RVItemClass* DefaultTextItemClass;

// Registers a kind below -9; throws ERichTextError when the kind is -9 or
// above or registered to another class.
void RegisterItemType(int32_t styleNo, const RVItemClass& cls);
std::unique_ptr<TCustomRVItemInfo> CreateItemByStyleNo(int32_t styleNo, TCustomRVData* doc);

// Picture classes a record may name; no other class is accepted.
bool IsRegisteredPictureClass(std::string_view className);

}  // namespace rvf
