// Numbered sequences: labels whose text is the running number of all
// sequence items of one name (letter case ignored), and the number texts
// shared with list markers.
//
// Record (kind -202): header tail VALIGN; data lines, format 0:
//   0 SEQNAME   1 NUMBERTYPE   2 RESET ("0" off, anything else on)
//   3 STARTFROM   4 TEXTSTYLE   5 MINWIDTH   6 ALIGNMENT
//   7 "protect" | "no-protect"   8 NAME   9 FORMAT   10.. extra properties
// The displayed text is computed, never stored. Lines 1 and 3 to 6 must be
// decimal integers, or the read fails.
#pragma once

#include <cstdint>
#include <climits>
#include <string>
#include <vector>

#include "rvf/RVLabelItem.h"

namespace rvf {

enum TRVSeqType : uint8_t {
  rvseqDecimal, rvseqLowerAlpha, rvseqUpperAlpha, rvseqLowerRoman, rvseqUpperRoman
};

// Roman numerals have no upper bound: every thousand is one more M. Up to
// this counter (a thousand M's, already wider than any page) they are
// written in full; past it each number would only add M's, up to two million
// of them near the integer limit, for every label and marker that shows one,
// so larger counters show in decimal.
inline constexpr int32_t kMaxRomanCounter = 1000000;

// 1 = A, 26 = Z, 27 = AA; empty for 0 and below.
std::string RVIntToAlpha(int32_t value, bool upper);
// "?" for 0 and below.
std::string RVIntToRoman(int32_t value, bool upper);
// `value` in a numbering type; an unknown type gives an empty text.
std::string RVNumberText(int32_t value, int type);
// The next counter, held at the integer limit instead of wrapping.
inline int32_t NextCounter(int32_t c) { return c == INT32_MAX ? c : c + 1; }

class TRVSeqItemInfo : public TRVLabelItemInfo {
 public:
  explicit TRVSeqItemInfo(TCustomRVData* doc) : TRVLabelItemInfo(doc) {}
  const RVItemClass& Class() const override;

  uint8_t NumberType = rvseqDecimal;
  int32_t Counter = 0;
  int32_t StartFrom = 0;
  bool Reset = false;
  std::string SeqName;
  std::string FormatString;

  // Notes take their numbering type from the style sheet.
  virtual uint8_t EffectiveNumberType(TCustomRVData* doc) const { return NumberType; }
  // Sets Text from Counter; throws ERichTextError when the format is rejected.
  void UpdateText(TCustomRVData* doc);

  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
};

extern const RVItemClass kSeqItemClass;

// The sequence items of a document, in document order. The document keeps
// the order (it lists and unlists its items); callers read it.
class TRVSeqList {
 public:
  const std::vector<TRVSeqItemInfo*>& Items() const { return items_; }
  int IndexOf(const TRVSeqItemInfo* item) const;
  // Renumbers the items named like the one at `from`, from there to the end.
  void RecalcCounters(int from, TCustomRVData* doc);

 private:
  friend class TCustomRVData;
  std::vector<TRVSeqItemInfo*> items_;
};

}  // namespace rvf
