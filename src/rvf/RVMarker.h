// List markers' numbering: the markers of a document in document order, the
// counters and display texts computed over them from the list styles, and
// the markers list that a partial document carries in its section of kind 6.
//
// Markers list payload, little-endian:
//   OFFSET SIZE    DESCRIPTION
//   0      4       reserved, written 0, ignored when read
//   4      4       n: number of entries (at most what the bytes left hold)
//   8      17 * n  entries
// Entry:
//   0      4       LISTNO (signed)
//   4      4       LEVEL (signed)
//   8      1       RESET (0 or 1)
//   9      4       STARTFROM (signed)
//   13     4       COUNTER (signed)
// Written in binary, the payload is the line's binary block; in text form
// it is one line of hexadecimal text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvf/RVItem.h"

namespace rvf {

// The markers of a document in document order. The document keeps the
// order (it lists and unlists its markers); callers read it.
class TRVMarkerList {
 public:
  const std::vector<TRVMarkerItemInfo*>& Items() const { return items_; }
  // Markers that come before this document: the list of the enclosing
  // document, or the markers read from a section (owned here).
  TRVMarkerList* PrevMarkerList() const { return prev_; }
  const std::vector<std::unique_ptr<TRVMarkerItemInfo>>& SectionMarkers() const { return sectionMarkers_; }
  void ClearSectionMarkers() {
    sectionView_.clear();
    sectionMarkers_.clear();
  }

  int IndexOf(const TRVMarkerItemInfo* item) const;
  // Renumbers the markers of the list of the marker at `from`, from there to
  // the end. Throws ERichTextError when a marker's level cannot be found.
  void RecalcCounters(int from, TRVStyle* sheet);
  // The display text of the marker at `index`.
  void RecalcDisplayString(int index, TRVStyle* sheet);

  // The first `count` markers (all by default).
  std::string SavePayload(size_t count = SIZE_MAX) const;
  // Replaces SectionMarkers; false when the bytes are not a payload.
  bool LoadPayload(std::string_view bytes);
  void MapListNos(const std::vector<int>& mapping);

 private:
  friend class TCustomRVData;
  friend class TRVSubData;
  friend class BackWalk;
  std::vector<TRVMarkerItemInfo*> items_;
  TRVMarkerList* prev_ = nullptr;
  std::vector<std::unique_ptr<TRVMarkerItemInfo>> sectionMarkers_;
  std::vector<TRVMarkerItemInfo*> sectionView_;  // the same, for walking
};

// The payload of `markers`, in their order.
std::string MarkersPayload(const std::vector<TRVMarkerItemInfo*>& markers, size_t count = SIZE_MAX);

// The level that numbers `level` in list `listNo`: the last one for a level
// past the end. Throws ERichTextError for a negative level or a list style
// without levels.
const TRVListLevel& MarkerListLevel(TRVStyle* sheet, int32_t listNo, int32_t level);
// The same, or null where MarkerListLevel throws (and for a list number
// outside the sheet).
const TRVListLevel* FindListLevel(const TRVStyle* sheet, int32_t listNo, int32_t level);

}  // namespace rvf
