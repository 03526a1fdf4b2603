// Style templates: ids, names and the parent chain (rules in the header).
#include "rvf/RVStyleTemplates.h"

#include <algorithm>
#include <random>

namespace rvf {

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
    do t.id_ = pick(draw);
    while (std::count_if(items_.begin(), items_.end(), [&](const TRVStyleTemplate& o) { return o.id_ == t.id_; }) > 1);
  }
  return t.id_;
}

int TRVStyleTemplateCollection::IndexOfId(int32_t id) {
  for (int i = 0; i < Count(); ++i)
    if (Id(i) == id) return i;
  return -1;
}

void TRVStyleTemplateCollection::SetParentId(int i, int32_t parentId) {
  const int32_t self = Id(i);
  // Walk up from the new parent; meeting this template closes a cycle.
  int32_t at = parentId;
  for (int steps = 0; at != -1 && steps <= Count(); ++steps) {
    if (at == self) throw ERichTextError(kErrCircular);
    const int k = IndexOfId(at);
    if (k < 0) break;
    at = items_[size_t(k)].ParentId;
  }
  items_.at(size_t(i)).ParentId = parentId;
}

int TRVStyleTemplateCollection::NormalStyleTemplate() const {
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].Name == "Normal") return i;
  return -1;
}

}  // namespace rvf
