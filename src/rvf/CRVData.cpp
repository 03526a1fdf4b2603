// The document model: items, paragraphs by flags, checkpoints and queries.
#include "rvf/CRVData.h"

#include "rvf/RVMarker.h"
#include "rvf/RVSeqItem.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "base/cp1252.h"

#include "base/streams.h"
#include "rvf/RVCodePage.h"
#include "rvf/RVError.h"
#include "rvf/RVItem.h"

namespace rvf {

// A new document holds its own item store until UseItemsOf swaps it for another's.
TCustomRVData::TCustomRVData() { Items.store_->Holder = this; }

// The copy takes over name, tag and flags but not the links to neighbouring checkpoints. It
// belongs to no chain until it is passed to ChainCheckpoint.
std::unique_ptr<TRVCPInfo> TRVCPInfo::CopyFor(TCustomRVItemInfo* owner) const {
  auto cp = std::make_unique<TRVCPInfo>();
  cp->CheckpointName = CheckpointName;
  cp->RaisesEvent = RaisesEvent;
  cp->IsPersistent = IsPersistent;
  cp->CheckpointTag = CheckpointTag;
  cp->ownerItem_ = owner;
  return cp;
}

TCustomRVData::~TCustomRVData() {
  // Only the holder destroys the items; the documents that use them see the
  // list empty from now on.
  if (ItemsHolder() != this) return;
  // Items may call back into the document while they go.
  stateFlags_ |= rvstClearing;
  // The items are freed while their entries still stand, so a callback meets a list of unchanged
  // length in which some items are already null.
  for (auto& e : Items) e.Item.reset();
  Items.clear();
  // With no holder set, the next document that asks ItemsHolder for this store takes it over.
  Items.store_->Holder = nullptr;
}

// A store whose holder has gone is adopted by the first document that asks, so the result is never
// null.
TCustomRVData* TCustomRVData::ItemsHolder() {
  RVItemStore& store = *Items.store_;
  if (!store.Holder) store.Holder = this;
  return store.Holder;
}

// Makes this document show the items of another by pointing at the same store. Its own items are
// cleared first, and false means that it doesn't share items at all.
bool TCustomRVData::UseItemsOf(TCustomRVData& source) {
  if (!ShareItems()) return false;
  // The source's holder, settled before this document lets go of its own.
  source.ItemsHolder();
  Clear();
  if (Items.store_ == source.Items.store_) return true;
  // Letting go of the old store leaves it free for adoption by another document that still uses
  // it.
  if (Items.store_->Holder == this) Items.store_->Holder = nullptr;
  Items.store_ = source.Items.store_;
  return true;
}

// ------------------------------------------------------------ root questions

TRVDocumentOwner* TCustomRVData::Owner() {
  // Questions about styles and options climb to the root document. A root whose default owner has
  // no style sheet makes one on first use and keeps it.
  TCustomRVData* root = RootDocument();
  if (root != this) return root->Owner();
  if (!defaultOwner_.Style) {
    defaultStyle_ = std::make_unique<TRVStyle>();
    defaultOwner_.Style = defaultStyle_.get();
  }
  return &defaultOwner_;
}

TRVStyle* TCustomRVData::StyleSheetOf() { return Owner()->Style; }
uint32_t TCustomRVData::Options() { return Owner()->Options; }
uint32_t TCustomRVData::RVFOptions() { return Owner()->RVFOptions; }
uint8_t TCustomRVData::ReadWarnings() { return Owner()->ReadWarnings; }
void TCustomRVData::SetReadWarnings(uint8_t w) { Owner()->ReadWarnings = w; }
TRVFReaderStyleMode TCustomRVData::RVFTextStylesReadMode() { return Owner()->RVFTextStylesReadMode; }
TRVFReaderStyleMode TCustomRVData::RVFParaStylesReadMode() { return Owner()->RVFParaStylesReadMode; }

// Gives null when no parameters exist yet and create is false.
TRVDocParameters* TCustomRVData::DocParameters(bool create) {
  auto& p = Owner()->DocParameters;
  if (!p && create) p = std::make_unique<TRVDocParameters>();
  return p.get();
}

std::vector<std::string>* TCustomRVData::DocProperties() {
  TRVDocumentOwner* o = Owner();
  return o->KeepsDocProperties ? &o->DocProperties : nullptr;
}

void TCustomRVData::ItemAction(TRVItemAction action, TCustomRVItemInfo* item) {
  Owner()->ItemAction(action, item);
}

void TCustomRVData::ControlAction(TRVControlAction action, int itemNo) {
  Owner()->ControlAction(action, itemNo);
}

// ------------------------------------------------------------ building

void TCustomRVData::Clear() {
  // The old flags are kept so that a Clear running inside another one doesn't switch rvstClearing
  // off too early.
  uint32_t old = stateFlags_;
  stateFlags_ |= rvstClearing;
  stateFlags_ &= ~(rvstFirstParaAborted | rvstLastParaAborted);
  cutParaListNo_ = cutParaLevel_ = -1;
  // A document that shares its items with a holder must not destroy them, so it resets just its
  // own state.
  const bool shared = ItemsShared();
  if (!shared) {
    // The entries stay in place until the loop ends, which keeps the index passed to ControlAction
    // right. Each item is announced, then unlisted and unchained, and freed last.
    for (size_t i = 0; i < Items.size(); ++i) {
      TCustomRVItemInfo* item = Items[i].Item.get();
      ItemAction(rviaDestroying, item);
      if (dynamic_cast<TRVControlItemInfo*>(item)) ControlAction(rvcaDestroy, int(i));
      DestroyItem(item, true);
      Items[i].Item.reset();
    }
    Items.clear();
  }
  // A waiting checkpoint was counted when it was made, so dropping it lowers the count as well.
  if (pendingCheckpoint_) {
    pendingCheckpoint_.reset();
    --cpCount_;
  }
  firstCheckpoint_ = lastCheckpoint_ = nullptr;
  // Shared items keep what was read with them: the holder's section markers
  // and document properties.
  if (auto* markers = MarkerList(false); markers && !shared && AbsoluteRootDocument() == this)
    markers->ClearSectionMarkers();
  if (auto* props = DocProperties(); props && !shared && RootDocument() == this) props->clear();
  // Only the rvstClearing bit returns to its old value; the cut-paragraph bits removed above stay
  // removed.
  stateFlags_ = (stateFlags_ & ~rvstClearing) | (old & rvstClearing);
}

// Takes the item out of the numbering lists and the checkpoint chain but doesn't free it. It must
// run before the item is freed, since both hold plain pointers.
void TCustomRVData::DestroyItem(TCustomRVItemInfo* item, bool clearing) {
  if (!item) return;
  if (ItemsShared()) return ItemsHolder()->DestroyItem(item, clearing);
  UnlistItem(item, clearing);
  if (item->Checkpoint) {
    UnchainCheckpoint(item->Checkpoint.get(), true);
    item->Checkpoint.reset();
  }
  // The entry that holds the item frees it right after.
}

// A start outside the list does nothing and a count past the end is cut: start 3 and count 10 in a
// list of 5 drop items 3 and 4. Shared items are left alone.
void TCustomRVData::DropItems(int start, int count) {
  if (ItemsShared()) return;
  if (start < 0 || start >= CountItems() || count <= 0) return;
  int end = std::min(CountItems(), start + count);
  for (int i = start; i < end; ++i) {
    // Passing false renumbers the sequences and markers that remain after each removal.
    DestroyItem(Items[size_t(i)].Item.get(), false);
    Items[size_t(i)].Item.reset();
  }
  Items.erase(Items.begin() + start, Items.begin() + end);
}

// This is the bare insertion: paragraph flags, numbering lists and checkpoints are left to the
// caller, and pos must lie between 0 and the item count.
void TCustomRVData::InsertEntry(int pos, std::string text, std::unique_ptr<TCustomRVItemInfo> item) {
  Items.insert(Items.begin() + pos, RVItemEntry{std::move(text), std::move(item)});
}

// Settles how the item joins the paragraphs before it, then hands it to AppendItemAsIs. A ParaNo
// of -1 asks to continue the last paragraph.
void TCustomRVData::AppendItem(std::string text, std::unique_ptr<TCustomRVItemInfo> item) {
  bool empty = Items.empty();
  // The item continues the paragraph and takes its number, unless the list is empty or
  // QueryFlag(0) is set for the last item. In those cases it starts a paragraph of its own.
  if (item->ParaNo == -1 && !empty && !Items.back().Item->QueryFlag(0)) {
    item->SetContinuesPara(true);
    item->ParaNo = Items.back().Item->ParaNo;
  } else {
    // After an item of style -11 an empty text item goes in before the new paragraph. Its ParaNo
    // of -1 sends the nested call through the branch above, which ends the recursion as long as
    // QueryFlag(0) is unset for that last item.
    if (!empty && Items.back().Item->StyleNo == -11) {
      auto filler = CreateItemByStyleNo(0, this);
      filler->ParaNo = -1;
      AppendItem(std::string(), std::move(filler));
      empty = false;
    }
    // A new line inside the same paragraph needs an item before it, so the first item never gets
    // the flag. Where new paragraphs aren't allowed, they become new lines.
    bool newLine = (item->StartsNewLine() || !NewParaAllowed) && !item->QueryFlag(0) && !empty;
    // The item may carry flags from an earlier place, so both are cleared before the new one is
    // set.
    item->ItemFlags &= uint8_t(~(rvifContinuesPara | rvifNewLine));
    if (newLine) item->ItemFlags |= rvifNewLine;
    if (item->ParaNo == -1) item->ParaNo = 0;
  }
  AppendItemAsIs(std::move(text), std::move(item));
}

// Adds the item with its paragraph flags untouched. The order matters: the checkpoint is chained
// and the item prepared before it enters the list, and numbering comes last because it looks the
// item up by index.
void TCustomRVData::AppendItemAsIs(std::string text, std::unique_ptr<TCustomRVItemInfo> item) {
  if (ItemsShared()) return ItemsHolder()->AppendItemAsIs(std::move(text), std::move(item));
  // The item's own checkpoint is made anew as the pending one and attached just below. If another
  // is already waiting, that one is attached and the item's own is dropped.
  if (item->Checkpoint) {
    std::unique_ptr<TRVCPInfo> cp = std::move(item->Checkpoint);
    AppendCheckpoint(cp->CheckpointName, cp->RaisesEvent, cp->CheckpointTag);
  }
  if (pendingCheckpoint_) {
    // A local copy is passed because ChainCheckpoint moves its anchor and updates lastCheckpoint_
    // itself.
    TRVCPInfo* anchor = lastCheckpoint_;
    ChainCheckpoint(item.get(), anchor, pendingCheckpoint_);
  }
  item->ApplyPaletteMode();
  item->Inserting(this);
  TCustomRVItemInfo* raw = item.get();
  Items.push_back(RVItemEntry{std::move(text), std::move(item)});
  raw->Inserted(this, CountItems() - 1);
  // Numbered as an inserted item is.
  ListSequence(CountItems() - 1);
  ListMarker(CountItems() - 1);
}

// The text must already be in the encoding of its style: UTF-16 bytes for a Unicode style, 8-bit
// otherwise. A negative styleNo is stored as 0x7FFFFFFF, which stands for the paragraph style's
// default text style.
void TCustomRVData::AppendText(std::string text, int32_t styleNo, RVTag tag, int32_t paraNo) {
  auto item = DefaultTextItemClass->Create(this);
  item->StyleNo = styleNo < 0 ? 0x7FFFFFFF : styleNo;
  item->ParaNo = paraNo;
  item->Tag = std::move(tag);
  // The default text style depends on the paragraph, so a continuing item is resolved with the
  // paragraph of the last item, which it is about to join.
  int32_t actual = EffectiveStyleFor(item->StyleNo, paraNo < 0 && !Items.empty() ? Items.back().Item->ParaNo : paraNo);
  if (StyleSheetOf()->TextStyles[actual].Unicode) item->ItemFlags |= rvifUnicode;
  AppendItem(std::move(text), std::move(item));
}

// Takes 8-bit text and converts it only when the style it ends up with is a Unicode one, using
// that style's code page.
void TCustomRVData::AppendText8(std::string text, int32_t styleNo, RVTag tag, int32_t paraNo) {
  int32_t s = styleNo < 0 ? 0x7FFFFFFF : styleNo;
  int32_t para = paraNo < 0 && !Items.empty() ? Items.back().Item->ParaNo : paraNo;
  int32_t actual = EffectiveStyleFor(s, para);
  if (StyleSheetOf()->TextStyles[actual].Unicode) text = AnsiToUnicodeBytes(text, CodePageOfStyle(actual));
  AppendText(std::move(text), styleNo, std::move(tag), paraNo);
}

void TCustomRVData::AppendTextTabsExpanded(std::string text, int32_t styleNo, RVTag tag,
                                           int32_t paraNo) {
  int spaces = StyleSheetOf() ? StyleSheetOf()->SpacesInTab : 8;
  int32_t para = paraNo < 0 && !Items.empty() ? Items.back().Item->ParaNo : paraNo;
  bool unicode = StyleSheetOf()->TextStyles[EffectiveStyleFor(styleNo < 0 ? 0x7FFFFFFF : styleNo, para)].Unicode;
  std::string out;
  if (unicode) {
    // Tabs are sought as the byte pair 09 00. Testing single bytes would also hit the first half
    // of U+0109, stored as 09 01. An odd byte at the end is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      if (text[i] == '\t' && text[i + 1] == 0)
        for (int k = 0; k < spaces; ++k) out += std::string(" \0", 2);
      else
        out.append(text, i, 2);
    }
  } else {
    // A negative tab setting counts as 0, which removes the tab.
    for (char c : text)
      if (c == '\t') out.append(size_t(std::max(spaces, 0)), ' ');
      else out += c;
  }
  AppendText(std::move(out), styleNo, std::move(tag), paraNo);
}

void TCustomRVData::AppendText8TabsExpanded(std::string text, int32_t styleNo, RVTag tag,
                                            int32_t paraNo) {
  int32_t s = styleNo < 0 ? 0x7FFFFFFF : styleNo;
  int32_t para = paraNo < 0 && !Items.empty() ? Items.back().Item->ParaNo : paraNo;
  int32_t actual = EffectiveStyleFor(s, para);
  // The conversion has to come before the tabs are expanded, as that step expects text in the
  // style's final encoding.
  if (StyleSheetOf()->TextStyles[actual].Unicode) text = AnsiToUnicodeBytes(text, CodePageOfStyle(actual));
  AppendTextTabsExpanded(std::move(text), styleNo, std::move(tag), paraNo);
}

void TCustomRVData::AppendUntaggedText(std::string text, int32_t styleNo, int32_t paraNo) {
  AppendTextTabsExpanded(std::move(text), styleNo, TagsArePChars() ? RVTag::NoString() : RVTag(),
                         paraNo);
}

// The checkpoint waits for the next item appended. Only one can wait: a second call changes
// nothing and returns the number of the first. After two earlier checkpoints both calls return 2.
int TCustomRVData::AppendCheckpoint(std::string name, bool raiseEvent, RVTag tag) {
  if (ItemsShared()) return ItemsHolder()->AppendCheckpoint(std::move(name), raiseEvent, std::move(tag));
  if (pendingCheckpoint_) return cpCount_ - 1;
  pendingCheckpoint_ = std::make_unique<TRVCPInfo>();
  pendingCheckpoint_->CheckpointName = std::move(name);
  pendingCheckpoint_->RaisesEvent = raiseEvent;
  pendingCheckpoint_->CheckpointTag = std::move(tag);
  return cpCount_++;
}

// Moves the items to the end of this document by appending them again, so that flags, checkpoints
// and numbering are worked out afresh here. The source ends up empty.
void TCustomRVData::TakeItemsFrom(TCustomRVData& source) {
  // Tags are either strings or numbers for a whole document, so the two kinds can't be mixed.
  if (source.TagsArePChars() != TagsArePChars()) throw ERichTextError(kErrTagsMismatch);
  // Items move between the documents that hold them; a list taken from
  // itself stays as it is.
  if (ItemsShared()) return ItemsHolder()->TakeItemsFrom(source);
  // Both sides are resolved to their holders before the comparison below, so two documents sharing
  // one store count as the same list.
  if (source.ItemsShared()) return TakeItemsFrom(*source.ItemsHolder());
  if (&source == this) return;
  std::vector<RVItemEntry> moved = source.Items.TakeAll();
  // The source's numbering lists must not point at items it no longer has;
  // here they are numbered again when listed.
  for (auto& e : moved) source.UnlistItem(e.Item.get(), true);
  for (auto& e : moved) {
    auto item = std::move(e.Item);
    if (item->Checkpoint) {
      // The checkpoint travels as a new pending one of this document.
      std::unique_ptr<TRVCPInfo> cp = std::move(item->Checkpoint);
      AppendCheckpoint(cp->CheckpointName, cp->RaisesEvent, cp->CheckpointTag);
    }
    // The -1 makes AppendItem attach the item to the one before it and take over that item's
    // paragraph number.
    if (item->ContinuesPara()) item->ParaNo = -1;
    AppendItem(std::move(e.Text), std::move(item));
  }
  // A checkpoint still waiting at the source's end goes on waiting here, unless this document
  // already has one; then it is dropped.
  if (source.pendingCheckpoint_) {
    if (!pendingCheckpoint_) {
      pendingCheckpoint_ = std::move(source.pendingCheckpoint_);
      ++cpCount_;
    }
    source.pendingCheckpoint_.reset();
  }
  // The chained checkpoints were destroyed with the move above, so these pointers must go before
  // Clear runs.
  source.firstCheckpoint_ = source.lastCheckpoint_ = nullptr;
  source.cpCount_ = 0;
  uint32_t old = source.stateFlags_;
  source.stateFlags_ |= rvstMovingItems;
  source.Clear();
  source.stateFlags_ = old;
}

// ------------------------------------------------------------ checkpoints

void TCustomRVData::ChainCheckpoint(TCustomRVItemInfo* item, TRVCPInfo*& anchor,
                                    std::unique_ptr<TRVCPInfo>& cp) {
  // Takes over cp and links it after anchor, or at the front when anchor is null. A call without a
  // checkpoint does nothing.
  if (!cp) return;
  if (ItemsShared()) return ItemsHolder()->ChainCheckpoint(item, anchor, cp);
  TRVCPInfo* c = cp.get();
  // Inserting B after A in the chain A, C gives A, B, C. The end of the chain moves only when the
  // anchor was the last one.
  if (anchor) {
    c->prev_ = anchor;
    c->next_ = anchor->next_;
    if (anchor->next_) anchor->next_->prev_ = c;
    anchor->next_ = c;
    if (lastCheckpoint_ == anchor) lastCheckpoint_ = c;
  } else {
    c->prev_ = nullptr;
    c->next_ = firstCheckpoint_;
    if (firstCheckpoint_) firstCheckpoint_->prev_ = c;
    firstCheckpoint_ = c;
    if (!lastCheckpoint_) lastCheckpoint_ = c;
  }
  c->ownerItem_ = item;
  // The caller's pointer is empty after this. For a pending checkpoint, that is what marks it as
  // no longer waiting.
  item->Checkpoint = std::move(cp);
  // Moving the anchor on lets a caller chain several checkpoints in order with the same variable.
  anchor = c;
}

// Links the neighbours to each other and moves the ends of the chain if needed. The checkpoint is
// not freed, and without decreaseCount it still counts.
void TCustomRVData::UnchainCheckpoint(TRVCPInfo* cp, bool decreaseCount) {
  if (!cp) return;
  if (ItemsShared()) return ItemsHolder()->UnchainCheckpoint(cp, decreaseCount);
  if (cp->prev_) cp->prev_->next_ = cp->next_;
  if (cp->next_) cp->next_->prev_ = cp->prev_;
  if (firstCheckpoint_ == cp) firstCheckpoint_ = cp->next_;
  if (lastCheckpoint_ == cp) lastCheckpoint_ = cp->prev_;
  cp->next_ = cp->prev_ = nullptr;
  if (decreaseCount) --cpCount_;
}

// Stored item numbers go stale when items are inserted or removed, so they are rewritten before
// use. The walk stops once all are found; a pending checkpoint is counted but has no item, so then
// it runs to the end.
void TCustomRVData::RefreshCheckpointItemNos() {
  if (ItemsShared()) return ItemsHolder()->RefreshCheckpointItemNos();
  if (cpCount_ == 0) return;
  int found = 0;
  for (int i = 0; i < CountItems() && found < cpCount_; ++i)
    if (TRVCPInfo* cp = Items[size_t(i)].Item->Checkpoint.get()) {
      cp->ownerItemNo_ = i;
      ++found;
    }
}

// With checkpoints at items 2, 5 and 9, asking for 9 gives the one at 5 and asking for 2 gives
// null. The walk relies on the chain being in document order.
TRVCPInfo* TCustomRVData::CheckpointBefore(int itemNo) {
  if (ItemsShared()) return ItemsHolder()->CheckpointBefore(itemNo);
  RefreshCheckpointItemNos();
  if (!firstCheckpoint_ || firstCheckpoint_->ownerItemNo_ >= itemNo) return nullptr;
  TRVCPInfo* cp = firstCheckpoint_;
  while (cp->next_ && cp->next_->ownerItemNo_ < itemNo) cp = cp->next_;
  return cp;
}

TRVCPInfo* TCustomRVData::CheckpointOfItem(int itemNo) {
  return ItemObject(itemNo)->Checkpoint.get();
}

// ------------------------------------------------------------ queries

TCustomRVItemInfo* TCustomRVData::ItemObject(int itemNo) const {
  // The other queries rely on this check and call ItemObject to have a bad index rejected.
  if (itemNo < 0 || itemNo >= CountItems()) throw ERichTextError("List index out of bounds (" + std::to_string(itemNo) + ")");
  return Items[size_t(itemNo)].Item.get();
}

const std::string& TCustomRVData::TextOfItem(int itemNo) const {
  // Called only for its range check.
  ItemObject(itemNo);
  return Items[size_t(itemNo)].Text;
}

std::string TCustomRVData::TextOfItem8(int itemNo) {
  TCustomRVItemInfo* item = ItemObject(itemNo);
  const std::string& t = Items[size_t(itemNo)].Text;
  // Text is converted back only for text items stored as UTF-16; anything else is returned as it
  // stands.
  if (item->StyleNo >= 0 && (item->ItemFlags & rvifUnicode))
    return UnicodeBytesToAnsi(t, CodePageOfStyle(EffectiveStyleOf(item)));
  return t;
}

// 0x7FFFFFFF is replaced by the default text style of the paragraph, or by style 0 if the
// paragraph style names none. Other numbers pass unchanged.
int32_t TCustomRVData::EffectiveStyleFor(int32_t styleNo, int32_t paraNo) {
  if (styleNo != 0x7FFFFFFF) return styleNo;
  int32_t def = StyleSheetOf()->ParaStyles[paraNo].DefStyleNo;
  return def < 0 ? 0 : def;
}

int32_t TCustomRVData::EffectiveStyleOf(const TCustomRVItemInfo* item) {
  if (item->StyleNo < 0) return item->StyleNo;
  return EffectiveStyleFor(item->StyleNo, item->ParaNo);
}

int32_t TCustomRVData::ItemStyleNo(int itemNo) { return EffectiveStyleOf(ItemObject(itemNo)); }

std::string TCustomRVData::ItemTagText(int itemNo) const { return ItemObject(itemNo)->Tag.Text(); }

void TCustomRVData::RequireItemClass(int itemNo, const RVItemClass& cls) const {
  if (!ItemObject(itemNo)->Class().InheritsFrom(cls)) throw ERichTextError(kErrItemKind);
}

void TCustomRVData::ItemPictureInfo(int itemNo, std::string& name, RVPicture& picture, int& vAlign,
                                    RVTag& tag) const {
  // The class is checked first because the cast below has no check of its own.
  RequireItemClass(itemNo, kGraphicItemClass);
  auto* g = static_cast<TRVGraphicItemInfo*>(ItemObject(itemNo));
  name = Items[size_t(itemNo)].Text;
  picture = g->Image;
  vAlign = g->VAlign;
  tag = g->Tag;
}

int32_t TCustomRVData::ParaOfItem(int itemNo) const { return ItemObject(itemNo)->ParaNo; }
uint8_t TCustomRVData::ItemFlags(int itemNo) const { return ItemObject(itemNo)->ItemFlags; }

// A paragraph starts where neither flag is set. An item with rvifNewLine starts a line but stays
// in the paragraph, which is the difference from StartsLine.
bool TCustomRVData::StartsPara(int itemNo) const {
  return (ItemFlags(itemNo) & (rvifContinuesPara | rvifNewLine)) == 0;
}

bool TCustomRVData::StartsLine(int itemNo) const {
  return (ItemFlags(itemNo) & rvifContinuesPara) == 0;
}

// Item 0 counts as a start whatever its flags, and a negative number gives 0.
int TCustomRVData::ParaStartOf(int itemNo) const {
  while (itemNo > 0 && !StartsPara(itemNo)) --itemNo;
  return std::max(itemNo, 0);
}

int TCustomRVData::LineStartOf(int itemNo) const {
  while (itemNo > 0 && !StartsLine(itemNo)) --itemNo;
  return std::max(itemNo, 0);
}

// With paragraphs at items 0 to 2 and 3 to 5, the range 1 to 4 widens to 0 to 5.
void TCustomRVData::WidenToParas(int first, int last, int& paraFirst, int& paraLast) const {
  paraFirst = ParaStartOf(first);
  paraLast = last;
  while (paraLast + 1 < CountItems() && !StartsPara(paraLast + 1)) ++paraLast;
}

void TCustomRVData::WidenToLines(int first, int last, int& lineFirst, int& lineLast) const {
  lineFirst = LineStartOf(first);
  lineLast = last;
  while (lineLast + 1 < CountItems() && !StartsLine(lineLast + 1)) ++lineLast;
}

bool TCustomRVData::ItemPageBreak(int itemNo) const {
  if (itemNo < 0 || itemNo >= CountItems()) throw ERichTextError(kErrIndexOutOfBounds);
  // The break before an item that follows one of style -11 is read from that -11 item, not from
  // the item asked about.
  if (itemNo > 0 && Items[size_t(itemNo - 1)].Item->StyleNo == -11)
    return Items[size_t(itemNo - 1)].Item->ItemFlags & rvifPageBreak;
  return Items[size_t(itemNo)].Item->ItemFlags & rvifPageBreak;
}

void TCustomRVData::SetItemPageBreak(int itemNo, bool value) {
  if (itemNo < 0 || itemNo >= CountItems()) throw ERichTextError(kErrIndexOutOfBounds);
  Items[size_t(itemNo)].Item->SetPageBreak(value);
}

// An item that isn't text counts as one character. Unicode text has two bytes per unit, so 6 bytes
// give 3.
int TCustomRVData::LengthOfItem(int itemNo) const {
  TCustomRVItemInfo* item = ItemObject(itemNo);
  if (item->StyleNo < 0) return 1;
  size_t n = Items[size_t(itemNo)].Text.size();
  return int(item->ItemFlags & rvifUnicode ? n / 2 : n);
}

// Offsets in text run from 1 to the length plus 1, so "abc" has 1 to 4. Other items have 0 before
// and 1 after them.
int TCustomRVData::OffsetBefore(int itemNo) const { return ItemObject(itemNo)->StyleNo < 0 ? 0 : 1; }

int TCustomRVData::OffsetAfter(int itemNo) const {
  return ItemObject(itemNo)->StyleNo < 0 ? 1 : LengthOfItem(itemNo) + 1;
}

// In an empty document the result is 0, which is no valid item, so callers still have to check the
// count.
void TCustomRVData::ClampItemNo(int& itemNo) const {
  if (itemNo >= CountItems()) itemNo = CountItems() - 1;
  if (itemNo < 0) itemNo = 0;
}

// The text style decides first, then the paragraph style, then the owner; an unspecified value
// passes the question on.
TRVBiDiMode TCustomRVData::DirectionOfItem(int itemNo) {
  TCustomRVItemInfo* item = ItemObject(itemNo);
  TRVStyle* sheet = StyleSheetOf();
  if (item->StyleNo >= 0) {
    TRVBiDiMode m = sheet->TextStyles[EffectiveStyleOf(item)].BiDiMode;
    if (m != rvbdUnspecified) return m;
  }
  TRVBiDiMode p = sheet->ParaStyles[item->ParaNo].BiDiMode;
  return p != rvbdUnspecified ? p : Owner()->BiDiMode;
}

// A negative style and the default charset both give the sheet's default code page; without a
// sheet the result is 0.
int TCustomRVData::CodePageOfStyle(int32_t styleNo) {
  TRVStyle* sheet = StyleSheetOf();
  if (!sheet) return 0;
  if (styleNo < 0) return sheet->DefCodePage;
  int cs = sheet->TextStyles[styleNo].Charset;
  if (cs == kDefaultCharset) return sheet->DefCodePage;
  return CodePageOfCharset(cs);
}

int TCustomRVData::SheetCodePage() { return StyleSheetOf() ? StyleSheetOf()->DefCodePage : 0; }

int TCustomRVData::ItemIndexOf(const TCustomRVItemInfo* item) const {
  for (int i = 0; i < CountItems(); ++i)
    if (Items[size_t(i)].Item.get() == item) return i;
  return -1;
}

// Returns the index in this document even when the item lies deeper, for example the table whose
// cell holds it.
int TCustomRVData::ItemIndexDeep(int start, const TCustomRVItemInfo* item) const {
  for (int i = std::max(start, 0); i < CountItems(); ++i) {
    const TCustomRVItemInfo* it = Items[size_t(i)].Item.get();
    if (it == item) return i;
    for (int k = 0; k < it->SubDocumentCount(); ++k)
      if (TCustomRVData* sub = it->SubDocument(k); sub && sub->ItemIndexDeep(0, item) >= 0) return i;
  }
  return -1;
}

int TCustomRVData::ItemOfClassBefore(int itemNo, const RVItemClass& cls) const {
  for (int i = std::min(itemNo, CountItems() - 1); i >= 0; --i)
    if (Items[size_t(i)].Item->Class().InheritsFrom(cls)) return i;
  return -1;
}

bool TCustomRVData::ItemExtraInt(int itemNo, int id, int32_t& value) const {
  return ItemObject(itemNo)->GetIntProperty(id, value);
}

bool TCustomRVData::ItemExtraStr(int itemNo, int id, std::string& value) const {
  return ItemObject(itemNo)->GetStrProperty(id, value);
}

void TCustomRVData::MaskZeroBytes(std::string& text) {
  for (char& c : text)
    if (c == '\0') c = '?';
}

// ------------------------------------------------------------ paragraphs

void TCustomRVData::SpreadParaNos(int from) {
  // Copies the number of the paragraph's first item to the rest of that paragraph, since its items
  // must agree. A place past the end means the last paragraph.
  if (Items.empty()) return;
  from = std::min(from, CountItems() - 1);
  int start = ParaStartOf(std::max(from, 0));
  int32_t para = Items[size_t(start)].Item->ParaNo;
  for (int i = start + 1; i < CountItems() && !StartsPara(i); ++i) Items[size_t(i)].Item->ParaNo = para;
}

// Tells whether the item and the one after it can become one. With allowAny they may also lie in
// different paragraphs or lines.
bool TCustomRVData::TextItemsJoinable(int itemNo, bool allowAny) {
  if (itemNo < 0 || itemNo + 1 >= CountItems()) return false;
  TCustomRVItemInfo* a = Items[size_t(itemNo)].Item.get();
  TCustomRVItemInfo* b = Items[size_t(itemNo + 1)].Item.get();
  if (a->StyleNo < 0 || b->StyleNo < 0) return false;
  const std::string& ta = Items[size_t(itemNo)].Text;
  const std::string& tb = Items[size_t(itemNo + 1)].Text;
  // An empty text has nothing to lose, so styles and tags needn't match.
  if (ta.empty() || tb.empty()) return allowAny || b->ContinuesPara();
  if (a->StyleNo != b->StyleNo || !(allowAny || b->ContinuesPara())) return false;
  TRVStyle* sheet = StyleSheetOf();
  const TFontInfo& sa = sheet->TextStyles[EffectiveStyleOf(a)];
  const TFontInfo& sb = sheet->TextStyles[EffectiveStyleOf(b)];
  // The second item is destroyed by the join, so its checkpoint would be lost; one on the first
  // item does no harm.
  if (sa.Unicode != sb.Unicode || a->Hint != b->Hint || !(a->Tag == b->Tag) || b->Checkpoint)
    return false;
  return (sa.Protection & (rvprModifyProtect | rvprConcateProtect)) == 0;
}

// Appends the second text to the first and removes the second item. Nothing is checked here, so
// TextItemsJoinable has to be asked beforehand.
void TCustomRVData::JoinTextItems(int itemNo) {
  RVItemEntry& first = Items[size_t(itemNo)];
  RVItemEntry& second = Items[size_t(itemNo + 1)];
  if (first.Text.empty() && !second.Text.empty()) first.Item->StyleNo = second.Item->StyleNo;
  first.Text += second.Text;
  DestroyItem(second.Item.get(), false);
  second.Item.reset();
  Items.erase(Items.begin() + itemNo + 1);
}

void TCustomRVData::JoinTextInRange(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, CountItems() - 1);
  // Going backwards, a join removes item c and leaves the indexes still to be visited unchanged.
  for (int c = last; c >= first + 1; --c) {
    JoinTextInSubDocuments(c);
    if (TextItemsJoinable(c - 1, false)) JoinTextItems(c - 1);
  }
  // The loop ends before the first item, so its inner documents are handled here. The test also
  // covers an empty document.
  if (first < CountItems()) JoinTextInSubDocuments(first);
}

void TCustomRVData::JoinTextInSubDocuments(int itemNo) {
  if (itemNo < 0 || itemNo >= CountItems()) return;
  TCustomRVItemInfo* it = Items[size_t(itemNo)].Item.get();
  for (int k = 0; k < it->SubDocumentCount(); ++k)
    if (TCustomRVData* sub = it->SubDocument(k)) sub->JoinTextInRange(0, sub->CountItems() - 1);
}

void TCustomRVData::ApplyLayoutFlags(const TRVLayoutInfo& layout) {
  if (layout.FirstParaCut) {
    stateFlags_ |= rvstFirstParaAborted;
    // The list number and level have meaning only while the first paragraph is marked as cut;
    // otherwise both are -1.
    cutParaListNo_ = layout.CutParaListNo;
    cutParaLevel_ = layout.CutParaLevel;
  } else {
    stateFlags_ &= ~rvstFirstParaAborted;
    cutParaListNo_ = cutParaLevel_ = -1;
  }
  if (layout.LastParaCut)
    stateFlags_ |= rvstLastParaAborted;
  else
    stateFlags_ &= ~rvstLastParaAborted;
}

}  // namespace rvf

namespace rvf {

// ------------------------------------------------------------ numbering lists

// The numbering lists of shared items are the holder's: they point at the
// items, which only the holder destroys.
TRVSeqList* TCustomRVData::SeqList(bool create) {
  // The list lives in the outermost document, so table cells number along with the text around
  // them. Without create the result may be null.
  if (ItemsShared()) return ItemsHolder()->SeqList(create);
  TCustomRVData* root = AbsoluteRootDocument();
  if (root != this) return root->SeqList(create);
  if (!seqList_ && create) seqList_ = std::make_unique<TRVSeqList>();
  return seqList_.get();
}

TRVMarkerList* TCustomRVData::MarkerList(bool create) {
  if (ItemsShared()) return ItemsHolder()->MarkerList(create);
  TCustomRVData* root = AbsoluteRootDocument();
  if (root != this) return root->MarkerList(create);
  if (!markerList_ && create) markerList_ = std::make_unique<TRVMarkerList>();
  return markerList_.get();
}

namespace {
constexpr int kMaxListDepth = TCustomRVData::kMaxNesting * 4;

// What `item` stands for in the numbering lists of the document holding it:
// itself when it is a T, then the T's of the documents it owns that number
// with that document (table cells, row by row), at any depth, in document
// order.
template <class T>
void CollectNumbered(TCustomRVItemInfo* item, std::vector<T*>& out, int depth) {
  // The item comes before what its documents hold, and LastNumberedIn walks the same order
  // backwards.
  if (auto* t = dynamic_cast<T*>(item)) out.push_back(t);
  if (depth > kMaxListDepth || item->SubDocumentCount() == 0) return;
  for (TCustomRVData* sub : item->SubDocuments())
    if (sub->NumbersWithEnclosing())
      for (auto& e : sub->Items) CollectNumbered(e.Item.get(), out, depth + 1);
}

// The last T of `doc` at or before `from` that counts in doc's lists,
// looking into the documents that number with it (the last first).
template <class T>
T* LastNumberedIn(TCustomRVData* doc, int from, int depth) {
  for (int i = std::min(from, doc->CountItems() - 1); i >= 0; --i) {
    TCustomRVItemInfo* item = doc->Items[size_t(i)].Item.get();
    // Inner documents are searched before the item itself, because in document order they come
    // after it.
    if (depth <= kMaxListDepth && item->SubDocumentCount() > 0) {
      std::vector<TCustomRVData*> subs = item->SubDocuments();
      for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if ((*it)->NumbersWithEnclosing())
          if (T* found = LastNumberedIn<T>(*it, (*it)->CountItems() - 1, depth + 1)) return found;
    }
    if (auto* t = dynamic_cast<T*>(item)) return t;
  }
  return nullptr;
}

// The T that comes last before item `itemNo` of `doc` in the lists doc
// counts in: earlier in doc, then, for a cell, in the earlier cells of its
// table and before the table in the document holding it, and so outwards.
template <class T>
T* NumberedBefore(TCustomRVData* doc, int itemNo) {
  // Each round searches one document, then steps out to the one that encloses it. It stops at a
  // document that keeps its own numbering.
  for (int depth = 0; doc && depth <= kMaxListDepth; ++depth) {
    if (T* found = LastNumberedIn<T>(doc, itemNo - 1, 0)) return found;
    if (!doc->NumbersWithEnclosing()) return nullptr;
    TCustomRVItemInfo* owner = doc->OwnerItem();
    TCustomRVData* outer = doc->EnclosingDocument();
    if (!owner || !outer) return nullptr;
    std::vector<TCustomRVData*> subs = owner->SubDocuments();
    auto at = std::find(subs.begin(), subs.end(), doc);
    // The reverse walk starts at the cell just before doc. For the third cell of a table it looks
    // into the second, then the first.
    for (auto it = std::make_reverse_iterator(at); it != subs.rend(); ++it)
      if ((*it)->NumbersWithEnclosing())
        if (T* found = LastNumberedIn<T>(*it, (*it)->CountItems() - 1, 1)) return found;
    // The next round begins before the table itself, as its earlier cells have just been searched.
    itemNo = outer->ItemIndexOf(owner);
    doc = outer;
  }
  return nullptr;
}

// Inserts `items` into `list` after `before` (first when none); returns
// where the first went.
template <class List, class T>
int InsertAfter(const List& list, std::vector<T*>& listed, T* before, const std::vector<T*>& items) {
  int at = before ? list.IndexOf(before) + 1 : 0;
  listed.insert(listed.begin() + at, items.begin(), items.end());
  return at;
}

// Takes `items` out of `list`; returns the smallest place one of them had
// (INT32_MAX when none was listed).
template <class List, class T>
int TakeOut(const List& list, std::vector<T*>& listed, const std::vector<T*>& items) {
  int first = INT32_MAX;
  // The entries close up after each removal: items at 4, 5 and 6 are all found at 4. The result,
  // 4, is where the rest of the list now goes on.
  for (T* item : items)
    if (int at = list.IndexOf(item); at >= 0) {
      listed.erase(listed.begin() + at);
      first = std::min(first, at);
    }
  return first;
}

// Lower case makes "Figure" and "figure" one sequence.
std::string SeqKey(const TRVSeqItemInfo* s) { return base::LowerCase(s->SeqName); }
int32_t MarkerKey(const TRVMarkerItemInfo* m) { return m->ListNo; }

// Renumbers, for each sequence name (list number) among `items`, from the
// first item of that name at or after `from`.
template <class List, class T, class Key, class Recalc>
void RenumberFrom(List& list, int from, const std::vector<T*>& items, Key key, Recalc recalc) {
  // Keys already handled are remembered, so ten items of one sequence cause one recalculation
  // rather than ten.
  std::vector<decltype(key(items.front()))> done;
  for (T* item : items) {
    auto k = key(item);
    if (std::find(done.begin(), done.end(), k) != done.end()) continue;
    done.push_back(k);
    // The key may be absent from here on, for instance after the last item of a sequence was
    // removed; then nothing is recalculated.
    for (int i = std::max(from, 0); i < int(list.Items().size()); ++i)
      if (key(list.Items()[size_t(i)]) == k) {
        recalc(i);
        break;
      }
  }
}
}  // namespace

TRVSeqItemInfo* TCustomRVData::SequenceNumberedBefore(int itemNo) {
  if (ItemsShared()) return ItemsHolder()->SequenceNumberedBefore(itemNo);
  return NumberedBefore<TRVSeqItemInfo>(this, itemNo);
}

TRVMarkerItemInfo* TCustomRVData::MarkerNumberedBefore(int itemNo) {
  if (ItemsShared()) return ItemsHolder()->MarkerNumberedBefore(itemNo);
  return NumberedBefore<TRVMarkerItemInfo>(this, itemNo);
}

// Enters the item, and the sequence items in table cells it owns, into the list at their place in
// document order, then renumbers from there.
void TCustomRVData::ListSequence(int itemNo) {
  if (ItemsShared()) return ItemsHolder()->ListSequence(itemNo);
  if (itemNo < 0 || itemNo >= CountItems()) return;
  std::vector<TRVSeqItemInfo*> found;
  CollectNumbered(Items[size_t(itemNo)].Item.get(), found, 0);
  if (found.empty()) return;
  TRVSeqList* list = SeqList(true);
  // An item already listed is left alone, so a second call can't enter it twice.
  if (!list || list->IndexOf(found.front()) >= 0) return;
  const int at = InsertAfter(*list, list->items_, SequenceNumberedBefore(itemNo), found);
  RenumberFrom(*list, at, found, SeqKey, [&](int i) { list->RecalcCounters(i, this); });
}

void TCustomRVData::ListMarker(int itemNo) {
  if (ItemsShared()) return ItemsHolder()->ListMarker(itemNo);
  if (itemNo < 0 || itemNo >= CountItems()) return;
  std::vector<TRVMarkerItemInfo*> found;
  CollectNumbered(Items[size_t(itemNo)].Item.get(), found, 0);
  if (found.empty()) return;
  TRVMarkerList* list = MarkerList(true);
  if (!list || list->IndexOf(found.front()) >= 0) return;
  // The place follows from the nearest marker before the item, which may lie in an earlier cell or
  // outside the table.
  const int at = InsertAfter(*list, list->items_, MarkerNumberedBefore(itemNo), found);
  TRVStyle* sheet = StyleSheetOf();
  RenumberFrom(*list, at, found, MarkerKey, [&](int i) { list->RecalcCounters(i, sheet); });
}

// Removes the item and the numbered items inside it from both lists. It has to run while the item
// still exists, since the lists hold plain pointers.
void TCustomRVData::UnlistItem(TCustomRVItemInfo* item, bool clearing) {
  if (ItemsShared()) return ItemsHolder()->UnlistItem(item, clearing);
  // While everything is being cleared, renumbering after each item would be wasted work on entries
  // about to go.
  const bool renumber = !clearing && !(stateFlags_ & rvstClearing);
  std::vector<TRVSeqItemInfo*> seqs;
  CollectNumbered(item, seqs, 0);
  // The list is fetched without creating it, and only if the item holds something numbered.
  if (TRVSeqList* list = seqs.empty() ? nullptr : SeqList(false)) {
    const int first = TakeOut(*list, list->items_, seqs);
    if (renumber && first != INT32_MAX)
      RenumberFrom(*list, first, seqs, SeqKey, [&](int i) { list->RecalcCounters(i, this); });
  }
  std::vector<TRVMarkerItemInfo*> markers;
  CollectNumbered(item, markers, 0);
  if (TRVMarkerList* list = markers.empty() ? nullptr : MarkerList(false)) {
    const int first = TakeOut(*list, list->items_, markers);
    TRVStyle* sheet = StyleSheetOf();
    // Numbering resumes at the smallest place freed, as entries before it are not affected.
    if (renumber && first != INT32_MAX)
      RenumberFrom(*list, first, markers, MarkerKey, [&](int i) { list->RecalcCounters(i, sheet); });
  }
}

}  // namespace rvf
