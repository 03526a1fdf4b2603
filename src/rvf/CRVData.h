// A document: an ordered list of (string, item) entries with checkpoints.
// Paragraphs are not objects; they follow from the items' flags. The RVF
// reader fills a document; every question about settings (style sheet,
// options, warnings, read modes, pictures and controls the application
// supplies) goes to the root document, whose owner answers it.
//
// RVF stream: records, each a header line and as many data lines as the
// header says. Header fields, blank-separated:
//   STYLE COUNT PARA [FLAGS] FORMAT TAG [TAIL...]
//   STYLE   record kind; >= 0 (or a quoted text-style name) is a text record
//   COUNT   data lines that follow            PARA  paragraph style or -1
//   FLAGS   item flags, only from version 1.2 on (version > 0, subversion > 1)
//   FORMAT  0 hex bodies, 1 no body, 2 last line is a binary block, 3 16-bit text as hex
//   TAG     integer or string; quoted only from version 1.3 on
// The version record is "-8 VERSION SUBVERSION" and has no other fields.
// One-line values (item and checkpoint names, label texts, sequence names
// and formats, "name=value" properties, document properties, and the quoted
// tags, hints and style names of header lines) are written with CR as the
// byte 0x01 and LF as 0x02, and read back with both restored. Text lines
// stand as written (8-bit up to CR or LF; 16-bit saved binary up to U+2029
// or U+0000), or, with FORMAT 3, as hexadecimal: 16-bit text not saved
// binary, and text of either width that holds what would end its line.
// Kinds: -2 checkpoint (tail: raise-event, persistent), -7 background (tail:
// style, colour), -9 section (tail: section kind), -1 .. -205 items; any
// other negative kind is skipped with its lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/streams.h"
#include "rvf/RVDocParams.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVStyle.h"

namespace rvf {

class TCustomRVItemInfo;
struct RVItemClass;
class TRVSeqList;
class TRVMarkerList;
class TRVSeqItemInfo;
class TRVMarkerItemInfo;

// RVF options (bit = ordinal).
enum TRVFOption : uint32_t {
  rvfoSavePicturesBody = 1u << 0, rvfoSaveControlsBody = 1u << 1,
  rvfoIgnoreUnknownPicFmt = 1u << 2, rvfoIgnoreUnknownCtrls = 1u << 3,
  rvfoConvUnknownStylesToZero = 1u << 4, rvfoConvLargeImageIdxToZero = 1u << 5,
  rvfoSaveBinary = 1u << 6, rvfoUseStyleNames = 1u << 7, rvfoSaveBack = 1u << 8,
  rvfoLoadBack = 1u << 9, rvfoSaveTextStyles = 1u << 10, rvfoSaveParaStyles = 1u << 11,
  rvfoSaveLayout = 1u << 12, rvfoLoadLayout = 1u << 13, rvfoSaveDocProperties = 1u << 14,
  rvfoLoadDocProperties = 1u << 15,
};
// What every viewer of the program sets: all but rvfoUseStyleNames.
inline constexpr uint32_t kViewerRVFOptions = 0xFFFFu & ~uint32_t(rvfoUseStyleNames);

// Control options the documents look at.
inline constexpr uint32_t rvoTagsArePChars = 1u << 0;

// Reading warnings.
enum TRVFWarning : uint8_t {
  rvfwUnknownPicFmt = 0x01, rvfwUnknownCtrls = 0x02, rvfwConvUnknownStyles = 0x04,
  rvfwConvLargeImageIdx = 0x08, rvfwConvToUnicode = 0x10, rvfwConvFromUnicode = 0x20,
  rvfwInvalidPicture = 0x40, rvfwUnknownStyleProperties = 0x80,
};

// Document state flags.
inline constexpr uint32_t rvstClearing = 0x80, rvstLoadingAsPartOfItem = 0x20000,
                          rvstFirstParaAborted = 0x200000, rvstLastParaAborted = 0x400000,
                          rvstMovingItems = 0x40000000;

enum TRVItemAction { rviaInserting, rviaInserted, rviaDestroying };
enum TRVControlAction { rvcaAfterRVFLoad, rvcaBeforeRVFSave, rvcaAfterRVFSave, rvcaDestroy };

enum TBackgroundStyle : uint8_t {
  bsNoBitmap, bsStretched, bsTiled, bsTiledAndScrolled, bsCentered, bsTopLeft, bsTopRight,
  bsBottomLeft, bsBottomRight
};

struct TRVBackground {
  uint8_t Style = bsNoBitmap;
  RVPicture Bitmap;
};

class TCustomRVData;

// A named position attached to an item. Its place in the document's chain
// and its owner are the document's to keep: callers read them.
class TRVCPInfo {
 public:
  std::string CheckpointName;
  bool RaisesEvent = false;
  bool IsPersistent = false;
  RVTag CheckpointTag;

  TRVCPInfo* NextCheckpoint() const { return next_; }
  TRVCPInfo* PrevCheckpoint() const { return prev_; }
  // The item it is attached to, none while it waits for one.
  TCustomRVItemInfo* OwnerItem() const { return ownerItem_; }
  // The index of that item when last looked up (RefreshCheckpointItemNos).
  int32_t OwnerItemNo() const { return ownerItemNo_; }
  // A checkpoint with the same name, switches and tag, for `owner`, in no
  // chain.
  std::unique_ptr<TRVCPInfo> CopyFor(TCustomRVItemInfo* owner) const;

 private:
  friend class TCustomRVData;
  friend class RVFReader;
  TRVCPInfo* next_ = nullptr;
  TRVCPInfo* prev_ = nullptr;
  TCustomRVItemInfo* ownerItem_ = nullptr;
  int32_t ownerItemNo_ = -1;
};

// What the root document asks of the control that shows it. The defaults
// answer like a viewer whose application supplies no pictures, controls or
// image lists.
class TRVDocumentOwner {
 public:
  virtual ~TRVDocumentOwner() = default;

  TRVStyle* Style = nullptr;
  uint32_t Options = 0;
  uint32_t RVFOptions = kViewerRVFOptions;
  uint8_t ReadWarnings = 0;
  // Characters that end a word (8-bit; 16-bit text compares code units
  // below 256). The straight apostrophe is not one: "don't" is one word.
  std::string Delimiters = " \t.;,:!?()[]{}<>\"/\\-+*=\x91\x92\x93\x94\x96\x97";
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  // Whether the last read left out note texts or cells nested deeper than
  // reads go (TCustomRVData::kMaxNesting): the document is shown cut short.
  // Reset with the warnings at the start of every read.
  bool ReadCut = false;
  TRVFReaderStyleMode RVFTextStylesReadMode = rvf_sInsertMerge;
  TRVFReaderStyleMode RVFParaStylesReadMode = rvf_sInsertMerge;
  std::unique_ptr<TRVDocParameters> DocParameters;
  bool KeepsDocProperties = true;
  std::vector<std::string> DocProperties;

  // A picture for a record saved without its body, or false.
  virtual bool PictureNeeded(const std::string& name, const RVTag& tag, RVPicture& picture) {
    return false;
  }
  // A control for a record saved without its body, or false.
  virtual bool ControlNeeded(const std::string& name, const RVTag& tag) { return false; }
  // The number of images in the image list of that number, or -1 for none.
  virtual int ImageListCount(int number) { return -1; }
  virtual void ControlAction(TRVControlAction action, int itemNo) {}
  virtual void ItemAction(TRVItemAction action, TCustomRVItemInfo* item) {}
};

struct RVItemEntry {
  std::string Text;
  std::unique_ptr<TCustomRVItemInfo> Item;
};

class TCustomRVData;

// The entries of a document and the document that holds them. A document
// may use another's entries (see TCustomRVData::UseItemsOf); the store then
// lives as long as any of them, and only its holder destroys the items.
struct RVItemStore {
  std::vector<RVItemEntry> Entries;
  // None once the holder has gone (its items went with it); the first
  // document to use the store after that holds it.
  TCustomRVData* Holder = nullptr;
};

// A document's handle on its entries: the vector operations the model uses,
// on whichever store the document uses. It is never copied or moved: which
// store it names changes only through the document. (A template only so
// that its members are made where the item classes are complete.)
template <class Store = RVItemStore>
class RVItemListOf {
 public:
  using Entries = decltype(Store::Entries);
  using Entry = typename Entries::value_type;
  using iterator = typename Entries::iterator;
  using const_iterator = typename Entries::const_iterator;

  RVItemListOf() : store_(std::make_shared<Store>()) {}
  RVItemListOf(const RVItemListOf&) = delete;
  RVItemListOf& operator=(const RVItemListOf&) = delete;

  size_t size() const { return store_->Entries.size(); }
  bool empty() const { return store_->Entries.empty(); }
  Entry& operator[](size_t i) { return store_->Entries[i]; }
  const Entry& operator[](size_t i) const { return store_->Entries[i]; }
  Entry& back() { return store_->Entries.back(); }
  const Entry& back() const { return store_->Entries.back(); }
  Entry& front() { return store_->Entries.front(); }
  const Entry& front() const { return store_->Entries.front(); }
  iterator begin() { return store_->Entries.begin(); }
  iterator end() { return store_->Entries.end(); }
  const_iterator begin() const { return store_->Entries.begin(); }
  const_iterator end() const { return store_->Entries.end(); }
  iterator insert(const_iterator at, Entry e) { return store_->Entries.insert(at, std::move(e)); }
  iterator erase(const_iterator at) { return store_->Entries.erase(at); }
  iterator erase(const_iterator first, const_iterator last) { return store_->Entries.erase(first, last); }
  void push_back(Entry e) { store_->Entries.push_back(std::move(e)); }
  void reserve(size_t n) { store_->Entries.reserve(n); }
  void clear() { store_->Entries.clear(); }
  // Takes all entries out, leaving the list empty.
  Entries TakeAll() { return std::exchange(store_->Entries, Entries()); }

 private:
  friend class TCustomRVData;
  std::shared_ptr<Store> store_;
};
using RVItemList = RVItemListOf<>;

class TCustomRVData {
 public:
  TCustomRVData();
  virtual ~TCustomRVData();
  TCustomRVData(const TCustomRVData&) = delete;
  TCustomRVData& operator=(const TCustomRVData&) = delete;

  int32_t FirstJumpNo = 0;
  RVItemList Items;
  bool NewParaAllowed = true;

  // What the document keeps consistent itself, to read: the checkpoint
  // chain, the checkpoint waiting for the next item (or standing after the
  // last), the number of checkpoints (the waiting one included), the state
  // flags, and the list and level of the marker that numbered a cut first
  // paragraph (-1 when none).
  TRVCPInfo* FirstCheckpoint() const { return firstCheckpoint_; }
  TRVCPInfo* LastCheckpoint() const { return lastCheckpoint_; }
  TRVCPInfo* PendingCheckpoint() const { return pendingCheckpoint_.get(); }
  int32_t CPCount() const { return cpCount_; }
  uint32_t StateFlags() const { return stateFlags_; }
  int32_t CutParaListNo() const { return cutParaListNo_; }
  int32_t CutParaLevel() const { return cutParaLevel_; }

  // ---- questions answered by the root
  virtual TCustomRVData* RootDocument() { return this; }
  virtual TCustomRVData* AbsoluteRootDocument() { return RootDocument(); }
  // The documents around this one. A document owned by an item (a note's
  // text, a cell) is enclosed by the document that holds that item; a
  // document shown by a control is enclosed by none. The outer root is the
  // outermost document. Items are held by, and come from, the document itself.
  virtual TCustomRVData* EnclosingDocument() { return nullptr; }
  virtual TCustomRVData* OuterEnclosingDocument() { return EnclosingDocument(); }
  virtual TCustomRVData* OuterRootDocument() { return AbsoluteRootDocument(); }
  // A document that uses another's items answers that one (while it lives).
  virtual TCustomRVData* HoldingDocument() { return ItemsHolder(); }
  virtual TCustomRVData* SourceDocument() { return ItemsHolder(); }
  // The item that owns this document, none for a document shown by a control.
  virtual TCustomRVItemInfo* OwnerItem() const { return nullptr; }
  virtual TRVDocumentOwner* Owner();
  TRVStyle* StyleSheetOf();
  uint32_t Options();
  uint32_t RVFOptions();
  uint8_t ReadWarnings();
  void SetReadWarnings(uint8_t w);
  void AddWarning(uint8_t w) { SetReadWarnings(ReadWarnings() | w); }
  TRVFReaderStyleMode RVFTextStylesReadMode();
  TRVFReaderStyleMode RVFParaStylesReadMode();
  TRVDocParameters* DocParameters(bool create);
  std::vector<std::string>* DocProperties();
  bool TagsArePChars() { return (Options() & rvoTagsArePChars) != 0; }
  void ItemAction(TRVItemAction action, TCustomRVItemInfo* item);
  void ControlAction(TRVControlAction action, int itemNo);

  // ---- sharing the items of another document
  // Whether documents of this class may use another document's items (a
  // second view of the same text). False here.
  virtual bool ShareItems() const { return false; }
  // For a class that shares: clears this document and from then on uses
  // the items of `source` (of the document that holds them, when `source`
  // itself uses another's). The holder stays the only one that destroys
  // them: this document's Clear, DropItems and destruction leave them
  // alone, while the holder's clear or destruction empties the list for
  // every document that uses it. Whatever else changes the items through
  // this document (adding, reading, checkpoints, numbering lists, taking
  // items) is done by the holder, so the items, their checkpoint chain and
  // their numbering stay one; questions about settings (style sheet,
  // options, read modes) still go to this document's own root. False, and
  // nothing done, for a class that does not share.
  bool UseItemsOf(TCustomRVData& source);
  // Whether this document uses the items of another document that holds them.
  bool ItemsShared() { return ItemsHolder() != this; }

  // ---- building
  virtual void Clear();
  void DropItems(int start, int count);
  // Unlinks what the document keeps about an item (its checkpoint, later its
  // place in numbering lists); the entry holding the item frees it.
  virtual void DestroyItem(TCustomRVItemInfo* item, bool clearing);
  void AppendItem(std::string text, std::unique_ptr<TCustomRVItemInfo> item);
  void AppendItemAsIs(std::string text, std::unique_ptr<TCustomRVItemInfo> item);
  void AppendText(std::string text, int32_t styleNo, RVTag tag, int32_t paraNo);
  void AppendText8(std::string text, int32_t styleNo, RVTag tag, int32_t paraNo);
  void AppendTextTabsExpanded(std::string text, int32_t styleNo, RVTag tag, int32_t paraNo);
  void AppendText8TabsExpanded(std::string text, int32_t styleNo, RVTag tag, int32_t paraNo);
  void AppendUntaggedText(std::string text, int32_t styleNo, int32_t paraNo);
  int AppendCheckpoint(std::string name, bool raiseEvent, RVTag tag);
  // Gives item `itemNo` a checkpoint (in place of one it has), placed in the
  // chain where the item stands and counted.
  TRVCPInfo* SetCheckpoint(int itemNo, std::string name, bool raiseEvent, RVTag tag);
  void SetNewParaAllowed(bool v) { NewParaAllowed = v; }
  void TakeItemsFrom(TCustomRVData& source);

  // ---- checkpoints
  void ChainCheckpoint(TCustomRVItemInfo* item, TRVCPInfo*& anchor, std::unique_ptr<TRVCPInfo>& cp);
  void UnchainCheckpoint(TRVCPInfo* cp, bool decreaseCount);
  void RefreshCheckpointItemNos();
  TRVCPInfo* CheckpointBefore(int itemNo);
  TRVCPInfo* CheckpointOfItem(int itemNo);
  // Destroys the checkpoint `cp` (an item's or the pending one), first
  // taking it out of the chain when `unlink`, counting it off when
  // `decreaseCount`.
  void DestroyCheckpoint(std::unique_ptr<TRVCPInfo>& cp, bool unlink, bool decreaseCount);
  // Puts `cp`, attached to item `itemNo`, into the chain where the item
  // stands: before the first checkpoint whose item comes later, else last.
  // -1 does nothing. The count is the caller's (SetCheckpoint counts).
  void PlaceCheckpoint(TRVCPInfo* cp, int itemNo);

  // ---- queries
  int CountItems() const { return static_cast<int>(Items.size()); }
  TCustomRVItemInfo* ItemObject(int itemNo) const;
  const std::string& TextOfItem(int itemNo) const;
  std::string TextOfItem8(int itemNo);
  int32_t ItemStyleNo(int itemNo);
  int32_t EffectiveStyleOf(const TCustomRVItemInfo* item);
  int32_t EffectiveStyleFor(int32_t styleNo, int32_t paraNo);
  std::string ItemTagText(int itemNo) const;
  void ItemPictureInfo(int itemNo, std::string& name, RVPicture& picture, int& vAlign, RVTag& tag) const;
  void RequireItemClass(int itemNo, const RVItemClass& cls) const;
  int32_t ParaOfItem(int itemNo) const;
  uint8_t ItemFlags(int itemNo) const;
  bool StartsPara(int itemNo) const;
  bool StartsLine(int itemNo) const;
  int ParaStartOf(int itemNo) const;
  int LineStartOf(int itemNo) const;
  void WidenToParas(int first, int last, int& paraFirst, int& paraLast) const;
  void WidenToLines(int first, int last, int& lineFirst, int& lineLast) const;
  bool ItemPageBreak(int itemNo) const;
  void SetItemPageBreak(int itemNo, bool value);
  int LengthOfItem(int itemNo) const;
  int OffsetBefore(int itemNo) const;
  int OffsetAfter(int itemNo) const;
  void ClampItemNo(int& itemNo) const;
  TRVBiDiMode DirectionOfItem(int itemNo);
  int CodePageOfStyle(int32_t styleNo);
  int SheetCodePage();
  int ItemIndexOf(const TCustomRVItemInfo* item) const;
  int ItemIndexDeep(int start, const TCustomRVItemInfo* item) const;
  // The nearest item of `cls` at or before `itemNo` in this document.
  int ItemOfClassBefore(int itemNo, const RVItemClass& cls) const;
  // The nearest item of `cls` at or before `itemNo`, looking also into the
  // documents of earlier items (the last first, at any depth) and then, in
  // a document owned by an item, into the enclosing document before that
  // item. `where` receives the document that holds it; null when none.
  TCustomRVItemInfo* ItemOfClassBeforeDeep(int itemNo, const RVItemClass& cls, TCustomRVData** where);
  TCustomRVItemInfo* SequenceBefore(int itemNo, TCustomRVData** where = nullptr);
  TCustomRVItemInfo* MarkerBefore(int itemNo, TCustomRVData** where = nullptr);
  // The index of the control item holding `control` (the application's
  // handle), or -1.
  int ItemOfControl(const void* control) const;
  // Whether the character at 1-based `position` of `text` ends a word.
  bool IsWordDelimiter(std::string_view text, int position, uint8_t itemFlags);
  // The next or previous character position (1-based) in the text of item
  // `itemNo`: a surrogate pair and the combining marks after a character
  // move as one in 16-bit text; 8-bit text moves by one.
  int StepCharForward(std::string_view text, int itemNo, int position);
  int StepCharBack(std::string_view text, int itemNo, int position);
  // Every item's palette mode again.
  void ApplyPaletteEverywhere();
  // Tells every item that it belongs to `doc` (as when inserted).
  void RebindItems(TCustomRVData* doc);
  // Removes from the style sheet the text, paragraph and list styles (as
  // asked) that no item of this document uses, and renumbers the items and
  // the styles' references to each other (a reference to a removed style
  // becomes -1). Style 0 of each kind stays, and so do the text styles that
  // kept paragraph styles name as their default.
  void DeleteUnusedStyles(bool text, bool para, bool list);
  bool ItemExtraInt(int itemNo, int id, int32_t& value) const;
  bool ItemExtraStr(int itemNo, int id, std::string& value) const;
  static void MaskZeroBytes(std::string& text);

  // The displayed number of the note whose text this document is; empty
  // for any other document.
  virtual std::string NoteText() { return {}; }

  // ---- numbering lists: an inserted sequence item or list marker joins its
  // document's list after the one before it, and the numbers from there on
  // are recomputed (which throws ERichTextError for a marker whose list level
  // cannot be found or a format that is rejected). A document keeps its own
  // lists only as the absolute root; sub-documents answer their own.
  virtual TRVSeqList* SeqList(bool create);
  virtual TRVMarkerList* MarkerList(bool create);
  // Whether this document's sequence items and markers count in the lists
  // of the document that encloses it, in document order (table cells); it
  // then keeps no lists of its own and, while its owner stands in no
  // document, answers none.
  virtual bool NumbersWithEnclosing() const { return false; }
  // Lists the item at `itemNo` and, for an item owning documents that number
  // with this one (a table), their sequence items and markers (at any
  // depth), after the last one before them in document order; renumbers
  // from there. Items already listed stay where they are.
  void ListSequence(int itemNo);
  void ListMarker(int itemNo);
  // Takes the item, and what ListSequence and ListMarker listed with it, out
  // of the lists; renumbers the rest unless `clearing`.
  void UnlistItem(TCustomRVItemInfo* item, bool clearing);
  // The sequence item (marker) that comes last before item `itemNo` among
  // those counted in this document's lists: earlier in it and in the
  // documents that number with it, then, for a table cell, in the earlier
  // cells and before the table, outwards. Null when none.
  TRVSeqItemInfo* SequenceNumberedBefore(int itemNo);
  TRVMarkerItemInfo* MarkerNumberedBefore(int itemNo);
  // Renumbers the markers from the one at or before `itemNo` (in document
  // order, cells included) on.
  void RecountMarkersFrom(int itemNo);
  // The index of the last marker after `from` (searching from the end down
  // to from + 1) whose list number is one of `listNos`; -1 when none.
  int LastMarkerOfLists(int from, const std::vector<int32_t>& listNos) const;
  // The same for sequences whose name `accepts`.
  int LastSequenceNamed(int from, const std::function<bool(const std::string&)>& accepts) const;

  // ---- paragraphs and joining
  void SpreadParaNos(int from);
  bool TextItemsJoinable(int itemNo, bool allowAny);
  void JoinTextItems(int itemNo);
  void JoinTextInRange(int first, int last);
  void JoinTextInSubDocuments(int itemNo);

  // ---- RVF reading
  bool LoadRVFStream(base::Stream& s, TColor& color, TRVBackground* background, TRVLayoutInfo* layout);
  bool LoadRVFFile(const std::string& fileName, TColor& color, TRVBackground* background,
                   TRVLayoutInfo* layout);
  bool InsertRVFAt(base::Stream& s, int index, TColor& color, TRVBackground* background,
                   TRVLayoutInfo* layout, bool loading);
  bool ReadRVF(base::Stream& s, int& index, int firstParaNo, bool loading, bool firstParaForced,
               bool editInsert, TColor& color, TRVBackground* background, TRVLayoutInfo* layout,
               int& insertedCount, bool& failedByError, bool& firstItemJoined);
  bool ReadSizedRVF(base::Stream& s);

  // ---- RVF writing. Scope 0 writes the whole document, scope 1 the
  // selection and scope 2 a printed range, each the range SaveRange reports
  // (the whole document unless a descendant says otherwise; a document
  // shown by no view has no selection). A range that starts or ends inside
  // a text item writes that item's part; a selection that starts inside a
  // numbered paragraph begins with its marker; a printed range states the
  // paragraph of its first item, restarts every list marker at the number it
  // shows, carries the markers before it (section 6) and says in the layout
  // whether its first and last paragraphs are cut. False only when an error
  // ended the writing; what was written stays. An empty document writes
  // nothing.
  bool SaveRVFStream(base::Stream& s, bool selectionOnly, TRVLayoutInfo* layout,
                     const TRVBackground* background, TColor color);
  bool WriteRVF(base::Stream& s, int scope, TRVLayoutInfo* layout, const TRVBackground* background,
                TColor color);
  // The part of the document a save of `scope` writes, as the view reports
  // it. Offsets: before a text item 1, after it its length + 1; before any
  // other item 0, after it 1. PartialItem: an item of which only a part is
  // selected (a table with selected cells); a selection save then writes
  // that part alone. The base reports the whole document.
  struct SaveRangeInfo {
    int FromItemNo = 0, FromOffs = 0, ToItemNo = -1, ToOffs = 0;
    TCustomRVItemInfo* PartialItem = nullptr;
    int FromPart = 0, ToPart = 0;
  };
  virtual SaveRangeInfo SaveRange(int scope);
  // A 4-byte little-endian length, then the document (never a background).
  void WriteSizedRVF(base::Stream& s);
  // Whether the first and last paragraphs of a printed range are cut, and
  // the list of the marker numbering the cut first one, into `layout`.
  void ComputeLayoutFlags(const SaveRangeInfo& range, TRVLayoutInfo& layout);
  // The markers before item `fromItemNo` that a part starting there
  // continues (section 6), when there are any.
  void WriteMarkersSection(base::Stream& s, int fromItemNo);
  void ApplyLayoutFlags(const TRVLayoutInfo& layout);

  // Style-number mappings of the read running in this root (none before a
  // section of that kind is read).
  struct MappingLists {
    std::unique_ptr<std::vector<int>> Text, Para, List;
  };
  virtual MappingLists& Mappings() { return RootDocument()->mappings_; }
  virtual void DoneReading() { RootDocument()->mappings_ = MappingLists(); }
  // The first item of a read; returns false to fail the read.
  virtual bool InsertFirstRVFItem(int& index, std::string text, std::unique_ptr<TCustomRVItemInfo>& item,
                                  bool editInsert, bool& fullReformat, int& newListNo);

  // Nesting depth of RVF reads through this document's items (note texts,
  // cells): a document nested deeper is left empty, the read goes on, and
  // the owner's ReadCut says so.
  static constexpr int kMaxNesting = 16;

 protected:
  void AddStateFlags(uint32_t flags) { stateFlags_ |= flags; }
  void InsertEntry(int pos, std::string text, std::unique_ptr<TCustomRVItemInfo> item);
  // The document that holds this one's items: itself, or the one whose
  // items it uses.
  TCustomRVData* ItemsHolder();

 private:
  friend class RVFReader;
  TRVCPInfo* firstCheckpoint_ = nullptr;
  TRVCPInfo* lastCheckpoint_ = nullptr;
  std::unique_ptr<TRVCPInfo> pendingCheckpoint_;
  uint32_t stateFlags_ = 0;
  int32_t cutParaListNo_ = -1, cutParaLevel_ = -1;
  int32_t cpCount_ = 0;
  MappingLists mappings_;
  std::unique_ptr<TRVSeqList> seqList_;
  std::unique_ptr<TRVMarkerList> markerList_;
  // A document shown by no control answers from its own settings.
  TRVDocumentOwner defaultOwner_;
  std::unique_ptr<TRVStyle> defaultStyle_;
};

// A one-line value, its line breaks escaped (CR 0x01, LF 0x02).
void WriteRVFOneLine(base::Stream& s, std::string_view text);
// "-2 1 0 0 0 TAG RAISE PERSIST", then the name; nothing for no checkpoint.
void WriteCheckpointRecord(base::Stream& s, bool tagsAreStrings, const TRVCPInfo* cp);

// A document owned by a control (the view's main document).
// Without an owner it answers from its own settings.
class TRVRootData : public TCustomRVData {
 public:
  explicit TRVRootData(TRVDocumentOwner* owner) : owner_(owner) {}
  TRVDocumentOwner* Owner() override { return owner_ ? owner_ : TCustomRVData::Owner(); }

 private:
  TRVDocumentOwner* owner_;
};

// A control's document that can show the items of another document (a
// second view of the same text, see UseItemsOf).
class TRVSharingRootData : public TRVRootData {
 public:
  using TRVRootData::TRVRootData;
  bool ShareItems() const override { return true; }
};

}  // namespace rvf
