// List-marker numbering and the markers list payload.
#include "rvf/RVMarker.h"

#include <algorithm>

#include "base/byteorder.h"
#include "rvf/RVError.h"
#include "rvf/RVFormat.h"
#include "rvf/RVSeqItem.h"

namespace rvf {

namespace {
// Bullets get this many empty arguments, numbered levels one per level.
constexpr int kBulletArgs = 20;
constexpr int kNumberArgs = 256;
// Bounds the walk along prev_ links, so that even a chain that loops back on itself ends.
constexpr int kMaxChain = TCustomRVData::kMaxNesting + 1;

// Types without a sequence counterpart, bullets among them, count as decimal; RecalcDisplayString
// relies on this for outer levels that are not numbered.
int SeqTypeOf(TRVListType t) {
  switch (t) {
    case rvlstLowerAlpha: return rvseqLowerAlpha;
    case rvlstUpperAlpha: return rvseqUpperAlpha;
    case rvlstLowerRoman: return rvseqLowerRoman;
    case rvlstUpperRoman: return rvseqUpperRoman;
    default: return rvseqDecimal;
  }
}

bool IsNumbered(TRVListType t) {
  return t == rvlstDecimal || t == rvlstLowerAlpha || t == rvlstUpperAlpha ||
         t == rvlstLowerRoman || t == rvlstUpperRoman;
}

}  // namespace

// Walks back over the markers before a position: this document's, then the
// lists before it, each from its end.
class BackWalk {
 public:
  // Collects the lists from the innermost outwards. Section markers are added only for the
  // outermost list, the one without a prev_. The walk keeps pointers to the vectors themselves, so
  // no list may change while it is in use.
  BackWalk(const TRVMarkerList& list, int index) {
    const TRVMarkerList* l = &list;
    lists_.push_back(&l->items_);
    for (int depth = 0; depth < kMaxChain; ++depth) {
      if (l->prev_) {
        l = l->prev_;
        lists_.push_back(&l->items_);
        continue;
      }
      if (!l->sectionView_.empty()) lists_.push_back(&l->sectionView_);
      break;
    }
    idx_ = index;
  }
  TRVMarkerItemInfo* Prev() {
    while (li_ < lists_.size()) {
      // The index is lowered before use, so the marker at the starting index is not returned. From
      // index 1 the walk gives item 0, then the last item of the list before. An empty list is
      // passed over, as its size of 0 drops to -1 at once.
      if (--idx_ >= 0) return (*lists_[li_])[size_t(idx_)];
      if (++li_ < lists_.size()) idx_ = int(lists_[li_]->size());
    }
    return nullptr;
  }

 private:
  std::vector<const std::vector<TRVMarkerItemInfo*>*> lists_;
  size_t li_ = 0;
  int idx_ = 0;
};

const TRVListLevel* FindListLevel(const TRVStyle* sheet, int32_t listNo, int32_t level) {
  if (!sheet || listNo < 0 || listNo >= sheet->ListStyles.Count() || level < 0) return nullptr;
  const auto& levels = sheet->ListStyles[listNo].Levels;
  if (levels.empty()) return nullptr;
  // A level past the end falls back to the last one: with 9 levels, level 12 uses index 8. The
  // pointer leads into the sheet, so it holds only while the sheet's levels stay unchanged.
  return &levels[std::min<size_t>(size_t(level), levels.size() - 1)];
}

const TRVListLevel& MarkerListLevel(TRVStyle* sheet, int32_t listNo, int32_t level) {
  const TRVListLevel* l = FindListLevel(sheet, listNo, level);
  if (!l) throw ERichTextError("List level not found");
  return *l;
}

int TRVMarkerList::IndexOf(const TRVMarkerItemInfo* item) const {
  for (size_t i = items_.size(); i-- > 0;)
    if (items_[i] == item) return int(i);
  return -1;
}

// Goes forwards because each counter is built from the counters before it. Those of markers before
// `from`, in this list and the earlier ones, are used as they stand and must already be up to
// date.
void TRVMarkerList::RecalcCounters(int from, TRVStyle* sheet) {
  if (from < 0 || from >= int(items_.size())) return;
  const int32_t listNo = items_[size_t(from)]->ListNo;
  if (listNo < 0) return;
  for (int j = from; j < int(items_.size()); ++j) {
    TRVMarkerItemInfo* m = items_[size_t(j)];
    if (m->ListNo != listNo) continue;
    const TRVListLevel& level = MarkerListLevel(sheet, listNo, m->Level);
    if (m->Reset) {
      m->Counter = m->StartFrom;
    } else {
      // Stays in force when nothing before this marker belongs to the same list.
      int32_t counter = level.StartFrom;
      BackWalk walk(*this, j);
      while (TRVMarkerItemInfo* e = walk.Prev()) {
        if (e->ListNo != listNo) continue;
        if (e->Level == m->Level) {
          counter = NextCounter(e->Counter);
          break;
        }
        if (e->Level < m->Level) {
          // A shallower marker ends the search only if this level restarts under each new parent.
          // Without the option the search goes on, and numbering continues across parents.
          if (level.Options & rvloLevelReset) {
            counter = level.StartFrom;
            break;
          }
          continue;
        }
        // Only deeper markers seen so far: they count as if an unwritten marker of this level
        // stood above them. With StartFrom 1, a level 0 marker preceded just by a level 1 marker
        // gets 2. A marker of the same level found further back still overrides this.
        counter = NextCounter(level.StartFrom);
      }
      m->Counter = counter;
    }
    // Must follow the counter, which the text shows.
    RecalcDisplayString(j, sheet);
  }
}

void TRVMarkerList::RecalcDisplayString(int index, TRVStyle* sheet) {
  TRVMarkerItemInfo* m = items_[size_t(index)];
  const TRVListLevel& level = MarkerListLevel(sheet, m->ListNo, m->Level);
  m->DisplayString.clear();
  if (level.ListType == rvlstBullet) {
    // A bullet's format may contain placeholders; they are filled with empty text. If formatting
    // fails, the format string is shown as it is.
    if (!FormatStrings(level.FormatString, std::vector<std::string>(kBulletArgs), m->DisplayString))
      m->DisplayString = level.FormatString;
    return;
  }
  if (!IsNumbered(level.ListType)) return;

  // Argument k: the counter of level k, or unset.
  std::vector<int32_t> values(kNumberArgs);
  // Kept apart from the values because 0 is a valid counter; levels not set become empty
  // arguments.
  std::vector<bool> set(kNumberArgs);
  auto put = [&](int32_t k, int32_t v) {
    if (k >= 0 && k < kNumberArgs) {
      values[size_t(k)] = v;
      set[size_t(k)] = true;
    }
  };
  put(m->Level, m->Counter);
  int32_t curLevel = m->Level;
  BackWalk walk(*this, index);
  // Climbs to ever shallower levels until level 0 or the first marker. For a level 2 marker with
  // counter 3, after a level 1 marker with 2 and a level 0 marker with 4, the arguments become 4,
  // 2, 3.
  while (curLevel > 0) {
    TRVMarkerItemInfo* e = walk.Prev();
    if (!e) break;
    if (e->ListNo != m->ListNo || e->Level >= curLevel || e->Level < 0) continue;
    // Levels skipped between the two markers have no counter of their own and show their start
    // value: level 2 directly under level 0 takes level 1 from its StartFrom.
    for (int32_t k = e->Level + 1; k < curLevel && k < kNumberArgs; ++k)
      if (const TRVListLevel* l = FindListLevel(sheet, m->ListNo, k)) put(k, l->StartFrom);
    put(e->Level, e->Counter);
    curLevel = e->Level;
  }
  const bool legal = level.Options & rvloLegalStyleNumbering;
  std::vector<std::string> args(kNumberArgs);
  for (int k = 0; k < kNumberArgs; ++k) {
    if (!set[size_t(k)]) continue;
    const TRVListLevel* l = FindListLevel(sheet, m->ListNo, k);
    int type = l ? SeqTypeOf(l->ListType) : rvseqDecimal;
    // Legal style turns outer levels to decimal while the marker's own level keeps its type:
    // "II.a" becomes "2.a".
    if (legal && k < m->Level) type = rvseqDecimal;
    args[size_t(k)] = RVNumberText(values[size_t(k)], type);
  }
  if (!FormatStrings(level.FormatString, args, m->DisplayString)) {
    m->DisplayString.clear();
    throw ERichTextError("Format '" + level.FormatString + "' invalid or incompatible with argument");
  }
}

namespace {
void PutLE(std::string& out, int32_t v) { base::AppendLe32(out, uint32_t(v)); }
int32_t GetLE(std::string_view b, size_t at) { return int32_t(base::Le32(b.data() + at)); }
}  // namespace

std::string TRVMarkerList::SavePayload(size_t count) const { return MarkersPayload(items_, count); }

std::string MarkersPayload(const std::vector<TRVMarkerItemInfo*>& markers, size_t count) {
  // The default count of SIZE_MAX is cut here to the whole list.
  count = std::min(count, markers.size());
  std::string out;
  PutLE(out, 0);
  PutLE(out, int32_t(count));
  for (size_t i = 0; i < count; ++i) {
    const TRVMarkerItemInfo* m = markers[i];
    PutLE(out, m->ListNo);
    PutLE(out, m->Level);
    out += char(m->Reset ? 1 : 0);
    PutLE(out, m->StartFrom);
    PutLE(out, m->Counter);
  }
  return out;
}

bool TRVMarkerList::LoadPayload(std::string_view b) {
  // Comes before the checks, so a rejected payload leaves no section markers rather than the old
  // ones.
  ClearSectionMarkers();
  if (b.size() < 8) return false;
  int32_t n = GetLE(b, 4);
  // Dividing the bytes left, instead of multiplying n by 17, cannot overflow. With 48 bytes, 40
  // remain after the header and n may be at most 2; surplus bytes are ignored.
  if (n < 0 || size_t(n) > (b.size() - 8) / 17) return false;
  for (int32_t i = 0; i < n; ++i) {
    size_t at = 8 + size_t(i) * 17;
    auto m = std::make_unique<TRVMarkerItemInfo>(nullptr);
    m->StyleNo = -11;
    m->ListNo = GetLE(b, at);
    m->Level = GetLE(b, at + 4);
    m->Reset = b[at + 8] != 0;
    m->StartFrom = GetLE(b, at + 9);
    m->Counter = GetLE(b, at + 13);
    // The raw pointer stays valid after the move below, since only ownership changes hands and the
    // marker stays where it is on the heap.
    sectionView_.push_back(m.get());
    sectionMarkers_.push_back(std::move(m));
  }
  return true;
}

// Old numbers index the mapping: with {2, 0}, list 1 becomes 0 and list 5 becomes -1. Negative
// numbers stay. Each call maps the current numbers, so calling twice maps twice. BackWalk sees the
// result, because sectionView_ points to the same markers.
void TRVMarkerList::MapListNos(const std::vector<int>& mapping) {
  for (auto& m : sectionMarkers_)
    if (m->ListNo >= 0) m->ListNo = size_t(m->ListNo) < mapping.size() ? mapping[size_t(m->ListNo)] : -1;
}

}  // namespace rvf
