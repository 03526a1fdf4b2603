// Label records.
#include "rvf/RVLabelItem.h"

#include "base/numbers.h"

namespace rvf {

// Reads, writes and copies label items. Reading takes one data line per call, and the line's index
// in the record decides its meaning: 0 is the text, 1 to 4 the label settings, 5 the item name,
// and later ones extra properties. Writing emits the same order, so both sides must change
// together.
const RVItemClass kLabelItemClass{
    "TRVLabelItemInfo", &kRectItemClass,
    [](TCustomRVData* doc) -> std::unique_ptr<TCustomRVItemInfo> {
      return std::make_unique<TRVLabelItemInfo>(doc);
    }};

const RVItemClass& TRVLabelItemInfo::Class() const { return kLabelItemClass; }

// On a line that doesn't parse, `value` keeps its old content and false travels back through
// ParseDataLine.
bool ParseDecimalLine(std::string_view line, int32_t& value) {
  auto v = base::ParseInt(line);
  if (!v) return false;
  value = *v;
  return true;
}

bool TRVLabelItemInfo::QueryFlag(int n) const {
  if (n == 3 || n == 5) return true;
  if (n == 12) return !ProtectTextStyleNo;
  return TRVRectItemInfo::QueryFlag(n);
}

void TRVLabelItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  TRVRectItemInfo::CopyItemProperties(s);
  if (auto* o = dynamic_cast<const TRVLabelItemInfo*>(&s)) {
    MinWidth = o->MinWidth;
    Alignment = o->Alignment;
    Text = o->Text;
    TextStyleNo = o->TextStyleNo;
    ProtectTextStyleNo = o->ProtectTextStyleNo;
    // Reset rather than copied, since the target's text, style and width have just been replaced.
    Measured = false;
  }
}

bool TRVLabelItemInfo::ReadLabelLine(int k, std::string_view line) {
  int32_t v;
  switch (k) {
    case 0: return ParseDecimalLine(line, TextStyleNo);
    case 1:
      if (!ParseDecimalLine(line, v)) return false;
      // An unchanged width keeps the existing measurement.
      if (v != MinWidth) Measured = false;
      MinWidth = v;
      return true;
    case 2:
      if (!ParseDecimalLine(line, v)) return false;
      Alignment = uint8_t(v);
      return true;
    default:
      // Only the exact word "protect" sets the flag; other text clears it without failing the
      // read.
      ProtectTextStyleNo = line == "protect";
      return true;
  }
}

bool TRVLabelItemInfo::ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) {
  const int i = st.DataRead;
  if (i == 0) {
    Text = UnescapeLineBreaks(line);
    return true;
  }
  if (i <= 4) return ReadLabelLine(i - 1, line);
  if (i == 5) {
    st.ItemName = UnescapeLineBreaks(line);
    SetDocument(doc);
    return true;
  }
  ParseExtraProperty(line);
  return true;
}

void TRVLabelItemInfo::WriteLabelLines(base::Stream& s) const {
  WriteRVFTextLine(s, std::to_string(TextStyleNo));
  WriteRVFTextLine(s, std::to_string(MinWidth));
  WriteRVFTextLine(s, std::to_string(Alignment));
  WriteRVFTextLine(s, ProtectTextStyleNo ? "protect" : "no-protect");
}

void TRVLabelItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int,
                                       const std::string& name, const std::string& paraValue,
                                       int) const {
  // The 6 counts the text, four settings and the name; with 2 extra properties the header
  // announces 8 lines.
  WriteRecordHeader(s, doc, ExtraPropertyCount() + 6, continuePara, paraValue, 0);
  WriteRVFOneLine(s, Text);
  WriteLabelLines(s);
  WriteRVFOneLine(s, name);
  WriteExtraProperties(s);
}

}  // namespace rvf
