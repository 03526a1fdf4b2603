// Style templates: ids, names and the parent chain (rules in the header).
#include "rvf/RVStyleTemplates.h"

#include <algorithm>
#include <random>

namespace rvf {

// Counts up from 1 until a name is free, so with "Style 1" and "Style 3" present the result is
// "Style 2". A DefStyleName without "%d" is used as it stands, even when taken, because no counter
// could change it and the loop would not end. The returned reference lasts only until the vector
// next grows or shrinks.
TRVStyleTemplate& TRVStyleTemplateCollection::Add() {
  TRVStyleTemplate t;
  const size_t at = DefStyleName.find("%d");
  for (int n = 1;; ++n) {
    std::string name = DefStyleName;
    if (at != std::string::npos) name.replace(at, 2, std::to_string(n));
    bool used = false;
    for (const auto& o : items_) used = used || o.Name == name;
    if (!used || at == std::string::npos) {
      t.Name = name;
      break;
    }
  }
  items_.push_back(std::move(t));
  return items_.back();
}

void TRVStyleTemplateCollection::Delete(int i) { items_.erase(items_.begin() + i); }

int32_t TRVStyleTemplateCollection::Id(int i) {
  TRVStyleTemplate& t = items_.at(size_t(i));
  if (t.id_ == 0) {
    static std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<int32_t> pick(1, INT32_MAX);
    // The count includes this template itself, so only a result above 1 is a clash. Templates
    // without an id hold 0, which the draw cannot give.
    do t.id_ = pick(draw);
    while (std::count_if(items_.begin(), items_.end(), [&](const TRVStyleTemplate& o) { return o.id_ == t.id_; }) > 1);
  }
  return t.id_;
}

// Searches through Id, so a lookup also draws the ids of the templates it passes.
int TRVStyleTemplateCollection::IndexOfId(int32_t id) {
  for (int i = 0; i < Count(); ++i)
    if (Id(i) == id) return i;
  return -1;
}

void TRVStyleTemplateCollection::SetParentId(int i, int32_t parentId) {
  const int32_t self = Id(i);
  // Walk up from the new parent; meeting this template closes a cycle.
  int32_t at = parentId;
  // With B under A, giving A the parent B walks from B to A and throws. An id that no template has
  // ends the walk and is still stored; the step limit stops a loop that does not pass through this
  // template.
  for (int steps = 0; at != -1 && steps <= Count(); ++steps) {
    if (at == self) throw ERichTextError(kErrCircular);
    const int k = IndexOfId(at);
    if (k < 0) break;
    at = items_[size_t(k)].parentId_;
  }
  items_.at(size_t(i)).parentId_ = parentId;
}

int TRVStyleTemplateCollection::NormalStyleTemplate() const {
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].Name == "Normal") return i;
  return -1;
}

namespace {
// The properties a template's text or paragraph style gives.
uint64_t ValidText(const TRVStyleTemplate& t) { return t.ValidTextProperties; }
// Joins the two words into one mask: bit 0 of the second becomes bit 27. Masking the first keeps
// its higher bits from posing as those properties.
uint64_t ValidPara(const TRVStyleTemplate& t) {
  return (t.ValidParaProperties1 & ((uint64_t(1) << 27) - 1)) | (t.ValidParaProperties2 << 27);
}
const TFontInfo& InfoOf(const TRVStyleTemplate& t, const TFontInfo*) { return t.TextStyle; }
const TParaInfo& InfoOf(const TRVStyleTemplate& t, const TParaInfo*) { return t.ParaStyle; }

// Copies, of `wanted`, what template `i` and its ancestors give, each
// property from the nearest that marks it valid; returns what is left.
template <class Info>
uint64_t TakeFromChain(TRVStyleTemplateCollection& c, int i, Info& style, uint64_t wanted,
                       uint64_t (*valid)(const TRVStyleTemplate&)) {
  for (int steps = 0; i >= 0 && wanted && steps <= c.Count(); ++steps) {
    const TRVStyleTemplate& t = c[i];
    const uint64_t take = valid(t) & wanted;
    CopyProperties(style, InfoOf(t, &style), take);
    // Clearing the taken bits keeps a farther ancestor from overwriting a nearer one.
    wanted &= ~take;
    i = t.ParentId() == -1 ? -1 : c.IndexOfId(t.ParentId());
  }
  return wanted;
}

template <class Info>
void Apply(TRVStyleTemplateCollection& c, int i, const Info& style0, Info& style, uint64_t all,
           uint64_t modified, uint64_t (*valid)(const TRVStyleTemplate&)) {
  if (i < 0 || i >= c.Count()) return;
  // A copy: the style may be style 0 itself.
  const Info zero = style0;
  uint64_t wanted = all & ~modified;
  wanted = TakeFromChain(c, i, style, wanted, valid);
  // If "Normal" was already in the chain, its properties are no longer wanted and this pass adds
  // nothing from it.
  if (int normal = c.NormalStyleTemplate(); normal >= 0) wanted = TakeFromChain(c, normal, style, wanted, valid);
  CopyProperties(style, zero, wanted);
  style.StyleTemplateId = c.Id(i);
}
}  // namespace

void TRVStyleTemplateCollection::ApplyToStyle(int i, const TRVStyle& sheet, TFontInfo& style) {
  const uint64_t all = kAllFontInfoProperties & ~(PropBit(rvfiCustom) | PropBit(rvfiBaseStyleNo));
  Apply(*this, i, sheet.TextStyles[0], style, all, style.ModifiedProperties, ValidText);
}

void TRVStyleTemplateCollection::ApplyToStyle(int i, const TRVStyle& sheet, TParaInfo& style) {
  const uint64_t all = kAllParaInfoProperties & ~PropBit(rvpiCustom);
  // Packed as in ValidPara, so a bit means the same property in both masks.
  const uint64_t modified = uint64_t(style.ModifiedProperties1) | uint64_t(style.ModifiedProperties2) << 27;
  Apply(*this, i, sheet.ParaStyles[0], style, all, modified, ValidPara);
}

}  // namespace rvf
