// Sequence records and numbering.
#include "rvf/RVSeqItem.h"

#include "base/cp1252.h"
#include "rvf/RVError.h"
#include "rvf/RVFormat.h"

namespace rvf {

const RVItemClass kSeqItemClass{
    "TRVSeqItemInfo", &kLabelItemClass,
    [](TCustomRVData* doc) -> std::unique_ptr<TCustomRVItemInfo> {
      return std::make_unique<TRVSeqItemInfo>(doc);
    }};

const RVItemClass& TRVSeqItemInfo::Class() const { return kSeqItemClass; }

std::string RVIntToAlpha(int32_t value, bool upper) {
  std::string out;
  int64_t v = value;
  while (v > 0) {
    // There is no digit for zero, so v is lowered before each step to make A to Z stand for 0 to
    // 25. For 28: 27 gives 'b' and leaves 1, then 0 gives 'a', which makes "ab".
    --v;
    out.insert(out.begin(), char((upper ? 'A' : 'a') + v % 26));
    v /= 26;
  }
  return out;
}

std::string RVIntToRoman(int32_t value, bool upper) {
  if (value <= 0) return "?";
  if (value > kMaxRomanCounter) return std::to_string(value);
  static const struct { int v; const char* s; } kRoman[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
  std::string out;
  // The thousands at once: a run of M's, one per thousand.
  out.assign(size_t(value / 1000), 'M');
  value %= 1000;
  // Works greedily and needs the table in falling order with the pairs such as CM and IV included.
  // 1994 gives M for the thousand, then CM, XC and IV: "MCMXCIV".
  for (const auto& r : kRoman)
    while (value >= r.v) {
      out += r.s;
      value -= r.v;
    }
  // The text holds only capital letters here, as "?" and decimal results have already returned, so
  // a fixed shift is enough.
  if (!upper)
    for (char& c : out) c = char(c - 'A' + 'a');
  return out;
}

std::string RVNumberText(int32_t value, int type) {
  switch (type) {
    case rvseqDecimal: return std::to_string(value);
    case rvseqLowerAlpha: return RVIntToAlpha(value, false);
    case rvseqUpperAlpha: return RVIntToAlpha(value, true);
    case rvseqLowerRoman: return RVIntToRoman(value, false);
    case rvseqUpperRoman: return RVIntToRoman(value, true);
    default: return {};
  }
}

// Counter must be set beforehand. An empty format shows the bare number; otherwise the number is
// the format's single argument. A rejected format leaves Text empty before the exception goes out.
void TRVSeqItemInfo::UpdateText(TCustomRVData* doc) {
  std::string number = RVNumberText(Counter, EffectiveNumberType(doc));
  if (FormatString.empty()) {
    Text = std::move(number);
  } else if (!FormatStrings(FormatString, {number}, Text)) {
    Text.clear();
    throw ERichTextError("Format '" + FormatString + "' invalid or incompatible with argument");
  }
  Measured = false;
}

void TRVSeqItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVLabelItemInfo::CopyItemProperties(s);
  // A source that is a label but no sequence item passes on just the label properties, and the
  // fields here keep their values.
  if (auto* o = dynamic_cast<const TRVSeqItemInfo*>(&s)) {
    NumberType = o->NumberType;
    Counter = o->Counter;
    StartFrom = o->StartFrom;
    Reset = o->Reset;
    SeqName = o->SeqName;
    FormatString = o->FormatString;
  }
}

bool TRVSeqItemInfo::ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) {
  const int i = st.DataRead;
  int32_t v;
  switch (i) {
    case 0: SeqName = UnescapeLineBreaks(line); return true;
    case 1:
      if (!ParseDecimalLine(line, v)) return false;
      // Only the low seven bits are kept: 130 becomes 2. A value outside the known types is
      // accepted, and RVNumberText then gives an empty text for it.
      NumberType = uint8_t(v & 0x7F);
      return true;
    case 2: Reset = line != "0"; return true;
    case 3: return ParseDecimalLine(line, StartFrom);
    case 4: case 5: case 6: case 7: return ReadLabelLine(i - 4, line);
    case 8:
      st.ItemName = UnescapeLineBreaks(line);
      SetDocument(doc);
      return true;
    case 9: FormatString = UnescapeLineBreaks(line); return true;
    default: ParseExtraProperty(line); return true;
  }
}

void TRVSeqItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int,
                                     const std::string& name, const std::string& paraValue,
                                     int) const {
  // The 10 are four sequence lines, four label lines, the name and the format. The order below
  // must stay that of the cases in ParseDataLine, which knows lines only by position.
  WriteRecordHeader(s, doc, ExtraPropertyCount() + 10, continuePara, paraValue, 0);
  WriteRVFOneLine(s, SeqName);
  WriteRVFTextLine(s, std::to_string(NumberType));
  WriteRVFTextLine(s, Reset ? "1" : "0");
  WriteRVFTextLine(s, std::to_string(StartFrom));
  WriteLabelLines(s);
  WriteRVFOneLine(s, name);
  WriteRVFOneLine(s, FormatString);
  WriteExtraProperties(s);
}

int TRVSeqList::IndexOf(const TRVSeqItemInfo* item) const {
  // Searches from the end, so an item near the end is found quickly.
  for (size_t i = items_.size(); i-- > 0;)
    if (items_[i] == item) return int(i);
  return -1;
}

void TRVSeqList::RecalcCounters(int from, TCustomRVData* doc) {
  if (from < 0 || from >= int(items_.size())) return;
  const std::string name = base::LowerCase(items_[size_t(from)]->SeqName);
  bool have = false;
  int32_t prev = 0;
  // Finds the nearest earlier item of the same name; its counter is taken as it stands, so it must
  // already be current.
  for (int i = from - 1; i >= 0; --i)
    if (base::LowerCase(items_[size_t(i)]->SeqName) == name) {
      prev = items_[size_t(i)]->Counter;
      have = true;
      break;
    }
  for (size_t i = size_t(from); i < items_.size(); ++i) {
    TRVSeqItemInfo* it = items_[i];
    if (base::LowerCase(it->SeqName) != name) continue;
    // StartFrom counts only together with Reset; a first item without Reset gets 1. An item reset
    // to 5 is followed by 6, and at the integer limit NextCounter repeats the same number.
    it->Counter = it->Reset ? it->StartFrom : (have ? NextCounter(prev) : 1);
    prev = it->Counter;
    have = true;
    // If a format is rejected, the exception ends the loop here: this item has its new counter,
    // while the later ones keep their old counters and texts.
    it->UpdateText(doc);
  }
}

}  // namespace rvf
