// Document routines beyond reading and writing: checkpoints placed and
// destroyed, items of a kind searched across the documents that nest, word
// delimiters and character steps, markers renumbered and the last of their
// lists, and the bookkeeping that rebinds items.
#include <algorithm>

#include "rvf/CRVData.h"
#include "rvf/RVError.h"
#include "rvf/RVItem.h"
#include "rvf/RVMarker.h"
#include "rvf/RVSeqItem.h"

namespace rvf {

// ------------------------------------------------------------ checkpoints

void TCustomRVData::DestroyCheckpoint(std::unique_ptr<TRVCPInfo>& cp, bool unlink, bool decreaseCount) {
  // An empty slot returns before the count is touched, so destroying twice cannot lower cpCount_
  // twice.
  if (!cp) return;
  if (ItemsShared()) return ItemsHolder()->DestroyCheckpoint(cp, unlink, decreaseCount);
  // Unchaining must come before the reset, since the neighbours and the list ends hold raw
  // pointers to this object. With unlink false the caller has to see to the chain itself.
  if (unlink) UnchainCheckpoint(cp.get(), false);
  cp.reset();
  if (decreaseCount) --cpCount_;
}

// Gives the item a fresh checkpoint and returns a pointer that the item still owns. When items are
// shared, the whole call goes to their holder, so the chain and the count stay in one document.
TRVCPInfo* TCustomRVData::SetCheckpoint(int itemNo, std::string name, bool raiseEvent, RVTag tag) {
  if (ItemsShared()) return ItemsHolder()->SetCheckpoint(itemNo, std::move(name), raiseEvent, std::move(tag));
  TCustomRVItemInfo* item = ItemObject(itemNo);
  // Replacing takes the old checkpoint off both the chain and the count, so the increment below
  // leaves the total right: 3 goes to 2 and back to 3.
  if (item->Checkpoint) DestroyCheckpoint(item->Checkpoint, true, true);
  item->Checkpoint = std::make_unique<TRVCPInfo>();
  TRVCPInfo* cp = item->Checkpoint.get();
  cp->CheckpointName = std::move(name);
  cp->RaisesEvent = raiseEvent;
  cp->CheckpointTag = std::move(tag);
  PlaceCheckpoint(cp, itemNo);
  ++cpCount_;
  return cp;
}

// Threads cp into the doubly linked chain, which is kept in item order. It must not be chained
// already, because its old links are overwritten without being undone. A null cp or an index
// outside the items does nothing.
void TCustomRVData::PlaceCheckpoint(TRVCPInfo* cp, int itemNo) {
  if (!cp || itemNo < 0 || itemNo >= CountItems()) return;
  if (ItemsShared()) return ItemsHolder()->PlaceCheckpoint(cp, itemNo);
  // Stored item numbers go stale when items are inserted or removed, so they are all refreshed
  // here before the chain is compared by number.
  cp->ownerItem_ = Items[size_t(itemNo)].Item.get();
  // Every chained checkpoint's item, also past cpCount_: `cp` may already
  // hang on its item without being counted yet.
  for (int i = 0; i < CountItems(); ++i)
    if (TRVCPInfo* c = Items[size_t(i)].Item->Checkpoint.get()) c->ownerItemNo_ = i;
  cp->ownerItemNo_ = itemNo;
  // Finds the first checkpoint on a later item. With checkpoints on items 2, 5 and 9, placing one
  // on 7 stops at 9 and links it between 5 and 9. If none is later, before ends up null and cp
  // becomes the new tail.
  TRVCPInfo* before = firstCheckpoint_;
  while (before && before->ownerItemNo_ <= itemNo) before = before->next_;
  cp->next_ = before;
  cp->prev_ = before ? before->prev_ : lastCheckpoint_;
  if (cp->prev_) cp->prev_->next_ = cp;
  else firstCheckpoint_ = cp;
  if (before) before->prev_ = cp;
  else lastCheckpoint_ = cp;
}

// ------------------------------------------------------------ items of a kind

namespace {
// The last item of `cls` in `doc` at or before `itemNo`, looking into the
// documents of each item (the last first) before the item itself.
TCustomRVItemInfo* LastOfClassIn(TCustomRVData* doc, int itemNo, const RVItemClass& cls,
                                 TCustomRVData** where, int depth) {
  // Too deep counts as not found, so the callers above go on with their remaining items instead of
  // failing.
  if (depth > TCustomRVData::kMaxNesting * 4) return nullptr;
  // The start is clamped to the last item, and a negative itemNo makes the loop run zero times.
  for (int i = std::min(itemNo, doc->CountItems() - 1); i >= 0; --i) {
    TCustomRVItemInfo* item = doc->Items[size_t(i)].Item.get();
    if (item->Class().InheritsFrom(cls)) {
      if (where) *where = doc;
      return item;
    }
    std::vector<TCustomRVData*> subs = item->SubDocuments();
    // Subdocuments are walked from the last and each from its own last item, so the search keeps
    // moving backwards through the text.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
      if (TCustomRVItemInfo* found = LastOfClassIn(*it, (*it)->CountItems() - 1, cls, where, depth + 1))
        return found;
  }
  return nullptr;
}
}  // namespace

// Searches backwards from itemNo, that item included, then climbs through the enclosing documents.
// For a document owned by item 4 of its outer one, the search goes on there with items 3 down to
// 0.
TCustomRVItemInfo* TCustomRVData::ItemOfClassBeforeDeep(int itemNo, const RVItemClass& cls,
                                                        TCustomRVData** where) {
  // Cleared first, so a failed search leaves null here and not a value from an earlier call.
  if (where) *where = nullptr;
  TCustomRVData* doc = this;
  // The limit ends the climb even if the ownership links should form a loop.
  for (int depth = 0; doc && depth <= kMaxNesting * 4; ++depth) {
    if (TCustomRVItemInfo* found = LastOfClassIn(doc, itemNo, cls, where, 0)) return found;
    TCustomRVItemInfo* owner = doc->OwnerItem();
    TCustomRVData* outer = doc->EnclosingDocument();
    // A document without an owner or an enclosing document is the outermost, so there is nothing
    // further back to look at.
    if (!owner || !outer) break;
    // Then the enclosing document, before the item that owns this one.
    itemNo = outer->ItemIndexOf(owner) - 1;
    doc = outer;
  }
  return nullptr;
}

TCustomRVItemInfo* TCustomRVData::SequenceBefore(int itemNo, TCustomRVData** where) {
  return ItemOfClassBeforeDeep(itemNo, kSeqItemClass, where);
}

TCustomRVItemInfo* TCustomRVData::MarkerBefore(int itemNo, TCustomRVData** where) {
  return ItemOfClassBeforeDeep(itemNo, kMarkerItemClass, where);
}

int TCustomRVData::ItemOfControl(const void* control) const {
  // Without this test a null argument would match the first control item whose Control is null.
  if (!control) return -1;
  for (int i = 0; i < CountItems(); ++i)
    if (auto* c = dynamic_cast<const TRVControlItemInfo*>(Items[size_t(i)].Item.get()); c && c->Control == control)
      return i;
  return -1;
}

// ------------------------------------------------------------ characters

bool TCustomRVData::IsWordDelimiter(std::string_view text, int position, uint8_t itemFlags) {
  // Positions count characters from 1. In 16-bit text each takes two bytes, low byte first, so
  // position 3 is read from bytes 4 and 5. A position outside the text is not a delimiter.
  const std::string& delimiters = Owner()->Delimiters;
  if (itemFlags & rvifUnicode) {
    const size_t at = size_t(position - 1) * 2;
    if (position < 1 || at + 2 > text.size()) return false;
    const unsigned unit = uint8_t(text[at]) | unsigned(uint8_t(text[at + 1])) << 8;
    // Delimiters holds single bytes, so larger units are ruled out before the cast. Otherwise
    // 0x0120 would be cut to 0x20 and pass for a space.
    return unit < 256 && delimiters.find(char(unit)) != std::string::npos;
  }
  if (position < 1 || size_t(position) > text.size()) return false;
  return delimiters.find(text[size_t(position - 1)]) != std::string::npos;
}

namespace {
// Does no range check: callers must keep position between 1 and the number of 16-bit units.
unsigned UnitAt(std::string_view text, int position) {
  const size_t at = size_t(position - 1) * 2;
  return uint8_t(text[at]) | unsigned(uint8_t(text[at + 1])) << 8;
}
bool IsLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }
// Marks that belong to the character before them.
bool IsCombining(unsigned u) {
  // Tests the combining mark blocks, the variation selectors and the zero width joiner. The joiner
  // stays with the character before it, while the character after it is still a stop of its own.
  return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
         (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F) || (u >= 0xFE00 && u <= 0xFE0F) ||
         u == 0x200D;
}
// Whether the unit at `position` continues the character before it.
bool Continues(std::string_view text, int position) {
  const unsigned u = UnitAt(text, position);
  return IsLowSurrogate(u) || IsCombining(u);
}
}  // namespace

// Returns the start of the next character, or one past the last unit at the end. For "e", a
// combining acute and "x", stepping from 1 passes the mark at 2 and gives 3. In 8-bit text every
// byte is a character.
int TCustomRVData::StepCharForward(std::string_view text, int itemNo, int position) {
  if (!(ItemFlags(itemNo) & rvifUnicode)) return position + 1;
  const int units = int(text.size() / 2);
  int p = position + 1;
  while (p <= units && Continues(text, p)) ++p;
  return p;
}

// Mirrors the forward step: from 3 in the same example it lands on the mark at 2 and moves on to
// 1.
int TCustomRVData::StepCharBack(std::string_view text, int itemNo, int position) {
  if (!(ItemFlags(itemNo) & rvifUnicode)) return position - 1;
  const int units = int(text.size() / 2);
  // The loop below stops at 1, so text that begins with a mark still has a first position.
  // Stepping back from 1 itself gives 0.
  int p = position - 1;
  while (p > 1 && p <= units && Continues(text, p)) --p;
  return p;
}

// ------------------------------------------------------------ items

void TCustomRVData::ApplyPaletteEverywhere() {
  for (auto& e : Items) e.Item->ApplyPaletteMode();
}

void TCustomRVData::RebindItems(TCustomRVData* doc) {
  for (auto& e : Items) e.Item->Inserting(doc);
}

// ------------------------------------------------------------ unused styles

namespace {
// Turns marks into renumbering entries (see TRVStyleUseLists); `keepAll`
// keeps every style. Returns which styles stay.
std::vector<bool> Settle(std::vector<int>& list, int count, bool keepAll) {
  // On entry nonzero marks a used style. On return 0 means removed, and any other value is 1 plus
  // the number of styles removed before it. Marks 0, 1, 0, 1 become 1, 1, 0, 2. The list may be
  // longer than count when a number beyond the sheet was marked.
  list.resize(size_t(std::max(count, int(list.size()))));
  std::vector<bool> kept(static_cast<size_t>(count));
  int removed = 0;
  for (int i = 0; i < int(list.size()); ++i) {
    // Style 0 is kept even when unmarked. With keepAll nothing is removed, so every entry is 1 and
    // the numbers stay as they are.
    const bool keep = keepAll || i == 0 || list[size_t(i)] != 0 || i >= count;
    if (i < count) kept[size_t(i)] = keep;
    list[size_t(i)] = keep ? 1 + removed : 0;
    if (!keep) ++removed;
  }
  return kept;
}
// Applies the entries from Settle to one reference. With 1, 1, 0, 2 the number 3 becomes 3 + 1 - 2
// = 2, and the removed 2 becomes -1. Numbers outside the sheet, -1 among them, are left alone.
void Remap(const std::vector<int>& list, const std::vector<bool>& kept, int32_t& n) {
  if (n < 0 || size_t(n) >= kept.size()) return;
  n = kept[size_t(n)] ? n + 1 - list[size_t(n)] : -1;
}
template <class T>
void Keep(TRVInfos<T>& styles, const std::vector<bool>& kept) {
  // Rebuilds the array from the survivors in their old order, which the shifts computed by Settle
  // depend on. Needs a flag in kept for each style.
  std::vector<T> out;
  for (int i = 0; i < styles.Count(); ++i)
    if (kept[size_t(i)]) out.push_back(std::move(styles.Items()[size_t(i)]));
  styles.Items() = std::move(out);
}
}  // namespace

// Works in a fixed order: collect marks, settle paragraph styles, settle text and list styles,
// renumber the items, then shrink the sheet and mend its links. Settle overwrites the marks, so
// each list must have all its marks before its turn.
void TCustomRVData::DeleteUnusedStyles(bool text, bool para, bool list) {
  TRVStyle* sheet = StyleSheetOf();
  TRVStyleUseLists lists;
  for (const auto& e : Items) e.Item->CollectUsedStyles(lists);
  const std::vector<bool> keptPara = Settle(lists.Para, sheet->ParaStyles.Count(), !para);
  // The default text of a kept paragraph style is in use too.
  for (int i = 0; i < sheet->ParaStyles.Count(); ++i)
    if (keptPara[size_t(i)] && sheet->ParaStyles[i].DefStyleNo >= 0) {
      const size_t n = size_t(sheet->ParaStyles[i].DefStyleNo);
      if (n >= lists.Text.size()) lists.Text.resize(n + 1);
      lists.Text[n] = 1;
    }
  const std::vector<bool> keptText = Settle(lists.Text, sheet->TextStyles.Count(), !text);
  const std::vector<bool> keptList = Settle(lists.List, sheet->ListStyles.Count(), !list);

  // Items get their new numbers from the finished lists, which hold the shifts for all three
  // kinds.
  for (auto& e : Items) e.Item->RenumberStyles(lists);
  Keep(sheet->TextStyles, keptText);
  Keep(sheet->ParaStyles, keptPara);
  Keep(sheet->ListStyles, keptList);
  // The arrays hold only survivors by now, but their links still carry old numbers. A link to a
  // removed style becomes -1.
  for (TFontInfo& f : sheet->TextStyles.Items()) {
    Remap(lists.Text, keptText, f.NextStyleNo);
    Remap(lists.Text, keptText, f.BaseStyleNo);
  }
  for (TParaInfo& p : sheet->ParaStyles.Items()) {
    Remap(lists.Para, keptPara, p.NextParaNo);
    Remap(lists.Para, keptPara, p.BaseStyleNo);
    Remap(lists.Text, keptText, p.DefStyleNo);
  }
  for (TRVListInfo& l : sheet->ListStyles.Items()) Remap(lists.List, keptList, l.BaseStyleNo);
}

// ------------------------------------------------------------ numbering

void TCustomRVData::RecountMarkersFrom(int itemNo) {
  // The marker list belongs to the holder of shared items, so the recount has to run there.
  if (ItemsShared()) return ItemsHolder()->RecountMarkersFrom(itemNo);
  TRVMarkerList* list = MarkerList(false);
  if (!list || list->Items().empty()) return;
  TRVMarkerItemInfo* at = MarkerNumberedBefore(itemNo + 1);
  // With no marker found, or a negative index for it, counting restarts at the first entry of the
  // list.
  int from = at ? list->IndexOf(at) : 0;
  list->RecalcCounters(std::max(from, 0), StyleSheetOf());
}

// Scans from the end, so the first hit is the last match. The item at from is left out: with 8
// items and from 3, items 7 to 4 are tested. Pass -1 to cover them all.
int TCustomRVData::LastMarkerOfLists(int from, const std::vector<int32_t>& listNos) const {
  for (int i = CountItems() - 1; i > from; --i)
    if (auto* m = dynamic_cast<const TRVMarkerItemInfo*>(Items[size_t(i)].Item.get());
        m && std::find(listNos.begin(), listNos.end(), m->ListNo) != listNos.end())
      return i;
  return -1;
}

// Same backward scan with from left out. The callback sees only names of sequence items and is not
// called again once it accepts one.
int TCustomRVData::LastSequenceNamed(int from, const std::function<bool(const std::string&)>& accepts) const {
  for (int i = CountItems() - 1; i > from; --i)
    if (auto* s = dynamic_cast<const TRVSeqItemInfo*>(Items[size_t(i)].Item.get()); s && accepts(s->SeqName))
      return i;
  return -1;
}

}  // namespace rvf
